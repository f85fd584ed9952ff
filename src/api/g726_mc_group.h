// g726_mc_group.h - the record behind a group handle: one block of memory
// with the lane states, every channel's pending bits and the runs' scratch
#pragma once

#include <cstdint>

#include "codec/g726_group_coder.h"

struct g726_mc_group {
    void *memory;  // what malloc returned, for free
    int32_t channels;
    int32_t format;               // as set; 0 until set
    int32_t started;              // 1 once the first call has fixed the format
    int32_t kernel;               // the lane kernel (g726_lane_kernel), chosen at the first call
    g726_lane_state *lanes;       // ceil(channels / G726_LANES), 64-byte aligned
    g726_group_channel *channel;  // channels
    g726_group_scratch scratch;
};
