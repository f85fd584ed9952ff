// g726_count - encodes (or decodes) ten seconds of the bundled speech sample
// with one loop; run under valgrind --tool=callgrind (count_instructions.sh)
// to count instructions per sample, a measure that does not depend on what
// else the machine is doing.
//
//     g726_count reference|portable|avx2 BITS [decode|single]
//     g726_count portable|avx2 BITS group|group-decode
//
// single encodes in calls of one sample instead of 160; group codes 64
// channels of 1600 samples each (102400 channel-samples, from different
// places of the sample) in frames of 160 through the many-channel library,
// on the portable or AVX2 lane kernel (valgrind cannot run AVX-512).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "api/g726_mc_group.h"
#include "codec/g726_loop_choice.h"
#include "codec/g726_loop_override.h"
#include "codec/g726_state.h"
#include "g726_dec.h"
#include "g726_enc.h"
#include "g726_mc.h"
#include "reference_model.h"
#include "speech_sample.h"

namespace {

constexpr int32_t kGroupChannels = 64;
constexpr int32_t kGroupFrames = 10;
// At 2 to 5 bits a codeword, 160 samples fill exactly 20 * bits bytes (60 at 3 bits), so no frame
// ends in the middle of a byte.
constexpr int32_t kFrame = 160;

// Encodes or decodes 64 channels through a group on one lane kernel (the
// streams to decode come from g726_enc, outside what is counted).
int count_group(int kernel, int bits, bool decode, const std::vector<int16_t> &s) {
    const auto channels = static_cast<size_t>(kGroupChannels);
    const auto per_channel = static_cast<size_t>(kGroupFrames * kFrame);
    // Used as the exact size of a coded frame, not just as an upper limit: it is the stride
    // between frames in the stream and the input length given to the decoder. It must therefore
    // equal the bytes g726_enc produces for 160 samples.
    const size_t frame_bytes = G726_MC_ENCODE_BOUND(kFrame, bits);
    const size_t channel_bytes = frame_bytes * kGroupFrames;
    // Channel c reads 1600 samples from offset c * 997, so channel 1 starts at 997 and channel 63
    // at 62811. The modulus, 78400 for an 80000-sample signal, keeps the whole stretch inside s,
    // which must be longer than per_channel.
    auto samples_of = [&](size_t c) { return s.data() + (c * 997) % (s.size() - per_channel); };
    // Holds the input when decoding and receives the output when encoding; both use the same
    // channel-by-channel layout.
    std::vector<unsigned char> stream(channels * channel_bytes);
    std::vector<int16_t> decoded(channels * per_channel);
    if (decode) {
        for (size_t c = 0; c < channels; ++c) {
            void *enc = nullptr;
            g726_enc_init(&enc);
            g726_enc_setFormat(enc, &bits);
            // The length is in bytes, two per sample: the channel's 1600 samples go in as 3200
            // bytes in one call, and the frame loop later cuts the stream into frames.
            const g726_enc_input in{samples_of(c), 0, static_cast<int32_t>(2 * per_channel)};
            int count;
            g726_enc(enc, &in, stream.data() + c * channel_bytes, &count);
            g726_enc_deInit(&enc);
        }
    }
    void *group = nullptr;
    int format = bits | (decode ? G726_MC_DECODE : 0);
    g726_mc_init(&group, kGroupChannels);
    g726_mc_setFormat(group, &format);
    g726_force_lane_kernel(static_cast<g726_mc_group *>(group), kernel);
    std::vector<const void *> in(channels);
    std::vector<void *> out(channels);
    std::vector<int> count(channels);
    // Frames run in time order because each channel's adaptive state carries over from one call to
    // the next.
    for (size_t f = 0; f < static_cast<size_t>(kGroupFrames); ++f) {
        for (size_t c = 0; c < channels; ++c) {
            unsigned char *bytes = stream.data() + c * channel_bytes + f * frame_bytes;
            int16_t *pcm = decoded.data() + c * per_channel + f * kFrame;
            in[c] = decode ? static_cast<const void *>(bytes)
                           : static_cast<const void *>(samples_of(c) + f * kFrame);
            out[c] = decode ? static_cast<void *>(pcm) : static_cast<void *>(bytes);
        }
        // The last field counts bytes per channel when decoding but samples per channel when
        // encoding.
        const g726_mc_frame frame{in.data(),  nullptr,
                                  out.data(), count.data(),
                                  nullptr,    decode ? static_cast<int32_t>(frame_bytes) : kFrame};
        g726_mc(group, &frame);
    }
    g726_mc_deInit(&group);
    std::printf("%d channels, %zu channel-samples\n", kGroupChannels, channels * per_channel);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    // An empty mode matches none of the names below, which leaves the default of encoding in
    // 160-sample calls.
    const char *mode = argc == 4 ? argv[3] : "";
    const bool group = std::strcmp(mode, "group") == 0 || std::strcmp(mode, "group-decode") == 0;
    if (argc < 3 || argc > 4 ||
        (argc == 4 && std::strcmp(mode, "decode") != 0 && std::strcmp(mode, "single") != 0 &&
         !group)) {
        std::fprintf(stderr,
                     "usage: g726_count reference|portable|avx2 BITS [decode|single|group|"
                     "group-decode]\n");
        return 2;
    }
    int bits = std::atoi(argv[2]);
    const bool decode = std::strcmp(mode, "decode") == 0;
    const size_t block = std::strcmp(mode, "single") == 0 ? 1 : 160;
    // 80000 is a multiple of 160, so the loops below that step by 160 need no handling for a short
    // last block.
    const std::vector<int16_t> s = repeated_speech(80000);

    size_t bytes = 0;
    if (std::strcmp(argv[1], "reference") == 0) {
        g726_reference::Coder ref(bits);
        for (size_t k = 0; k < s.size(); k += 160) bytes += ref.encode(s.data() + k, 160).size();
        std::printf("%zu samples, %zu bytes\n", s.size(), bytes);
        return 0;
    }
    const int loop = std::strcmp(argv[1], "avx2") == 0 ? G726_LOOP_AVX2 : G726_LOOP_PORTABLE;
    if (!g726_loop_available(loop)) {
        std::fprintf(stderr, "g726_count: %s is not available here\n", argv[1]);
        return 1;
    }
    if (group) {
        const int kernel = loop == G726_LOOP_AVX2 ? G726_LANES_AVX2 : G726_LANES_PORTABLE;
        return count_group(kernel, bits, std::strcmp(mode, "group-decode") == 0, s);
    }
    void *handle = nullptr;
    g726_enc_init(&handle);
    g726_enc_setFormat(handle, &bits);
    g726_force_loop(static_cast<g726_enc_state *>(handle), loop);
    std::vector<unsigned char> stream(G726_ENC_OUTPUT_BOUND(s.size(), bits));
    for (size_t k = 0; k < s.size(); k += block) {
        const g726_enc_input in{s.data() + k, 0, static_cast<int32_t>(2 * block)};
        int count;
        // Each call writes at the running total, so the output stays contiguous however many bytes
        // a call reports.
        g726_enc(handle, &in, stream.data() + bytes, &count);
        bytes += static_cast<size_t>(count);
    }
    g726_enc_deInit(&handle);
    // The input is the stream just encoded above, so a decode run executes the encoder as well.
    // The handle variable is free for reuse because the encoder has been closed.
    if (decode) {
        g726_dec_init(&handle);
        g726_dec_setFormat(handle, &bits);
        g726_force_loop(static_cast<g726_dec_state *>(handle), loop);
        std::vector<int16_t> out(G726_DEC_OUTPUT_BOUND(20 * bits, bits));
        size_t samples = 0;
        // Each piece is 160 * bits / 8 = 20 * bits bytes. At 3 bits the 80000 samples make 30000
        // bytes, or 500 pieces of 60; the condition would leave out an incomplete last piece.
        for (size_t k = 0; k + 20 * static_cast<size_t>(bits) <= bytes;
             k += 20 * static_cast<size_t>(bits)) {
            const g726_dec_input in{stream.data() + k, 0, 20 * bits};  // 160 samples
            int count;
            g726_dec(handle, &in, out.data(), &count);
            samples += static_cast<size_t>(count);
        }
        g726_dec_deInit(&handle);
        std::printf("%zu bytes, %zu samples\n", bytes, samples);
        return 0;
    }
    std::printf("%zu samples, %zu bytes\n", s.size(), bytes);
    return 0;
}
