// g726_lane_loops_avx2.cpp - the runs of sixteen lanes of each code width in
// AVX2 registers, compiled for AVX2 through function attributes only
#include "codec/g726_lane_loops.h"
#include "codec/g726_loop_choice.h"

#if G726_HAVE_AVX2_LOOP

#include "codec/g726_lanes_avx2.h"

namespace {

template <int Bits>
__attribute__((flatten)) G726_AVX2_TARGET void encode_avx2(g726_lane_state *state,
                                                           const int16_t *samples,
                                                           ptrdiff_t row_stride, int32_t n,
                                                           uint8_t *codes) {
    g726_lane_encode_run<Bits, g726_avx2_lanes>(state, samples, row_stride, n, codes);
}

template <int Bits>
__attribute__((flatten)) G726_AVX2_TARGET void decode_avx2(g726_lane_state *state,
                                                           const uint8_t *codes,
                                                           const int32_t *counts, int32_t n,
                                                           int16_t *samples) {
    g726_lane_decode_run<Bits, g726_avx2_lanes>(state, codes, counts, n, samples);
}

}  // namespace

const g726_lane_runs g726_avx2_lane_runs[4] = {
    {encode_avx2<2>, decode_avx2<2>},
    {encode_avx2<3>, decode_avx2<3>},
    {encode_avx2<4>, decode_avx2<4>},
    {encode_avx2<5>, decode_avx2<5>},
};

#endif  // G726_HAVE_AVX2_LOOP
