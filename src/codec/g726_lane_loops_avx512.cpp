// g726_lane_loops_avx512.cpp - the runs of sixteen lanes of each code width in
// AVX512 registers, compiled for AVX512 through function attributes only
#include "codec/g726_lane_loops.h"
#include "codec/g726_loop_choice.h"

#if G726_HAVE_AVX2_LOOP

// GCC 12's own AVX-512 conversion intrinsics pass an undefined vector as
// the merge source of an unmasked operation, which -Wmaybe-uninitialized
// reports in every caller.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "codec/g726_lanes_avx512.h"

namespace {

template <int Bits>
__attribute__((flatten)) G726_AVX512_TARGET void encode_avx512(g726_lane_state *state,
                                                               const int16_t *samples,
                                                               ptrdiff_t row_stride, int32_t n,
                                                               uint8_t *codes) {
    g726_lane_encode_run<Bits, g726_avx512_lanes>(state, samples, row_stride, n, codes);
}

template <int Bits>
__attribute__((flatten)) G726_AVX512_TARGET void decode_avx512(g726_lane_state *state,
                                                               const uint8_t *codes,
                                                               const int32_t *counts, int32_t n,
                                                               int16_t *samples) {
    g726_lane_decode_run<Bits, g726_avx512_lanes>(state, codes, counts, n, samples);
}

}  // namespace

const g726_lane_runs g726_avx512_lane_runs[4] = {
    {encode_avx512<2>, decode_avx512<2>},
    {encode_avx512<3>, decode_avx512<3>},
    {encode_avx512<4>, decode_avx512<4>},
    {encode_avx512<5>, decode_avx512<5>},
};

#endif  // G726_HAVE_AVX2_LOOP
