// g726_lane_loops.h - runs of steps of one group of lanes, the encoder's
// and the decoder's, on rows of G726_LANES values (one a lane)
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/g726_lanes.h"

// Encodes n steps: row k of the samples (G726_LANES consecutive 16-bit
// samples, one a lane) is at samples + k * row_stride; row k of the
// codewords (G726_LANES bytes) goes to codes + G726_LANES k.
// standard_mix: mix the scale factors by the standard's rule (g726_mix).
using g726_lane_encode_fn = void (*)(g726_lane_state *state, const int16_t *samples,
                                     ptrdiff_t row_stride, int32_t n, uint8_t *codes,
                                     bool standard_mix);
// Decodes n steps: row k of the codewords is at codes + G726_LANES k, row k
// of the samples goes to samples + G726_LANES k. A lane whose count (of a
// 64-byte aligned array) is below n takes part in steps 0 .. count - 1
// only: its state is that of its last codeword.
using g726_lane_decode_fn = void (*)(g726_lane_state *state, const uint8_t *codes,
                                     const int32_t *counts, int32_t n, int16_t *samples,
                                     bool standard_mix);

template <int Bits, class O>
G726_ALWAYS_INLINE void g726_lane_encode_run(g726_lane_state *state, const int16_t *samples,
                                             ptrdiff_t row_stride, int32_t n, uint8_t *codes,
                                             bool standard_mix) {
    static_assert(O::kLanes == G726_LANES);
    const typename O::V mix = O::set1(standard_mix ? -1 : 0);
    g726_lane_vars<O> s;
    s.load(*state);
    for (int32_t k = 0; k < n; ++k) {
        // Rows of a caller's interleaved frame are a whole row of every
        // channel apart, a stride the hardware prefetchers may not follow
        // (rows gathered from planar input are packed, and in the cache).
        if (row_stride != G726_LANES) __builtin_prefetch(samples + (k + 8) * row_stride);
        const typename O::V code =
            g726_lane_encode<Bits>(s, O::load_samples(samples + k * row_stride), mix);
        O::store_codes(codes + G726_LANES * k, code);
    }
    s.store(*state);
}

template <int Bits, class O>
G726_ALWAYS_INLINE void g726_lane_decode_run(g726_lane_state *state, const uint8_t *codes,
                                             const int32_t *counts, int32_t n, int16_t *samples,
                                             bool standard_mix) {
    static_assert(O::kLanes == G726_LANES);
    const typename O::V mix = O::set1(standard_mix ? -1 : 0);
    int32_t fewest = n;
    for (int lane = 0; lane < G726_LANES; ++lane)
        fewest = counts[lane] < fewest ? counts[lane] : fewest;
    g726_lane_vars<O> s;
    s.load(*state);
    int32_t k = 0;
    for (; k < fewest; ++k) {
        O::store_samples(samples + G726_LANES * k,
                         g726_lane_decode<Bits>(s, O::load_codes(codes + G726_LANES * k), mix));
    }
    if (k < n) {
        const typename O::V count = O::load(counts);
        for (; k < n; ++k) {
            const g726_lane_vars<O> before = s;
            O::store_samples(samples + G726_LANES * k,
                             g726_lane_decode<Bits>(s, O::load_codes(codes + G726_LANES * k), mix));
            s.keep_lanes(O::bit_not(O::lanes_below(count, k)), before);
        }
    }
    s.store(*state);
}

// The lane kernels. The portable one always exists; the AVX2 and AVX-512
// ones where the build has G726_HAVE_AVX2_LOOP and the processor has what
// they need. A group keeps its kernel in its record (no global state).
enum g726_lane_kernel : int32_t {
    G726_LANES_UNCHOSEN = 0,  // a group that has not started
    G726_LANES_PORTABLE = 1,  // the compiler's generic vectors
    G726_LANES_AVX2 = 2,      // x86-64 with AVX2: two registers of eight lanes
    G726_LANES_AVX512 = 3,    // x86-64 with AVX-512 F, BW, DQ and VL: one register of sixteen
    G726_LANE_KERNEL_COUNT = 4,
};

// Whether this build and this processor can run the kernel.
bool g726_lane_kernel_available(int32_t kernel);
// The fastest available kernel.
int32_t g726_best_lane_kernel();

// The runs of each code width, indexed by code width - 2.
struct g726_lane_runs {
    g726_lane_encode_fn encode;
    g726_lane_decode_fn decode;
};

// Defines `table`, the runs of every code width on the lane operations
// Ops, each compiled with the function attributes that follow (a target,
// or none): the kernel's whole step inlined into one function per width
// and direction.
#define G726_DEFINE_LANE_RUNS(table, Ops, ...)                                               \
    namespace {                                                                              \
    template <int Bits>                                                                      \
    __attribute__((flatten))                                                                 \
    __VA_ARGS__ void table##_encode(g726_lane_state *state, const int16_t *samples,          \
                                    ptrdiff_t row_stride, int32_t n, uint8_t *codes,         \
                                    bool standard_mix) {                                     \
        g726_lane_encode_run<Bits, Ops>(state, samples, row_stride, n, codes, standard_mix); \
    }                                                                                        \
    template <int Bits>                                                                      \
    __attribute__((flatten))                                                                 \
    __VA_ARGS__ void table##_decode(g726_lane_state *state, const uint8_t *codes,            \
                                    const int32_t *counts, int32_t n, int16_t *samples,      \
                                    bool standard_mix) {                                     \
        g726_lane_decode_run<Bits, Ops>(state, codes, counts, n, samples, standard_mix);     \
    }                                                                                        \
    }                                                                                        \
    const g726_lane_runs table[4] = {{table##_encode<2>, table##_decode<2>},                 \
                                     {table##_encode<3>, table##_decode<3>},                 \
                                     {table##_encode<4>, table##_decode<4>},                 \
                                     {table##_encode<5>, table##_decode<5>}}
extern const g726_lane_runs g726_portable_lane_runs[4];
extern const g726_lane_runs g726_avx2_lane_runs[4];    // where G726_HAVE_AVX2_LOOP
extern const g726_lane_runs g726_avx512_lane_runs[4];  // where G726_HAVE_AVX2_LOOP

// The runs of a kernel at code width bits (2..5); an unchosen or unknown
// kernel gives the portable runs.
const g726_lane_runs &g726_lane_runs_of(int32_t kernel, int32_t bits);
