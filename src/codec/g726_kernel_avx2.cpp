// g726_kernel_avx2.cpp - the encoder loop with the predictor in AVX2 registers
//
// The eight predictor products (six zero-predictor taps, two poles) and the
// six zero-coefficient updates are lane-wise identical, so they run side by
// side in one 8 x 32-bit vector: lane i < 6 holds b[i] and dq[i], lanes 6 and
// 7 hold a[0], a[1] and sr[0], sr[1]. Everything else is the scalar code of
// g726_kernel.h. Compiled for AVX2 through function attributes only, so the
// rest of the library stays baseline x86-64; g726_paths.cpp calls in here
// only after checking the processor.
#include "codec/g726_kernel_avx2.h"

#if G726_HAVE_AVX2_PATH

#include <immintrin.h>

#include "codec/g726_kernel.h"

#define G726_AVX2_TARGET __attribute__((target("avx2,bmi,bmi2,lzcnt,popcnt")))
#define G726_AVX2_INLINE G726_AVX2_TARGET inline

namespace {

// A history value packed into one 32-bit lane: mantissa in bits 0..7,
// exponent in bits 8..15, and the sign as all ones in bits 16..31.
inline int32_t pack_hist(const g726_hist &h) {
    return h.mant | h.exp << 8 | static_cast<int32_t>(static_cast<uint32_t>(h.sign) << 16);
}

inline g726_hist unpack_hist(int32_t v) {
    return {v & 0xFF, (v >> 8) & 0xFF, v >> 31};
}

// The bit length of each lane's value, which must be below 2^16 (the
// coefficients' magnitudes stay below 2^15): per byte from two nibble
// lookups, then the high byte's length plus 8 where it is not empty.
G726_AVX2_INLINE __m256i bit_width16(__m256i m) {
    const __m256i low_nibble_bits =
        _mm256_setr_epi8(0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 0, 1, 2, 2, 3, 3, 3, 3, 4,
                         4, 4, 4, 4, 4, 4, 4);
    const __m256i high_nibble_bits =
        _mm256_setr_epi8(0, 5, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 0, 5, 6, 6, 7, 7, 7, 7, 8,
                         8, 8, 8, 8, 8, 8, 8);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i per_byte = _mm256_max_epu8(
        _mm256_shuffle_epi8(low_nibble_bits, _mm256_and_si256(m, nibble)),
        _mm256_shuffle_epi8(high_nibble_bits, _mm256_and_si256(_mm256_srli_epi16(m, 4), nibble)));
    const __m256i low = _mm256_and_si256(per_byte, _mm256_set1_epi32(0xFF));
    const __m256i high = _mm256_srli_epi32(per_byte, 8);  // bytes 2 and 3 are empty
    const __m256i high_plus = _mm256_add_epi32(
        high,
        _mm256_and_si256(_mm256_cmpgt_epi32(high, _mm256_setzero_si256()), _mm256_set1_epi32(8)));
    return _mm256_max_epi32(low, high_plus);
}

// FMULT on all eight lanes: each lane's coefficient (as G.726 keeps it, 14
// fractional bits; its float is taken of coef >> 2) times the lane's packed
// history value, wrapped to 16 bits.
G726_AVX2_INLINE __m256i products(__m256i coef, __m256i hist) {
    const __m256i c = _mm256_srai_epi32(coef, 2);
    const __m256i c_sign = _mm256_srai_epi32(c, 31);
    const __m256i m = _mm256_abs_epi32(c);
    const __m256i ec = bit_width16(m);
    const __m256i mc =
        _mm256_or_si256(_mm256_srlv_epi32(_mm256_slli_epi32(m, 6), ec), _mm256_set1_epi32(32));
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i mh = _mm256_and_si256(hist, byte);
    const __m256i eh = _mm256_and_si256(_mm256_srli_epi32(hist, 8), byte);
    const __m256i h_sign = _mm256_srai_epi32(hist, 31);
    // Both mantissas are below 64, so the 16-bit multiply is exact.
    const __m256i p =
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi16(mc, mh), _mm256_set1_epi32(48)), 4);
    // (p << e) >> 19 as (p << 13) >> (32 - e); a count of 32 gives 0.
    const __m256i e = _mm256_add_epi32(ec, eh);
    const __m256i shifted =
        _mm256_srlv_epi32(_mm256_slli_epi32(p, 13), _mm256_sub_epi32(_mm256_set1_epi32(32), e));
    const __m256i sign = _mm256_xor_si256(c_sign, h_sign);
    const __m256i product = _mm256_sub_epi32(_mm256_xor_si256(shifted, sign), sign);
    return _mm256_srai_epi32(_mm256_slli_epi32(product, 16), 16);
}

struct avx2_predictor {
    __m256i coef;  // b[0..5], a[0], a[1]
    __m256i hist;  // packed dq[0..5], sr[0], sr[1]
    int32_t a[2];  // a[0], a[1] again, for the scalar pole update
    int32_t pk[2];
    int32_t se, sez;

    template <int Bits>
    G726_AVX2_INLINE void load(const g726_enc_state &s) {
        coef = _mm256_setr_epi32(s.b[0], s.b[1], s.b[2], s.b[3], s.b[4], s.b[5], s.a[0], s.a[1]);
        int32_t h[8];
        for (int i = 0; i < 6; ++i) h[i] = pack_hist(g726_hist_from_float(s.dq[i]));
        for (int i = 0; i < 2; ++i) h[6 + i] = pack_hist(g726_hist_from_float(s.sr[i]));
        hist = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(h));
        a[0] = s.a[0], a[1] = s.a[1], pk[0] = s.pk[0], pk[1] = s.pk[1];
        se = s.se, sez = s.sez;
    }

    G726_AVX2_INLINE void store(g726_enc_state &s) const {
        int32_t c[8], h[8];
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(c), coef);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(h), hist);
        for (int i = 0; i < 6; ++i) s.b[i] = c[i];
        for (int i = 0; i < 6; ++i) s.dq[i] = g726_float_from_hist(unpack_hist(h[i]));
        for (int i = 0; i < 2; ++i) s.sr[i] = g726_float_from_hist(unpack_hist(h[6 + i]));
        s.a[0] = a[0], s.a[1] = a[1], s.pk[0] = pk[0], s.pk[1] = pk[1];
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
            // UPB: b += 128 * dqs * sign(dq[i]) - (b >> leak), in lanes 0..5.
            const __m256i hist_sign = _mm256_srai_epi32(hist, 31);
            const __m256i step = _mm256_set1_epi32(128 * r.dqs);
            const __m256i signed_step =
                _mm256_sub_epi32(_mm256_xor_si256(step, hist_sign), hist_sign);
            const __m256i b = _mm256_add_epi32(
                coef,
                _mm256_sub_epi32(signed_step, _mm256_srai_epi32(coef, g726_width<Bits>::leak)));
            const __m256i poles_v = _mm256_set1_epi64x(
                static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(poles.a0)) |
                                     static_cast<uint64_t>(static_cast<uint32_t>(poles.a1)) << 32));
            coef = _mm256_blend_epi32(b, poles_v, 0xC0);
        }
        pk[1] = pk[0];
        pk[0] = r.pk0 | 1;

        // The new dq enters lane 0 and the new sr lane 6; the rest move up.
        const int32_t new_sr = pack_hist(
            g726_hist_from_magnitude(g726_saturate_magnitude(g726_magnitude(r.sr)), r.sr >> 31));
        const int32_t new_dq =
            pack_hist(g726_hist_from_magnitude(static_cast<uint32_t>(r.mag), -r.sgn));
        const __m256i moved =
            _mm256_permutevar8x32_epi32(hist, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 6, 6));
        const __m256i fresh = _mm256_setr_epi32(new_dq, 0, 0, 0, 0, 0, new_sr, 0);
        hist = _mm256_blend_epi32(moved, fresh, 0x41);

        const __m256i wrapped = products(coef, hist);

        // Lanes 0..5 sum to the zero predictor's part, 6 and 7 to the poles'.
        const __m128i lo = _mm256_castsi256_si128(wrapped);
        const __m128i hi = _mm256_extracti128_si256(wrapped, 1);
        const __m128i lo2 = _mm_add_epi32(lo, _mm_shuffle_epi32(lo, _MM_SHUFFLE(1, 0, 3, 2)));
        const __m128i hi2 = _mm_add_epi32(hi, _mm_shuffle_epi32(hi, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128i lo4 = _mm_add_epi32(lo2, _mm_shuffle_epi32(lo2, _MM_SHUFFLE(2, 3, 0, 1)));
        const int32_t zeros = _mm_cvtsi128_si32(_mm_add_epi32(lo4, hi2));
        const int32_t poles = _mm_extract_epi32(hi2, 2);
        sez = zeros >> 1;
        se = (zeros + poles) >> 1;
    }
};

template <int Bits>
__attribute__((flatten)) G726_AVX2_TARGET int32_t encode_avx2(g726_enc_state *state,
                                                              const unsigned char *samples,
                                                              int32_t n, unsigned char *out) {
    return g726_encode_loop<Bits, avx2_predictor>(state, samples, n, out);
}

}  // namespace

G726_AVX2_TARGET void g726_avx2_products(const int32_t coef[8], const g726_float hist[8],
                                         int32_t out[8]) {
    int32_t packed[8];
    for (int i = 0; i < 8; ++i) packed[i] = pack_hist(g726_hist_from_float(hist[i]));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(coef));
    const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(packed));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), products(c, h));
}

const g726_encode_fn g726_avx2_encoders[4] = {
    encode_avx2<2>,
    encode_avx2<3>,
    encode_avx2<4>,
    encode_avx2<5>,
};

#endif  // G726_HAVE_AVX2_PATH
