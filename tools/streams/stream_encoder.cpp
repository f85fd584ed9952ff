// stream_encoder.cpp - the encoder libraries behind a small C++ class for
// the tools
#include "streams/stream_encoder.h"

#include <algorithm>
#include <string>

#include "g726_enc.h"
#include "g726_mc.h"
#include "tool_error.h"

StreamEncoder::StreamEncoder(int bits, Packing packing, bool standard_mix) : bits_(bits) {
    if (bits < 2 || bits > 5)
        throw tool::Error("the encoder refused " + std::to_string(bits) + "-bit codewords");
    if (standard_mix) {
        const int format =
            bits | G726_MC_STANDARD_MIX | (packing == Packing::lsb ? G726_MC_LSB_FIRST : 0);
        if (g726_mc_init(&group_, 1) != G726_MC_OK) throw tool::Error("out of memory");
        if (g726_mc_setFormat(group_, &format) != G726_MC_OK) {
            g726_mc_deInit(&group_);
            throw tool::Error("the group encoder refused " + std::to_string(bits) +
                              "-bit codewords");
        }
        return;
    }
    if (packing == Packing::lsb)
        repack_.emplace(
            Repacker{CodewordReader(bits, Packing::msb), CodewordWriter(bits, packing), {}, {}});
    if (g726_enc_init(&handle_) != G726_ENC_OK) throw tool::Error("out of memory");
    if (g726_enc_setFormat(handle_, &bits_) != G726_ENC_OK) {
        g726_enc_deInit(&handle_);
        throw tool::Error("the encoder refused " + std::to_string(bits) + "-bit codewords");
    }
}

StreamEncoder::~StreamEncoder() {
    if (handle_) g726_enc_deInit(&handle_);
    if (group_) g726_mc_deInit(&group_);
}

void StreamEncoder::encode(const int16_t *samples, size_t count, std::vector<uint8_t> &out) {
    samples_ += count;
    if (!repack_) {
        encode_coded(samples, count, out);
        return;
    }
    Repacker &r = *repack_;
    r.msb.clear();
    r.codes.clear();
    encode_coded(samples, count, r.msb);
    r.split.feed(r.msb.data(), r.msb.size(), r.codes);
    for (uint8_t code : r.codes) r.join.put(code, out);
}

size_t StreamEncoder::padding_samples() const {
    size_t n = 0;
    while ((samples_ + n) * static_cast<uint64_t>(bits_) % 8 != 0) ++n;
    return n;
}

void StreamEncoder::finish(std::vector<uint8_t> &out) {
    const std::vector<int16_t> silence(padding_samples(), 0);
    encode(silence.data(), silence.size(), out);
}

void StreamEncoder::encode_coded(const int16_t *samples, size_t count, std::vector<uint8_t> &out) {
    constexpr size_t kPiece = 1 << 16;  // well below either library's longest call
    while (count > 0) {
        const size_t n = std::min(count, kPiece);
        const size_t start = out.size();
        out.resize(start + G726_ENC_OUTPUT_BOUND(n, bits_));
        int written = 0;
        if (group_) {
            const void *in = samples;
            void *to = out.data() + start;
            const g726_mc_frame frame{&in,      nullptr, &to,
                                      &written, nullptr, static_cast<int32_t>(n)};
            if (g726_mc(group_, &frame) != G726_MC_OK)
                throw tool::Error("the group encoder refused a block of samples");
        } else {
            const g726_enc_input in{samples, 0, static_cast<int32_t>(2 * n)};
            if (g726_enc(handle_, &in, out.data() + start, &written) != G726_ENC_OK)
                throw tool::Error("the encoder refused a block of samples");
        }
        out.resize(start + static_cast<size_t>(written));
        samples += n;
        count -= n;
    }
}
