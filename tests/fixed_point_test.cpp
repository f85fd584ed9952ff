// Fixed-point primitives and the shape of the rate tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "codec/g726_fixed.h"
#include "codec/g726_kernel.h"
#include "codec/g726_kernel_avx2.h"
#include "codec/g726_quantizer.h"
#include "codec/g726_tables.h"

namespace {

TEST(FixedPoint, Msb16) {
    const std::pair<uint32_t, int32_t> cases[] = {
        {0, 0},
        {1, 0},
        {2, 1},
        {3, 1},
        {255, 7},
        {256, 8},
        {257, 8},
        {511, 8},
        {512, 9},
        {32768, 15},
        {65535, 15},
        // Above the 16-bit range the magnitude saturates at 65535.
        {65536, 15},
        {1u << 20, 15},
        {UINT32_MAX, 15},
    };
    for (auto [m, expected] : cases) EXPECT_EQ(g726_msb16(m), expected) << m;
    for (uint32_t m = 1; m <= 65535; ++m) {
        ASSERT_EQ(g726_msb16(m), 31 - __builtin_clz(m)) << m;
    }
}

TEST(FixedPoint, FloatFromInt) {
    struct Case {
        int32_t v;
        uint8_t sign, exp, mant;
    };
    const Case cases[] = {
        {0, 0, 0, 32},
        {-1, 1, 1, 32},
        {1, 0, 1, 32},
        {100, 0, 7, 50},
        {-100, 1, 7, 50},
        {63, 0, 6, 63},
        {-32768, 1, 16, 32},
        {65535, 0, 16, 63},
        {-65535, 1, 16, 63},
        // Saturated: anything beyond 65535 in magnitude reads as 65535.
        {65536, 0, 16, 63},
        {-300000, 1, 16, 63},
        {INT32_MIN, 1, 16, 63},
        {INT32_MAX, 0, 16, 63},
    };
    for (const Case &c : cases) {
        const g726_float f = g726_float_from_int(c.v);
        EXPECT_EQ(f.sign, c.sign) << c.v;
        EXPECT_EQ(f.exp, c.exp) << c.v;
        EXPECT_EQ(f.mant, c.mant) << c.v;
    }
    // Exhaustively: exp is the bit length and mant the top six bits of |v|.
    for (int32_t v = -65535; v <= 65535; ++v) {
        const g726_float f = g726_float_from_int(v);
        const uint32_t m = static_cast<uint32_t>(v < 0 ? -v : v);
        if (m == 0) continue;
        const int bits = 32 - __builtin_clz(m);
        const uint32_t top6 = bits >= 6 ? m >> (bits - 6) : m << (6 - bits);
        ASSERT_EQ(f.sign, v < 0 ? 1 : 0) << v;
        ASSERT_EQ(f.exp, bits) << v;
        ASSERT_EQ(f.mant, top6) << v;
    }
}

TEST(FixedPoint, Fmult) {
    const g726_float zero{0, 0, 32};
    EXPECT_EQ(g726_fmult(zero, zero), 0);

    struct Case {
        g726_float x, y;
        int16_t expected;
    };
    const Case cases[] = {
        // 100 * 100 / 2^... : exponents 7 + 7 = 14 shift (50*50+48)>>4 = 159 right by 5.
        {{0, 7, 50}, {0, 7, 50}, 4},
        {{1, 7, 50}, {0, 7, 50}, -4},
        {{1, 7, 50}, {1, 7, 50}, 4},
        // Exponents summing to 19 leave the rounded mantissa product as is.
        {{0, 10, 63}, {0, 9, 63}, (63 * 63 + 48) >> 4},
        // Above 19 the product shifts left: 251 << 5 = 8032.
        {{0, 12, 63}, {0, 12, 63}, 8032},
        // 251 << 13 = 2056192 keeps only its low 16 bits: 0x6000 = 24576.
        {{0, 16, 63}, {0, 16, 63}, 24576},
        // 251 << 8 = 64256 wraps to a negative 16-bit value instead of saturating.
        {{0, 16, 63}, {0, 11, 63}, static_cast<int16_t>(64256 - 65536)},
        {{1, 16, 63}, {0, 11, 63}, static_cast<int16_t>(65536 - 64256)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(g726_fmult(c.x, c.y), c.expected);
        EXPECT_EQ(g726_fmult(c.y, c.x), c.expected);
    }
}

TEST(FixedPoint, Clamp16AndSign) {
    EXPECT_EQ(g726_clamp16(-300, -256, 255), -256);
    EXPECT_EQ(g726_clamp16(300, -256, 255), 255);
    EXPECT_EQ(g726_clamp16(-256, -256, 255), -256);
    EXPECT_EQ(g726_clamp16(255, -256, 255), 255);
    EXPECT_EQ(g726_clamp16(7, -256, 255), 7);
    EXPECT_EQ(g726_clamp16(INT32_MIN, -12288, 12288), -12288);
    EXPECT_EQ(g726_clamp16(INT32_MAX, -12288, 12288), 12288);

    EXPECT_EQ(g726_sign(0), 1);
    EXPECT_EQ(g726_sign(5), 1);
    EXPECT_EQ(g726_sign(-1), -1);
    EXPECT_EQ(g726_sign(INT32_MIN), -1);
}

TEST(FixedPoint, BitLengthTable) {
    EXPECT_EQ(g726_bit_length_table[0], 0);
    for (unsigned x = 1; x < 256; ++x) EXPECT_EQ(g726_bit_length_table[x], 31 - __builtin_clz(x));
}

// A typo in a table breaks streams silently; these are the properties every
// set must have: ascending levels ending in the sentinel, and reconstruction,
// scale-factor and speed-control tables that mirror around the sign bit.
TEST(RateTables, ShapeOfEverySet) {
    for (int bits = 2; bits <= 5; ++bits) {
        const g726_rate_tables &t = g726_rate_table_sets[bits - 2];
        const int nlevels = (1 << (bits - 1)) - 1;
        for (int i = 1; i < nlevels; ++i) EXPECT_LT(t.levels[i - 1], t.levels[i]) << bits;
        EXPECT_LT(t.levels[nlevels - 1], G726_LEVEL_SENTINEL);
        EXPECT_EQ(t.levels[nlevels], G726_LEVEL_SENTINEL) << bits;

        const int ncodes = 1 << bits;
        for (int code = 0; code < ncodes; ++code) {
            const int mirror = ncodes - 1 - code;
            EXPECT_EQ(t.dqln[code], t.dqln[mirror]) << bits << " " << code;
            EXPECT_EQ(t.w[code], t.w[mirror]) << bits << " " << code;
            EXPECT_EQ(t.f[code], t.f[mirror]) << bits << " " << code;
            if (code > 0 && code < ncodes / 2) {
                EXPECT_GE(t.dqln[code], t.dqln[code - 1]) << bits << " " << code;
            }
        }
    }
    EXPECT_EQ(g726_rate_table_sets[3].levels[0], -122);
    EXPECT_EQ(g726_rate_table_sets[3].levels[1], -16);
}

}  // namespace

// The encoder loops use branch-free forms of the primitives; they must equal
// the definitions everywhere.
namespace fast_forms {

TEST(FastForms, FloatOfAMagnitude) {
    for (uint32_t m = 0; m <= 65535; ++m) {
        for (int32_t sign : {0, -1}) {
            const g726_hist h = g726_hist_from_magnitude(m, sign);
            const g726_float f =
                g726_float_from_int(sign ? -static_cast<int32_t>(m) : static_cast<int32_t>(m));
            ASSERT_EQ(h.exp, f.exp) << m;
            ASSERT_EQ(h.mant, f.mant) << m;
            if (m != 0) {
                ASSERT_EQ(h.sign & 1, f.sign) << m;
            }
        }
    }
}

TEST(FastForms, ProductOfCoefficientAndHistory) {
    std::vector<g726_hist> histories;
    for (int sign = 0; sign <= 1; ++sign) {
        for (int exp = 0; exp <= 16; ++exp) {
            for (int mant = 32; mant <= 63; ++mant) {
                histories.push_back(
                    g726_hist_from_float({static_cast<uint8_t>(sign), static_cast<uint8_t>(exp),
                                          static_cast<uint8_t>(mant)}));
            }
        }
    }
    // Every coefficient the predictor can hold, in steps, and the edges.
    std::vector<int32_t> coefficients;
    for (int32_t c = -65536 - 128; c <= 65536 + 128; c += 37) coefficients.push_back(c);
    for (int32_t c : {-4, -3, -2, -1, 0, 1, 2, 3, 4, 5}) coefficients.push_back(c);
    for (int32_t c : coefficients) {
        const g726_float fc = g726_float_from_int(c >> 2);
        for (const g726_hist &h : histories) {
            ASSERT_EQ(g726_product(c, h), g726_fmult(fc, g726_float_from_hist(h))) << c;
        }
    }
}

#if G726_HAVE_AVX2_PATH
TEST(FastForms, VectorProducts) {
    if (!g726_cpu_has_avx2()) GTEST_SKIP() << "no AVX2 on this processor";
    for (int32_t base = -65536 - 128; base <= 65536 + 128; base += 8 * 3) {
        int32_t coef[8];
        for (int i = 0; i < 8; ++i) coef[i] = base + 3 * i;
        for (int sign = 0; sign <= 1; ++sign) {
            for (int exp = 0; exp <= 16; ++exp) {
                for (int mant = 32; mant + 2 <= 63; mant += 3) {
                    g726_float hist[8];
                    for (int i = 0; i < 8; ++i) {
                        hist[i] = {static_cast<uint8_t>(sign), static_cast<uint8_t>(exp),
                                   static_cast<uint8_t>(mant + (i % 3))};
                    }
                    int32_t out[8];
                    g726_avx2_products(coef, hist, out);
                    for (int i = 0; i < 8; ++i) {
                        ASSERT_EQ(out[i], g726_fmult(g726_float_from_int(coef[i] >> 2), hist[i]))
                            << coef[i] << " " << sign << " " << exp << " " << int{hist[i].mant};
                    }
                }
            }
        }
    }
}
#endif

TEST(FastForms, LogMagnitude) {
    for (uint32_t m = 0; m <= 70000; ++m) {
        const uint32_t s = std::min<uint32_t>(m, 65535);
        const int32_t e = g726_msb16(s);
        ASSERT_EQ(g726_log_magnitude(m), (e << 7) + (static_cast<int32_t>((s << 7) >> e) & 127))
            << m;
    }
}

}  // namespace fast_forms
