// g726_loop_override.h - putting a handle on one loop, so that tests,
// fuzzers and benchmarks can run every loop this processor has
//
// Not part of the product: the libraries choose their loop themselves, and
// only builds that define G726_LOOP_OVERRIDE (the internal core that tests,
// fuzzers and benchmarks link) may include this.
#pragma once

#if !defined(G726_LOOP_OVERRIDE) || !G726_LOOP_OVERRIDE
#error "g726_loop_override.h is for test builds only (G726_LOOP_OVERRIDE)"
#endif

#include <cstdint>

#include "codec/g726_lane_loops.h"
#include "codec/g726_loop_choice.h"

// One past the last loop: G726_LOOP_PORTABLE .. G726_LOOP_COUNT - 1 are the
// loops there are, available or not.
inline constexpr int32_t G726_LOOP_COUNT = G726_LOOP_AVX2 + 1;

// Puts a handle on one loop for the rest of its life. Returns false, and
// changes nothing, if the loop is not available.
template <class State>
bool g726_force_loop(State *state, int32_t loop) {
    if (!g726_loop_available(loop)) return false;
    state->loop = loop;
    return true;
}

// Puts a many-channel group on one lane kernel (before its first call).
// Returns false, and changes nothing, if the kernel is not available.
template <class Group>
bool g726_force_lane_kernel(Group *group, int32_t kernel) {
    if (!g726_lane_kernel_available(kernel)) return false;
    group->kernel = kernel;
    return true;
}
