// g726_predictor_avx2.h - the predictor in AVX2 registers (x86-64, GCC or
// Clang)
//
// The eight products (two poles, six zero-predictor taps) and the six
// zero-coefficient updates are lane-wise identical, so they run side by side
// in one 8 x 32-bit vector, in the record's own order: lanes 0 and 1 hold
// a[0], a[1] and sr[0], sr[1]; lanes 2..7 hold b[0..5] and dq[0..5]. That
// order makes loading and storing the state a few whole-vector moves: the
// coefficients are one run of eight words in the record, and the histories
// one run of eight three-byte values, spread into lanes by one byte shuffle.
// The loops take the pole products out of the vector again (see
// g726_avx2_predictor). Everything else is the portable code, with LZCNT
// for its bit lengths. The AVX2 loops (g726_encode_loops_avx2.cpp,
// g726_decode_loops_avx2.cpp) and the AVX2 lane operations use this; all
// of it is compiled for AVX2 through function attributes only, so the rest
// of the library stays baseline x86-64.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "codec/g726_predictor.h"
#include "codec/g726_state.h"
#include "codec/g726_tables.h"

#define G726_AVX2_TARGET __attribute__((target("avx2,bmi,bmi2,lzcnt")))
// Not forced inline: the loops that use these are flattened instead, which
// GCC allows across the target attribute where always_inline is refused.
#define G726_AVX2_INLINE G726_AVX2_TARGET inline

static_assert(offsetof(g726_coding_state, b) == offsetof(g726_coding_state, a) + 8);
// A 16-byte load or store at dq[2] stays inside the record.
static_assert(offsetof(g726_coding_state, sr) + 12 + 16 <= sizeof(g726_coding_state));

// A constant in every lane. GCC builds _mm256_set1_epi32 constants in a
// general register and broadcasts them from there, three instructions each;
// a broadcast from memory is one, which a one-sample call, run once per
// constant, notices.
G726_AVX2_INLINE __m256i g726_splat(int32_t value) {
    return _mm256_broadcastd_epi32(_mm_cvtsi32_si128(value));
}

// A history value in a lane: mantissa in bits 0..7, exponent in bits 8..15,
// and the sign as all ones in bits 16..31.
G726_AVX2_INLINE int32_t g726_pack_lane(const g726_hist &h) {
    return h.mant | h.exp << 8 | static_cast<int32_t>(static_cast<uint32_t>(h.sign) << 16);
}

// The eight three-byte history records from sr[0] on, four to each 128-bit
// half, into lanes.
G726_AVX2_INLINE __m256i g726_load_history(const g726_float *sr) {
    const auto *bytes = reinterpret_cast<const __m128i *>(sr);
    const __m256i raw = _mm256_loadu2_m128i(
        reinterpret_cast<const __m128i *>(reinterpret_cast<const unsigned char *>(sr) + 12), bytes);
    // Per lane: mantissa, exponent, sign (0 or 1), nothing.
    const __m256i spread = _mm256_shuffle_epi8(
        raw, _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1,  //
                              2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1));
    // The sign word 1 becomes 0xFFFF: the negated words, in the odd positions.
    return _mm256_blend_epi16(spread, _mm256_sub_epi16(_mm256_setzero_si256(), spread), 0xAA);
}

// And back: lanes to three-byte records. The stores run past the histories
// into a[0]; the caller stores the coefficients afterwards.
G726_AVX2_INLINE void g726_store_history(g726_float *sr, __m256i hist) {
    const __m256i bytes = _mm256_shuffle_epi8(
        _mm256_and_si256(hist, g726_splat(0x0001FFFF)),
        _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                         2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    auto *out = reinterpret_cast<unsigned char *>(sr);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 12), _mm256_extracti128_si256(bytes, 1));
}

// FMULT on all eight lanes: each lane's coefficient (as G.726 keeps it, 14
// fractional bits; its float is taken of coef >> 2) times the lane's history
// value, wrapped to 16 bits.
G726_AVX2_INLINE __m256i g726_products(__m256i coef, __m256i hist) {
    const __m256i c = _mm256_srai_epi32(coef, 2);
    const __m256i c_sign = _mm256_srai_epi32(c, 31);
    // The coefficient's float form from the processor's own int-to-float
    // conversion, exact for magnitudes below 2^24: the biased exponent less
    // 126 is the bit length (the saturating subtraction makes it 0 for 0),
    // and the top five fraction bits are the mantissa's below its leading one
    // (all zero for 0, whose mantissa is 32 by definition).
    const __m256i bits = _mm256_castps_si256(_mm256_cvtepi32_ps(_mm256_abs_epi32(c)));
    const __m256i ec = _mm256_subs_epu16(_mm256_srli_epi32(bits, 23), g726_splat(126));
    const __m256i mc = _mm256_or_si256(
        _mm256_and_si256(_mm256_srli_epi32(bits, 18), g726_splat(31)), g726_splat(32));
    const __m256i byte = g726_splat(0xFF);
    const __m256i mh = _mm256_and_si256(hist, byte);
    const __m256i eh = _mm256_and_si256(_mm256_srli_epi32(hist, 8), byte);
    const __m256i h_sign = _mm256_srai_epi32(hist, 31);
    // Both mantissas are below 64, so the 16-bit multiply is exact.
    const __m256i p =
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi16(mc, mh), g726_splat(48)), 4);
    // (p << e) >> 19 as (p << 13) >> (32 - e); a count of 32 gives 0.
    const __m256i e = _mm256_add_epi32(ec, eh);
    const __m256i shifted =
        _mm256_srlv_epi32(_mm256_slli_epi32(p, 13), _mm256_sub_epi32(g726_splat(32), e));
    const __m256i sign = _mm256_xor_si256(c_sign, h_sign);
    const __m256i product = _mm256_sub_epi32(_mm256_xor_si256(shifted, sign), sign);
    return _mm256_srai_epi32(_mm256_slli_epi32(product, 16), 16);
}

// Two forms of the same arithmetic. With ScalarPoles false, the pole
// products run in lanes 0 and 1 beside the zero products: the fewest
// instructions, which is what a call of one sample is made of. With
// ScalarPoles true, the loops' form, the two pole products are scalar and
// the vector's pole lanes hold zeros during a call (a zero coefficient times
// a zero history value is 0 in FMULT's arithmetic too): the pole update waits
// for the sign of dq + sez, late in a sample, while the zero coefficients
// need only the sign of dq, so the six zero products no longer wait for the
// poles and the chain from one sample to the next is shorter. load() and
// store() move a[] and sr[] between the lanes and the record.
template <bool ScalarPoles>
struct g726_avx2_predictor {
    __m256i coef;  // a[0], a[1] (or zeros), b[0..5]
    __m256i hist;  // sr[0], sr[1] (or zeros), dq[0..5]
    int32_t a[2];  // a[0], a[1] again, for the scalar pole update
    int32_t pk[2];
    g726_hist sr[2];  // with ScalarPoles only
    int32_t se, sez;

    G726_AVX2_INLINE void load(const g726_coding_state &s) {
        coef = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s.a));
        hist = g726_load_history(s.sr);
        if constexpr (ScalarPoles) {
            coef = _mm256_blend_epi32(coef, _mm256_setzero_si256(), 0x03);
            hist = _mm256_blend_epi32(hist, _mm256_setzero_si256(), 0x03);
            sr[0] = g726_hist_from_float(s.sr[0]), sr[1] = g726_hist_from_float(s.sr[1]);
        }
        a[0] = s.a[0], a[1] = s.a[1], pk[0] = s.pk[0], pk[1] = s.pk[1];
        se = s.se, sez = s.sez;
    }

    G726_AVX2_INLINE void store(g726_coding_state &s) const {
        if constexpr (ScalarPoles) {
            g726_store_history(
                s.sr, _mm256_blend_epi32(hist,
                                         _mm256_setr_epi32(g726_pack_lane(sr[0]),
                                                           g726_pack_lane(sr[1]), 0, 0, 0, 0, 0, 0),
                                         0x03));
            _mm256_storeu_si256(
                reinterpret_cast<__m256i *>(s.a),
                _mm256_blend_epi32(coef, _mm256_setr_epi32(a[0], a[1], 0, 0, 0, 0, 0, 0), 0x03));
        } else {
            g726_store_history(s.sr, hist);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(s.a), coef);
        }
        s.pk[0] = pk[0], s.pk[1] = pk[1];
        s.se = se, s.sez = sez;
    }

    int32_t a2() const { return a[1]; }

    template <int Bits>
    G726_AVX2_INLINE void update(const g726_recon &r) {
        if (r.tr) [[unlikely]] {
            coef = _mm256_setzero_si256();
            a[0] = a[1] = 0;
        } else {
            const g726_poles poles = g726_update_poles(a[0], a[1], pk, r.pk0);
            a[0] = poles.a0;
            a[1] = poles.a1;
            // UPB in lanes 2..7: b += 128 * dqs * sign(dq[i]) - (b >> leak).
            const __m256i hist_sign = _mm256_srai_epi32(hist, 31);
            const __m256i step = _mm256_set1_epi32(128 * r.dqs);
            const __m256i signed_step =
                _mm256_sub_epi32(_mm256_xor_si256(step, hist_sign), hist_sign);
            const __m256i b = _mm256_add_epi32(
                coef,
                _mm256_sub_epi32(signed_step, _mm256_srai_epi32(coef, g726_width<Bits>::leak)));
            const __m256i poles_v =
                ScalarPoles ? _mm256_setzero_si256()
                            : _mm256_set1_epi64x(static_cast<int64_t>(
                                  static_cast<uint64_t>(static_cast<uint32_t>(poles.a0)) |
                                  static_cast<uint64_t>(static_cast<uint32_t>(poles.a1)) << 32));
            coef = _mm256_blend_epi32(b, poles_v, 0x03);
        }
        pk[1] = pk[0];
        pk[0] = r.pk0 | 1;

        // The new dq enters lane 2 and the rest move up; so does the new sr
        // in lane 0 unless the poles are scalar.
        const __m256i moved =
            _mm256_permutevar8x32_epi32(hist, _mm256_setr_epi32(0, 0, 2, 2, 3, 4, 5, 6));
        const int32_t dq_lane = g726_pack_lane(g726_dq_hist(r));
        if constexpr (ScalarPoles) {
            sr[1] = sr[0];
            sr[0] = g726_sr_hist(r.sr);
            hist = _mm256_blend_epi32(moved, _mm256_set1_epi32(dq_lane), 0x04);
        } else {
            hist = _mm256_blend_epi32(
                moved,
                _mm256_setr_epi32(g726_pack_lane(g726_sr_hist(r.sr)), 0, dq_lane, 0, 0, 0, 0, 0),
                0x05);
        }

        const __m256i wrapped = g726_products(coef, hist);
        const __m128i half =
            _mm_add_epi32(_mm256_castsi256_si128(wrapped), _mm256_extracti128_si256(wrapped, 1));
        const __m128i pairs = _mm_add_epi32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128i total =
            _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, _MM_SHUFFLE(1, 0, 3, 2)));
        if constexpr (ScalarPoles) {
            const int32_t zeros = _mm_cvtsi128_si32(total);
            sez = zeros >> 1;
            se = (zeros + g726_product(a[0], sr[0]) + g726_product(a[1], sr[1])) >> 1;
        } else {
            // All eight lanes summed, and the poles' two on their own.
            const __m128i low = _mm256_castsi256_si128(wrapped);
            const int32_t poles = _mm_cvtsi128_si32(_mm_add_epi32(low, _mm_shuffle_epi32(low, 1)));
            const int32_t all = _mm_cvtsi128_si32(total);
            sez = (all - poles) >> 1;
            se = all >> 1;
        }
    }
};
