// g726_lane_loops_avx2.cpp - the runs of sixteen lanes of each code width in
// AVX2 registers, compiled for AVX2 through function attributes only
#include "codec/g726_lane_loops.h"
#include "codec/g726_loop_choice.h"

#if G726_HAVE_AVX2_LOOP

#include "codec/g726_lanes_avx2.h"

G726_DEFINE_LANE_RUNS(g726_avx2_lane_runs, g726_avx2_lanes, G726_AVX2_TARGET);

#endif  // G726_HAVE_AVX2_LOOP
