// g726_lane_loops.h - runs of steps of one group of lanes, the encoder's
// and the decoder's, on rows of G726_LANES values (one a lane)
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/g726_lanes.h"

// Encodes n steps: row k of the samples (G726_LANES consecutive 16-bit
// samples, one a lane) is at samples + k * row_stride; row k of the
// codewords (G726_LANES bytes) goes to codes + G726_LANES k.
using g726_lane_encode_fn = void (*)(g726_lane_state *state, const int16_t *samples,
                                     ptrdiff_t row_stride, int32_t n, uint8_t *codes);
// Decodes n steps: row k of the codewords is at codes + G726_LANES k, row k
// of the samples goes to samples + G726_LANES k. A lane whose count (of a
// 64-byte aligned array) is below n takes part in steps 0 .. count - 1
// only: its state is that of its last codeword.
using g726_lane_decode_fn = void (*)(g726_lane_state *state, const uint8_t *codes,
                                     const int32_t *counts, int32_t n, int16_t *samples);

template <int Bits, class O>
inline void g726_lane_encode_run(g726_lane_state *state, const int16_t *samples,
                                 ptrdiff_t row_stride, int32_t n, uint8_t *codes) {
    g726_lane_vars<O> s;
    s.load(*state);
    for (int32_t k = 0; k < n; ++k) {
        const typename O::V code =
            g726_lane_encode<Bits>(s, O::load_samples(samples + k * row_stride));
        O::store_codes(codes + G726_LANES * k, code);
    }
    s.store(*state);
}

template <int Bits, class O>
inline void g726_lane_decode_run(g726_lane_state *state, const uint8_t *codes,
                                 const int32_t *counts, int32_t n, int16_t *samples) {
    int32_t fewest = n;
    for (int lane = 0; lane < G726_LANES; ++lane)
        fewest = counts[lane] < fewest ? counts[lane] : fewest;
    g726_lane_vars<O> s;
    s.load(*state);
    int32_t k = 0;
    for (; k < fewest; ++k) {
        O::store_samples(samples + G726_LANES * k,
                         g726_lane_decode<Bits>(s, O::load_codes(codes + G726_LANES * k)));
    }
    if (k < n) {
        const typename O::V count = O::load(counts);
        for (; k < n; ++k) {
            const g726_lane_vars<O> before = s;
            O::store_samples(samples + G726_LANES * k,
                             g726_lane_decode<Bits>(s, O::load_codes(codes + G726_LANES * k)));
            s.keep_lanes(O::bit_not(O::lanes_below(count, k)), before);
        }
    }
    s.store(*state);
}

// The runs of each code width, indexed by code width - 2: portable ones
// everywhere, AVX2 ones where G726_HAVE_AVX2_LOOP is 1 (call them only
// where g726_loop_available says so).
struct g726_lane_runs {
    g726_lane_encode_fn encode;
    g726_lane_decode_fn decode;
};
extern const g726_lane_runs g726_portable_lane_runs[4];
extern const g726_lane_runs g726_avx2_lane_runs[4];
