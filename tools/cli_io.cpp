// cli_io.cpp - files, errors and exit codes shared by g726enc and g726dec
#include "cli_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

namespace cli {

namespace {

// The temporary file a signal handler must remove: a fixed buffer, since
// the handler may only use async-signal-safe calls.
char pending_temp[4096];
volatile sig_atomic_t have_pending_temp = 0;

void forget_pending() {
    have_pending_temp = 0;
}

void remember_pending(const std::string &path) {
    if (path.size() >= sizeof pending_temp) return;
    std::memcpy(pending_temp, path.c_str(), path.size() + 1);
    have_pending_temp = 1;
}

extern "C" void on_fatal_signal(int sig) {
    if (have_pending_temp) unlink(pending_temp);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

std::string directory_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string errno_text() {
    return std::strerror(errno);
}

void install_signal_cleanup() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(sig, on_fatal_signal);
}

Input::Input(const std::string &path) : path_(path), name_(path == "-" ? "(stdin)" : path) {
    if (path == "-") {
        stream_ = &std::cin;
        return;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        throw Error("cannot open " + path + ": Is a directory");
    }
    file_ = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*file_) throw Error("cannot open " + path + ": " + errno_text());
    stream_ = file_.get();
}

Output::Output(const std::string &path, const std::string &input_path)
    : path_(path), name_(path == "-" ? "(stdout)" : path) {
    if (path == "-") {
        if (isatty(STDOUT_FILENO)) {
            throw Error(
                "refusing to write binary output to a terminal; redirect it or name a file");
        }
        fd_ = STDOUT_FILENO;
        // Appending output cannot be patched: writes ignore the offset.
        const off_t position = lseek(fd_, 0, SEEK_CUR);
        const int flags = fcntl(fd_, F_GETFL);
        seekable_ = position >= 0 && flags >= 0 && !(flags & O_APPEND);
        start_offset_ = position >= 0 ? static_cast<uint64_t>(position) : 0;
        return;
    }
    struct stat out_st {};
    if (stat(path.c_str(), &out_st) == 0) {
        if (S_ISDIR(out_st.st_mode)) throw Error("cannot write " + path + ": Is a directory");
        struct stat in_st {};
        if (input_path != "-" && stat(input_path.c_str(), &in_st) == 0 &&
            in_st.st_dev == out_st.st_dev && in_st.st_ino == out_st.st_ino) {
            throw Error(path + ": is the input file; refusing to write over it");
        }
    }
    std::string temp = directory_of(path) + "/." + base_of(path) + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    fd_ = mkstemp(name.data());
    if (fd_ < 0) throw Error("cannot write " + path + ": " + errno_text());
    temp_path_ = name.data();
    remember_pending(temp_path_);
    seekable_ = true;
}

Output::~Output() {
    if (temp_path_.empty() || committed_) return;
    if (fd_ >= 0) close(fd_);
    unlink(temp_path_.c_str());
    forget_pending();
}

void Output::write(const void *data, size_t size) {
    const auto *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Error("cannot write " + name_ + ": " + errno_text());
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
}

void Output::patch(uint64_t offset, const std::vector<uint8_t> &bytes) {
    const ssize_t n =
        pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(start_offset_ + offset));
    if (n != static_cast<ssize_t>(bytes.size())) {
        throw Error("cannot write " + name_ + ": " + errno_text());
    }
}

void Output::commit() {
    if (temp_path_.empty()) return;
    // mkstemp creates the file private to its owner; give it the mode a
    // newly created file would have.
    const mode_t mask = umask(0);
    umask(mask);
    const bool written = fchmod(fd_, 0666 & ~mask) == 0;
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    if (!written || !closed) throw Error("cannot write " + name_ + ": " + errno_text());
    if (rename(temp_path_.c_str(), path_.c_str()) != 0) {
        const std::string reason = errno_text();
        unlink(temp_path_.c_str());
        forget_pending();
        committed_ = true;
        throw Error("cannot write " + name_ + ": " + reason);
    }
    forget_pending();
    committed_ = true;
}

}  // namespace cli
