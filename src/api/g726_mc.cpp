// g726_mc.cpp - the group coder's entry points: group lifecycle and the
// frame call
#include "g726_mc.h"

#include <cstdlib>
#include <cstring>

#include "api/g726_checks.h"
#include "api/g726_mc_group.h"
#include "codec/g726_lane_loops.h"

namespace {

constexpr int kFormatFlags = G726_MC_DECODE | G726_MC_LSB_FIRST | G726_MC_STANDARD_MIX;

bool valid_format(int format) {
    if ((format & ~(kFormatFlags | 0xFF)) != 0) return false;
    return g726_valid_code_bits(format & 0xFF);
}

bool decodes(const g726_mc_group &group) {
    return (group.format & G726_MC_DECODE) != 0;
}

// Rounds p up to a multiple of a (a power of two).
uintptr_t align_up(uintptr_t p, uintptr_t a) {
    return (p + a - 1) & ~(a - 1);
}

[[gnu::noinline, gnu::cold]] void start_group(g726_mc_group *group) {
    for (int32_t c = 0; c < group->channels; ++c)
        g726_group_reset_channel(group->lanes, group->channel, c, decodes(*group));
    if (group->kernel == G726_LANES_UNCHOSEN) group->kernel = g726_best_lane_kernel();
    group->started = 1;
}

const g726_lane_runs &runs_of(const g726_mc_group &group) {
    return g726_lane_runs_of(group.kernel, group.format & 0xFF);
}

bool channels_present(const void *const *pointers, int32_t channels) {
    for (int32_t c = 0; c < channels; ++c)
        if (pointers[c] == nullptr) return false;
    return true;
}

}  // namespace

extern "C" {

G726_MC_API int g726_mc_init(void **group, int channels) {
    if (group == nullptr) return G726_MC_ERR_NULL;
    if (channels < 1 || channels > G726_MC_MAX_CHANNELS) return G726_MC_ERR_CHANNELS;
    const auto count = static_cast<size_t>(channels);
    const size_t groups = (count + G726_LANES - 1) / G726_LANES;
    // One block: the record, then the lane states, then the channels, each
    // aligned as it must be, with room to align the start.
    constexpr size_t kAlign = alignof(g726_lane_state);
    const size_t lanes_at = align_up(sizeof(g726_mc_group), kAlign);
    const size_t channels_at = lanes_at + groups * sizeof(g726_lane_state);
    const size_t size = channels_at + count * sizeof(g726_group_channel);
    void *memory = std::malloc(size + kAlign - 1);
    if (memory == nullptr) return G726_MC_ERR_ALLOC;
    auto *base =
        reinterpret_cast<unsigned char *>(align_up(reinterpret_cast<uintptr_t>(memory), kAlign));
    std::memset(base, 0, size);
    // The zero-filled block is a valid record, lane states and channels
    // (all implicit-lifetime types); the first call resets them.
    auto *record = reinterpret_cast<g726_mc_group *>(base);
    record->memory = memory;
    record->channels = static_cast<int32_t>(channels);
    record->lanes = reinterpret_cast<g726_lane_state *>(base + lanes_at);
    record->channel = reinterpret_cast<g726_group_channel *>(base + channels_at);
    *group = record;
    return G726_MC_OK;
}

G726_MC_API int g726_mc_setFormat(void *group, const int *format) {
    if (group == nullptr || format == nullptr) return G726_MC_ERR_NULL;
    auto *record = static_cast<g726_mc_group *>(group);
    if (!valid_format(*format)) return G726_MC_ERR_FORMAT;
    // The lanes' state and pending bits belong to the format the group
    // started with; a running group keeps it.
    if (record->started && *format != record->format) return G726_MC_ERR_FORMAT;
    record->format = *format;
    return G726_MC_OK;
}

G726_MC_API int g726_mc(void *group, const g726_mc_frame *frame) {
    if (group == nullptr || frame == nullptr || frame->out == nullptr || frame->count == nullptr)
        return G726_MC_ERR_NULL;
    if (frame->in == nullptr && frame->interleaved == nullptr) return G726_MC_ERR_NULL;
    auto *record = static_cast<g726_mc_group *>(group);
    const int32_t channels = record->channels;
    if ((frame->in != nullptr && !channels_present(frame->in, channels)) ||
        !channels_present(frame->out, channels))
        return G726_MC_ERR_NULL;
    if (frame->length < 1 || frame->length > G726_MC_MAX_LENGTH) return G726_MC_ERR_LENGTH;
    // A started group has a valid format: setFormat accepts no other, and
    // none while the group runs.
    if (!record->started) [[unlikely]] {
        if (!valid_format(record->format)) return G726_MC_ERR_FORMAT;
        start_group(record);
    }

    const bool decode = decodes(*record);
    if (frame->restart != nullptr) {
        for (int32_t c = 0; c < channels; ++c)
            if (frame->restart[c] != 0)
                g726_group_reset_channel(record->lanes, record->channel, c, decode);
    }
    const g726_group_frame io{frame->in, frame->interleaved, frame->out, frame->count,
                              frame->length};
    const int32_t bits = record->format & 0xFF;
    const g726_group_coding coding{runs_of(*record), bits,
                                   (record->format & G726_MC_LSB_FIRST) != 0,
                                   (record->format & G726_MC_STANDARD_MIX) != 0};
    if (decode)
        g726_group_decode(coding, record->lanes, record->channel, channels, io, record->scratch);
    else
        g726_group_encode(coding, record->lanes, record->channel, channels, io, record->scratch);
    return G726_MC_OK;
}

G726_MC_API int g726_mc_deInit(void **group) {
    if (group == nullptr || *group == nullptr) return G726_MC_ERR_NULL;
    std::free(static_cast<g726_mc_group *>(*group)->memory);
    *group = nullptr;
    return G726_MC_OK;
}

}  // extern "C"
