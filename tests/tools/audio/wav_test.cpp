// The tools' WAV reader and writer, and G.711 expansion.
#include "audio/wav.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tool_test_support.h"

namespace {

using tool_test::build_wav;
using tool_test::WavLayout;

std::vector<double> read_all(const std::vector<uint8_t> &file, wav::Format *format = nullptr) {
    std::istringstream in(std::string(file.begin(), file.end()));
    wav::Reader reader(in);
    if (format) *format = reader.format();
    std::vector<double> out;
    while (reader.read(out, 7) > 0) {
    }
    return out;
}

std::string read_error(const std::vector<uint8_t> &file) {
    try {
        read_all(file);
    } catch (const wav::FormatError &e) {
        return e.what();
    }
    return "";
}

std::vector<double> ramp(size_t n) {
    std::vector<double> s(n);
    for (size_t i = 0; i < n; ++i) s[i] = std::sin(0.05 * static_cast<double>(i)) * 0.8;
    return s;
}

TEST(WavReader, EveryEncodingAndLayout) {
    struct Case {
        const char *name;
        WavLayout layout;
        double tolerance;
    };
    const Case cases[] = {
        {"pcm8", {1, 1, 8000, 8}, 0.5 / 128},
        {"pcm16", {1, 1, 8000, 16}, 0.5 / 32768},
        {"pcm24", {1, 1, 8000, 24}, 1e-6},
        {"pcm32", {1, 1, 44100, 32}, 1e-9},
        {"float32", {3, 1, 16000, 32}, 1e-7},
        {"float64", {3, 1, 8000, 64}, 1e-12},
        {"alaw", {6, 1, 8000, 8}, 0.02},
        {"mulaw", {7, 1, 8000, 8}, 0.02},
        {"pcm16 extensible", {1, 1, 8000, 16, true}, 0.5 / 32768},
        {"float32 extensible", {3, 1, 8000, 32, true}, 1e-7},
        {"pcm24 odd unknown chunk", {1, 1, 8000, 24, false, true}, 1e-6},
    };
    const std::vector<double> mono = ramp(301);
    for (const Case &c : cases) {
        wav::Format f;
        const std::vector<double> got = read_all(build_wav(c.layout, mono), &f);
        ASSERT_EQ(got.size(), mono.size()) << c.name;
        EXPECT_EQ(f.sample_rate, c.layout.rate) << c.name;
        for (size_t i = 0; i < mono.size(); ++i) {
            ASSERT_NEAR(got[i], mono[i], c.tolerance) << c.name << " sample " << i;
        }
    }
}

TEST(WavReader, ChannelsAreAveraged) {
    // Three channels: x, -x and 0.5 for every frame average to 0.5 / 3.
    const std::vector<double> mono = ramp(50);
    std::vector<double> interleaved;
    for (double x : mono) {
        interleaved.push_back(x);
        interleaved.push_back(-x);
        interleaved.push_back(0.5);
    }
    for (bool extensible : {false, true}) {
        const std::vector<double> got =
            read_all(build_wav({1, 3, 8000, 16, extensible}, interleaved));
        ASSERT_EQ(got.size(), mono.size());
        for (double v : got) EXPECT_NEAR(v, 0.5 / 3, 1e-4);
    }
}

TEST(WavReader, SixteenBitMonoIsExact) {
    const std::vector<double> mono = ramp(100);
    const std::vector<double> got = read_all(build_wav({}, mono));
    for (size_t i = 0; i < mono.size(); ++i) {
        EXPECT_EQ(got[i] * 32768, static_cast<double>(std::lround(mono[i] * 32768)));
    }
}

TEST(WavReader, Errors) {
    const std::vector<uint8_t> good = build_wav({}, ramp(10));
    auto patched = [&](size_t offset, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> f = good;
        std::copy(bytes.begin(), bytes.end(), f.begin() + static_cast<long>(offset));
        return f;
    };
    struct Case {
        const char *name;
        std::vector<uint8_t> file;
        const char *message;
    };
    const Case cases[] = {
        {"empty", {}, "not a WAV file"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "not a WAV file"},
        {"AVI", patched(8, {'A', 'V', 'I', ' '}), "not a WAV file"},
        {"RF64", patched(0, {'R', 'F', '6', '4'}), "unsupported WAV variant: RF64"},
        {"ADPCM", patched(20, {2, 0}),
         "unsupported WAV encoding: format tag 0x0002 (Microsoft ADPCM)"},
        {"12-bit float", patched(20, {3, 0}), "unsupported WAV encoding: 16-bit float"},
        {"no channels", patched(22, {0, 0}), "bad fmt chunk: no channels"},
        {"rate 0", patched(24, {0, 0, 0, 0}), "bad fmt chunk: sample rate 0"},
        {"block align", patched(32, {3, 0}), "bad fmt chunk: block align 3"},
        {"no fmt", patched(12, {'j', 'u', 'n', 'k'}), "data chunk before fmt chunk"},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 36), "no data chunk"},
    };
    for (const Case &c : cases) {
        EXPECT_NE(read_error(c.file).find(c.message), std::string::npos)
            << c.name << ": got '" << read_error(c.file) << "'";
    }
}

// Data that ends before its declared size is read and flagged; a streamed
// file that declares an unknown size (all ones) is read to its end and not.
TEST(WavReader, DataEndingEarlyOrOfUnknownSize) {
    const std::vector<uint8_t> full = build_wav({}, ramp(100));
    std::vector<uint8_t> cut_off = full;
    cut_off.resize(full.size() - 41);  // 20 frames and a half
    std::vector<uint8_t> streamed = full;
    for (size_t i : {4u, 40u})
        streamed[i] = streamed[i + 1] = streamed[i + 2] = streamed[i + 3] = 0xFF;
    struct Case {
        const char *name;
        const std::vector<uint8_t> &file;
        size_t frames;
        bool truncated;
    };
    for (const Case &c : {Case{"complete", full, 100, false}, Case{"cut off", cut_off, 79, true},
                          Case{"streamed", streamed, 100, false}}) {
        std::istringstream in(std::string(c.file.begin(), c.file.end()));
        wav::Reader reader(in);
        EXPECT_EQ(reader.read_all().size(), c.frames) << c.name;
        EXPECT_EQ(reader.truncated(), c.truncated) << c.name;
    }
}

// The samples of every data chunk are read, in order, whatever lies between
// them: another chunk, an odd-sized data chunk's pad byte, a second fmt.
TEST(WavReader, EveryDataChunkInOrder) {
    const std::vector<uint8_t> one = build_wav({.bits = 8}, ramp(101));  // odd: a pad byte
    const std::vector<uint8_t> two = build_wav({.bits = 8}, ramp(40));
    // The second file's chunks after its "WAVE" (fmt and data) follow the
    // first file's, with a LIST chunk between them.
    std::vector<uint8_t> joined = one;
    const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    joined.insert(joined.end(), list.begin(), list.end());
    joined.insert(joined.end(), two.begin() + 12, two.end());
    const uint32_t riff = static_cast<uint32_t>(joined.size() - 8);
    for (int i = 0; i < 4; ++i)
        joined[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(riff >> (8 * i));
    std::vector<double> expected = read_all(one);
    const std::vector<double> second = read_all(two);
    expected.insert(expected.end(), second.begin(), second.end());
    std::istringstream in(std::string(joined.begin(), joined.end()));
    wav::Reader reader(in);
    EXPECT_EQ(reader.read_all(), expected);
    EXPECT_FALSE(reader.truncated());
}

TEST(WavWriter, RoundTrip) {
    std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
    std::ostringstream out;
    wav::write_pcm16(out, 8000, samples);
    const std::string bytes = out.str();
    ASSERT_EQ(bytes.size(), 44 + 2 * samples.size());
    std::vector<uint8_t> file(bytes.begin(), bytes.end());
    wav::Format f;
    const std::vector<double> got = read_all(file, &f);
    EXPECT_EQ(f.sample_rate, 8000u);
    EXPECT_EQ(f.channels, 1);
    ASSERT_EQ(got.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(std::lround(got[i] * 32768), samples[i]);
}

}  // namespace
