// cli_io.cpp - the input and output files of g726enc and g726dec
#include "cli/cli_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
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

FileIdentity identity_of(const struct stat &st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            S_ISREG(st.st_mode)};
}

// The descriptor a name stands for, as the shell reads /dev/stdout and
// /dev/fd/N: the open file itself (its offset, its append mode), not the
// file reopened from the start. -1 for any other name.
int descriptor_named(const std::string &path) {
    if (path == "-" || path == "/dev/stdout") return STDOUT_FILENO;
    for (const char *prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const size_t n = std::strlen(prefix);
        if (path.compare(0, n, prefix) != 0) continue;
        int fd = -1;
        const char *end = path.data() + path.size();
        const auto [ptr, ec] = std::from_chars(path.data() + n, end, fd);
        if (ec == std::errc() && ptr == end && fd >= 0) return fd;
    }
    return -1;
}

// The file a chain of symlinks ends at; the path itself when it is not a
// link, and the final name when the chain ends at a file yet to be made.
// A link into /proc or /dev/fd names an open file, not a path to replace:
// it is left for the kernel to follow.
std::string follow_links(std::string path, const std::string &name) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size()) return path;
        const std::string next(target.data(), static_cast<size_t>(n));
        if (next.compare(0, 6, "/proc/") == 0 || next.compare(0, 8, "/dev/fd/") == 0) return path;
        path = next.front() == '/' ? next : directory_of(path) + "/" + next;
    }
    throw tool::Error("cannot write " + name + ": Too many levels of symbolic links");
}

void refuse_input(const std::string &name, const struct stat &st, const Input &input) {
    const FileIdentity out = identity_of(st);
    const std::optional<FileIdentity> &in = input.identity();
    if (out.regular && in && in->regular && in->device == out.device && in->inode == out.inode) {
        throw tool::Error(name + ": is the input file" +
                          (input.is_stdin() ? std::string(" (standard input)") : "") +
                          "; refusing to write over it");
    }
}

}  // namespace

std::string errno_text() {
    return std::strerror(errno);
}

void install_signal_cleanup() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(sig, on_fatal_signal);
}

Input::Input(const std::string &path) : path_(path), name_(path == "-" ? "(stdin)" : path) {
    struct stat st {};
    if (path == "-") {
        stream_ = &std::cin;
        if (fstat(STDIN_FILENO, &st) == 0) identity_ = identity_of(st);
        return;
    }
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) throw tool::Error("cannot open " + path + ": Is a directory");
        identity_ = identity_of(st);
    }
    file_ = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*file_) throw tool::Error("cannot open " + path + ": " + errno_text());
    stream_ = file_.get();
}

Output::Output(const std::string &path, const Input &input)
    : name_(path == "-" ? "(stdout)" : path) {
    if (const int fd = descriptor_named(path);
        fd >= 0 && (path == "-" || fcntl(fd, F_GETFL) >= 0)) {
        if (fcntl(fd, F_GETFL) < 0)
            throw tool::Error("cannot write " + name_ + ": " + errno_text());
        open_in_place(fd, false);
    } else {
        target_ = follow_links(path, name_);
        struct stat st {};
        if (stat(target_.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
            open_replacement(target_, input);
            return;
        }
        if (S_ISDIR(st.st_mode)) throw tool::Error("cannot write " + path + ": Is a directory");
        const int opened = open(target_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
        if (opened < 0) throw tool::Error("cannot write " + path + ": " + errno_text());
        open_in_place(opened, true);
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0) throw tool::Error("cannot write " + name_ + ": " + errno_text());
    refuse_input(name_, st, input);
}

void Output::open_in_place(int fd, bool owned) {
    fd_ = fd;
    owns_fd_ = owned;
    if (isatty(fd_)) {
        throw tool::Error(
            "refusing to write binary output to a terminal; redirect it or name a file");
    }
    // Appending output cannot be patched: writes ignore the offset.
    const off_t position = lseek(fd_, 0, SEEK_CUR);
    const int flags = fcntl(fd_, F_GETFL);
    seekable_ = position >= 0 && flags >= 0 && !(flags & O_APPEND);
    start_offset_ = position >= 0 ? static_cast<uint64_t>(position) : 0;
}

void Output::open_replacement(const std::string &target, const Input &input) {
    struct stat st {};
    if (stat(target.c_str(), &st) == 0) {
        refuse_input(name_, st, input);
        replaced_ = st;
    }
    std::string temp = directory_of(target) + "/." + base_of(target) + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    fd_ = mkstemp(name.data());
    if (fd_ < 0) throw tool::Error("cannot write " + name_ + ": " + errno_text());
    owns_fd_ = true;
    temp_path_ = name.data();
    remember_pending(temp_path_);
    seekable_ = true;
}

Output::~Output() {
    if (owns_fd_ && fd_ >= 0) close(fd_);
    if (temp_path_.empty() || committed_) return;
    unlink(temp_path_.c_str());
    forget_pending();
}

void Output::write(const void *data, size_t size) {
    const auto *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw tool::Error("cannot write " + name_ + ": " + errno_text());
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
}

void Output::patch(uint64_t offset, const std::vector<uint8_t> &bytes) {
    const ssize_t n =
        pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(start_offset_ + offset));
    if (n != static_cast<ssize_t>(bytes.size())) {
        throw tool::Error("cannot write " + name_ + ": " + errno_text());
    }
}

void Output::commit() {
    if (temp_path_.empty()) {
        // Written in place: only a descriptor of our own is closed, and its
        // close can still report a failed write.
        if (owns_fd_) {
            const int fd = fd_;
            fd_ = -1;
            if (close(fd) != 0) throw tool::Error("cannot write " + name_ + ": " + errno_text());
        }
        return;
    }
    bool settled;
    if (replaced_) {
        // The owner first: changing it clears the set-user and set-group
        // bits, which the mode then restores. Only root may give a file
        // away; anyone may keep its group when they belong to it.
        if (fchown(fd_, replaced_->st_uid, replaced_->st_gid) != 0) {
            [[maybe_unused]] const int ignored =
                fchown(fd_, static_cast<uid_t>(-1), replaced_->st_gid);
        }
        settled = fchmod(fd_, replaced_->st_mode & 07777) == 0;
    } else {
        // mkstemp creates the file private to its owner; give it the mode a
        // newly created file would have.
        const mode_t mask = umask(0);
        umask(mask);
        settled = fchmod(fd_, 0666 & ~mask) == 0;
    }
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    if (!settled || !closed) throw tool::Error("cannot write " + name_ + ": " + errno_text());
    if (rename(temp_path_.c_str(), target_.c_str()) != 0) {
        const std::string reason = errno_text();
        unlink(temp_path_.c_str());
        forget_pending();
        committed_ = true;
        throw tool::Error("cannot write " + name_ + ": " + reason);
    }
    forget_pending();
    committed_ = true;
}

}  // namespace cli
