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

G726_DEFINE_LANE_RUNS(g726_avx512_lane_runs, g726_avx512_lanes, G726_AVX512_TARGET);

#endif  // G726_HAVE_AVX2_LOOP
