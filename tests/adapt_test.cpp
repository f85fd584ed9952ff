// The predictor and adaptation update, step by step.
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using g726_test::Core;

// Digital silence at 32 kbit/s from the reset state: codeword 15 dequantizes
// to zero, so nothing moves but the speed control and the history signs.
TEST(Adapt, SilenceTraceAtWidthFour) {
    Core core(4);
    ASSERT_EQ(core.step(0), 15u);
    const g726_coding_state &s = core.state;
    EXPECT_EQ(s.dq[0].sign, 1);
    EXPECT_EQ(s.dq[0].exp, 0);
    EXPECT_EQ(s.dq[0].mant, 32);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(s.dq[i].sign, 0);
    EXPECT_EQ(s.sr[0].sign, 0);
    EXPECT_EQ(s.sr[0].mant, 32);
    EXPECT_EQ(s.pk[0], 1);
    EXPECT_EQ(s.pk[1], 1);
    EXPECT_EQ(s.ap, 32);
    EXPECT_EQ(s.yu, 544);
    EXPECT_EQ(s.yl, 34816);
    EXPECT_EQ(s.y, 544);
    EXPECT_EQ(s.dms | s.dml | s.se | s.sez | s.td, 0);
    EXPECT_EQ(s.a[0] | s.a[1] | s.b[0] | s.b[5], 0);

    // ap climbs by 32 - ceil(ap / 16) per sample and settles at 497.
    int32_t expected_ap = 32;
    for (int k = 0; k < 200; ++k) {
        ASSERT_EQ(core.step(0), 15u);
        expected_ap = expected_ap + ((-expected_ap) >> 4) + 32;
        ASSERT_EQ(s.ap, expected_ap) << k;
        ASSERT_EQ(s.y, 544);
        ASSERT_EQ(s.se, 0);
    }
    EXPECT_EQ(s.ap, 497);
    for (const g726_float &f : s.dq) EXPECT_EQ(f.sign, 1);
}

// Leaks: with dq + sez = 0 the pole coefficients only leak (a2 by a2 >> 7, a1
// by a1 >> 8), and with dq = 0 the zero coefficients only leak, by b >> 9 at
// 40 kbit/s and b >> 8 otherwise.
TEST(Adapt, LeaksWhenTheDifferenceIsZero) {
    for (int bits : g726_test::kAllWidths) {
        if (bits == 2) continue;  // width 2 has no codeword of zero magnitude
        Core core(bits);
        g726_coding_state &s = core.state;
        s.a[0] = 1000;
        s.a[1] = -2000;
        const int32_t b[6] = {3000, -3000, 20000, -20000, 257, -1};
        for (int i = 0; i < 6; ++i) s.b[i] = b[i];
        s.sez = 0;
        g726_test::record_adapt(&s, (1u << bits) - 1);  // all ones: magnitude zero
        EXPECT_EQ(s.a[1], -2000 - (-2000 >> 7)) << bits;
        EXPECT_EQ(s.a[0], 1000 - (1000 >> 8)) << bits;
        const int leak = bits == 5 ? 9 : 8;
        for (int i = 0; i < 6; ++i) EXPECT_EQ(s.b[i], b[i] - (b[i] >> leak)) << bits << " " << i;
    }
}

// The pole coefficients stop at their limits: a2 at +-12288, a1 at
// +-(15360 - a2) with the new a2. One codeword of small positive dq with
// sez = 100 gives dq + sez > 0 (pk0 = +1); the old a1 and the signs pk set
// the direction, and fa1 (the a1 term of a2's update) is at its own limit,
// +255 or -256, in every row.
TEST(Adapt, PoleCoefficientsStopAtTheirLimits) {
    struct Case {
        const char *what;
        int32_t a0, a1, pk0, pk1;
        int32_t expected_a0, expected_a1;
    };
    const Case cases[] = {
        // a1 = 12280 + 128 + 255 - 95 = 12568; a0 = -9000 + 192 + 36 = -8772.
        {"a2 at its upper limit, a1 at -(15360 - a2)", -9000, 12280, 1, 1, -3072, 12288},
        // a1 = -12280 - 128 - 256 + 96 = -12568; a0 = 9000 + 192 - 35 = 9157.
        {"a2 at its lower limit", 9000, -12280, 1, -1, 9157, -12288},
        // a1 = 3000 + 128 - 256 - 23 = 2849; a0 = 15300 + 192 - 59 = 15433.
        {"a1 at its upper limit", 15300, 3000, 1, 1, 12511, 2849},
        // a0 = -15300 - 192 + 60 = -15432.
        {"a1 at its lower limit", -15300, 3000, -1, 1, -12511, 2849},
    };
    for (const Case &c : cases) {
        Core core(4);
        g726_coding_state &s = core.state;
        s.a[0] = c.a0;
        s.a[1] = c.a1;
        s.pk[0] = c.pk0;
        s.pk[1] = c.pk1;
        s.sez = 100;
        g726_test::record_adapt(&s, 1);  // dq = 2 at the reset scale factor
        EXPECT_EQ(s.a[1], c.expected_a1) << c.what;
        EXPECT_EQ(s.a[0], c.expected_a0) << c.what;
    }
}

// Speed control at 256 or above uses the fast scale factor alone: y == yu.
TEST(Adapt, FullSpeedControlSelectsTheFastScaleFactor) {
    Core core(4);
    g726_coding_state &s = core.state;
    s.ap = 400;
    s.yl = 100000;
    s.y = 3000;
    g726_test::record_adapt(&s, 5);
    ASSERT_GE(s.ap, 256);
    EXPECT_EQ(s.y, s.yu);
    EXPECT_EQ(s.yu, 3000 + 198 + ((-3000) >> 5));
}

// The mix shifts the whole sum once, so it rounds towards minus infinity,
// unlike mixing the integer part of yl with a product truncated towards zero.
TEST(Adapt, ScaleFactorMixRoundsDown) {
    Core core(4);
    g726_coding_state &s = core.state;
    s.ap = 4;  // decays to 3, then grows by 32 (y < 1536): al = 35 >> 2 = 8
    s.y = 1000;
    s.yl = 128000;
    g726_test::record_adapt(&s, 1);
    ASSERT_EQ(s.ap, 35);
    const int32_t yu = 1000 + 18 + ((-1000) >> 5);
    const int32_t yl = 128000 + yu + ((-128000) >> 6);
    ASSERT_EQ(s.yu, yu);
    ASSERT_EQ(s.yl, yl);
    const int32_t dif = yu - (yl >> 6);
    const int32_t one_shift = (yl + dif * 8) >> 6;
    const int32_t sign_magnitude = (yl >> 6) - ((-dif * 8) >> 6);
    ASSERT_LT(dif, 0);
    ASSERT_NE(one_shift, sign_magnitude);
    EXPECT_EQ(s.y, one_shift);
}

// A long pure tone drives a2 below -11776 and sets the tone flag; a large
// step while it is set is a transition: all eight coefficients go to zero,
// ap to 256, and the flag clears in the same step.
TEST(Adapt, ToneThenTransition) {
    for (int bits : g726_test::kAllWidths) {
        Core core(bits);
        const std::vector<int16_t> tone = g726_test::tone(8000, 1000, 8000);
        size_t k = 0;
        while (k < tone.size() && core.state.td == 0) core.step(tone[k++]);
        ASSERT_EQ(core.state.td, 1) << bits;
        EXPECT_LT(core.state.a[1], -11776) << bits;

        bool transition_seen = false;
        for (int step = 0; step < 8 && !transition_seen; ++step) {
            const bool tone_before = core.state.td == 1;
            core.step(32767);
            const g726_coding_state &s = core.state;
            const bool zeroed =
                (s.a[0] | s.a[1] | s.b[0] | s.b[1] | s.b[2] | s.b[3] | s.b[4] | s.b[5]) == 0;
            if (tone_before && zeroed && s.ap == 256) {
                transition_seen = true;
                EXPECT_EQ(s.td, 0);
                EXPECT_EQ(s.y, s.yu);
            }
        }
        EXPECT_TRUE(transition_seen) << bits;
    }
}

// The variables stay in their documented ranges on speech, noise and tones.
TEST(Adapt, VariablesStayInRange) {
    std::vector<int16_t> signal = g726_test::speech_like(16000, 7);
    for (int16_t v : g726_test::noise(8000, 32767, 9)) signal.push_back(v);
    for (int16_t v : g726_test::tone(8000, 300, 30000)) signal.push_back(v);
    for (int bits : g726_test::kAllWidths) {
        Core core(bits);
        const int32_t b_bound = bits == 5 ? 65536 + 512 : 32768 + 256;
        for (int16_t x : signal) {
            core.step(x);
            const g726_coding_state &s = core.state;
            ASSERT_TRUE(s.a[1] >= -12288 && s.a[1] <= 12288);
            ASSERT_TRUE(s.a[0] >= s.a[1] - 15360 && s.a[0] <= 15360 - s.a[1]);
            for (int32_t b : s.b) ASSERT_TRUE(b > -b_bound && b < b_bound) << b;
            ASSERT_TRUE(s.ap >= 0 && s.ap <= 497);
            ASSERT_TRUE(s.yu >= 544 && s.yu <= 5120);
            ASSERT_TRUE(s.yl >= 34816 && s.yl <= 327679);
            ASSERT_TRUE(s.y >= 544 && s.y <= 5120);
            ASSERT_TRUE(s.pk[0] == 1 || s.pk[0] == -1);
        }
    }
}

}  // namespace
