// Telling the rate and packing of unlabelled streams: speech, tones,
// music-like notes and noise, encoded at every rate, in both bit orders, cut
// to 0.25 .. 5 s. A second or more of speech must always be told right;
// nothing may ever be told wrong, though short or noise-like input may be
// left undecided.
#include "detect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

#include "codeword_stream.h"
#include "test_support.h"
#include "tool_test_support.h"
#include "wav.h"

namespace {

std::vector<int16_t> bundled_speech() {
    std::ifstream in(EXAMPLE_WAV, std::ios::binary);
    wav::Reader reader(in);
    const std::vector<double> frames = reader.read_all();
    std::vector<int16_t> s;
    for (int repeat = 0; repeat < 3; ++repeat) {  // 7.6 s, for the longer cuts
        for (double v : frames) s.push_back(wav::to_pcm16(v));
    }
    return s;
}

std::vector<int16_t> notes() {
    std::vector<int16_t> s(48000);
    const double pitches[] = {196, 247, 294, 523, 466, 415};
    for (size_t i = 0; i < s.size(); ++i) {
        const double f0 = pitches[(i / 4000) % 6], t = static_cast<double>(i) / 8000;
        double v = 0;
        for (int h = 1; h <= 6; ++h) v += std::sin(2 * M_PI * f0 * h * t) / h;
        s[i] =
            g726_test::to_sample(6000 * std::exp(-3.0 * static_cast<double>(i % 4000) / 8000) * v);
    }
    return s;
}

std::vector<uint8_t> stream(int bits, Packing packing, const std::vector<int16_t> &s) {
    const std::vector<uint8_t> msb = g726_test::encode_one_block(bits, s);
    if (packing == Packing::msb) return msb;
    CodewordReader reader(bits, Packing::msb);
    std::vector<uint8_t> codes, out;
    reader.feed(msb.data(), msb.size(), codes);
    CodewordWriter writer(bits, packing);
    for (uint8_t c : codes) writer.put(c, out);
    return out;
}

TEST(Detect, RightReadingOrUndecidedNeverWrong) {
    struct Signal {
        std::string kind;
        std::vector<int16_t> samples;
    };
    const std::vector<Signal> signals = {
        {"speech", bundled_speech()},
        {"speech", g726_test::speech_like(48000, 41)},
        {"speech", g726_test::speech_like(48000, 42)},
        {"music", notes()},
        {"tone", g726_test::tone(48000, 440, 9000)},
        {"tone", g726_test::tone(48000, 2200, 9000)},
        {"noise", g726_test::noise(48000, 6000, 43)},
    };
    // (kind, length) -> right, undecided, wrong
    std::map<std::pair<std::string, double>, std::array<int, 3>> tally;
    for (const Signal &sig : signals) {
        for (double seconds : {0.25, 0.5, 1.0, 2.0, 5.0}) {
            const auto n = static_cast<size_t>(seconds * 8000);
            const std::vector<int16_t> cut(sig.samples.begin() + 2000,
                                           sig.samples.begin() + 2000 + static_cast<long>(n));
            for (int bits = 2; bits <= 5; ++bits) {
                for (Packing packing : {Packing::msb, Packing::lsb}) {
                    const std::vector<uint8_t> bytes = stream(bits, packing, cut);
                    const Detection d = detect_format(bytes.data(), bytes.size());
                    auto &t = tally[{sig.kind, seconds}];
                    if (!d.known) {
                        ++t[1];
                        EXPECT_FALSE(sig.kind == "speech" && seconds >= 1.0)
                            << "undecided on " << seconds << " s of speech at " << bits * 8
                            << " kbit/s " << packing_name(packing) << ": " << d.reason;
                    } else if (d.ranked.front().bits == bits &&
                               d.ranked.front().packing == packing) {
                        ++t[0];
                    } else {
                        ++t[2];
                        ADD_FAILURE() << sig.kind << ", " << seconds << " s at " << bits * 8
                                      << " kbit/s " << packing_name(packing) << " told as "
                                      << reading_name(d.ranked.front());
                    }
                }
            }
        }
    }
    std::printf("detection by signal and length: right / undecided / wrong\n");
    for (const auto &[key, t] : tally) {
        std::printf("  %-7s %4.2f s  %3d / %3d / %d\n", key.first.c_str(), key.second, t[0], t[1],
                    t[2]);
    }
}

TEST(Detect, SilenceAndTinyInputsAreUndecided) {
    const std::vector<uint8_t> silence(8000, 0xFF);  // all-ones codewords at 24, 32 and 40 kbit/s
    EXPECT_FALSE(detect_format(silence.data(), silence.size()).known);
    const std::vector<uint8_t> zeros(8000, 0x00);
    EXPECT_FALSE(detect_format(zeros.data(), zeros.size()).known);
    const std::vector<uint8_t> tiny = stream(4, Packing::lsb, g726_test::speech_like(400, 3));
    const Detection d = detect_format(tiny.data(), tiny.size());
    EXPECT_FALSE(d.known);
    EXPECT_EQ(d.reason, "too short");
    EXPECT_EQ(d.ranked.size(), 8u);
}

TEST(Detect, GivenRateLeavesOnlyThePacking) {
    const std::vector<uint8_t> bytes = stream(2, Packing::lsb, g726_test::speech_like(16000, 44));
    const Detection d = detect_format(bytes.data(), bytes.size(), 2);
    ASSERT_TRUE(d.known) << d.reason;
    EXPECT_EQ(d.ranked.size(), 2u);
    EXPECT_EQ(d.ranked.front().packing, Packing::lsb);
}

// What a user runs: every reading of the bundled sample, told from the file
// and from standard input, and decoded with --rate auto --packing auto.
TEST(Detect, CommandLine) {
    tool_test::ScratchDir dir;
    for (int rate : {16, 24, 32, 40}) {
        for (const char *packing : {"msb", "lsb"}) {
            const std::string g726 = (dir / "s.g726").string();
            ASSERT_EQ(tool_test::run({G726ENC_PATH, "-q", "-r", std::to_string(rate), "-p", packing,
                                      EXAMPLE_WAV, g726})
                          .exit_code,
                      0);
            const tool_test::RunResult r = tool_test::run({G726DEC_PATH, "--detect", "-"}, g726);
            ASSERT_EQ(r.exit_code, 0) << r.err;
            const std::string out(r.out.begin(), r.out.end());
            const std::string expected =
                "rate=" + std::to_string(rate) + " packing=" + packing + " ";
            EXPECT_EQ(out.substr(0, expected.size()), expected) << out;
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 9)
                << out;  // verdict and 8 readings

            // Decoded only on a clear verdict; a narrow one names the
            // options that force a reading and writes nothing.
            const std::string guessed = (dir / "guessed.wav").string(),
                              told = (dir / "told.wav").string();
            std::filesystem::remove(guessed);
            const tool_test::RunResult a = tool_test::run(
                {G726DEC_PATH, "--rate", "auto", "--packing", "auto", g726, guessed});
            if (out.find(" clear\n") == std::string::npos) {
                EXPECT_EQ(a.exit_code, 1) << out;
                EXPECT_NE(a.err.find("-r " + std::to_string(rate) + " -p " + packing),
                          std::string::npos)
                    << a.err;
                EXPECT_FALSE(std::filesystem::exists(guessed));
                continue;
            }
            ASSERT_EQ(a.exit_code, 0) << a.err;
            EXPECT_NE(a.err.find("detected " + std::to_string(rate) + " kbit/s " + packing),
                      std::string::npos)
                << a.err;
            ASSERT_EQ(tool_test::run({G726DEC_PATH, "-q", "-r", std::to_string(rate), "-p", packing,
                                      g726, told})
                          .exit_code,
                      0);
            EXPECT_EQ(tool_test::read_file(guessed), tool_test::read_file(told));
        }
    }
    // Undecidable input: a clear error and no output.
    const std::string silent = (dir / "silent.g726").string(), out = (dir / "out.wav").string();
    tool_test::write_file(silent, std::vector<uint8_t>(4000, 0xFF));
    const tool_test::RunResult r =
        tool_test::run({G726DEC_PATH, "-r", "auto", "-p", "auto", silent, out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("cannot tell the reading"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    const tool_test::RunResult v = tool_test::run({G726DEC_PATH, "--detect", silent});
    EXPECT_EQ(std::string(v.out.begin(), v.out.end()).substr(0, 11), "cannot tell");
}

}  // namespace
