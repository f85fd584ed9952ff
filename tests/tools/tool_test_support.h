// tool_test_support.h - helpers of the command-line tool tests: running the
// programs, scratch directories, and WAV files built byte by byte (so that
// the reader is checked against files it did not write itself).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char **environ;

namespace tool_test {

namespace fs = std::filesystem;

inline std::vector<uint8_t> read_file(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const fs::path &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A fresh directory, removed with everything in it at the end of the scope.
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "g726-tool-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    fs::path operator/(const std::string &name) const { return path_ / name; }
    const fs::path &path() const { return path_; }
    // Files in the directory, hidden ones included.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(path_))
            names.push_back(e.path().filename().string());
        return names;
    }

  private:
    fs::path path_;
};

struct RunResult {
    int exit_code = -1;
    std::vector<uint8_t> out;  // standard output, unless it went to a file
    std::string err;
    long peak_kb = 0;  // the program's peak resident memory
};

// Built with a sanitizer (and so the tools too): memory use is the
// sanitizer's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

inline bool under_valgrind() {
    const char *preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr;
}

// Runs a program with the given arguments and standard input from a file
// (or /dev/null). Standard output is captured, or goes to stdout_path
// (appended to with append_stdout); standard error is captured. With
// stdout_pipe, standard output is a pipe, read here to its end.
struct RunIo {
    std::string stdin_path = "/dev/null";
    std::string stdout_path;
    bool append_stdout = false;
    bool stdout_pipe = false;
};

// The command as one line, for failure messages.
inline std::string command_line(const std::vector<std::string> &args) {
    std::string line;
    for (const std::string &a : args) line += a + " ";
    return line;
}

inline RunResult run(const std::vector<std::string> &args, const RunIo &io) {
    ScratchDir dir;
    const std::string out_path =
        io.stdout_path.empty() ? (dir / "stdout").string() : io.stdout_path;
    const std::string err_path = (dir / "stderr").string();
    int pipe_fds[2] = {-1, -1};
    if (io.stdout_pipe && pipe(pipe_fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, io.stdin_path.c_str(), O_RDONLY, 0);
    if (io.stdout_pipe) {
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    } else {
        posix_spawn_file_actions_addopen(
            &actions, 1, out_path.c_str(),
            O_WRONLY | O_CREAT | (io.append_stdout ? O_APPEND : O_TRUNC), 0644);
    }
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    RunResult result;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (io.stdout_pipe) {
        close(pipe_fds[1]);
        // Only the first bytes are kept: a pipe may carry far more.
        char buffer[65536];
        for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
            const size_t keep =
                std::min(static_cast<size_t>(n), 4096 - std::min<size_t>(4096, result.out.size()));
            result.out.insert(result.out.end(), buffer, buffer + keep);
        }
        close(pipe_fds[0]);
    }
    if (started) {
        int status = 0;
        struct rusage usage {};
        wait4(pid, &status, 0, &usage);
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.peak_kb = usage.ru_maxrss;
    }
    if (!io.stdout_pipe && io.stdout_path.empty()) result.out = read_file(out_path);
    const std::vector<uint8_t> err = read_file(err_path);
    result.err.assign(err.begin(), err.end());
    return result;
}

inline RunResult run(const std::vector<std::string> &args,
                     const std::string &stdin_path = "/dev/null") {
    RunIo io;
    io.stdin_path = stdin_path;
    return run(args, io);
}

// WAV files of any supported layout, built from samples in -1 .. 1 per
// channel (frames interleaved).
struct WavLayout {
    uint16_t tag = 1;  // 1 PCM, 3 float, 6 A-law, 7 mu-law
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    bool extensible = false;
    bool odd_chunk = false;  // an odd-sized unknown chunk before the data
};

inline void put_le(std::vector<uint8_t> &out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void put_tag(std::vector<uint8_t> &out, const char *tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// G.711 compression of a 16-bit value, from the standard's segment tables.
inline uint8_t linear_to_mulaw(int v) {
    const int sign = v < 0 ? 0x80 : 0;
    int m = std::min(std::abs(v), 32635) + 0x84;
    int exponent = 7;
    for (int mask = 0x4000; (m & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
    const int mantissa = (m >> (exponent + 3)) & 15;
    return static_cast<uint8_t>(~(sign | exponent << 4 | mantissa));
}

inline uint8_t linear_to_alaw(int v) {
    const int sign = v >= 0 ? 0x80 : 0;
    int m = std::min(v >= 0 ? v : -v - 1, 32767) >> 3;  // 13-bit magnitude
    int exponent = 0;
    while (m >= 32 && exponent < 7) {
        m >>= 1;
        ++exponent;
    }
    const int mantissa = exponent == 0 ? (m >> 1) & 15 : m & 15;
    return static_cast<uint8_t>((sign | exponent << 4 | mantissa) ^ 0x55);
}

inline std::vector<uint8_t> build_wav(const WavLayout &layout, const std::vector<double> &samples) {
    std::vector<uint8_t> data;
    for (double x : samples) {
        switch (layout.tag) {
            case 3:
                if (layout.bits == 32) {
                    const float f = static_cast<float>(x);
                    uint32_t u;
                    std::memcpy(&u, &f, 4);
                    put_le(data, u, 4);
                } else {
                    uint64_t u;
                    std::memcpy(&u, &x, 8);
                    put_le(data, u, 8);
                }
                break;
            case 6:
                data.push_back(linear_to_alaw(static_cast<int>(std::lround(x * 32767))));
                break;
            case 7:
                data.push_back(linear_to_mulaw(static_cast<int>(std::lround(x * 32767))));
                break;
            default:
                // Full scale is 2^(bits - 1), as the reader divides; 8-bit is unsigned.
                const double scale = std::ldexp(1.0, layout.bits - 1);
                const long long v =
                    std::clamp(std::llround(x * scale), static_cast<long long>(-scale),
                               static_cast<long long>(scale) - 1);
                if (layout.bits == 8) {
                    data.push_back(static_cast<uint8_t>(v + 128));
                } else {
                    put_le(data, static_cast<uint64_t>(v), layout.bits / 8);
                }
        }
    }
    const uint16_t align = static_cast<uint16_t>(layout.channels * layout.bits / 8);
    std::vector<uint8_t> fmt;
    put_le(fmt, layout.extensible ? 0xFFFE : layout.tag, 2);
    put_le(fmt, layout.channels, 2);
    put_le(fmt, layout.rate, 4);
    put_le(fmt, uint64_t{layout.rate} * align, 4);
    put_le(fmt, align, 2);
    put_le(fmt, layout.bits, 2);
    if (layout.extensible) {
        put_le(fmt, 22, 2);
        put_le(fmt, layout.bits, 2);
        put_le(fmt, layout.channels == 2 ? 3 : 4, 4);
        put_le(fmt, layout.tag, 2);
        const uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), tail, tail + 14);
    }

    std::vector<uint8_t> body;
    put_tag(body, "WAVE");
    put_tag(body, "fmt ");
    put_le(body, fmt.size(), 4);
    body.insert(body.end(), fmt.begin(), fmt.end());
    if (layout.odd_chunk) {
        put_tag(body, "LIST");
        put_le(body, 3, 4);
        put_tag(body, "abc");  // three bytes and the pad byte
    }
    put_tag(body, "data");
    put_le(body, data.size(), 4);
    body.insert(body.end(), data.begin(), data.end());
    if (data.size() % 2) body.push_back(0);

    std::vector<uint8_t> file;
    put_tag(file, "RIFF");
    put_le(file, body.size(), 4);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

}  // namespace tool_test
