// The decoder library's G.711 output: the step to the adjacent G.711 value
// at the ends of the range and across zero, worked out by hand from G.711's
// code layout, and the adjusted output against plain compression of the
// 16-bit output, on every width, packing and mix.
#include <gtest/gtest.h>

#include <cstring>

#include "codec/g726_g711.h"
#include "g726_dec.h"
#include "test_support.h"

namespace {

// A-law: the line inverts the even bits; after that the sign bit is 1 for
// positive and the rest is the magnitude's place, 0 nearest zero. The value
// nearest zero on either side is +-8 (16-bit), and there is no zero.
// mu-law: the line inverts every bit; after that the sign bit is 1 for
// negative, and both 0xFF and 0x7F on the line are zero.
TEST(G711, StepsToTheAdjacentValueInSignalOrder) {
    struct Case {
        g726_law law;
        uint8_t code;
        bool up;
        uint8_t expected;
        const char *what;
    };
    const Case cases[] = {
        {g726_law::alaw, 0xAA, true, 0xAA, "A-law: the largest value stays"},
        {g726_law::alaw, 0x2A, false, 0x2A, "A-law: the smallest value stays"},
        {g726_law::alaw, 0xAA, false, 0xAB, "A-law: below the largest"},
        {g726_law::alaw, 0x2A, true, 0x2B, "A-law: above the smallest"},
        {g726_law::alaw, 0x55, true, 0xD5, "A-law: -8 up to +8, across zero"},
        {g726_law::alaw, 0xD5, false, 0x55, "A-law: +8 down to -8, across zero"},
        {g726_law::alaw, 0xD5, true, 0xD4, "A-law: +8 up to +24"},
        {g726_law::alaw, 0x55, false, 0x54, "A-law: -8 down to -24"},
        {g726_law::ulaw, 0x80, true, 0x80, "mu-law: the largest value stays"},
        {g726_law::ulaw, 0x00, false, 0x00, "mu-law: the smallest value stays"},
        {g726_law::ulaw, 0x80, false, 0x81, "mu-law: below the largest"},
        {g726_law::ulaw, 0x00, true, 0x01, "mu-law: above the smallest"},
        {g726_law::ulaw, 0xFF, false, 0x7E, "mu-law: +0 down to -8, past -0"},
        {g726_law::ulaw, 0x7F, true, 0xFE, "mu-law: -0 up to +8, past +0"},
        {g726_law::ulaw, 0xFE, false, 0xFF, "mu-law: +8 down to zero, +0"},
        {g726_law::ulaw, 0x7E, true, 0x7F, "mu-law: -8 up to zero, -0"},
        {g726_law::ulaw, 0xFF, true, 0xFE, "mu-law: +0 up to +8"},
        {g726_law::ulaw, 0x7F, false, 0x7E, "mu-law: -0 down to -8"},
    };
    for (const Case &c : cases) {
        const uint8_t got = c.law == g726_law::alaw ? g726_g711_step<g726_law::alaw>(c.code, c.up)
                                                    : g726_g711_step<g726_law::ulaw>(c.code, c.up);
        EXPECT_EQ(got, c.expected) << c.what;
    }
    // Every step moves the value the right way, or keeps it at an end.
    for (int code = 0; code < 256; ++code) {
        const auto b = static_cast<uint8_t>(code);
        for (bool up : {false, true}) {
            const int a0 = g726_alaw_to_linear(b), u0 = g726_ulaw_to_linear(b);
            const int a1 = g726_alaw_to_linear(g726_g711_step<g726_law::alaw>(b, up));
            const int u1 = g726_ulaw_to_linear(g726_g711_step<g726_law::ulaw>(b, up));
            EXPECT_TRUE(up ? a1 > a0 || a0 == 32256 : a1 < a0 || a0 == -32256) << code;
            EXPECT_TRUE(up ? u1 > u0 || u0 == 32124 || (u0 == 0 && u1 == 0 && b == 0x7E)
                           : u1 < u0 || u0 == -32124 || (u0 == 0 && u1 == 0 && b == 0xFE))
                << code;
        }
    }
}

// Decodes a whole stream with the format; G.711 formats give bytes.
std::vector<uint8_t> decode_all(const std::vector<uint8_t> &stream, int format) {
    void *handle = nullptr;
    g726_dec_init(&handle);
    EXPECT_EQ(g726_dec_setFormat(handle, &format), G726_DEC_OK) << format;
    std::vector<uint8_t> out(2 * G726_DEC_OUTPUT_BOUND(stream.size(), format & 0xFF));
    const g726_dec_input in{stream.data(), 0, static_cast<int32_t>(stream.size())};
    int count = 0;
    EXPECT_EQ(g726_dec(handle, &in, reinterpret_cast<int16_t *>(out.data()), &count), G726_DEC_OK);
    g726_dec_deInit(&handle);
    const bool g711 = (format & (G726_DEC_ALAW | G726_DEC_ULAW)) != 0;
    out.resize(static_cast<size_t>(count) * (g711 ? 1 : 2));
    return out;
}

// The adjusted output is plain compression of the 16-bit output, or one
// step from it; and it does adjust.
TEST(G711, OutputIsTheCompressedSampleOrOneStepFromIt) {
    const std::vector<int16_t> speech = g726_test::speech_like(16000, 5);
    for (int bits : g726_test::kAllWidths) {
        const std::vector<uint8_t> stream = g726_test::encode_one_block(bits, speech);
        for (int flags : {0, G726_DEC_LSB_FIRST, G726_DEC_STANDARD_MIX}) {
            const std::vector<uint8_t> pcm = decode_all(stream, bits | flags);
            for (bool alaw : {true, false}) {
                SCOPED_TRACE(std::to_string(bits) + " " + std::to_string(flags) +
                             (alaw ? " A-law" : " mu-law"));
                const std::vector<uint8_t> g711 =
                    decode_all(stream, bits | flags | (alaw ? G726_DEC_ALAW : G726_DEC_ULAW));
                ASSERT_EQ(g711.size() * 2, pcm.size());
                size_t adjusted = 0;
                for (size_t k = 0; k < g711.size(); ++k) {
                    int16_t sample;  // host order, as the decoder writes it
                    std::memcpy(&sample, &pcm[2 * k], sizeof sample);
                    const uint8_t plain =
                        alaw ? g726_linear_to_alaw(sample) : g726_linear_to_ulaw(sample);
                    if (g711[k] == plain) continue;
                    ++adjusted;
                    const bool one_step =
                        alaw ? g711[k] == g726_g711_step<g726_law::alaw>(plain, true) ||
                                   g711[k] == g726_g711_step<g726_law::alaw>(plain, false)
                             : g711[k] == g726_g711_step<g726_law::ulaw>(plain, true) ||
                                   g711[k] == g726_g711_step<g726_law::ulaw>(plain, false);
                    ASSERT_TRUE(one_step) << "sample " << k;
                }
                if (bits >= 4) {
                    EXPECT_GT(adjusted, 0u);
                }
            }
        }
    }
}

TEST(G711, FormatsOfOneLawOnly) {
    void *handle = nullptr;
    ASSERT_EQ(g726_dec_init(&handle), G726_DEC_OK);
    for (int bad : {4 | G726_DEC_ALAW | G726_DEC_ULAW, 6 | G726_DEC_ALAW, G726_DEC_ULAW})
        EXPECT_EQ(g726_dec_setFormat(handle, &bad), G726_DEC_ERR_FORMAT) << bad;
    for (int good :
         {2 | G726_DEC_ALAW, 5 | G726_DEC_ULAW | G726_DEC_LSB_FIRST | G726_DEC_STANDARD_MIX})
        EXPECT_EQ(g726_dec_setFormat(handle, &good), G726_DEC_OK) << good;
    g726_dec_deInit(&handle);
}

}  // namespace
