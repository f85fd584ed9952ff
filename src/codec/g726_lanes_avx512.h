// g726_lanes_avx512.h - the lane operations of g726_lanes.h in AVX-512
// registers: sixteen lanes in one register (x86-64, GCC or Clang)
//
// Only the AVX-512 lane loops include this, and they are compiled for it
// through function attributes only, so the rest of the library stays
// baseline x86-64.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#define G726_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx2")))
#define G726_AVX512_INLINE G726_AVX512_TARGET inline

struct g726_avx512_lanes {
    // Sixteen lanes, one register: the 32 registers hold nearly every value
    // of a step, and the state no longer spills.
    static constexpr int kLanes = 16;
    struct V {
        __m512i v;
    };

#define G726_LANES_BINARY(name, intrinsic)       \
    G726_AVX512_INLINE static V name(V a, V b) { \
        return {intrinsic(a.v, b.v)};            \
    }

    G726_AVX512_INLINE static V load(const int32_t *p) {
        return {_mm512_load_si512(p)};
    }
    G726_AVX512_INLINE static void store(int32_t *p, V a) {
        _mm512_store_si512(p, a.v);
    }
    G726_AVX512_INLINE static V zero() {
        return {_mm512_setzero_si512()};
    }
    G726_AVX512_INLINE static V set1(int32_t x) {
        return {_mm512_set1_epi32(x)};
    }

    G726_LANES_BINARY(add, _mm512_add_epi32)
    G726_LANES_BINARY(sub, _mm512_sub_epi32)
    // a * s for a sign s of -1, 0 or +1: negated where s is negative,
    // zeroed where it is 0.
    G726_AVX512_INLINE static V apply_sign(V a, V s) {
        return {_mm512_maskz_mov_epi32(_mm512_test_epi32_mask(s.v, s.v),
                                       negate_where_negative(a, s).v)};
    }
    // a (0 .. 2^15 - 1) times the low half of b (0 .. 255 there): the
    // multiply-add of 16-bit halves, a's high half being 0.
    G726_LANES_BINARY(mul16, _mm512_madd_epi16)
    // The low 16 bits of each lane as a signed value: the multiply-add of
    // 16-bit halves, by 1 for the low half and 0 for the high one.
    G726_AVX512_INLINE static V wrap16(V a) {
        return {_mm512_madd_epi16(a.v, _mm512_set1_epi32(1))};
    }
    // a, negated where s is negative.
    G726_AVX512_INLINE static V negate_where_negative(V a, V s) {
        return {_mm512_mask_sub_epi32(a.v, _mm512_movepi32_mask(s.v), _mm512_setzero_si512(), a.v)};
    }
    // Products of a value in 16-bit range and one in 0 .. 2^15: the
    // pairwise multiply-add of 16-bit halves is the product.
    G726_LANES_BINARY(mul_int16, _mm512_madd_epi16)
    G726_LANES_BINARY(bit_and, _mm512_and_si512)
    G726_LANES_BINARY(bit_or, _mm512_or_si512)
    G726_LANES_BINARY(bit_xor, _mm512_xor_si512)
    G726_AVX512_INLINE static V bit_not(V a) {
        return {_mm512_ternarylogic_epi32(a.v, a.v, a.v, 0x55)};
    }

    template <int K>
    G726_AVX512_INLINE static V shl(V a) {
        return {_mm512_slli_epi32(a.v, K)};
    }
    template <int K>
    G726_AVX512_INLINE static V sra(V a) {
        return {_mm512_srai_epi32(a.v, K)};
    }
    template <int K>
    G726_AVX512_INLINE static V srl(V a) {
        return {_mm512_srli_epi32(a.v, K)};
    }
    G726_LANES_BINARY(shl_small, _mm512_sllv_epi32)
    G726_LANES_BINARY(srl_small, _mm512_srlv_epi32)

    G726_LANES_BINARY(min, _mm512_min_epi32)
    G726_LANES_BINARY(max, _mm512_max_epi32)
    G726_LANES_BINARY(min_u, _mm512_min_epu32)
    G726_AVX512_INLINE static V clamp(V a, int32_t lo, int32_t hi) {
        return min(max(a, set1(lo)), set1(hi));
    }
    G726_AVX512_INLINE static V abs(V a) {
        return {_mm512_abs_epi32(a.v)};
    }
    G726_LANES_BINARY(subs_u16, _mm512_subs_epu16)

    G726_AVX512_INLINE static V cmpgt(V a, V b) {
        return {_mm512_movm_epi32(_mm512_cmpgt_epi32_mask(a.v, b.v))};
    }
    G726_AVX512_INLINE static V cmpeq(V a, V b) {
        return {_mm512_movm_epi32(_mm512_cmpeq_epi32_mask(a.v, b.v))};
    }
    G726_AVX512_INLINE static V select(V mask, V a, V b) {
        return {_mm512_mask_blend_epi32(_mm512_movepi32_mask(mask.v), b.v, a.v)};
    }
    G726_AVX512_INLINE static V float_bits(V a) {
        return {_mm512_castps_si512(_mm512_cvtepi32_ps(a.v))};
    }

#undef G726_LANES_BINARY

    // Tables of up to 16 entries in one permute.
    template <int N>
    G726_AVX512_INLINE static V lookup(const int32_t *table, V index) {
        return {_mm512_permutexvar_epi32(index.v, _mm512_loadu_si512(table))};
    }

    G726_AVX512_INLINE static V load_samples(const int16_t *p) {
        return {_mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)))};
    }
    G726_AVX512_INLINE static V load_codes(const uint8_t *p) {
        return {_mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)))};
    }
    G726_AVX512_INLINE static void store_codes(uint8_t *p, V a) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm512_cvtepi32_epi8(a.v));
    }
    // Lanes already in 16-bit range.
    G726_AVX512_INLINE static void store_samples(int16_t *p, V a) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), _mm512_cvtepi32_epi16(a.v));
    }
    G726_AVX512_INLINE static V lanes_below(V counts, int32_t step) {
        return cmpgt(counts, set1(step));
    }
};
