// g726_group_coder.h - a frame of every channel of a group through the lane
// kernels: the channels gathered sixteen at a time into step-major rows,
// coded, and packed into (or unpacked from) each channel's own bytes
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/g726_lane_loops.h"

// The steps one lane run codes at most: rows of this many steps stay in the
// first-level cache beside the state, and a group pays the run's setup
// (loading and storing its state) once for this many steps.
inline constexpr int32_t G726_GROUP_CHUNK = 64;

// The pending bits of one channel's stream: for an encoder, the bits of an
// unfinished byte (acc, right-aligned, and free bit positions 1..8); for a
// decoder, the bits of an unfinished codeword (acc and how many, held).
struct g726_group_channel {
    uint32_t acc;
    int32_t count;  // free (encoder) or held (decoder) bits
};

// Room the runs work in; one per group record, so no call allocates.
struct alignas(64) g726_group_scratch {
    int16_t samples[G726_GROUP_CHUNK * G726_LANES];  // step-major rows
    uint8_t codes[G726_GROUP_CHUNK * G726_LANES];    // step-major rows
    alignas(64) int32_t counts[G726_LANES];
    uint8_t lane_bytes[G726_LANES][8 * 5];  // one lane's interleaved input bytes
};

// One frame of every channel, as the caller passed it: planar (in[c]) or
// interleaved input, an output buffer and a count per channel. Samples are
// int16_t and bytes unsigned char; length is per channel.
struct g726_group_frame {
    const void *const *in;
    const void *interleaved;
    void *const *out;
    int *count;
    int32_t length;
};

// The lanes of channels start (or restart) a stream.
void g726_group_reset_channel(g726_lane_state *lanes, g726_group_channel *channels, int32_t c,
                              bool decode);

// How a group codes: the runs of its code width, the width, its packing and
// its mix.
struct g726_group_coding {
    const g726_lane_runs &runs;
    int32_t bits;
    bool lsb_first;
    bool standard_mix;
};

// Codes one frame of 'channels' channels whose lane states are lanes[0 ..
// ceil(channels / 16) - 1]. The frame has been checked.
void g726_group_encode(const g726_group_coding &coding, g726_lane_state *lanes,
                       g726_group_channel *channel, int32_t channels, const g726_group_frame &frame,
                       g726_group_scratch &scratch);
void g726_group_decode(const g726_group_coding &coding, g726_lane_state *lanes,
                       g726_group_channel *channel, int32_t channels, const g726_group_frame &frame,
                       g726_group_scratch &scratch);
