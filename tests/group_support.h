// group_support.h - a many-channel group as the tests drive it: frames of
// every channel in, each channel's output appended to its own stream
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "api/g726_mc_group.h"
#include "codec/g726_loop_override.h"
#include "g726_mc.h"

namespace g726_test {

class Group {
  public:
    // format as for g726_mc_setFormat; kernel 0 leaves the choice to the
    // library, another (g726_lane_kernel) forces that one.
    Group(int channels, int format, int kernel = 0) : channels_(channels), format_(format) {
        g726_mc_init(&handle_, channels);
        g726_mc_setFormat(handle_, &format);
        if (kernel != 0) g726_force_lane_kernel(static_cast<g726_mc_group *>(handle_), kernel);
        outputs_.resize(static_cast<size_t>(channels));
    }
    Group(const Group &) = delete;
    Group &operator=(const Group &) = delete;
    ~Group() { g726_mc_deInit(&handle_); }

    void *handle() const { return handle_; }
    int bits() const { return format_ & 0xFF; }
    bool decodes() const { return (format_ & G726_MC_DECODE) != 0; }

    // Codes one frame: in[c] holds 'length' samples (as int16_t) or bytes
    // of channel c, passed planar or interleaved. 'offset' puts every
    // buffer, input and output, that many bytes past an aligned address.
    // Returns g726_mc's result; the outputs go to output(c).
    int frame(const std::vector<std::vector<uint8_t>> &in, int32_t length, bool interleaved,
              const std::vector<uint8_t> *restart = nullptr, size_t offset = 0) {
        const size_t unit = decodes() ? 1 : 2;
        const auto n = static_cast<size_t>(channels_);
        const size_t bytes = static_cast<size_t>(length) * unit;
        std::vector<std::vector<uint8_t>> planar(n);
        std::vector<const void *> in_ptrs(n);
        std::vector<uint8_t> rows(offset + bytes * n);
        for (size_t c = 0; c < n; ++c) {
            planar[c].assign(offset, 0);
            planar[c].insert(planar[c].end(), in[c].begin(),
                             in[c].begin() + static_cast<ptrdiff_t>(bytes));
            in_ptrs[c] = planar[c].data() + offset;
            for (size_t k = 0; k < static_cast<size_t>(length); ++k)
                std::memcpy(&rows[offset + (k * n + c) * unit], &in[c][k * unit], unit);
        }
        const size_t room = decodes() ? 2 * G726_MC_DECODE_BOUND(length, bits())
                                      : G726_MC_ENCODE_BOUND(length, bits());
        std::vector<std::vector<uint8_t>> out(n, std::vector<uint8_t>(offset + room + 1, 0xA5));
        std::vector<void *> out_ptrs(n);
        for (size_t c = 0; c < n; ++c) out_ptrs[c] = out[c].data() + offset;
        std::vector<int> count(n, -7);
        const g726_mc_frame f{interleaved ? nullptr : in_ptrs.data(),
                              interleaved ? rows.data() + offset : nullptr,
                              out_ptrs.data(),
                              count.data(),
                              restart != nullptr ? restart->data() : nullptr,
                              length};
        const int result = g726_mc(handle_, &f);
        if (result != G726_MC_OK) return result;
        for (size_t c = 0; c < n; ++c) {
            const size_t got = static_cast<size_t>(count[c]) * (decodes() ? 2 : 1);
            // Nothing past what the count says is written.
            if (got > room || out[c][offset + room] != 0xA5) return 1;
            outputs_[c].insert(outputs_[c].end(), out[c].begin() + static_cast<ptrdiff_t>(offset),
                               out[c].begin() + static_cast<ptrdiff_t>(offset + got));
        }
        return result;
    }

    // Everything channel c has written, bytes or samples in host order.
    const std::vector<uint8_t> &output(size_t c) const { return outputs_[c]; }
    void clear_output(size_t c) { outputs_[c].clear(); }

  private:
    void *handle_ = nullptr;
    int channels_;
    int format_;
    std::vector<std::vector<uint8_t>> outputs_;
};

// The lane kernels this processor runs.
inline std::vector<int> available_lane_kernels() {
    std::vector<int> kernels;
    for (int k = G726_LANES_PORTABLE; k < G726_LANE_KERNEL_COUNT; ++k)
        if (g726_lane_kernel_available(k)) kernels.push_back(k);
    return kernels;
}

}  // namespace g726_test
