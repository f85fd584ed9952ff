// The number formats and tables: the primitives as G.726 defines them (in the
// reference model), the library's fast forms of them, and the library's
// tables against the reference's own typing of the standard's values.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "codec/g726_fixed.h"
#include "codec/g726_loop_choice.h"
#include "codec/g726_predictor.h"
#include "codec/g726_quantizer.h"
#include "codec/g726_tables.h"
#include "reference_model.h"
#if G726_HAVE_AVX2_LOOP
#include "codec/g726_predictor_avx2.h"
#endif

namespace {

namespace ref = g726_reference;

TEST(DefinedPrimitives, Msb16) {
    // clang-format off
    const std::pair<int, int> cases[] = {
        {0, 0},   {1, 0},   {2, 1},     {3, 1},      {255, 7},
        {256, 8}, {257, 8}, {511, 8},   {512, 9},    {32768, 15},
        {65535, 15},
        // Above the 16-bit range the magnitude saturates at 65535.
        {65536, 15}, {1 << 20, 15},
    };
    // clang-format on
    for (auto [m, expected] : cases) EXPECT_EQ(ref::msb16(m), expected) << m;
}

TEST(DefinedPrimitives, FloatFromInt) {
    struct Case {
        int v, sign, exp, mant;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, 0, 32},        {-1, 1, 1, 32},        {1, 0, 1, 32},
        {100, 0, 7, 50},      {-100, 1, 7, 50},      {63, 0, 6, 63},
        {-32768, 1, 16, 32},  {65535, 0, 16, 63},    {-65535, 1, 16, 63},
        // Saturated: anything beyond 65535 in magnitude reads as 65535.
        {65536, 0, 16, 63},   {-300000, 1, 16, 63},  {INT32_MIN, 1, 16, 63},
        {INT32_MAX, 0, 16, 63},
    };
    // clang-format on
    for (const Case &c : cases) {
        const ref::Float f = ref::float_from_int(c.v);
        EXPECT_EQ(f.sign, c.sign) << c.v;
        EXPECT_EQ(f.exp, c.exp) << c.v;
        EXPECT_EQ(f.mant, c.mant) << c.v;
    }
}

TEST(DefinedPrimitives, Fmult) {
    struct Case {
        ref::Float x, y;
        int expected;
    };
    const Case cases[] = {
        // Two zeros: (32 * 32 + 48) >> 4 = 67, shifted right by 19.
        {{0, 0, 32}, {0, 0, 32}, 0},
        // Exponents 7 + 7: (50 * 50 + 48) >> 4 = 159, right by 5.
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
        {{0, 16, 63}, {0, 11, 63}, 64256 - 65536},
        {{1, 16, 63}, {0, 11, 63}, 65536 - 64256},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ref::fmult(c.x, c.y), c.expected);
        EXPECT_EQ(ref::fmult(c.y, c.x), c.expected);
    }
}

TEST(DefinedPrimitives, ClampAndSign) {
    EXPECT_EQ(ref::clamp(-300, -256, 255), -256);
    EXPECT_EQ(ref::clamp(300, -256, 255), 255);
    EXPECT_EQ(ref::clamp(7, -256, 255), 7);
    EXPECT_EQ(ref::sign(0), 1);
    EXPECT_EQ(ref::sign(-1), -1);
    // The library's clamp agrees, to the ends of the 32-bit range.
    for (int32_t v : {INT32_MIN, -12289, -12288, 0, 12288, 12289, INT32_MAX}) {
        EXPECT_EQ(g726_clamp(v, -12288, 12288), ref::clamp(v, -12288, 12288)) << v;
    }
}

// The fast forms the loops use must equal the definitions everywhere.
TEST(FastForms, FloorLog2AndFloatOfAMagnitude) {
    for (uint32_t m = 0; m <= 65535; ++m) {
        ASSERT_EQ(g726_floor_log2(m), ref::msb16(static_cast<int>(m))) << m;
        for (int32_t sign : {0, -1}) {
            const g726_hist h = g726_hist_from_magnitude(m, sign);
            const ref::Float f =
                ref::float_from_int(sign ? -static_cast<int>(m) : static_cast<int>(m));
            ASSERT_EQ(h.exp, f.exp) << m;
            ASSERT_EQ(h.mant, f.mant) << m;
            if (m != 0) {
                ASSERT_EQ(h.sign & 1, f.sign) << m;
            }
        }
    }
    // And the saturated forms of the histories.
    for (int32_t v : {65536, -65536, 200000, -200000, INT32_MIN, INT32_MAX}) {
        const g726_hist h = g726_sr_hist(v);
        const ref::Float f = ref::float_from_int(v);
        EXPECT_EQ(h.exp, f.exp) << v;
        EXPECT_EQ(h.mant, f.mant) << v;
        EXPECT_EQ(h.sign & 1, f.sign) << v;
    }
}

// The new dq value's float form is taken from its log, not counted from its
// magnitude: every log the dequantizer can see, the -32768 entries of the
// reconstruction tables included.
TEST(FastForms, DqHistoryFromItsLog) {
    for (int32_t dql = -32768; dql <= 2047; ++dql) {
        for (int32_t sgn : {0, 1}) {
            g726_recon r{};
            r.sgn = sgn;
            r.dql = dql;
            r.mag = g726_antilog(dql);
            const g726_hist h = g726_dq_hist(r);
            const ref::Float f = ref::float_from_int(r.mag);
            ASSERT_EQ(h.exp, f.exp) << dql;
            ASSERT_EQ(h.mant, f.mant) << dql;
            ASSERT_EQ(h.sign, -sgn) << dql;
        }
    }
}

TEST(FastForms, LogMagnitude) {
    for (uint32_t m = 0; m <= 70000; ++m) {
        const int s = static_cast<int>(std::min<uint32_t>(m, 65535));
        const int e = ref::msb16(s);
        ASSERT_EQ(g726_log_magnitude(m), (e << 7) + (((s << 7) >> e) & 127)) << m;
    }
}

// Every history value the predictor can hold.
std::vector<g726_hist> all_histories() {
    std::vector<g726_hist> histories;
    for (uint8_t sign = 0; sign <= 1; ++sign) {
        for (uint8_t exp = 0; exp <= 16; ++exp) {
            for (uint8_t mant = 32; mant <= 63; ++mant) {
                histories.push_back(g726_hist_from_float({sign, exp, mant}));
            }
        }
    }
    return histories;
}

ref::Float to_ref(const g726_hist &h) {
    return {h.sign & 1, h.exp, h.mant};
}

TEST(FastForms, ProductOfCoefficientAndHistory) {
    // Every coefficient the predictor can hold (|b| <= 65536), in steps, and the edges.
    std::vector<int32_t> coefficients;
    for (int32_t c = -65536; c <= 65536; c += 37) coefficients.push_back(c);
    for (int32_t c : {-65536, -65535, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 65535, 65536}) {
        coefficients.push_back(c);
    }
    const std::vector<g726_hist> histories = all_histories();
    for (int32_t c : coefficients) {
        const ref::Float fc = ref::float_from_int(c >> 2);
        for (const g726_hist &h : histories) {
            ASSERT_EQ(g726_product(c, h), ref::fmult(fc, to_ref(h))) << c;
        }
    }
}

#if G726_HAVE_AVX2_LOOP
G726_AVX2_TARGET void vector_products(const int32_t coef[8], const g726_hist hist[8],
                                      int32_t out[8]) {
    int32_t lanes[8];
    for (int i = 0; i < 8; ++i) lanes[i] = g726_pack_lane(hist[i]);
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(coef));
    const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(lanes));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), g726_products(c, h));
}

TEST(FastForms, VectorProducts) {
    if (!g726_loop_available(G726_LOOP_AVX2)) GTEST_SKIP() << "no AVX2 on this processor";
    const std::vector<g726_hist> histories = all_histories();
    for (int32_t base = -65536; base <= 65536 - 8 * 3; base += 8 * 3) {
        int32_t coef[8];
        for (int i = 0; i < 8; ++i) coef[i] = base + 3 * i;
        for (size_t k = 0; k + 8 <= histories.size(); k += 5) {
            int32_t out[8];
            vector_products(coef, &histories[k], out);
            for (int i = 0; i < 8; ++i) {
                ASSERT_EQ(out[i], ref::fmult(ref::float_from_int(coef[i] >> 2),
                                             to_ref(histories[k + static_cast<size_t>(i)])))
                    << coef[i];
            }
        }
    }
}
#endif

// Two independent typings of the standard's tables must agree value for
// value: a one-unit typo in either fails here.
TEST(RateTables, MatchTheStandard) {
    for (int bits = 2; bits <= 5; ++bits) {
        const g726_rate_tables &lib = g726_rate_table_sets[bits - 2];
        const ref::Tables &expected = ref::tables(bits);
        for (size_t i = 0; i < expected.levels.size(); ++i) {
            EXPECT_EQ(lib.levels[i], expected.levels[i]) << "levels, bits " << bits << " " << i;
        }
        for (size_t code = 0; code < expected.dqln.size(); ++code) {
            EXPECT_EQ(lib.dqln[code], expected.dqln[code]) << "dqln, bits " << bits << " " << code;
            EXPECT_EQ(lib.w[code], expected.w[code]) << "w, bits " << bits << " " << code;
            EXPECT_EQ(lib.f[code], expected.f[code]) << "f, bits " << bits << " " << code;
        }
    }
}

// The quantizer's lookup table, built at compile time from the levels, gives
// the codeword and reconstruction log of the plain search at every dln.
template <int Bits>
void check_quantizer_table() {
    using Q = g726_quantizer_table<Bits>;
    const ref::Tables &t = ref::tables(Bits);
    const int32_t mask = (1 << Bits) - 1;
    for (int32_t dln = Q::dln_min; dln <= Q::dln_max; ++dln) {
        int i = 0;
        while (t.levels[static_cast<size_t>(i)] < dln) ++i;
        const int32_t pos = (Bits != 2 && i == 0) ? mask : i;
        const int32_t neg = ~i & mask;
        const uint32_t entry = Q::entries[static_cast<size_t>(dln - Q::dln_min)];
        ASSERT_EQ(static_cast<int32_t>(entry & 0xFF), pos) << Bits << " " << dln;
        ASSERT_EQ(static_cast<int32_t>((entry >> 8) & 0xFF), neg) << Bits << " " << dln;
        ASSERT_EQ(static_cast<int32_t>(entry) >> 16, t.dqln[static_cast<size_t>(pos)]) << dln;
        ASSERT_EQ(t.dqln[static_cast<size_t>(pos)], t.dqln[static_cast<size_t>(neg)]) << dln;
    }
}

TEST(RateTables, QuantizerLookupMatchesTheSearch) {
    check_quantizer_table<2>();
    check_quantizer_table<3>();
    check_quantizer_table<4>();
    check_quantizer_table<5>();
}

// The coefficient table gives the floating-point form of every magnitude the
// coefficients reach.
TEST(RateTables, CoefficientFloats) {
    for (uint32_t m = 0; m <= G726_MAX_COEF_MAGNITUDE; ++m) {
        const ref::Float f = ref::float_from_int(static_cast<int>(m));
        ASSERT_EQ(g726_coef_floats[m] & 0xFF, f.mant) << m;
        ASSERT_EQ(g726_coef_floats[m] >> 8, f.exp) << m;
    }
}

}  // namespace
