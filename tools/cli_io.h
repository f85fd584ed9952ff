// cli_io.h - files, errors and exit codes shared by g726enc and g726dec
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

inline constexpr int kExitIoError = 1;  // unreadable input, unwritable output, bad file contents
inline constexpr int kExitUsage = 2;    // bad options or arguments

// A failure to report as one line on standard error, with its exit code.
class Error : public std::runtime_error {
  public:
    Error(const std::string &message, int exit_code = kExitIoError)
        : std::runtime_error(message), exit_code_(exit_code) {}
    int exit_code() const { return exit_code_; }

  private:
    int exit_code_;
};

// "-" is standard input; anything else a file, opened in binary mode.
class Input {
  public:
    explicit Input(const std::string &path);
    std::istream &stream() { return *stream_; }
    const std::string &name() const { return name_; }  // for messages
    bool is_stdin() const { return path_ == "-"; }

  private:
    std::string path_, name_;
    std::unique_ptr<std::ifstream> file_;
    std::istream *stream_;
};

// The output of a run. "-" is standard output, refused when it is a
// terminal. A file is written to a temporary file beside it and renamed into
// place by commit(), so a run that fails, or is interrupted, leaves no
// partial file behind and an existing file untouched until the end. An
// output that is the same file as the input is refused.
class Output {
  public:
    Output(const std::string &path, const std::string &input_path);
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
    std::string path_, name_, temp_path_;
    int fd_ = -1;
    uint64_t start_offset_ = 0;
    bool seekable_ = false;
    bool committed_ = false;
};

// Removes the pending temporary file and exits when SIGINT, SIGTERM, SIGHUP
// or SIGPIPE arrives.
void install_signal_cleanup();

std::string errno_text();

}  // namespace cli
