// cli_io.cpp - the input and output files of g726enc and g726dec, their
// standard streams and the signals that end them
#include "cli/cli_io.h"

#include <fcntl.h>
#include <limits.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "audio/g726_file.h"

namespace cli {

namespace {

bool closed_at_start[3] = {false, false, false};

// The files a signal handler must remove: a directory's descriptor and a
// name in it, in fixed buffers, since the handler may only make
// async-signal-safe calls. Slot 0 is a temporary file, slot 1 a new file
// the run created where a dangling symlink pointed.
struct PendingFile {
    int dir;
    char name[NAME_MAX + 1];
    volatile sig_atomic_t set;
};
PendingFile pending[2];

void remember_pending(int slot, const Place &place) {
    pending[slot].set = 0;
    if (place.dir < 0 || place.name.size() >= sizeof pending[slot].name) return;
    pending[slot].dir = place.dir;
    std::memcpy(pending[slot].name, place.name.c_str(), place.name.size() + 1);
    pending[slot].set = 1;
}

void forget_pending(int slot) {
    pending[slot].set = 0;
}

extern "C" void on_fatal_signal(int sig) {
    for (const PendingFile &p : pending)
        if (p.set) unlinkat(p.dir, p.name, 0);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

FileIdentity identity_of(const struct stat &st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            S_ISREG(st.st_mode)};
}

// N for a name of the form /dev/fd/N or /proc/self/fd/N (or /proc/PID/fd/N
// with this process's PID); -1 for any other.
int descriptor_in_name(const std::string &path) {
    const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
    for (const std::string &prefix :
         {std::string("/dev/fd/"), std::string("/proc/self/fd/"), own}) {
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        int fd = -1;
        const char *end = path.data() + path.size();
        const auto [ptr, ec] = std::from_chars(path.data() + prefix.size(), end, fd);
        if (ec == std::errc() && ptr == end && fd >= 0) return fd;
    }
    return -1;
}

// The descriptor a name stands for, as the shell reads /dev/stdout and
// /dev/fd/N: the name itself, or a chain of symlinks that reaches one such
// name (as /dev/stdout -> /proc/self/fd/1 does). Only recognised here: a
// name that stands for no descriptor is opened, and so resolved, by the
// kernel. -1 for any other name.
int descriptor_named(std::string path) {
    for (int hops = 0; hops <= 40; ++hops) {
        if (const int fd = descriptor_in_name(path); fd >= 0) return fd;
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return -1;
        const std::string next(target, static_cast<size_t>(n));
        path = next.front() == '/' ? next : directory_of(path) + "/" + next;
    }
    return -1;
}

}  // namespace

std::string directory_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool names_a_descriptor(const std::string &path) {
    return descriptor_named(path) >= 0;
}

namespace {

bool open_for_writing(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && ((flags & O_ACCMODE) == O_WRONLY || (flags & O_ACCMODE) == O_RDWR);
}

#ifdef O_PATH
constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// The directory that holds `path`, opened relative to `at`; -1 on failure.
int open_directory_of(int at, const std::string &path) {
    return openat(at, directory_of(path).c_str(), kDirectoryFlags);
}

void close_place(Place &place) {
    if (place.dir >= 0) close(place.dir);
    place.dir = -1;
}

// Where the regular file opened as `fd` from `path` lives: the directory
// that holds it and its name there, found by following the symlinks of
// path's last part one step at a time, each relative to the directory of
// the last, so that no path is read back whole. Nothing when the name
// found is not the file opened (it was moved meanwhile, or the name leads
// through /proc).
std::optional<Place> place_of(int fd, const std::string &path) {
    struct stat opened {};
    if (fstat(fd, &opened) != 0) return std::nullopt;
    Place place{open_directory_of(AT_FDCWD, path), base_of(path)};
    for (int hops = 0; place.dir >= 0 && hops <= 40; ++hops) {
        struct stat st {};
        if (place.name.empty() ||
            fstatat(place.dir, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            break;
        if (!S_ISLNK(st.st_mode)) {
            if (st.st_dev == opened.st_dev && st.st_ino == opened.st_ino) return place;
            break;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t n = readlinkat(place.dir, place.name.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) break;
        target.resize(static_cast<size_t>(n));
        const int next = open_directory_of(target.front() == '/' ? AT_FDCWD : place.dir, target);
        close_place(place);
        place = {next, base_of(target)};
    }
    close_place(place);
    return std::nullopt;
}

// Whether the kernel would refuse to rename another file over `file` in
// `dir`: in a sticky directory only the owner of the file or of the
// directory (or a privileged process) may.
bool sticky_refuses_rename(int dir, const struct stat &file) {
    struct stat d {};
    if (fstat(dir, &d) != 0 || !(d.st_mode & S_ISVTX)) return false;
    const uid_t me = geteuid();
    return me != 0 && file.st_uid != me && d.st_uid != me;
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

// Creates the temporary file beside `target` in its directory:
// ".NAME.XXXXXX", NAME cut short where the whole would pass the longest
// name a directory holds, XXXXXX chosen until one is free. -1 with errno
// set when the directory takes none.
int create_temporary(const Place &target, std::string &name) {
    constexpr size_t kDecoration = 8;  // "." and ".XXXXXX"
    std::string base = target.name;
    if (base.size() + kDecoration > NAME_MAX) base.resize(NAME_MAX - kDecoration);
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t seed = static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^
                    static_cast<uint64_t>(getpid()) << 32 ^ static_cast<uint64_t>(now.tv_sec);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = "." + base + ".";
        for (int i = 0; i < 6; ++i) {
            seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
            name += kLetters[seed % (sizeof kLetters - 1)];
        }
        const int fd = openat(target.dir, name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Renames the finished temporary file to its name: over the file it
// replaces, or, for a new file, never over one that appeared meanwhile.
int rename_into_place(const Place &target, const std::string &temp, bool over_existing) {
#ifdef RENAME_NOREPLACE
    if (!over_existing) {
        const int done =
            renameat2(target.dir, temp.c_str(), target.dir, target.name.c_str(), RENAME_NOREPLACE);
        if (done == 0 || (errno != EINVAL && errno != ENOSYS)) return done;
    }
#else
    (void)over_existing;
#endif
    return renameat(target.dir, temp.c_str(), target.dir, target.name.c_str());
}

}  // namespace

std::string errno_text() {
    return std::strerror(errno);
}

void guard_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        closed_at_start[fd] = true;
        // The lowest free number: this one.
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

bool standard_stream_was_closed(int fd) {
    return fd >= 0 && fd <= 2 && closed_at_start[fd];
}

void install_signal_cleanup() {
    for (int sig :
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGUSR1, SIGUSR2, SIGALRM}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = on_fatal_signal;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    }
}

void finish_standard_output(int earlier_errno) {
    errno = 0;
    std::cout.flush();
    const bool failed = std::cout.fail() || std::fflush(stdout) != 0 || std::ferror(stdout);
    if (failed) {
        if (errno == 0) errno = earlier_errno;
        throw tool::Error("cannot write standard output: " +
                          (errno ? errno_text() : std::string("write error")));
    }
    if (standard_stream_was_closed(STDOUT_FILENO)) {
        throw tool::Error("cannot write standard output: it is closed");
    }
}

Input::Input(const std::string &path) : path_(path), name_(path == "-" ? "(stdin)" : path) {
    struct stat st {};
    if (path == "-") {
        if (standard_stream_was_closed(STDIN_FILENO))
            throw tool::Error("cannot read standard input: it is closed");
        fd_ = STDIN_FILENO;
    } else {
        fd_ = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) throw tool::Error("cannot open " + path + ": " + errno_text());
        owns_fd_ = true;
    }
    if (fstat(fd_, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            if (owns_fd_) close(fd_);
            throw tool::Error("cannot open " + name_ + ": Is a directory");
        }
        identity_ = identity_of(st);
    }
    buffer_ = std::make_unique<Buffer>(fd_, name_);
    stream_.rdbuf(buffer_.get());
    // A failed read reaches the reader as the Buffer's error, not as an end.
    stream_.exceptions(std::ios::badbit);
}

Input::~Input() {
    if (owns_fd_) close(fd_);
}

Input::Buffer::int_type Input::Buffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
        const ssize_t n = ::read(fd_, bytes_, sizeof bytes_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw tool::ReadError("cannot read " + name_ + ": " + errno_text());
        setg(bytes_, bytes_, bytes_ + n);
        return n == 0 ? traits_type::eof() : traits_type::to_int_type(*bytes_);
    }
}

Output::Output(const std::string &path, const Input &input, const Replacing &replacing)
    : name_(path == "-" ? "(stdout)" : path), replacing_(replacing) {
    const int named = path == "-" ? STDOUT_FILENO : descriptor_named(path);
    if (named < 0 && replacing_.derived && !replacing_.force) {
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0)
            throw tool::Error(name_ + ": exists; not replaced by a name derived from " +
                              input.name() + " (give -f to replace it, or name the output)");
    }
    if (named >= 0 && standard_stream_was_closed(named)) {
        throw tool::Error("cannot write " + name_ + ": the descriptor is closed");
    }
    if (named >= 0 && open_for_writing(named)) {
        use_descriptor(named, false);
    } else if (named >= 0 && fcntl(named, F_GETFL) < 0) {
        throw tool::Error("cannot write " + name_ + ": " + errno_text());
    } else if (path == "-") {
        throw tool::Error("cannot write " + name_ + ": not open for writing");
    } else {
        const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            open_existing(fd, input, path);
            return;
        }
        if (errno != ENOENT) throw tool::Error("cannot write " + name_ + ": " + errno_text());
        open_new(path, input);
        return;
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0) throw tool::Error("cannot write " + name_ + ": " + errno_text());
    refuse_input(name_, st, input);
}

void Output::use_descriptor(int fd, bool owned) {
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

// An existing file the kernel opened for writing: a device or FIFO is
// written in place; a regular file is replaced, or where its directory
// cannot take the temporary file or rename it over the file, truncated and
// written in place.
void Output::open_existing(int fd, const Input &input, const std::string &path) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const std::string reason = errno_text();
        close(fd);
        throw tool::Error("cannot write " + name_ + ": " + reason);
    }
    if (!S_ISREG(st.st_mode)) {
        use_descriptor(fd, true);
        return;
    }
    try {
        refuse_input(name_, st, input);
        if (created_.dir < 0) check_replacing(fd, st, path);
    } catch (...) {
        close(fd);
        throw;
    }
    if (std::optional<Place> place = place_of(fd, path)) {
        if (!sticky_refuses_rename(place->dir, st) && start_replacement(*place, true)) {
            replaced_ = st;
            close(fd);
            return;
        }
        close_place(*place);
    }
    if (ftruncate(fd, 0) != 0) {
        const std::string reason = errno_text();
        close(fd);
        throw tool::Error("cannot write " + name_ + ": " + reason);
    }
    use_descriptor(fd, true);
}

namespace {

// What the file open for reading as `fd` holds by its first bytes (see
// container_kind); closes fd. Nothing when it cannot be read.
std::optional<std::string> container_of_reader(int fd) {
    if (fd < 0) return std::nullopt;
    unsigned char head[12];
    const ssize_t got = pread(fd, head, sizeof head, 0);
    close(fd);
    if (got <= 0) return std::nullopt;
    return container_kind(head, static_cast<size_t>(got));
}

// The same for an open regular file, read through the descriptor's own
// name, so that what is checked is what was opened, or where the system has
// no such names, through `path` while it still leads to the same file.
std::optional<std::string> container_of_open_file(int fd, const std::string &path,
                                                  const struct stat &st) {
    int reader =
        open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    struct stat by_name {};
    if (reader < 0 && stat(path.c_str(), &by_name) == 0 && by_name.st_dev == st.st_dev &&
        by_name.st_ino == st.st_ino)
        reader = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    return container_of_reader(reader);
}

}  // namespace

std::optional<std::string> container_of_file(const std::string &path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return container_of_reader(open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
}

void Output::check_replacing(int fd, const struct stat &st, const std::string &path) const {
    if (replacing_.force) return;
    if (replacing_.no_clobber) throw tool::Error(name_ + ": exists; not replaced (--no-clobber)");
    if (st.st_size == 0) return;
    const std::optional<std::string> holds = container_of_open_file(fd, path, st);
    if (holds && !holds->empty())
        throw tool::Error(name_ + ": holds " + *holds + "; not replaced without -f (--force)");
}

bool Output::start_replacement(Place target, bool over_existing) {
    std::string temp;
    const int fd = create_temporary(target, temp);
    if (fd < 0) {
        close_place(target);
        return false;
    }
    fd_ = fd;
    owns_fd_ = true;
    target_ = std::move(target);
    temp_name_ = temp;
    remember_pending(0, {target_.dir, temp_name_});
    seekable_ = true;
    start_offset_ = 0;
    if (!over_existing) replaced_.reset();
    return true;
}

// A name that does not exist yet. A plain name gets a temporary file beside
// it; a dangling symlink is followed by the kernel to where it creates the
// file (so the protection of links applies), and that file is then replaced
// like any other.
void Output::open_new(const std::string &path, const Input &input) {
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
        Place place{open_directory_of(AT_FDCWD, path), base_of(path)};
        if (place.dir < 0 || !start_replacement(std::move(place), false))
            throw tool::Error("cannot write " + name_ + ": " + errno_text());
        return;
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) throw tool::Error("cannot write " + name_ + ": " + errno_text());
    if (std::optional<Place> created = place_of(fd, path)) {
        created_ = std::move(*created);
        remember_pending(1, created_);
    }
    open_existing(fd, input, path);
}

Output::~Output() {
    if (owns_fd_ && fd_ >= 0) close(fd_);
    if (!committed_) {
        if (!temp_name_.empty()) {
            unlinkat(target_.dir, temp_name_.c_str(), 0);
            forget_pending(0);
        }
        if (created_.dir >= 0) {
            unlinkat(created_.dir, created_.name.c_str(), 0);
            forget_pending(1);
        }
    }
    close_place(target_);
    close_place(created_);
}

void Output::write(const void *data, size_t size) {
    const auto *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing would otherwise be retried for ever.
            throw tool::Error("cannot write " + name_ + ": " +
                              (n < 0 ? errno_text() : std::string("no byte was written")));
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
    if (temp_name_.empty()) {
        // Written in place: only a descriptor of our own is closed, and its
        // close can still report a failed write.
        if (owns_fd_) {
            const int fd = fd_;
            fd_ = -1;
            if (close(fd) != 0) throw tool::Error("cannot write " + name_ + ": " + errno_text());
        }
        committed_ = true;
        forget_pending(1);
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
        // The temporary file is private to its owner; give it the mode a
        // newly created file would have.
        const mode_t mask = umask(0);
        umask(mask);
        settled = fchmod(fd_, 0666 & ~mask) == 0;
    }
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    if (!settled || !closed) throw tool::Error("cannot write " + name_ + ": " + errno_text());
    if (rename_into_place(target_, temp_name_, replaced_.has_value()) != 0) {
        const std::string reason = errno == EEXIST
                                       ? "it appeared while the output was written; not replaced"
                                       : errno_text();
        throw tool::Error("cannot write " + name_ + ": " + reason);
    }
    forget_pending(0);
    forget_pending(1);
    committed_ = true;
}

PrefixedStream::Buffer::Buffer(std::vector<uint8_t> head, std::istream &rest)
    : bytes_(std::move(head)), rest_(rest) {
    char *start = reinterpret_cast<char *>(bytes_.data());
    setg(start, start, start + bytes_.size());
}

PrefixedStream::Buffer::int_type PrefixedStream::Buffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    bytes_.resize(8192);
    rest_.read(reinterpret_cast<char *>(bytes_.data()),
               static_cast<std::streamsize>(bytes_.size()));
    const auto got = static_cast<size_t>(rest_.gcount());
    if (rest_.bad()) throw tool::Error("read failed: " + errno_text());
    char *start = reinterpret_cast<char *>(bytes_.data());
    setg(start, start, start + got);
    return got == 0 ? traits_type::eof() : traits_type::to_int_type(*start);
}

PrefixedStream::PrefixedStream(std::vector<uint8_t> head, std::istream &rest)
    : std::istream(nullptr), buffer_(std::move(head), rest) {
    rdbuf(&buffer_);
}

HeadedInput::HeadedInput(const std::string &path) : input_(path) {
    // RIFF/WAVE and AU files are told by their first 12 bytes.
    std::vector<uint8_t> head(12);
    input_.stream().read(reinterpret_cast<char *>(head.data()),
                         static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(input_.stream().gcount()));
    if (input_.stream().bad()) throw tool::Error("cannot read " + name() + ": " + errno_text());
    kind_ = container_kind(head.data(), head.size());
    joined_.emplace(std::move(head), input_.stream());
    joined_->exceptions(std::ios::badbit);
}

size_t HeadedInput::read(void *out, size_t max) {
    joined_->read(static_cast<char *>(out), static_cast<std::streamsize>(max));
    check();
    return static_cast<size_t>(joined_->gcount());
}

void HeadedInput::check() const {
    if (joined_->bad()) throw tool::Error("cannot read " + name() + ": " + errno_text());
}

}  // namespace cli
