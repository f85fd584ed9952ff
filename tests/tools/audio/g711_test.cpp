// G.711: every code's expansion and every 16-bit value's compression, against
// the laws' segment tables built here from their steps.
#include "audio/g711.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One law's decision intervals in its own magnitude domain (13 bits for
// A-law, 14 for mu-law), in code order 0 .. 127 (segment, then step).
struct Interval {
    int low, high, value;  // [low, high), reconstruction value
};

std::vector<Interval> alaw_intervals() {
    // Segments 0 and 1 step by 2, each later one by twice the last.
    std::vector<Interval> out;
    int edge = 0;
    for (int segment = 0; segment < 8; ++segment) {
        const int step = segment < 2 ? 2 : 1 << segment;
        for (int k = 0; k < 16; ++k, edge += step)
            out.push_back({edge, edge + step, edge + step / 2});
    }
    EXPECT_EQ(edge, 4096);
    return out;
}

std::vector<Interval> mulaw_intervals() {
    // Zero alone, then 15 steps of 2; segment s steps by 2^(s + 1).
    std::vector<Interval> out = {{0, 1, 0}};
    int edge = 1;
    for (int segment = 0; segment < 8; ++segment) {
        const int step = 2 << segment;
        for (int k = segment == 0 ? 1 : 0; k < 16; ++k, edge += step)
            out.push_back({edge, edge + step, edge + step / 2});
    }
    EXPECT_EQ(edge, 8159);
    return out;
}

// The code the model gives a 16-bit sample: one's complement magnitude,
// truncated to the law's domain, looked up; past the last interval the top.
int model_index(const std::vector<Interval> &table, int magnitude) {
    for (int k = 0; k < 128; ++k)
        if (magnitude >= table[k].low && magnitude < table[k].high) return k;
    return 127;
}

uint8_t model_alaw(const std::vector<Interval> &table, int sample) {
    const int index = model_index(table, (sample >= 0 ? sample : -sample - 1) >> 3);
    return static_cast<uint8_t>(index ^ (sample >= 0 ? 0xD5 : 0x55));
}

uint8_t model_mulaw(const std::vector<Interval> &table, int sample) {
    const int index = model_index(table, (sample >= 0 ? sample : -sample - 1) >> 2);
    return static_cast<uint8_t>(~(index | (sample < 0 ? 0x80 : 0)));
}

TEST(G711, EveryCodeExpandsToItsReconstructionValue) {
    const std::vector<Interval> a = alaw_intervals(), mu = mulaw_intervals();
    for (int index = 0; index < 128; ++index) {
        EXPECT_EQ(g711::alaw_to_linear(static_cast<uint8_t>(index ^ 0xD5)), 8 * a[index].value);
        EXPECT_EQ(g711::alaw_to_linear(static_cast<uint8_t>(index ^ 0x55)), -8 * a[index].value);
        EXPECT_EQ(g711::mulaw_to_linear(static_cast<uint8_t>(~index)), 4 * mu[index].value);
        EXPECT_EQ(g711::mulaw_to_linear(static_cast<uint8_t>(~(index | 0x80))),
                  -4 * mu[index].value);
    }
    EXPECT_EQ(g711::alaw_to_linear(0xAA), 32256);
    EXPECT_EQ(g711::mulaw_to_linear(0x80), 32124);
}

TEST(G711, EveryCodeSurvivesARoundTrip) {
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<uint8_t>(code);
        EXPECT_EQ(g711::linear_to_alaw(g711::alaw_to_linear(c)), c) << code;
        // mu-law has two zeros; both expand to 0, which compresses to the positive one.
        EXPECT_EQ(g711::linear_to_mulaw(g711::mulaw_to_linear(c)), code == 0x7F ? 0xFF : c) << code;
    }
}

TEST(G711, EverySampleCompressesAsTheSegmentTablesSay) {
    const std::vector<Interval> a = alaw_intervals(), mu = mulaw_intervals();
    for (int sample = -32768; sample <= 32767; ++sample) {
        const auto s = static_cast<int16_t>(sample);
        ASSERT_EQ(g711::linear_to_alaw(s), model_alaw(a, sample)) << sample;
        ASSERT_EQ(g711::linear_to_mulaw(s), model_mulaw(mu, sample)) << sample;
    }
}

}  // namespace
