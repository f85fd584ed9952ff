// g726_group_coder.cpp - frames of a group of channels through the lane runs
#include "codec/g726_group_coder.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "codec/g726_pack.h"
#include "codec/g726_tables.h"

namespace {

// Samples and output buffers may be at any address: they are read and
// written through memcpy, which compiles to plain moves.
int16_t load_sample(const unsigned char *p) {
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

struct lane_span {
    int32_t first;  // the group's first channel
    int32_t used;   // its channels, 1 .. G726_LANES
};

lane_span span_of(int32_t group, int32_t channels) {
    const int32_t first = group * G726_LANES;
    return {first, std::min(G726_LANES, channels - first)};
}

// Rows k0 .. k0 + n - 1 of a group's samples, step-major, for the run: the
// caller's interleaved rows themselves where the group is whole and the rows
// aligned, else a copy with the unused lanes silent.
const int16_t *sample_rows(const g726_group_frame &frame, lane_span span, int32_t channels,
                           int32_t k0, int32_t n, g726_group_scratch &scratch,
                           ptrdiff_t *row_stride) {
    int16_t *rows = scratch.samples;
    if (frame.in == nullptr) {
        const auto *all = static_cast<const unsigned char *>(frame.interleaved);
        const auto stride = static_cast<size_t>(channels);
        if (span.used == G726_LANES && reinterpret_cast<uintptr_t>(all) % alignof(int16_t) == 0) {
            *row_stride = static_cast<ptrdiff_t>(stride);
            return static_cast<const int16_t *>(frame.interleaved) +
                   static_cast<size_t>(k0) * stride + static_cast<size_t>(span.first);
        }
        for (int32_t k = 0; k < n; ++k) {
            const unsigned char *row = all + 2 * ((static_cast<size_t>(k0 + k)) * stride +
                                                  static_cast<size_t>(span.first));
            for (int32_t lane = 0; lane < span.used; ++lane)
                rows[k * G726_LANES + lane] = load_sample(row + 2 * lane);
        }
    } else {
        for (int32_t lane = 0; lane < span.used; ++lane) {
            const auto *samples = static_cast<const unsigned char *>(frame.in[span.first + lane]) +
                                  2 * static_cast<size_t>(k0);
            for (int32_t k = 0; k < n; ++k)
                rows[k * G726_LANES + lane] = load_sample(samples + 2 * k);
        }
    }
    for (int32_t k = 0; k < n; ++k)
        for (int32_t lane = span.used; lane < G726_LANES; ++lane) rows[k * G726_LANES + lane] = 0;
    *row_stride = G726_LANES;
    return rows;
}

template <int Bits, bool LsbFirst>
void encode_frame(g726_lane_encode_fn run, bool standard_mix, g726_lane_state *lanes,
                  g726_group_channel *channel, int32_t channels, const g726_group_frame &frame,
                  g726_group_scratch &scratch) {
    using Packer = std::conditional_t<LsbFirst, g726_lsb_packer, g726_packer>;
    const int32_t groups = (channels + G726_LANES - 1) / G726_LANES;
    for (int32_t group = 0; group < groups; ++group) {
        const lane_span span = span_of(group, channels);
        Packer packers[G726_LANES];
        for (int32_t lane = 0; lane < span.used; ++lane) {
            const g726_group_channel &pending = channel[span.first + lane];
            packers[lane] = {static_cast<uint8_t>(pending.acc), pending.count,
                             static_cast<unsigned char *>(frame.out[span.first + lane])};
        }
        for (int32_t k0 = 0; k0 < frame.length; k0 += G726_GROUP_CHUNK) {
            const int32_t n = std::min(G726_GROUP_CHUNK, frame.length - k0);
            ptrdiff_t row_stride;
            const int16_t *rows = sample_rows(frame, span, channels, k0, n, scratch, &row_stride);
            run(&lanes[group], rows, row_stride, n, scratch.codes, standard_mix);
            for (int32_t lane = 0; lane < span.used; ++lane)
                packers[lane].template put_all<Bits, G726_LANES>(scratch.codes + lane,
                                                                 static_cast<size_t>(n));
        }
        for (int32_t lane = 0; lane < span.used; ++lane) {
            const int32_t c = span.first + lane;
            channel[c] = {packers[lane].acc, packers[lane].free};
            frame.count[c] =
                static_cast<int>(packers[lane].out - static_cast<unsigned char *>(frame.out[c]));
        }
    }
}

template <int Bits, bool LsbFirst>
void decode_frame(g726_lane_decode_fn run, bool standard_mix, g726_lane_state *lanes,
                  g726_group_channel *channel, int32_t channels, const g726_group_frame &frame,
                  g726_group_scratch &scratch) {
    // Eight codewords fill Bits bytes, so these bytes complete exactly
    // G726_GROUP_CHUNK codewords whatever a lane holds from before.
    constexpr int32_t chunk_bytes = G726_GROUP_CHUNK / 8 * Bits;
    static_assert(g726_unpacker<Bits, LsbFirst>::max_codes(chunk_bytes) == G726_GROUP_CHUNK);
    static_assert(chunk_bytes <= sizeof scratch.lane_bytes[0]);
    const int32_t groups = (channels + G726_LANES - 1) / G726_LANES;
    const auto stride = static_cast<size_t>(channels);
    for (int32_t group = 0; group < groups; ++group) {
        const lane_span span = span_of(group, channels);
        g726_unpacker<Bits, LsbFirst> unpackers[G726_LANES];
        unsigned char *outs[G726_LANES];
        for (int32_t lane = 0; lane < span.used; ++lane) {
            const g726_group_channel &pending = channel[span.first + lane];
            unpackers[lane] = {pending.acc, pending.count};
            outs[lane] = static_cast<unsigned char *>(frame.out[span.first + lane]);
        }
        for (int32_t b0 = 0; b0 < frame.length; b0 += chunk_bytes) {
            const int32_t nbytes = std::min(chunk_bytes, frame.length - b0);
            int32_t most = 0;
            for (int32_t lane = 0; lane < span.used; ++lane) {
                const size_t c = static_cast<size_t>(span.first + lane);
                const unsigned char *bytes;
                if (frame.in != nullptr) {
                    bytes = static_cast<const unsigned char *>(frame.in[c]) + b0;
                } else {
                    const auto *all = static_cast<const unsigned char *>(frame.interleaved);
                    for (int32_t i = 0; i < nbytes; ++i)
                        scratch.lane_bytes[lane][i] = all[static_cast<size_t>(b0 + i) * stride + c];
                    bytes = scratch.lane_bytes[lane];
                }
                const auto got = static_cast<int32_t>(unpackers[lane].template feed<G726_LANES>(
                    bytes, static_cast<size_t>(nbytes), scratch.codes + lane));
                scratch.counts[lane] = got;
                most = std::max(most, got);
            }
            // A lane with fewer codewords than the most (one less, by the
            // bits it held) sits out the last step; unused lanes decode
            // silence to the end, so that only real lanes slow the run.
            for (int32_t lane = 0; lane < G726_LANES; ++lane) {
                const int32_t got = lane < span.used ? scratch.counts[lane] : 0;
                for (int32_t k = got; k < most; ++k) scratch.codes[k * G726_LANES + lane] = 0;
                if (lane >= span.used) scratch.counts[lane] = most;
            }
            run(&lanes[group], scratch.codes, scratch.counts, most, scratch.samples, standard_mix);
            // Each sample goes straight to its channel's buffer, which may
            // be at any address.
            for (int32_t lane = 0; lane < span.used; ++lane) {
                const int32_t got = scratch.counts[lane];
                unsigned char *out = outs[lane];
                for (int32_t k = 0; k < got; ++k)
                    std::memcpy(out + sizeof(int16_t) * static_cast<size_t>(k),
                                &scratch.samples[k * G726_LANES + lane], sizeof(int16_t));
                outs[lane] = out + sizeof(int16_t) * static_cast<size_t>(got);
            }
        }
        for (int32_t lane = 0; lane < span.used; ++lane) {
            const int32_t c = span.first + lane;
            channel[c] = {unpackers[lane].acc, unpackers[lane].held};
            frame.count[c] =
                static_cast<int>((outs[lane] - static_cast<unsigned char *>(frame.out[c])) /
                                 static_cast<ptrdiff_t>(sizeof(int16_t)));
        }
    }
}

}  // namespace

void g726_group_reset_channel(g726_lane_state *lanes, g726_group_channel *channels, int32_t c,
                              bool decode) {
    g726_lane_reset(lanes[c / G726_LANES], c % G726_LANES);
    channels[c] = {0, decode ? 0 : 8};
}

void g726_group_encode(const g726_group_coding &coding, g726_lane_state *lanes,
                       g726_group_channel *channel, int32_t channels, const g726_group_frame &frame,
                       g726_group_scratch &scratch) {
    g726_with_width(coding.bits, [&](auto bits) {
        (coding.lsb_first ? encode_frame<bits, true>
                          : encode_frame<bits, false>)(coding.runs.encode, coding.standard_mix,
                                                       lanes, channel, channels, frame, scratch);
    });
}

void g726_group_decode(const g726_group_coding &coding, g726_lane_state *lanes,
                       g726_group_channel *channel, int32_t channels, const g726_group_frame &frame,
                       g726_group_scratch &scratch) {
    g726_with_width(coding.bits, [&](auto bits) {
        (coding.lsb_first ? decode_frame<bits, true>
                          : decode_frame<bits, false>)(coding.runs.decode, coding.standard_mix,
                                                       lanes, channel, channels, frame, scratch);
    });
}
