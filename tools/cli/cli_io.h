// cli_io.h - the input and output files of g726enc and g726dec, their
// standard streams and the signals that end them
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tool_error.h"

namespace cli {

// Standard input, output and error as the program found them: a closed one
// is opened on /dev/null, so that no file the program opens later takes its
// number and is read or written by mistake. Call first thing in main.
void guard_standard_streams();
// Whether descriptor 0, 1 or 2 was closed when the program started.
bool standard_stream_was_closed(int fd);

// Puts the handler that removes a pending temporary file (see Output) on
// every signal that ends the process by default and may arrive while one
// exists: INT, TERM, HUP, QUIT, PIPE, XFSZ, USR1, USR2 and ALRM. The
// handler removes the file and ends the process by the same signal. A
// signal that was ignored when the program started stays ignored.
void install_signal_cleanup();

// Flushes standard output; a failed write there (a full device, a closed
// pipe, a standard output that was closed at start) is a tool::Error.
// earlier_errno: errno as a failed write that has already happened left
// it, for the message.
void finish_standard_output(int earlier_errno = 0);

// Which file an open input or output is, to tell when they are the same.
struct FileIdentity {
    uint64_t device = 0, inode = 0;
    bool regular = false;
};

// "-" is standard input; anything else a file, read through its
// descriptor. A failed read throws tool::ReadError naming the input, so
// that an I/O error is never taken for the end of the file.
class Input {
  public:
    explicit Input(const std::string &path);
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;
    ~Input();
    std::istream &stream() { return stream_; }
    const std::string &name() const { return name_; }  // for messages
    bool is_stdin() const { return path_ == "-"; }
    const std::optional<FileIdentity> &identity() const { return identity_; }

  private:
    class Buffer : public std::streambuf {
      public:
        Buffer(int fd, const std::string &name) : fd_(fd), name_(name) {}

      protected:
        int_type underflow() override;

      private:
        int fd_;
        const std::string &name_;
        char bytes_[65536];
    };

    std::string path_, name_;
    int fd_ = -1;
    bool owns_fd_ = false;
    std::unique_ptr<Buffer> buffer_;
    std::istream stream_{nullptr};
    std::optional<FileIdentity> identity_;
};

// What an output may replace when its name is taken. A name the tool
// derived from an input never replaces anything that exists (a file, a
// link, a device) unless force is given. A name the user typed replaces an
// existing regular file as the shell's `>` would, except a WAV, RIFF or AU
// file (a recording, of PCM or of G.726), which takes force. With
// no_clobber no existing regular file is replaced. Descriptors, devices and
// FIFOs that the user named are written as always.
struct Replacing {
    bool derived = false;
    bool force = false;
    bool no_clobber = false;
};

// A name inside an open directory: what the output is written, renamed and
// removed through, so that no path is ever read back and a path of any
// length works.
struct Place {
    int dir = -1;
    std::string name;
};

// The output of a run, written as the classic Unix tools write theirs, with
// every name resolved by the kernel:
//   "-", and names that lead to a descriptor (/dev/stdout, /dev/stderr,
//   /dev/fd/N, /proc/self/fd/N, links to them) when it is open for
//   writing: that descriptor, where it stands (its offset, its append
//   mode);
//   a device or FIFO: opened and written in place;
//   an existing regular file: opened for writing (so permissions, links
//   and the kernel's protection of links are what they are for the shell),
//   then replaced through a temporary file in the directory that holds the
//   file actually opened (symlinks followed, each step relative to the
//   last directory), renamed over it by commit(), so that a failed or
//   interrupted run leaves it untouched; it keeps its mode, and its owner
//   where allowed. Where that directory cannot take the temporary file, or
//   would not let it be renamed over the file (a sticky directory, another
//   user's file), the file is truncated and written in place, as `cat >`
//   would;
//   a new file: written to a temporary file beside it and renamed, never
//   over a file that appeared meanwhile; when the name is a dangling
//   symlink, created where the kernel puts it and replaced as above.
// A terminal is refused (the stream is binary), and so is the input itself
// under any name, and an existing file that replacing refuses.
class Output {
  public:
    Output(const std::string &path, const Input &input, const Replacing &replacing = {});
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;
    ~Output();  // removes the temporary file (and a file it created) unless committed

    void write(const void *data, size_t size);
    void write(const std::vector<uint8_t> &bytes) { write(bytes.data(), bytes.size()); }
    // Overwrites bytes already written, offset counted from the first byte
    // this output wrote; only when seekable().
    void patch(uint64_t offset, const std::vector<uint8_t> &bytes);
    bool seekable() const { return seekable_; }
    void commit();
    const std::string &name() const { return name_; }

  private:
    void use_descriptor(int fd, bool owned);
    void open_existing(int fd, const Input &input, const std::string &path);
    void check_replacing(int fd, const struct stat &st, const std::string &path) const;
    bool start_replacement(Place target, bool over_existing);
    void open_new(const std::string &path, const Input &input);

    std::string name_;
    Place target_;           // the name the output gets
    std::string temp_name_;  // the temporary file in target_.dir, while one exists
    Place created_;          // a file this run created through a dangling symlink
    int fd_ = -1;
    bool owns_fd_ = false;
    uint64_t start_offset_ = 0;
    bool seekable_ = false;
    bool committed_ = false;
    std::optional<struct stat> replaced_;  // the regular file being replaced
    Replacing replacing_;
};

std::string errno_text();

// A stream that reads `head` first and then the rest of `rest`: the bytes a
// tool read to tell what its input is, put back in front of it.
class PrefixedStream : public std::istream {
  public:
    PrefixedStream(std::vector<uint8_t> head, std::istream &rest);

  private:
    class Buffer : public std::streambuf {
      public:
        Buffer(std::vector<uint8_t> head, std::istream &rest);

      protected:
        int_type underflow() override;

      private:
        std::vector<uint8_t> bytes_;
        std::istream &rest_;
    };
    Buffer buffer_;
};

// An input whose first bytes were read to tell what it holds, and put back
// in front of the rest.
class HeadedInput {
  public:
    explicit HeadedInput(const std::string &path);

    Input &input() { return input_; }
    const std::string &name() const { return input_.name(); }
    // What the first bytes say the input is, as container_of_file says it.
    const std::string &kind() const { return kind_; }
    // The whole input, its first bytes included.
    std::istream &stream() { return *joined_; }
    // Reads up to max bytes; returns how many, 0 at the end.
    size_t read(void *out, size_t max);
    // A failed read so far, as a tool::Error naming the input.
    void check() const;

  private:
    Input input_;
    std::string kind_;
    std::optional<PrefixedStream> joined_;
};

// What the regular file at path holds, by its first bytes: "a WAV file",
// "a RIFF file", "an AU file", "" for anything else; nullopt when path is
// not a regular file with something in it that can be read.
std::optional<std::string> container_of_file(const std::string &path);

// The directory part of a path ("." for a bare name, "/" at the root) and
// its last part.
std::string directory_of(const std::string &path);
std::string base_of(const std::string &path);

// Whether the name leads to a descriptor (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N, links to them), which an Output writes as it stands.
bool names_a_descriptor(const std::string &path);

}  // namespace cli
