// tool_error.h - the one error type of the command-line tools: a message
// for the user and the exit status it ends the run with
#pragma once

#include <stdexcept>
#include <string>

namespace tool {

inline constexpr int kExitFailure = 1;  // unreadable input, unwritable output, bad file contents
inline constexpr int kExitUsage = 2;    // bad options or arguments

class Error : public std::runtime_error {
  public:
    explicit Error(const std::string &message, int exit_code = kExitFailure)
        : std::runtime_error(message), exit_code_(exit_code) {}
    int exit_code() const { return exit_code_; }

  private:
    int exit_code_;
};

// A read that failed (an I/O error, not a file's contents): its message
// names the file, and it passes through the places that put a file's name
// before an error about its contents.
class ReadError : public Error {
  public:
    using Error::Error;
};

}  // namespace tool
