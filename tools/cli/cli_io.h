// cli_io.h - the input and output files of g726enc and g726dec
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tool_error.h"

namespace cli {

// Which file an open input or output is, to tell when they are the same.
struct FileIdentity {
    uint64_t device = 0, inode = 0;
    bool regular = false;
};

// "-" is standard input; anything else a file, opened in binary mode.
class Input {
  public:
    explicit Input(const std::string &path);
    std::istream &stream() { return *stream_; }
    const std::string &name() const { return name_; }  // for messages
    bool is_stdin() const { return path_ == "-"; }
    const std::optional<FileIdentity> &identity() const { return identity_; }

  private:
    std::string path_, name_;
    std::unique_ptr<std::ifstream> file_;
    std::istream *stream_;
    std::optional<FileIdentity> identity_;
};

// The output of a run, written as the classic Unix tools write theirs.
//   "-", /dev/stdout and /dev/fd/N   the open descriptor, where it stands;
//   a device, FIFO or socket         opened and written in place;
//   a regular file, new or not       a temporary file in its directory,
//                                    renamed over it by commit(), so that
//                                    a failed or interrupted run leaves no
//                                    partial file and an existing file
//                                    untouched; an existing file keeps its
//                                    mode, and its owner where allowed.
// A symlink is followed to its target, which is written as above, so the
// link stays. A terminal is refused (the stream is binary), and so is the
// input itself under any name.
class Output {
  public:
    Output(const std::string &path, const Input &input);
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;
    ~Output();  // removes the temporary file unless committed

    void write(const void *data, size_t size);
    void write(const std::vector<uint8_t> &bytes) { write(bytes.data(), bytes.size()); }
    // Overwrites bytes already written, offset counted from the first byte
    // this output wrote; only when seekable().
    void patch(uint64_t offset, const std::vector<uint8_t> &bytes);
    bool seekable() const { return seekable_; }
    void commit();
    const std::string &name() const { return name_; }

  private:
    void open_in_place(int fd, bool owned);
    void open_replacement(const std::string &target, const Input &input);

    std::string name_, target_, temp_path_;
    int fd_ = -1;
    bool owns_fd_ = false;
    uint64_t start_offset_ = 0;
    bool seekable_ = false;
    bool committed_ = false;
    std::optional<struct stat> replaced_;  // the regular file being replaced
};

// Removes the pending temporary file and exits when SIGINT, SIGTERM, SIGHUP
// or SIGPIPE arrives.
void install_signal_cleanup();

std::string errno_text();

}  // namespace cli
