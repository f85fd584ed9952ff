// g726enc and g726dec as a user runs them: round trips at every rate, the
// two packing orders, WAV variants, and every kind of bad input and option.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>
#include <tuple>

#include "g726_dec.h"
#include "g726_enc.h"
#include "tool_test_support.h"

namespace {

using tool_test::read_file;
using tool_test::run;
using tool_test::RunIo;
using tool_test::RunResult;
using tool_test::ScratchDir;
using tool_test::write_file;

const std::string kEnc = G726ENC_PATH;
const std::string kDec = G726DEC_PATH;
const std::string kVoice = EXAMPLE_WAV;

// Samples of a 16-bit mono WAV file with the plain 44-byte header.
std::vector<int16_t> pcm16_samples(const std::vector<uint8_t> &file) {
    std::vector<int16_t> s;
    for (size_t i = 44; i + 1 < file.size(); i += 2) {
        s.push_back(static_cast<int16_t>(file[i] | file[i + 1] << 8));
    }
    return s;
}

struct Snr {
    double whole, segmental;
};

Snr snr(const std::vector<int16_t> &x, const std::vector<int16_t> &y) {
    double signal = 0, noise = 0, seg_sum = 0;
    int segments = 0;
    for (size_t start = 0; start + 160 <= x.size(); start += 160) {
        double s = 0, n = 0;
        for (size_t i = start; i < start + 160; ++i) {
            const double e = static_cast<double>(x[i]) - y[i];
            s += static_cast<double>(x[i]) * x[i];
            n += e * e;
        }
        signal += s;
        noise += n;
        if (s >= 160.0 * 32.768 * 32.768) {
            seg_sum += std::clamp(n > 0 ? 10 * std::log10(s / n) : 35.0, -10.0, 35.0);
            ++segments;
        }
    }
    return {10 * std::log10(signal / noise), seg_sum / segments};
}

TEST(Tools, RoundTripAtEveryRate) {
    ScratchDir dir;
    const std::vector<int16_t> original = pcm16_samples(read_file(kVoice));
    ASSERT_GT(original.size(), 16000u);
    // Well below what this sample reaches (about 13.7, 17.1, 22.0 and 22.4 dB
    // whole-signal; 14.4, 19.6, 24.7 and 28.5 dB segmental), and far above
    // what a broken coder or a wrong bit order gets (below 5 dB).
    struct Floor {
        int rate;
        double whole, segmental;
    };
    // Either mix; the report decodes with the mix the stream was written
    // with, as g726dec does when told.
    for (const char *mix : {"library", "standard"})
        for (const Floor f :
             {Floor{16, 11, 12}, Floor{24, 14, 17}, Floor{32, 19, 22}, Floor{40, 19, 25}}) {
            SCOPED_TRACE(mix);
            const std::string stream = (dir / "voice.g726").string(),
                              decoded = (dir / "voice.wav").string();
            const RunResult enc = run({kEnc, "-f", "--report", "--mix", mix, "--rate",
                                       std::to_string(f.rate), kVoice, stream});
            ASSERT_EQ(enc.exit_code, 0) << enc.err;
            const size_t bits = static_cast<size_t>(f.rate / 8);
            size_t padded = original.size();
            while (padded * bits % 8) ++padded;
            EXPECT_EQ(read_file(stream).size(), padded * bits / 8) << f.rate;
            EXPECT_NE(enc.err.find("SNR"), std::string::npos);
            const RunResult dec = run({kDec, "-q", "-f", "--mix", mix, "--rate",
                                       std::to_string(f.rate), stream, decoded});
            ASSERT_EQ(dec.exit_code, 0) << dec.err;
            EXPECT_TRUE(dec.err.empty());
            const std::vector<int16_t> back = pcm16_samples(read_file(decoded));
            ASSERT_GE(back.size(), original.size());
            ASSERT_LE(back.size(),
                      original.size() + 7);  // the padding that completes the last byte
            const Snr q = snr(original, back);
            EXPECT_GT(q.whole, f.whole) << f.rate;
            EXPECT_GT(q.segmental, f.segmental) << f.rate;
            // The tool's own report agrees with this measurement.
            char expected[64];
            std::snprintf(expected, sizeof expected, "SNR %.1f dB, segmental SNR %.1f dB", q.whole,
                          q.segmental);
            EXPECT_NE(enc.err.find(expected), std::string::npos) << enc.err << " vs " << expected;
        }
}

// The RFC 3551 order carries the same codewords as the msb order.
std::vector<int> codewords(const std::vector<uint8_t> &bytes, int bits, bool lsb_first) {
    std::vector<int> codes;
    const size_t total = bytes.size() * 8 / static_cast<size_t>(bits);
    for (size_t k = 0; k < total; ++k) {
        int code = 0;
        for (int j = 0; j < bits; ++j) {
            const size_t pos = k * static_cast<size_t>(bits) + static_cast<size_t>(j);
            const int bit = lsb_first ? (bytes[pos / 8] >> (pos % 8)) & 1
                                      : (bytes[pos / 8] >> (7 - pos % 8)) & 1;
            code |= lsb_first ? bit << j : bit << (bits - 1 - j);
        }
        codes.push_back(code);
    }
    return codes;
}

TEST(Tools, LsbPackingReordersTheSameCodewords) {
    ScratchDir dir;
    for (int bits = 2; bits <= 5; ++bits) {
        const std::string msb = (dir / "msb").string(), lsb = (dir / "lsb").string();
        ASSERT_EQ(run({kEnc, "-q", "--bits", std::to_string(bits), kVoice, msb}).exit_code, 0);
        ASSERT_EQ(
            run({kEnc, "-q", "--bits", std::to_string(bits), "--packing", "rfc3551", kVoice, lsb})
                .exit_code,
            0);
        const auto m = read_file(msb), l = read_file(lsb);
        ASSERT_EQ(m.size(), l.size());
        EXPECT_NE(m, l);
        EXPECT_EQ(codewords(m, bits, false), codewords(l, bits, true)) << bits;
        // And g726dec reads each in its own order to the same signal.
        const RunResult a = run({kDec, "-q", "--raw", "--bits", std::to_string(bits), msb, "-"});
        const RunResult b =
            run({kDec, "-q", "--raw", "--bits", std::to_string(bits), "-p", "lsb", lsb, "-"});
        EXPECT_EQ(a.out, b.out);
        EXPECT_FALSE(a.out.empty());
    }
}

TEST(Tools, StandardInputAndOutput) {
    ScratchDir dir;
    const std::string file_out = (dir / "a.g726").string();
    ASSERT_EQ(run({kEnc, "-q", kVoice, file_out}).exit_code, 0);
    const RunResult piped = run({kEnc, "-q", "-", "-"}, kVoice);
    ASSERT_EQ(piped.exit_code, 0) << piped.err;
    EXPECT_EQ(piped.out, read_file(file_out));
    // Raw input: the WAV's samples without the header.
    const std::vector<uint8_t> wav = read_file(kVoice);
    write_file(dir / "voice.raw", std::vector<uint8_t>(wav.begin() + 44, wav.end()));
    const RunResult raw = run({kEnc, "-q", "--raw", (dir / "voice.raw").string(), "-"});
    EXPECT_EQ(raw.out, read_file(file_out));
    // A WAV file written to a pipe has the right sample count in its header.
    const RunResult dec = run({kDec, "-q", "-", "-"}, file_out);
    ASSERT_EQ(dec.exit_code, 0);
    ASSERT_GT(dec.out.size(), 44u);
    const uint32_t data_size =
        dec.out[40] | dec.out[41] << 8 | dec.out[42] << 16 | dec.out[43] << 24;
    EXPECT_EQ(data_size, dec.out.size() - 44);
}

TEST(Tools, WavVariantsEncode) {
    ScratchDir dir;
    using tool_test::WavLayout;
    struct Case {
        const char *name;
        WavLayout layout;
    };
    const Case cases[] = {
        {"8-bit", {1, 1, 8000, 8}},
        {"24-bit", {1, 1, 8000, 24}},
        {"32-bit", {1, 1, 8000, 32}},
        {"float", {3, 1, 8000, 32}},
        {"double", {3, 1, 8000, 64}},
        {"A-law", {6, 1, 8000, 8}},
        {"mu-law", {7, 1, 8000, 8}},
        {"stereo", {1, 2, 8000, 16}},
        {"16 kHz", {1, 1, 16000, 16}},
        {"44.1 kHz stereo 24-bit", {1, 2, 44100, 24}},
        {"48 kHz extensible float", {3, 2, 48000, 32, true}},
        {"odd chunk", {1, 1, 8000, 24, false, true}},
    };
    for (const Case &c : cases) {
        // One second of a 440 Hz tone with a slow vibrato.
        std::vector<double> samples;
        for (uint32_t i = 0; i < c.layout.rate; ++i) {
            const double t = static_cast<double>(i) / c.layout.rate;
            const double v = 0.5 * std::sin(2 * M_PI * (440 * t + 3 * std::sin(2 * M_PI * 2 * t)));
            for (int ch = 0; ch < c.layout.channels; ++ch) samples.push_back(v);
        }
        const std::string in = (dir / "in.wav").string(), out = (dir / "out.g726").string();
        write_file(in, tool_test::build_wav(c.layout, samples));
        const RunResult r = run({kEnc, "--report", in, out});
        ASSERT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
        // 8000 samples at 4 bits, give or take the resampler's edges.
        EXPECT_NEAR(static_cast<double>(read_file(out).size()), 4000, 4) << c.name;
        const size_t at = r.err.find("SNR ");
        ASSERT_NE(at, std::string::npos) << r.err;
        EXPECT_GT(std::stod(r.err.substr(at + 4)), 20) << c.name << ": " << r.err;
    }
}

TEST(Tools, BadInputsAndOptions) {
    ScratchDir dir;
    write_file(dir / "text.wav", {'h', 'e', 'l', 'l', 'o', '\n'});
    std::vector<uint8_t> adpcm = tool_test::build_wav({}, std::vector<double>(100, 0.0));
    adpcm[20] = 2;
    write_file(dir / "adpcm.wav", adpcm);
    std::filesystem::create_directory(dir / "folder");
    const std::string out = (dir / "out").string(), missing = (dir / "missing.wav").string();
    // Rates no recording has, refused before any resampling.
    const std::string rate_1 = (dir / "1hz.wav").string(), rate_1m = (dir / "1mhz.wav").string();
    write_file(rate_1, tool_test::build_wav({1, 1, 1, 16}, std::vector<double>(4000, 0.5)));
    write_file(rate_1m, tool_test::build_wav({1, 1, 1000000, 16}, std::vector<double>(4000, 0.5)));
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string message;
    };
    const Case cases[] = {
        {{kEnc}, 2, "INPUT is required"},
        {{kEnc, "--bits", "7", kVoice, out}, 2, "bits must be 2 to 5"},
        {{kEnc, "--bits", "four", kVoice, out}, 2, "bits must be 2 to 5"},
        {{kEnc, "--rate", "48", kVoice, out}, 2, "rate must be 16, 24, 32 or 40 kbit/s"},
        {{kEnc, "--rate", "32", "--bits", "4", kVoice, out}, 2, "excludes"},
        {{kEnc, "--packing", "big", kVoice, out}, 2, "packing must be msb, lsb, aal2 or rfc3551"},
        {{kEnc, "--frobnicate", kVoice, out}, 2, "--frobnicate"},
        {{kEnc, missing, out}, 1, "cannot open " + missing + ": No such file or directory"},
        {{kEnc, (dir / "folder").string(), out}, 1, "Is a directory"},
        {{kEnc, (dir / "text.wav").string(), out}, 1, "text.wav: not a WAV file"},
        {{kEnc, (dir / "adpcm.wav").string(), out},
         1,
         "adpcm.wav: unsupported WAV encoding: format tag 0x0002"},
        {{kEnc, kVoice, (dir / "no/such/dir/out").string()}, 1, "cannot write"},
        {{kEnc, kVoice, (dir / "folder").string()}, 1, "Is a directory"},
        {{kDec}, 2, "INPUT is required"},
        {{kDec, "--bits", "1", kVoice, out}, 2, "bits must be 2 to 5"},
        {{kDec, "--packing", "le", kVoice, out}, 2, "packing must be"},
        {{kDec, missing, out}, 1, "cannot open " + missing},
        {{kDec, kVoice, out}, 1, "voice.wav: a WAV file of 16-bit PCM audio, not G.726"},
        {{kDec, "--detect", kVoice}, 1, "not G.726; encode it with g726enc"},
        {{kDec, "--detect", (dir / "text.wav").string(), out}, 2, "--detect writes no OUTPUT"},
        {{kEnc, rate_1, out}, 1, "sample rate 1 Hz is out of range (1000 to 768000 Hz)"},
        {{kEnc, rate_1m, out}, 1, "sample rate 1000000 Hz is out of range"},
        // Option values are checked before the input is opened.
        {{kEnc, "--raw", "--raw-rate", "0", missing, out}, 2, "--raw-rate must be 1000 to 768000"},
        {{kEnc, "--raw", "--raw-rate", "768001", missing, out}, 2, "--raw-rate must be"},
        {{kEnc, "--raw", "--raw-channels", "0", missing, out}, 2, "--raw-channels must be"},
        {{kDec, "--mix", "odd", missing, out}, 2, "mix must be library or standard"},
        {{kDec, "--rate", "auto", "--skip-bits", "1", missing, out}, 2, "--skip-bits is what"},
        // A read error is one, not the end of a file or a bad header.
        {{kEnc, "/proc/self/mem", out}, 1, "cannot read /proc/self/mem: Input/output error"},
        {{kDec, "/proc/self/mem", out}, 1, "cannot read /proc/self/mem: Input/output error"},
    };
    for (const Case &c : cases) {
        const RunResult r = run(c.args);
        const std::string line = tool_test::command_line(c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << line << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << line << "\n" << r.err;
        // One line, naming the tool.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << line << "\n" << r.err;
        EXPECT_EQ(r.err.rfind(c.args[0] == kEnc ? "g726enc: " : "g726dec: ", 0), 0u) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << line;
    }
    // Nothing but the files made above: no output, no temporary files.
    std::vector<std::string> left = dir.entries();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
              (std::vector<std::string>{"1hz.wav", "1mhz.wav", "adpcm.wav", "folder", "text.wav"}));
}

// The input under another name: a path with "." in it, a symlink, standard
// input, standard output appending to it. Refused, and the file kept.
TEST(Tools, NeverWritesOverItsInput) {
    ScratchDir dir;
    const std::string wav = (dir / "voice.wav").string(), g726 = (dir / "voice.g726").string();
    std::filesystem::copy_file(kVoice, wav);
    ASSERT_EQ(run({kEnc, "-q", wav, g726}).exit_code, 0);
    for (const auto &[tool, file] : {std::pair{kEnc, wav}, std::pair{kDec, g726}}) {
        const std::vector<uint8_t> before = read_file(file);
        const std::string via_dot =
            (dir.path() / "." / std::filesystem::path(file).filename()).string();
        const std::string link = (dir / "link").string();
        std::filesystem::remove(link);
        std::filesystem::create_symlink(file, link);
        struct Case {
            std::vector<std::string> args;
            RunIo io;
        };
        // Two existing names of the input's kind are two inputs, so the
        // output is named with -o where it is the input under another name.
        const Case cases[] = {
            {{tool, file, "-o", via_dot}, {}},
            {{tool, file, "-o", link}, {}},
            {{tool, "-", "-o", file}, {file, "", false, false}},
            {{tool, file, "-"}, {"/dev/null", file, true, false}},
            {{tool, "-", "-"}, {file, file, true, false}},
        };
        for (const Case &c : cases) {
            const RunResult r = run(c.args, c.io);
            EXPECT_EQ(r.exit_code, 1) << c.args[1] << " " << c.args.back() << ": " << r.err;
            EXPECT_NE(r.err.find("is the input file"), std::string::npos) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_EQ(read_file(file), before) << c.args[1] << " " << c.args.back();
        }
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
}

TEST(Tools, FailedRunKeepsAnExistingOutput) {
    ScratchDir dir;
    write_file(dir / "text.wav", {'n', 'o', 'p', 'e'});
    write_file(dir / "out.g726", {'o', 'l', 'd'});
    const RunResult r = run({kEnc, (dir / "text.wav").string(), (dir / "out.g726").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(read_file(dir / "out.g726"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(dir.entries().size(), 2u);
}

// An existing output the user named is replaced as the shell's > would
// replace it, but a recording (a WAV, RIFF or AU file) only with -f; -n
// keeps any existing file.
TEST(Tools, KeepsARecording) {
    ScratchDir dir;
    const std::string stream = (dir / "in.g726").string();
    ASSERT_EQ(run({kEnc, "-q", kVoice, stream}).exit_code, 0);
    const std::vector<uint8_t> wav = tool_test::build_wav({1, 1, 8000, 16}, {0.5, -0.5});
    const std::vector<uint8_t> au = {'.', 's', 'n', 'd', 0, 0, 0, 24};
    const std::vector<uint8_t> riff = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '};
    const std::vector<uint8_t> raw = {1, 2, 3, 4, 5};
    struct Case {
        std::vector<std::string> args;  // before INPUT and OUTPUT
        std::string tool, input;
        std::vector<uint8_t> existing;
        int exit_code;
        const char *says;  // in the error, when refused
    };
    const Case cases[] = {
        {{}, kEnc, kVoice, wav, 1, "holds a WAV file; not replaced without -f"},
        {{}, kEnc, kVoice, au, 1, "holds an AU file"},
        {{}, kDec, stream, riff, 1, "holds a RIFF file"},
        {{"-f"}, kEnc, kVoice, wav, 0, nullptr},
        {{}, kEnc, kVoice, raw, 0, nullptr},
        {{}, kDec, stream, raw, 0, nullptr},
        {{}, kDec, stream, wav, 1, "holds a WAV file"},
        {{"--force"}, kDec, stream, wav, 0, nullptr},
        {{}, kDec, stream, {}, 0, nullptr},
        {{"--raw"}, kDec, stream, wav, 1, "holds a WAV file"},
        {{"-n"}, kEnc, kVoice, raw, 1, "exists; not replaced (--no-clobber)"},
        {{"--no-clobber"}, kDec, stream, {}, 1, "exists; not replaced"},
        {{"-n", "-f"}, kEnc, kVoice, raw, 2, "excludes"},
    };
    for (const Case &c : cases) {
        const auto out = dir / "out";
        write_file(out, c.existing);
        std::vector<std::string> args{c.tool, "-q"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(c.input);
        args.push_back("-o");
        args.push_back(out.string());
        const RunResult r = run(args);
        const std::string line = tool_test::command_line(args);
        EXPECT_EQ(r.exit_code, c.exit_code) << line << r.err;
        if (c.exit_code == 0) {
            EXPECT_NE(read_file(out), c.existing) << line;
        } else {
            EXPECT_EQ(read_file(out), c.existing) << line;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << line << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
    // -n writes a file that does not exist yet.
    EXPECT_EQ(run({kEnc, "-q", "-n", kVoice, (dir / "new.g726").string()}).exit_code, 0);
    EXPECT_EQ(read_file(dir / "new.g726"), read_file(stream));
}

// Names as users of flac and gzip give them: several inputs, each coded to
// its own name beside it; one input alone; -o for one; two names where the
// second is an existing input of the tool's kind are two inputs (a swapped
// recording is encoded, not replaced). A failed input is reported on a
// line of its own and the others still run.
TEST(Tools, BatchesAndDerivedNames) {
    ScratchDir dir;
    const auto a = dir / "a.wav", b = dir / "sub" / "b.WAV";
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::copy_file(kVoice, a);
    write_file(b, tool_test::build_wav({1, 1, 8000, 16}, std::vector<double>(800, 0.25)));
    const std::vector<uint8_t> b_before = read_file(b);

    EXPECT_EQ(run({kEnc, "-q", a.string(), b.string()}).exit_code, 0);
    EXPECT_EQ(read_file(b), b_before);
    ASSERT_TRUE(std::filesystem::exists(dir / "a.g726"));
    ASSERT_TRUE(std::filesystem::exists(dir / "sub" / "b.g726"));
    const std::vector<uint8_t> a_stream = read_file(dir / "a.g726");

    std::filesystem::remove(dir / "a.g726");
    EXPECT_EQ(run({kEnc, "-q", a.string()}).exit_code, 0);
    EXPECT_EQ(read_file(dir / "a.g726"), a_stream);
    EXPECT_EQ(run({kEnc, "-q", a.string(), "-o", (dir / "named").string()}).exit_code, 0);
    EXPECT_EQ(read_file(dir / "named"), a_stream);

    // The decoder: both streams to .wav beside them, or to .raw with --raw.
    std::filesystem::copy_file(dir / "a.g726", dir / "c.g726");
    EXPECT_EQ(
        run({kDec, "-q", (dir / "c.g726").string(), (dir / "sub" / "b.g726").string()}).exit_code,
        0);
    EXPECT_TRUE(std::filesystem::exists(dir / "c.wav"));
    EXPECT_TRUE(std::filesystem::exists(dir / "sub" / "b.wav"));
    EXPECT_EQ(run({kDec, "-q", "--raw", (dir / "a.g726").string()}).exit_code, 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "a.raw"));

    // A missing input among others: one line for it, the rest coded, exit 1.
    std::filesystem::remove(dir / "sub" / "b.g726");
    const RunResult r =
        run({kEnc, "-q", "-f", (dir / "missing.wav").string(), b.string(), a.string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("missing.wav"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "sub" / "b.g726"));

    // Usage: -o with two inputs, standard input without an output.
    const RunResult two = run({kEnc, a.string(), b.string(), "-o", (dir / "x").string()});
    EXPECT_EQ(two.exit_code, 2);
    EXPECT_NE(two.err.find("-o names the output of one INPUT"), std::string::npos) << two.err;
    const RunResult in = run({kEnc, "-"}, {kVoice, "", false, false});
    EXPECT_EQ(in.exit_code, 2);
    EXPECT_NE(in.err.find("standard input needs -o NAME or an OUTPUT"), std::string::npos)
        << in.err;
}

// A raw stream whose first bytes happen to read as a header is decoded as
// one with --raw-input.
TEST(Tools, RawInputWhateverItsFirstBytes) {
    ScratchDir dir;
    const std::string stream = (dir / "x.g726").string();
    ASSERT_EQ(run({kEnc, "-q", kVoice, stream}).exit_code, 0);
    for (const char *head : {"RIFF", ".snd"}) {
        std::vector<uint8_t> bytes = read_file(stream);
        std::copy(head, head + 4, bytes.begin());
        write_file(dir / "odd.g726", bytes);
        EXPECT_EQ(
            run({kDec, "-q", (dir / "odd.g726").string(), (dir / "a.raw").string()}).exit_code, 1)
            << head;
        const RunResult r = run({kDec, "-q", "-f", "--raw", "--raw-input",
                                 (dir / "odd.g726").string(), (dir / "a.raw").string()});
        EXPECT_EQ(r.exit_code, 0) << head << r.err;
        EXPECT_EQ(read_file(dir / "a.raw").size(), bytes.size() * 2 * 2) << head;
    }
}

// The report is printed when asked for, -q or not, and says "no signal"
// for silence; raw samples given as a WAV file get a hint; a data chunk of
// size 0, as recorders that do not know the length write, runs to the end.
TEST(Tools, ReportsAndHints) {
    ScratchDir dir;
    const std::string out = (dir / "out.g726").string();
    const RunResult quiet = run({kEnc, "-q", "--report", kVoice, out});
    EXPECT_EQ(quiet.exit_code, 0);
    EXPECT_NE(quiet.err.find("SNR "), std::string::npos) << quiet.err;
    EXPECT_EQ(std::count(quiet.err.begin(), quiet.err.end(), '\n'), 1) << quiet.err;

    write_file(dir / "silence.wav",
               tool_test::build_wav({1, 1, 8000, 16}, std::vector<double>(800, 0.0)));
    const RunResult silent = run({kEnc, "-q", "--report", (dir / "silence.wav").string(), out});
    EXPECT_NE(silent.err.find("no signal"), std::string::npos) << silent.err;
    EXPECT_EQ(silent.err.find("inf"), std::string::npos) << silent.err;
    EXPECT_EQ(silent.err.find("nan"), std::string::npos) << silent.err;

    write_file(dir / "pcm.raw", std::vector<uint8_t>(1600, 0x11));
    const RunResult raw = run({kEnc, (dir / "pcm.raw").string(), out});
    EXPECT_EQ(raw.exit_code, 1);
    EXPECT_NE(raw.err.find("not a WAV file (for raw samples, give --raw)"), std::string::npos)
        << raw.err;

    std::vector<uint8_t> unknown =
        tool_test::build_wav({1, 1, 8000, 16}, std::vector<double>(1000, 0.25));
    for (size_t i = 40; i < 44; ++i) unknown[i] = 0;  // the data chunk's size
    write_file(dir / "unknown.wav", unknown);
    const RunResult r = run({kEnc, (dir / "unknown.wav").string(), out});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.err.find("(1000 samples"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
}

// Interrupted half way, with the output file already being written: the
// temporary file goes, nothing is left.
TEST(Tools, InterruptedRunLeavesNoFile) {
    ScratchDir dir;
    const std::string fifo = (dir / "input").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string out = (dir / "out.g726").string();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(kEnc.c_str(), kEnc.c_str(), "-q", "--raw", fifo.c_str(), out.c_str(), nullptr);
        _exit(127);
    }
    {
        std::ofstream feed(fifo, std::ios::binary);
        std::vector<char> chunk(80000, 0);
        feed.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        feed.flush();
        // Wait until the temporary file exists, then interrupt.
        for (int i = 0; i < 500 && dir.entries().size() < 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(dir.entries().size(), 2u);
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"input"});
}

// Standard output on a terminal, and the terminal named as OUTPUT.
TEST(Tools, RefusesToWriteToATerminal) {
    ScratchDir dir;
    const std::string g726 = (dir / "voice.g726").string();
    ASSERT_EQ(run({kEnc, "-q", kVoice, g726}).exit_code, 0);
    for (const auto &[tool, input] : {std::pair{kEnc, kVoice}, std::pair{kDec, g726}}) {
        for (const char *output : {"-", "/dev/tty"}) {
            int master = -1;
            const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                execl(tool.c_str(), tool.c_str(), input.c_str(), output, nullptr);
                _exit(127);
            }
            std::string seen;
            char buffer[256];
            for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
                seen.append(buffer, static_cast<size_t>(n));
            int status = 0;
            waitpid(pid, &status, 0);
            close(master);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output << ": " << seen;
            EXPECT_NE(seen.find("refusing to write binary output to a terminal"), std::string::npos)
                << output << ": " << seen;
        }
    }
}

TEST(Tools, HelpExplainsPackingAndPadding) {
    const RunResult enc = run({kEnc, "--help"});
    EXPECT_EQ(enc.exit_code, 0);
    const std::string text(enc.out.begin(), enc.out.end());
    for (const char *needle : {"RFC 3551", "I.366.2", "IP cameras", "at most seven", "--report"}) {
        EXPECT_NE(text.find(needle), std::string::npos) << needle;
    }
    const RunResult dec = run({kDec, "--help"});
    EXPECT_NE(std::string(dec.out.begin(), dec.out.end()).find("rfc3551"), std::string::npos);
}

// Every option each tool takes, in its --help once, with its short form
// beside the long one; and the grouped sections.
TEST(Tools, HelpListsEveryOption) {
    const std::vector<std::string> common = {"-o, --output NAME", "-f, --force",
                                             "-n, --no-clobber",  "-r, --rate KBITS",
                                             "-b, --bits BITS",   "-p, --packing ORDER",
                                             "-q, --quiet",       "-V, --version",
                                             "-h, --help",        "--raw"};
    const std::vector<std::string> enc_only = {"--report"};
    const std::vector<std::string> dec_only = {"--skip-bits N", "--detect"};
    for (const auto &[tool, extra, sections] :
         {std::tuple{kEnc, enc_only,
                     std::vector<std::string>{"Input:", "Output:", "Coding:", "Other:"}},
          std::tuple{
              kDec, dec_only,
              std::vector<std::string>{"Input:", "Output:", "Coding:", "Detection:", "Other:"}}}) {
        const RunResult r = run({tool, "--help"});
        EXPECT_EQ(r.exit_code, 0);
        const std::string text(r.out.begin(), r.out.end());
        std::vector<std::string> options = common;
        options.insert(options.end(), extra.begin(), extra.end());
        for (const std::string &option : options) {
            const size_t at = text.find("  " + option + " ");
            EXPECT_NE(at, std::string::npos) << tool << ": " << option;
            EXPECT_EQ(text.find("  " + option + " ", at + 1), std::string::npos) << option;
        }
        for (const std::string &section : sections)
            EXPECT_NE(text.find("\n" + section + "\n"), std::string::npos) << tool << section;
        EXPECT_EQ(text.find("REQUIRED"), std::string::npos) << tool;
        EXPECT_EQ(text.find("Excludes"), std::string::npos) << tool;
    }
}

// What users expect of command-line tools: -V, option values in any case,
// a warning for input that is not what the options say and for an empty
// result, and a summary that names the resampling.
TEST(Tools, Conventions) {
    for (const auto &[tool, says] : {std::pair{kEnc, "g726enc " G726_ENC_VERSION_STRING "\n"},
                                     std::pair{kDec, "g726dec " G726_DEC_VERSION_STRING "\n"}}) {
        const RunResult v = run({tool, "-V"});
        EXPECT_EQ(v.exit_code, 0);
        EXPECT_EQ(std::string(v.out.begin(), v.out.end()), says);
    }
    ScratchDir dir;
    const std::string lower = (dir / "lower").string(), upper = (dir / "upper").string();
    ASSERT_EQ(run({kEnc, "-q", "-p", "lsb", kVoice, lower}).exit_code, 0);
    ASSERT_EQ(run({kEnc, "-q", "-p", "LSB", kVoice, upper}).exit_code, 0);
    EXPECT_EQ(read_file(lower), read_file(upper));
    ASSERT_EQ(run({kDec, "-q", "-p", "RFC3551", lower, (dir / "a.wav").string()}).exit_code, 0);
    ASSERT_EQ(run({kDec, "-q", "-p", "lsb", lower, (dir / "b.wav").string()}).exit_code, 0);
    EXPECT_EQ(read_file(dir / "a.wav"), read_file(dir / "b.wav"));

    const RunResult riff = run({kEnc, "--raw", kVoice, (dir / "raw").string()});
    EXPECT_EQ(riff.exit_code, 0);
    EXPECT_NE(riff.err.find("warning: " + kVoice + " starts with a RIFF header"), std::string::npos)
        << riff.err;

    write_file(dir / "empty.wav", tool_test::build_wav({}, {}));
    write_file(dir / "empty.g726", {});
    for (const auto &[tool, input] :
         {std::pair{kEnc, (dir / "empty.wav").string()}, std::pair{kEnc, std::string("/dev/null")},
          std::pair{kDec, (dir / "empty.g726").string()}}) {
        std::vector<std::string> args{tool, input, (dir / "out").string()};
        if (input == "/dev/null") args.insert(args.begin() + 1, "--raw");
        const RunResult r = run(args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.err.find("empty"), std::string::npos) << input << ": " << r.err;
    }

    write_file(dir / "cd.wav",
               tool_test::build_wav({1, 2, 44100, 16}, std::vector<double>(88200, 0.25)));
    const RunResult cd = run({kEnc, (dir / "cd.wav").string(), (dir / "cd.g726").string()});
    EXPECT_NE(cd.err.find("(8000 samples, 44100 Hz \u2192 8000 Hz, 2 channels"), std::string::npos)
        << cd.err;
}

// Memory follows the work, not the length of the input or what a header
// claims: a long decode to a pipe, a header claiming 4 GB in 16383
// channels.
TEST(Tools, MemoryStaysSmall) {
    if (tool_test::under_valgrind() || tool_test::kSanitized)
        GTEST_SKIP() << "the checker's own memory hides the tool's";
    ScratchDir dir;
    const std::string stream = (dir / "long.g726").string();
    {
        // 16 MB: 32 million samples, 64 MB of WAV.
        std::vector<uint8_t> bytes(1 << 20);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
        std::ofstream out(stream, std::ios::binary);
        for (int k = 0; k < 16; ++k)
            out.write(reinterpret_cast<const char *>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
    }
    RunIo piped;
    piped.stdout_pipe = true;
    const RunResult r = run({kDec, "-q", stream, "-"}, piped);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_LT(r.peak_kb, 16 * 1024);
    // The header of a stream of unknown length: sizes 0xFFFFFFFF.
    ASSERT_GE(r.out.size(), 44u);
    EXPECT_EQ(std::vector<uint8_t>(r.out.begin() + 4, r.out.begin() + 8),
              std::vector<uint8_t>(4, 0xFF));
    EXPECT_EQ(std::vector<uint8_t>(r.out.begin() + 40, r.out.begin() + 44),
              std::vector<uint8_t>(4, 0xFF));

    // 100 KB of data under a header that claims 4 GB of 16383 channels.
    std::vector<uint8_t> wav =
        tool_test::build_wav({1, 1, 8000, 32}, std::vector<double>(25000, 0.1));
    const uint16_t channels = 16383, align = channels * 4;
    wav[22] = channels & 0xFF, wav[23] = channels >> 8;
    wav[32] = align & 0xFF, wav[33] = align >> 8;
    for (int i : {4, 40}) std::fill(wav.begin() + i, wav.begin() + i + 4, uint8_t{0xF0});
    write_file(dir / "claims.wav", wav);
    const RunResult big = run({kEnc, "-q", (dir / "claims.wav").string(), (dir / "out").string()});
    EXPECT_LE(big.exit_code, 1) << big.err;
    EXPECT_LT(big.peak_kb, 16 * 1024) << big.err;
}

}  // namespace
