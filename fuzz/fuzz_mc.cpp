// fuzz_mc - drives a group of random size, width, direction, packing and
// mix, on a random lane kernel, through frames of random lengths, planar or
// interleaved, with random channels restarted between frames and refused
// calls (a zero length, a missing channel buffer) among them, and checks
// every channel of every frame against a single-channel handle fed the same
// frames (for an encoding the encoder library does not write, the
// reference model): the same count and the same bytes or samples. A refused call must
// leave every output buffer and count as it was. Output buffers are heap
// blocks of exactly the size the header promises, at odd addresses.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "api/g726_mc_group.h"
#include "codec/g726_loop_choice.h"
#include "codec/g726_loop_override.h"
#include "fuzz_input.h"
#include "g726_dec.h"
#include "g726_enc.h"
#include "g726_mc.h"
#include "reference_model.h"

namespace {

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

constexpr int32_t kMaxChannels = 40;  // three lane groups, the last one partial
constexpr int32_t kMaxLength = 240;
constexpr int kMaxFrames = 12;

// A single-channel handle, the model of one channel of the group; for an
// encoding in the other packing or mix, the reference model.
struct Single {
    void *handle = nullptr;
    bool decode = false;
    std::unique_ptr<g726_reference::Coder> coder;

    void start(bool decoding, int format, bool by_model) {
        stop();
        decode = decoding;
        if (by_model) {
            coder = std::make_unique<g726_reference::Coder>(format & 0xFF,
                                                            (format & G726_DEC_STANDARD_MIX) != 0,
                                                            (format & G726_DEC_LSB_FIRST) != 0);
            return;
        }
        if (decode) {
            check(g726_dec_init(&handle) == G726_DEC_OK, "g726_dec_init");
            check(g726_dec_setFormat(handle, &format) == G726_DEC_OK, "g726_dec_setFormat");
        } else {
            check(g726_enc_init(&handle) == G726_ENC_OK, "g726_enc_init");
            check(g726_enc_setFormat(handle, &format) == G726_ENC_OK, "g726_enc_setFormat");
        }
    }
    void stop() {
        coder.reset();
        if (handle == nullptr) return;
        if (decode)
            g726_dec_deInit(&handle);
        else
            g726_enc_deInit(&handle);
    }
    ~Single() { stop(); }

    // The frame's output bytes and their count.
    std::vector<uint8_t> code(const uint8_t *in, int32_t length, int32_t bits) {
        int count = -1;
        if (decode) {
            std::vector<int16_t> out(G726_DEC_OUTPUT_BOUND(length, bits));
            const g726_dec_input input{in, 0, length};
            check(g726_dec(handle, &input, out.data(), &count) == G726_DEC_OK, "g726_dec");
            std::vector<uint8_t> bytes(2 * static_cast<size_t>(count));
            std::memcpy(bytes.data(), out.data(), bytes.size());
            return bytes;
        }
        std::vector<int16_t> samples(static_cast<size_t>(length));
        std::memcpy(samples.data(), in, samples.size() * 2);
        if (coder) return coder->encode(samples);
        std::vector<uint8_t> out(G726_ENC_OUTPUT_BOUND(length, bits));
        const g726_enc_input input{samples.data(), 0, 2 * length};
        check(g726_enc(handle, &input, out.data(), &count) == G726_ENC_OK, "g726_enc");
        out.resize(static_cast<size_t>(count));
        return out;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in(data, size);
    const int32_t channels = in.ConsumeIntegralInRange<int32_t>(1, kMaxChannels);
    const int32_t bits = in.ConsumeIntegralInRange<int32_t>(2, 5);
    const bool decode = in.ConsumeBool();
    const bool lsb_first = in.ConsumeBool();
    const int kernel = in.ConsumeIntegralInRange(0, G726_LANE_KERNEL_COUNT - 1);
    const bool standard_mix = in.ConsumeBool();
    const size_t unit = decode ? 1 : 2;  // bytes of one input element

    void *group = nullptr;
    check(g726_mc_init(&group, channels) == G726_MC_OK, "g726_mc_init");
    int format = bits | (decode ? G726_MC_DECODE : 0) | (lsb_first ? G726_MC_LSB_FIRST : 0) |
                 (standard_mix ? G726_MC_STANDARD_MIX : 0);
    check(g726_mc_setFormat(group, &format) == G726_MC_OK, "g726_mc_setFormat");
    if (kernel != G726_LANES_UNCHOSEN)
        g726_force_lane_kernel(static_cast<g726_mc_group *>(group), kernel);
    const int single_format =
        bits | (lsb_first ? G726_DEC_LSB_FIRST : 0) | (standard_mix ? G726_DEC_STANDARD_MIX : 0);
    const bool by_model = !decode && (lsb_first || standard_mix);
    std::vector<Single> singles(static_cast<size_t>(channels));
    for (Single &s : singles) s.start(decode, single_format, by_model);

    const int frames = in.ConsumeIntegralInRange(1, kMaxFrames);
    for (int f = 0; f < frames; ++f) {
        const int32_t length = in.ConsumeIntegralInRange<int32_t>(1, kMaxLength);
        const bool interleaved = in.ConsumeBool();
        const int refusal = in.ConsumeIntegralInRange(0, 15);  // 1, 2: a refused call first
        std::vector<unsigned char> restart(static_cast<size_t>(channels));
        for (unsigned char &r : restart) r = in.ConsumeIntegralInRange(0, 7) == 0 ? 1 : 0;

        // Each channel's input, from the data; past its end, zeros.
        const size_t frame_bytes = static_cast<size_t>(length) * unit;
        std::vector<std::vector<uint8_t>> input(static_cast<size_t>(channels));
        for (auto &channel : input) {
            channel = in.ConsumeBytes(frame_bytes);
            channel.resize(frame_bytes);
        }
        std::vector<uint8_t> rows(frame_bytes * static_cast<size_t>(channels));
        for (size_t c = 0; c < input.size(); ++c)
            for (size_t k = 0; k < static_cast<size_t>(length); ++k)
                std::memcpy(&rows[(k * input.size() + c) * unit], &input[c][k * unit], unit);
        std::vector<const void *> planes(input.size());
        for (size_t c = 0; c < input.size(); ++c) planes[c] = input[c].data();

        const size_t bound =
            decode ? 2 * G726_MC_DECODE_BOUND(length, bits) : G726_MC_ENCODE_BOUND(length, bits);
        std::vector<std::unique_ptr<uint8_t[]>> blocks(input.size());
        std::vector<void *> out(input.size());
        for (size_t c = 0; c < input.size(); ++c) {
            const size_t offset = c % 3;
            blocks[c] = std::make_unique<uint8_t[]>(bound + offset);
            std::memset(blocks[c].get(), 0xA5, bound + offset);
            out[c] = blocks[c].get() + offset;
        }
        std::vector<int> count(input.size(), -7);
        g726_mc_frame frame{interleaved ? nullptr : planes.data(),
                            interleaved ? rows.data() : nullptr,
                            out.data(),
                            count.data(),
                            restart.data(),
                            length};

        if (refusal == 1 || refusal == 2) {
            // Every channel flagged: a refused call that restarted any
            // would show in the next frame.
            const std::vector<unsigned char> all(input.size(), 1);
            g726_mc_frame bad = frame;
            bad.restart = all.data();
            std::vector<void *> missing = out;
            if (refusal == 1) {
                bad.length = 0;
            } else {
                missing[static_cast<size_t>(channels) - 1] = nullptr;
                bad.out = missing.data();
            }
            check(g726_mc(group, &bad) == (refusal == 1 ? G726_MC_ERR_LENGTH : G726_MC_ERR_NULL),
                  "a refused call answers its code");
            for (size_t c = 0; c < input.size(); ++c) {
                check(count[c] == -7, "a refused call leaves the counts");
                const auto *p = static_cast<const uint8_t *>(out[c]);
                for (size_t i = 0; i < bound; ++i)
                    check(p[i] == 0xA5, "a refused call writes nothing");
            }
        }

        check(g726_mc(group, &frame) == G726_MC_OK, "g726_mc succeeds");
        for (size_t c = 0; c < input.size(); ++c) {
            if (restart[c] != 0) singles[c].start(decode, single_format, by_model);
            const std::vector<uint8_t> expected = singles[c].code(input[c].data(), length, bits);
            check(static_cast<size_t>(count[c]) * (decode ? 2 : 1) == expected.size(),
                  "a channel's count is its handle's");
            check(expected.empty() || std::memcmp(out[c], expected.data(), expected.size()) == 0,
                  "a channel's output is its handle's");
        }
    }
    check(g726_mc_deInit(&group) == G726_MC_OK && group == nullptr, "g726_mc_deInit");
    return 0;
}
