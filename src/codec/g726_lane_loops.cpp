// g726_lane_loops.cpp - the portable runs of sixteen lanes of each code width,
// and the choice of a group's kernel

// Every lane operation is inlined into the runs, whose interfaces pass no
// vectors: how vectors wider than the target's registers would be passed
// between functions (GCC's note on it) never matters.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include "codec/g726_lane_loops.h"

#include "codec/g726_lanes_portable.h"
#include "codec/g726_loop_choice.h"

G726_DEFINE_LANE_RUNS(g726_portable_lane_runs, g726_portable_lanes);

bool g726_lane_kernel_available(int32_t kernel) {
    switch (kernel) {
        case G726_LANES_PORTABLE:
            return true;
        case G726_LANES_AVX2:
            return g726_loop_available(G726_LOOP_AVX2);
        case G726_LANES_AVX512:
            return g726_avx512_available();
        default:
            return false;
    }
}

int32_t g726_best_lane_kernel() {
    if (g726_lane_kernel_available(G726_LANES_AVX512)) return G726_LANES_AVX512;
    if (g726_lane_kernel_available(G726_LANES_AVX2)) return G726_LANES_AVX2;
    return G726_LANES_PORTABLE;
}

const g726_lane_runs &g726_lane_runs_of(int32_t kernel, int32_t bits) {
    if constexpr (G726_HAVE_AVX2_LOOP) {
        if (kernel == G726_LANES_AVX2) return g726_avx2_lane_runs[bits - 2];
        if (kernel == G726_LANES_AVX512) return g726_avx512_lane_runs[bits - 2];
    }
    return g726_portable_lane_runs[bits - 2];
}
