// g726_lanes_avx2.h - the lane operations of g726_lanes.h in AVX2
// registers: sixteen lanes as two registers of eight, worked on side by
// side (x86-64, GCC or Clang)
//
// Only the AVX2 lane loops include this, and they are compiled for AVX2
// through function attributes only, so the rest of the library stays
// baseline x86-64.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "codec/g726_predictor_avx2.h"

struct g726_avx2_lanes {
    // Sixteen lanes, two registers: two independent chains of steps, so
    // that one's latency hides behind the other's work (one register of
    // eight lanes holds more in registers but waits on its chain).
    static constexpr int kLanes = 16;
    struct V {
        __m256i lo, hi;
    };

// One instruction on each half.
#define G726_LANES_BINARY(name, intrinsic)                     \
    G726_AVX2_INLINE static V name(V a, V b) {                 \
        return {intrinsic(a.lo, b.lo), intrinsic(a.hi, b.hi)}; \
    }

    G726_AVX2_INLINE static V load(const int32_t *p) {
        return {_mm256_load_si256(reinterpret_cast<const __m256i *>(p)),
                _mm256_load_si256(reinterpret_cast<const __m256i *>(p + 8))};
    }
    G726_AVX2_INLINE static void store(int32_t *p, V a) {
        _mm256_store_si256(reinterpret_cast<__m256i *>(p), a.lo);
        _mm256_store_si256(reinterpret_cast<__m256i *>(p + 8), a.hi);
    }
    G726_AVX2_INLINE static V zero() {
        return {_mm256_setzero_si256(), _mm256_setzero_si256()};
    }
    // A constant the compiler must keep, in a register or a stack slot of
    // its own, instead of folding a load from the constant pool into every
    // use: GCC would load each constant twice, once for each half, and
    // loads are what a step is short of (about a tenth faster at 40 kbit/s).
    G726_AVX2_INLINE static __m256i splat(int32_t x) {
        __m256i v = g726_splat(x);
        __asm__("" : "+x"(v));
        return v;
    }
    G726_AVX2_INLINE static V set1(int32_t x) {
        const __m256i v = splat(x);
        return {v, v};
    }

    G726_LANES_BINARY(add, _mm256_add_epi32)
    G726_LANES_BINARY(sub, _mm256_sub_epi32)
    // a * s for a sign s of -1, 0 or +1: one instruction, against ten cycles
    // of a 32-bit multiply on the chain from one sample to the next.
    G726_LANES_BINARY(apply_sign, _mm256_sign_epi32)
    // a (0 .. 2^15 - 1) times the low half of b (0 .. 255 there): the
    // multiply-add of 16-bit halves, a's high half being 0.
    G726_LANES_BINARY(mul16, _mm256_madd_epi16)
    // Products of a value in 16-bit range and one in 0 .. 2^15: a lane's
    // high half is the low half's sign (or 0), so the pairwise multiply-add
    // of 16-bit halves is the product, in a third of a 32-bit multiply's
    // time.
    G726_LANES_BINARY(mul_int16, _mm256_madd_epi16)
    // The low 16 bits of each lane as a signed value: the multiply-add of
    // 16-bit halves, by 1 for the low half and 0 for the high one.
    G726_AVX2_INLINE static V wrap16(V a) {
        const __m256i low = splat(1);
        return {_mm256_madd_epi16(a.lo, low), _mm256_madd_epi16(a.hi, low)};
    }
    // a, negated where s is negative: the sign instruction, with s made
    // nonzero so that it never clears a lane.
    G726_AVX2_INLINE static V negate_where_negative(V a, V s) {
        const __m256i one = splat(1);
        return {_mm256_sign_epi32(a.lo, _mm256_or_si256(s.lo, one)),
                _mm256_sign_epi32(a.hi, _mm256_or_si256(s.hi, one))};
    }
    G726_LANES_BINARY(bit_and, _mm256_and_si256)
    G726_LANES_BINARY(bit_or, _mm256_or_si256)
    G726_LANES_BINARY(bit_xor, _mm256_xor_si256)
    G726_AVX2_INLINE static V bit_not(V a) {
        return bit_xor(a, set1(-1));
    }

    template <int K>
    G726_AVX2_INLINE static V shl(V a) {
        return {_mm256_slli_epi32(a.lo, K), _mm256_slli_epi32(a.hi, K)};
    }
    template <int K>
    G726_AVX2_INLINE static V sra(V a) {
        return {_mm256_srai_epi32(a.lo, K), _mm256_srai_epi32(a.hi, K)};
    }
    template <int K>
    G726_AVX2_INLINE static V srl(V a) {
        return {_mm256_srli_epi32(a.lo, K), _mm256_srli_epi32(a.hi, K)};
    }
    // AVX2 shifts by each lane's own count; a right shift by 32 gives 0.
    G726_LANES_BINARY(shl_small, _mm256_sllv_epi32)
    G726_LANES_BINARY(srl_small, _mm256_srlv_epi32)

    G726_LANES_BINARY(min, _mm256_min_epi32)
    G726_LANES_BINARY(max, _mm256_max_epi32)
    G726_LANES_BINARY(min_u, _mm256_min_epu32)
    G726_AVX2_INLINE static V clamp(V a, int32_t lo, int32_t hi) {
        return min(max(a, set1(lo)), set1(hi));
    }
    G726_AVX2_INLINE static V abs(V a) {
        return {_mm256_abs_epi32(a.lo), _mm256_abs_epi32(a.hi)};
    }
    G726_LANES_BINARY(subs_u16, _mm256_subs_epu16)

    G726_LANES_BINARY(cmpgt, _mm256_cmpgt_epi32)
    G726_LANES_BINARY(cmpeq, _mm256_cmpeq_epi32)
    G726_AVX2_INLINE static V select(V mask, V a, V b) {
        return {_mm256_blendv_epi8(b.lo, a.lo, mask.lo), _mm256_blendv_epi8(b.hi, a.hi, mask.hi)};
    }
    // The IEEE single-precision bits of each lane, a value 0 .. 2^24.
    G726_AVX2_INLINE static V float_bits(V a) {
        return {_mm256_castps_si256(_mm256_cvtepi32_ps(a.lo)),
                _mm256_castps_si256(_mm256_cvtepi32_ps(a.hi))};
    }

#undef G726_LANES_BINARY

    // Tables of up to 8 entries in one permute; of 16 in two and a blend on
    // bit 3 of the index (the float blend takes each lane's top bit).
    template <int N>
    G726_AVX2_INLINE static __m256i lookup_half(const int32_t *table, __m256i index) {
        const __m256i low = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(table)), index);
        if constexpr (N <= 8) {
            return low;
        } else {
            const __m256i high = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i *>(table + 8)), index);
            return _mm256_castps_si256(
                _mm256_blendv_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high),
                                 _mm256_castsi256_ps(_mm256_slli_epi32(index, 28))));
        }
    }
    template <int N>
    G726_AVX2_INLINE static V lookup(const int32_t *table, V index) {
        return {lookup_half<N>(table, index.lo), lookup_half<N>(table, index.hi)};
    }

    G726_AVX2_INLINE static V load_samples(const int16_t *p) {
        const __m256i both = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        return {_mm256_cvtepi16_epi32(_mm256_castsi256_si128(both)),
                _mm256_cvtepi16_epi32(_mm256_extracti128_si256(both, 1))};
    }
    G726_AVX2_INLINE static V load_codes(const uint8_t *p) {
        const __m128i both = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        return {_mm256_cvtepu8_epi32(both), _mm256_cvtepu8_epi32(_mm_srli_si128(both, 8))};
    }
    // The low byte of each lane, in lane order.
    G726_AVX2_INLINE static void store_codes(uint8_t *p, V a) {
        const __m256i words = _mm256_packus_epi32(a.lo, a.hi);  // lanes 0-3 8-11 4-7 12-15
        const __m256i bytes = _mm256_packus_epi16(words, words);
        const __m256i ordered =
            _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm256_castsi256_si128(ordered));
    }
    // Lanes already in 16-bit range.
    G726_AVX2_INLINE static void store_samples(int16_t *p, V a) {
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(a.lo, a.hi), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), words);
    }
    // All ones in the lanes whose count is above step.
    G726_AVX2_INLINE static V lanes_below(V counts, int32_t step) {
        return cmpgt(counts, set1(step));
    }
};
