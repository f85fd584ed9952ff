// The adaptive quantizer and dequantizer.
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

g726_enc_state state_with(int bits, int32_t y) {
    g726_enc_state s{};
    s.codeBits = bits;
    g726_enc_reset(&s);
    s.y = y;
    return s;
}

uint32_t codeword(int bits, int32_t y, int32_t d) {
    const g726_enc_state s = state_with(bits, y);
    return g726_test::record_quantize(&s, d) & ((1u << bits) - 1);
}

TEST(Quantizer, Codewords) {
    struct Case {
        int bits;
        int32_t y, d;
        uint32_t expected;
    };
    const Case cases[] = {
        // At the reset scale factor a zero difference is in the lowest
        // interval: all ones at widths 3..5, zero at width 2.
        {2, 544, 0, 0},
        {3, 544, 0, 7},
        {4, 544, 0, 15},
        {5, 544, 0, 31},
        // A negative difference below the first level is all ones everywhere.
        {2, 544, -1, 3},
        {3, 544, -1, 7},
        {4, 544, -1, 15},
        {5, 544, -1, 31},
        // A log magnitude equal to a level takes the lower interval:
        // y >> 2 = 177, d = 4 gives dln = 256 - 177 = 79, the second level.
        {4, 708, 4, 1},
        {4, 708, 5, 2},
        {4, 708, -4, 14},
        {4, 708, -5, 13},
        // The first two 40 kbit/s levels are -122 and -16: d = 2 gives dln =
        // 128 - 250 = -122 at y = 1000 and -121 at y = 996.
        {5, 1000, 2, 31},
        {5, 996, 2, 1},
        // Width 2: one level (260); codewords 0, 1 for d >= 0 and 3, 2 for d < 0.
        // d = 8 gives dln = 384 - 136 = 248, d = 9 gives 264.
        {2, 544, 100, 1},
        {2, 544, -100, 2},
        {2, 544, 9, 1},
        {2, 544, 8, 0},
        {2, 544, -8, 3},
        // The top interval at each width, and magnitudes past 65535 saturate.
        {2, 544, 65535, 1},
        {3, 544, 65535, 3},
        {4, 544, 65535, 7},
        {5, 544, 65535, 15},
        {5, 544, 70000, 15},
        {5, 544, INT32_MAX, 15},
        {5, 544, -70000, 16},
        {5, 544, INT32_MIN, 16},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(codeword(c.bits, c.y, c.d), c.expected)
            << "bits " << c.bits << " y " << c.y << " d " << c.d;
    }
}

// The magnitude index never falls as |d| grows, and the sign bit follows d.
TEST(Quantizer, MonotonicInMagnitude) {
    for (int bits : g726_test::kAllWidths) {
        const uint32_t sign_bit = 1u << (bits - 1);
        const uint32_t mask = (1u << bits) - 1;
        for (int32_t y : {544, 1000, 2500, 5120}) {
            const g726_enc_state s = state_with(bits, y);
            int previous = 0;
            for (int32_t d = 1; d <= 70000; d += 7) {
                const uint32_t pos = g726_test::record_quantize(&s, d) & mask;
                const uint32_t neg = g726_test::record_quantize(&s, -d) & mask;
                ASSERT_EQ(neg & sign_bit, sign_bit);
                const int index = pos == mask ? 0 : static_cast<int>(pos);
                ASSERT_EQ(pos & sign_bit, index == 0 && bits > 2 ? sign_bit : 0u);
                ASSERT_GE(index, previous) << bits << " " << y << " " << d;
                ASSERT_EQ(static_cast<int>(mask - neg), index) << bits << " " << y << " " << d;
                previous = index;
            }
        }
    }
}

TEST(Dequantizer, Magnitudes) {
    struct Case {
        int bits;
        int32_t y;
        uint32_t code;
        int32_t expected;
    };
    const Case cases[] = {
        // dql = 425 + 136 = 561: dex 4, dqt 177, (177 << 4) >> 7 = 22.
        {4, 544, 7, 22},
        {4, 544, 8, 22},
        {4, 544, 0, 0},
        {4, 544, 15, 0},
        {3, 544, 0, 0},
        {5, 544, 31, 0},
        {2, 544, 0, 3},
        {2, 544, 1, 15},
        // The largest: 566 + 1280 = 1846, dex 14, dqt 182: 23296.
        {5, 5120, 15, 23296},
        {5, 5120, 16, 23296},
        // -66 + 136 = 70: dex 0, dqt 198, 198 >> 7 = 1.
        {5, 544, 1, 1},
    };
    for (const Case &c : cases) {
        const g726_enc_state s = state_with(c.bits, c.y);
        EXPECT_EQ(g726_test::record_dequantize(&s, c.code), c.expected)
            << "bits " << c.bits << " y " << c.y << " code " << c.code;
    }
}

}  // namespace
