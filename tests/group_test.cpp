// Groups of channels against the single-channel libraries: every channel's
// bytes and samples must be those of its own handle, fed the same frames,
// for every width, packing, mix, frame length, channel count and lane
// kernel, through restarts and with pending bits carried across calls. The
// encoder library writes msb with its own mix only: an encoding group's
// other packing and mix are held to the reference model, channel by
// channel.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "group_support.h"
#include "reference_model.h"
#include "test_support.h"

namespace {

using g726_test::Group;

// Group keeps its output as bytes whichever way it codes, so samples are turned into bytes in host
// order, the form Group::output() has. Two samples become four bytes.
std::vector<uint8_t> as_bytes(const std::vector<int16_t> &samples) {
    std::vector<uint8_t> bytes(2 * samples.size());
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// A channel's input: speech, noise or the predictor's extremes by channel,
// for an encoder; for a decoder, random bytes (every codeword, in any
// order) or a speech stream encoded at the width.
std::vector<uint8_t> channel_input(size_t c, size_t units, int format) {
    const bool decode = (format & G726_MC_DECODE) != 0;
    const int bits = format & 0xFF;
    if (decode) {
        // Even channels get random bytes, odd ones a real stream. The seed and the speech vary
        // with the channel, so output landing in the wrong channel shows up as a difference.
        if (c % 2 == 0) {
            g726_test::Rng rng(c + 1);
            std::vector<uint8_t> bytes(units);
            for (auto &b : bytes) b = static_cast<uint8_t>(rng.next());
            return bytes;
        }
        // Enough samples for the narrowest width: at 2 bits a byte holds 4 codewords, so 40 bytes
        // need 160 samples, and the 8 extra leave a margin. Wider codes give more bytes than
        // needed (168 samples at 5 bits make 105), and the resize below cuts the stream to length.
        std::vector<uint8_t> stream =
            g726_test::encode_one_block(bits, g726_test::speech_like(units * 8 / 2 + 8, c));
        // Repacking reorders the bits but keeps the codewords, so a least-significant-first
        // decoder still meets speech here and not noise. It comes before the cut, while the stream
        // is still whole.
        if (format & G726_MC_LSB_FIRST) stream = g726_test::repack_lsb_first(stream, bits);
        stream.resize(units);
        return stream;
    }
    // For an encoder 'units' counts samples, so the result holds 2 * units bytes.
    switch (c % 3) {
        case 0:
            return as_bytes(g726_test::speech_like(units, c + 7));
        case 1:
            return as_bytes(g726_test::noise(units, 32767, c + 7));
        default:
            return as_bytes(g726_test::full_scale_pulse_train(units));
    }
}

// One case for agrees_with_single_channel. The tests fill it by position, so the order of the
// fields matters: in {17, format, kernel, {1, 33, 160}, interleaved, 0, 1} the 0 is restart_every
// and the 1 is offset.
struct GroupRun {
    int channels;
    int format;
    int kernel;                    // g726_lane_kernel
    // Counted in samples when the group encodes and in bytes when it decodes.
    std::vector<int32_t> lengths;  // the frames, per channel
    bool interleaved = false;
    // 0 means no restarts. With 3, frame 1 restarts channels 2, 5, 8 and so on, and frame 2
    // restarts channels 1, 4, 7. Frame 0 is never marked, since every channel starts there anyway.
    int restart_every = 0;  // channel c restarts at frame f when (c + f) % this == 0
    size_t offset = 0;
};

// Runs the frames through a group and through a handle per channel (a new
// one at each restart), and compares every channel's whole output.
::testing::AssertionResult agrees_with_single_channel(const GroupRun &run) {
    const bool decode = (run.format & G726_MC_DECODE) != 0;
    const int bits = run.format & 0xFF;
    const bool lsb_first = (run.format & G726_MC_LSB_FIRST) != 0;
    const bool standard_mix = (run.format & G726_MC_STANDARD_MIX) != 0;
    // The group and the single-channel decoder have their own flag constants, so the format is
    // translated flag by flag and not passed on as it is.
    const int single_format =
        bits | (lsb_first ? G726_DEC_LSB_FIRST : 0) | (standard_mix ? G726_DEC_STANDARD_MIX : 0);
    // Only the library's own encoding has a handle to agree with.
    const bool by_model = !decode && (lsb_first || standard_mix);
    // Each channel's input is made once for the whole run and then cut into consecutive frames, so
    // the signal runs on across frame borders as the codec's state does.
    size_t total = 0;
    for (int32_t n : run.lengths) total += static_cast<size_t>(n);
    const auto channels = static_cast<size_t>(run.channels);
    std::vector<std::vector<uint8_t>> inputs(channels);
    for (size_t c = 0; c < channels; ++c) inputs[c] = channel_input(c, total, run.format);

    // One group lives through all the frames, while the coders it is compared with are replaced
    // channel by channel at a restart.
    Group group(run.channels, run.format, run.kernel);
    std::vector<std::unique_ptr<g726_test::Encoder>> encoders(channels);
    std::vector<std::unique_ptr<g726_test::Decoder>> decoders(channels);
    std::vector<std::unique_ptr<g726_reference::Coder>> models(channels);
    std::vector<std::vector<uint8_t>> expected(channels);
    const size_t unit = decode ? 1 : 2;
    size_t pos = 0;
    for (size_t f = 0; f < run.lengths.size(); ++f) {
        const auto n = static_cast<size_t>(run.lengths[f]);
        std::vector<uint8_t> restart(channels, 0);
        std::vector<std::vector<uint8_t>> frame(channels);
        for (size_t c = 0; c < channels; ++c) {
            if (run.restart_every != 0 && f > 0 &&
                (c + f) % static_cast<size_t>(run.restart_every) == 0)
                restart[c] = 1;
            // A new coder starts with fresh state and no pending bits, and whatever the old one
            // still held never reaches 'expected'. The group must drop the same bits: at 3 bits,
            // channel 1 restarting at frame 2 of kFrameLengths has coded 1 + 3 samples, 12 bits,
            // so 4 bits are left over and must not appear in its output.
            if (restart[c] || f == 0) {
                // Only the coder for the run's direction is made; the other pointer stays null and
                // is not touched, because the branches below test the same 'decode'.
                encoders[c] = decode ? nullptr : std::make_unique<g726_test::Encoder>(bits);
                models[c] = std::make_unique<g726_reference::Coder>(bits, standard_mix, lsb_first);
                decoders[c] =
                    decode ? std::make_unique<g726_test::Decoder>(single_format) : nullptr;
            }
            // 'pos' and 'n' count units, so they are scaled to bytes: 3 samples from position 1
            // are bytes 2 to 7.
            frame[c].assign(inputs[c].begin() + static_cast<ptrdiff_t>(pos * unit),
                            inputs[c].begin() + static_cast<ptrdiff_t>((pos + n) * unit));
            if (decode) {
                const std::vector<uint8_t> got = as_bytes(decoders[c]->decode(frame[c]));
                expected[c].insert(expected[c].end(), got.begin(), got.end());
            } else {
                std::vector<int16_t> samples(n);
                std::memcpy(samples.data(), frame[c].data(), 2 * n);
                const std::vector<uint8_t> got =
                    by_model ? models[c]->encode(samples) : encoders[c]->encode(samples);
                expected[c].insert(expected[c].end(), got.begin(), got.end());
            }
        }
        // Without restarts the group gets a null restart array and not one full of zeros, so both
        // forms of the call are exercised.
        const int result = group.frame(frame, static_cast<int32_t>(n), run.interleaved,
                                       run.restart_every ? &restart : nullptr, run.offset);
        // This also catches the 1 that Group::frame returns when a channel's count exceeds its
        // room or the guard byte after it was overwritten.
        if (result != G726_MC_OK)
            return ::testing::AssertionFailure() << "frame " << f << ": result " << result;
        // Advanced only after every channel has taken its slice, because all channels share the
        // one position.
        pos += n;
    }
    for (size_t c = 0; c < channels; ++c) {
        if (group.output(c) != expected[c]) {
            // Finds the first difference in the joined output of all frames. If one side is merely
            // shorter, the loop stops at its end and 'at' is that length. For a decoder the
            // sample's index is at / 2.
            size_t at = 0;
            while (at < expected[c].size() && at < group.output(c).size() &&
                   group.output(c)[at] == expected[c][at])
                ++at;
            return ::testing::AssertionFailure()
                   << "channel " << c << " differs at byte " << at << " of " << expected[c].size()
                   << " (group wrote " << group.output(c).size() << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

std::string describe(const GroupRun &run) {
    std::string s = "format " + std::to_string(run.format) + " kernel " +
                    std::to_string(run.kernel) + " channels " + std::to_string(run.channels) +
                    (run.interleaved ? " interleaved" : " planar");
    if (run.restart_every) s += " restarts";
    if (run.offset) s += " misaligned";
    return s;
}

// Every width with every combination of the flags: 32 formats.
std::vector<int> all_formats() {
    std::vector<int> formats;
    // The three low bits of 'flags' each switch one format flag, so 0 is plain encoding and 7 is
    // decoding with the other packing and mix.
    for (int bits : g726_test::kAllWidths)
        for (int flags = 0; flags < 8; ++flags)
            formats.push_back(bits | ((flags & 1) ? G726_MC_DECODE : 0) |
                              ((flags & 2) ? G726_MC_LSB_FIRST : 0) |
                              ((flags & 4) ? G726_MC_STANDARD_MIX : 0));
    return formats;
}

// Frames of one sample, odd lengths, lengths that are no multiple of 8 or
// of the run's chunk, and a long one, so that every count of pending bits
// meets every frame.
const std::vector<int32_t> kFrameLengths = {1, 3, 7, 160, 61, 1, 2, 200, 129, 5, 64, 65};

TEST(Group, EveryChannelAgreesWithItsOwnHandle) {
    for (int kernel : g726_test::available_lane_kernels()) {
        for (int format : all_formats()) {
            // The packing and the mix live apart from the lanes' layout:
            // fewer channel counts check them.
            const bool flagged = (format & (G726_MC_LSB_FIRST | G726_MC_STANDARD_MIX)) != 0;
            // The counts lie on and around multiples of 8: 7 is one short, 9 and 17 are one over,
            // and 8, 16 and 64 fit exactly. The flagged formats keep only counts one past a
            // multiple of 8.
            for (int channels :
                 flagged ? std::vector<int>{1, 9, 17} : std::vector<int>{1, 7, 8, 9, 16, 17, 64}) {
                for (bool interleaved : {false, true}) {
                    const GroupRun run{channels, format, kernel, kFrameLengths, interleaved};
                    EXPECT_TRUE(agrees_with_single_channel(run)) << describe(run);
                }
            }
        }
    }
}

TEST(Group, RestartedChannelsStartOverAndTheOthersGoOn) {
    for (int kernel : g726_test::available_lane_kernels()) {
        for (int format : all_formats()) {
            for (bool interleaved : {false, true}) {
                // With a period of 3 about a third of the 19 channels restart in each frame after
                // the first, and the neighbours of a restarting channel carry on. Channel 0
                // restarts at frames 3, 6 and 9, channel 1 at 2, 5, 8 and 11.
                const GroupRun run{19, format, kernel, kFrameLengths, interleaved, 3};
                EXPECT_TRUE(agrees_with_single_channel(run)) << describe(run);
            }
        }
    }
}

// Buffers at odd addresses: samples in and out need no alignment.
TEST(Group, BuffersAtAnyAddress) {
    for (int kernel : g726_test::available_lane_kernels()) {
        // Both directions, each with both packings. The last format is compared with the reference
        // model, as the encoder library has no handle for that packing.
        for (int format : {4, 5 | G726_MC_DECODE, 3 | G726_MC_DECODE | G726_MC_LSB_FIRST,
                           5 | G726_MC_LSB_FIRST}) {
            for (bool interleaved : {false, true}) {
                const GroupRun run{17, format, kernel, {1, 33, 160}, interleaved, 0, 1};
                EXPECT_TRUE(agrees_with_single_channel(run)) << describe(run);
            }
        }
    }
}

// A gateway's size: a thousand channels, 20 ms frames.
TEST(Group, AThousandChannels) {
    for (int format : {4, 2 | G726_MC_DECODE | G726_MC_LSB_FIRST,
                       4 | G726_MC_LSB_FIRST | G726_MC_STANDARD_MIX}) {
        // Both lengths are 160 samples: 40 bytes at 2 bits hold 160 codewords, and 160 samples at
        // 8 kHz last 20 ms.
        const int32_t frame = (format & G726_MC_DECODE) ? 40 : 160;
        // Kernel 0 tests the one the library picks by itself. With a period of 7, channels 6, 13,
        // 20 and so on restart at frame 1, and channels 5, 12, 19 at frame 2.
        const GroupRun run{1000, format, 0, {frame, frame, frame}, false, 7};
        EXPECT_TRUE(agrees_with_single_channel(run)) << describe(run);
    }
}

// The independent model of the codec, channel by channel: the lanes are
// checked against more than the library's own single-channel loops.
TEST(Group, AgreesWithTheReferenceModel) {
    for (int kernel : g726_test::available_lane_kernels()) {
        for (int bits : g726_test::kAllWidths) {
            constexpr int kChannels = 21;
            Group enc(kChannels, bits, kernel);
            Group dec(kChannels, bits | G726_MC_DECODE, kernel);
            std::vector<std::vector<uint8_t>> in(kChannels);
            for (size_t c = 0; c < kChannels; ++c) in[c] = channel_input(c, 4000, bits);
            ASSERT_EQ(enc.frame(in, 4000, false), G726_MC_OK);
            std::vector<std::vector<uint8_t>> streams(kChannels);
            // A frame has one length for all its channels, and Group::frame copies that many bytes
            // from each of them, so a length above the shortest stream would read past its end.
            int32_t shortest = INT32_MAX;
            for (size_t c = 0; c < kChannels; ++c) {
                streams[c] = enc.output(c);
                shortest = std::min(shortest, static_cast<int32_t>(streams[c].size()));
            }
            // The encoder was fed planar and the decoder is fed interleaved, so this test passes
            // through both input layouts.
            ASSERT_EQ(dec.frame(streams, shortest, true), G726_MC_OK);
            for (size_t c = 0; c < kChannels; ++c) {
                g726_reference::Coder coder(bits);
                std::vector<int16_t> samples(4000);
                std::memcpy(samples.data(), in[c].data(), 8000);
                EXPECT_EQ(enc.output(c), coder.encode(samples))
                    << "bits " << bits << " channel " << c;
                // Decoding starts from a fresh model, as the decoding group does; the one above
                // has already adapted while encoding.
                g726_reference::Coder decoder(bits);
                std::vector<int16_t> expected;
                // The unpacker takes the width as a template argument, so g726_with_width turns
                // the runtime value into a compile-time one for the lambda.
                g726_with_width(bits, [&](auto width) {
                    g726_unpacker<width, false> unpacker{0, 0};
                    std::vector<uint8_t> codes(unpacker.max_codes(static_cast<size_t>(shortest)));
                    // feed() runs before resize(), so the codewords are written while the buffer
                    // still has its largest size, and then it shrinks to the number really
                    // unpacked. At 3 bits, 1500 bytes give 4000 codewords.
                    codes.resize(unpacker.feed(streams[c].data(), static_cast<size_t>(shortest),
                                               codes.data()));
                    for (uint8_t code : codes) expected.push_back(decoder.decode_sample(code));
                });
                EXPECT_EQ(dec.output(c), as_bytes(expected)) << "bits " << bits << " channel " << c;
            }
        }
    }
}

TEST(GroupInterface, InitChecksItsArguments) {
    // A marker that is never dereferenced: a refused init must leave the caller's pointer exactly
    // as it was.
    void *group = reinterpret_cast<void *>(0x1);
    EXPECT_EQ(g726_mc_init(nullptr, 8), G726_MC_ERR_NULL);
    for (int channels : {0, -1, G726_MC_MAX_CHANNELS + 1}) {
        EXPECT_EQ(g726_mc_init(&group, channels), G726_MC_ERR_CHANNELS) << channels;
        EXPECT_EQ(group, reinterpret_cast<void *>(0x1));
    }
    group = nullptr;
    ASSERT_EQ(g726_mc_init(&group, G726_MC_MAX_CHANNELS), G726_MC_OK);
    // deInit clears the caller's pointer, which is why a second call with the same variable
    // reports a null handle instead of freeing the group twice.
    EXPECT_EQ(g726_mc_deInit(&group), G726_MC_OK);
    EXPECT_EQ(group, nullptr);
    EXPECT_EQ(g726_mc_deInit(&group), G726_MC_ERR_NULL);
    EXPECT_EQ(g726_mc_deInit(nullptr), G726_MC_ERR_NULL);
}

TEST(GroupInterface, FormatsAndTheirChange) {
    Group group(3, 4);
    // Widths outside 2 to 5, and valid widths with further bits set that must not be ignored. 0x80
    // falls in the low byte, which is read as the width.
    for (int bad : {0, 1, 6, 4 | 0x800, 4 | 0x80, -1, 0x104 | 0x1000})
        EXPECT_EQ(g726_mc_setFormat(group.handle(), &bad), G726_MC_ERR_FORMAT) << bad;
    int format = 4;
    EXPECT_EQ(g726_mc_setFormat(nullptr, &format), G726_MC_ERR_NULL);
    EXPECT_EQ(g726_mc_setFormat(group.handle(), nullptr), G726_MC_ERR_NULL);
    for (int good : all_formats()) EXPECT_EQ(g726_mc_setFormat(group.handle(), &good), G726_MC_OK);
    // Back to the format the Group was built with: its frame() sizes the buffers from its own
    // copy, which these direct calls do not update.
    EXPECT_EQ(g726_mc_setFormat(group.handle(), &format), G726_MC_OK);
    std::vector<std::vector<uint8_t>> in(3, std::vector<uint8_t>(20, 0));
    // The first coded frame fixes the format. From here a different one is refused, while setting
    // the same one again still succeeds.
    ASSERT_EQ(group.frame(in, 10, false), G726_MC_OK);
    int other = 4 | G726_MC_DECODE;
    EXPECT_EQ(g726_mc_setFormat(group.handle(), &other), G726_MC_ERR_FORMAT);
    EXPECT_EQ(g726_mc_setFormat(group.handle(), &format), G726_MC_OK);

    void *fresh = nullptr;
    ASSERT_EQ(g726_mc_init(&fresh, 2), G726_MC_OK);
    int16_t samples[2] = {};
    const void *ins[2] = {samples, samples};
    unsigned char bytes[2][4];
    void *outs[2] = {bytes[0], bytes[1]};
    int counts[2];
    // Everything in this frame is valid, so the only reason to refuse it is that the group was
    // never given a format.
    const g726_mc_frame frame{ins, nullptr, outs, counts, nullptr, 2};
    EXPECT_EQ(g726_mc(fresh, &frame), G726_MC_ERR_FORMAT);
    g726_mc_deInit(&fresh);
}

// Every refused call leaves the outputs, the counts and the group as they
// were: the next good call gives what it would have given anyway.
TEST(GroupInterface, RefusedCallsChangeNothing) {
    for (int format : {3, 3 | G726_MC_DECODE}) {
        constexpr int kChannels = 5;
        Group group(kChannels, format);
        // A twin that gets the good frames but none of the refused ones; any trace a refused call
        // leaves in 'group' shows up as a difference between the two.
        Group untouched(kChannels, format);
        std::vector<std::vector<uint8_t>> in(kChannels);
        for (size_t c = 0; c < kChannels; ++c) in[c] = channel_input(c, 400, format);
        // 13 units at 3 bits leave bits pending in both directions: 13 samples make 39 bits, 7
        // past the last whole byte, and 13 bytes hold 34 codewords with 2 bits over. The refused
        // calls must keep these too.
        ASSERT_EQ(group.frame(in, 13, false), G726_MC_OK);
        ASSERT_EQ(untouched.frame(in, 13, false), G726_MC_OK);

        std::vector<const void *> ins(kChannels);
        std::vector<void *> outs(kChannels);
        std::vector<std::vector<uint8_t>> buffers(kChannels, std::vector<uint8_t>(64, 0x5A));
        for (size_t c = 0; c < kChannels; ++c) ins[c] = in[c].data(), outs[c] = buffers[c].data();
        std::vector<int> counts(kChannels, -3);
        // Every refused call also asks for a restart of every channel. If the group acted on that
        // before checking the rest of the frame, its state would part from the twin's.
        const std::vector<uint8_t> restart(kChannels, 1);
        const g726_mc_frame good{ins.data(),    nullptr,        outs.data(),
                                 counts.data(), restart.data(), 8};
        // Seven copies of the good frame, each then given a single fault, so each expected code
        // has one cause.
        std::vector<g726_mc_frame> bad(7, good);
        bad[0].out = nullptr;
        bad[1].count = nullptr;
        bad[2].in = nullptr;  // and no interleaved input either
        bad[3].length = 0;
        bad[4].length = G726_MC_MAX_LENGTH + 1;
        std::vector<void *> one_out_missing = outs;
        // Only the last channel's pointer is missing. A group that checked pointers while coding
        // would already have written to the first channels, and the 0x5A fill would show it.
        one_out_missing[kChannels - 1] = nullptr;
        bad[5].out = one_out_missing.data();
        std::vector<const void *> one_in_missing = ins;
        one_in_missing[kChannels - 1] = nullptr;
        bad[6].in = one_in_missing.data();
        const int expected[] = {G726_MC_ERR_NULL,   G726_MC_ERR_NULL,   G726_MC_ERR_NULL,
                                G726_MC_ERR_LENGTH, G726_MC_ERR_LENGTH, G726_MC_ERR_NULL,
                                G726_MC_ERR_NULL};
        for (size_t k = 0; k < bad.size(); ++k) {
            EXPECT_EQ(g726_mc(group.handle(), &bad[k]), expected[k]) << k;
            EXPECT_EQ(counts, std::vector<int>(kChannels, -3)) << k;
            for (const auto &b : buffers) EXPECT_EQ(b, std::vector<uint8_t>(64, 0x5A)) << k;
        }
        EXPECT_EQ(g726_mc(nullptr, &good), G726_MC_ERR_NULL);
        EXPECT_EQ(g726_mc(group.handle(), nullptr), G726_MC_ERR_NULL);

        std::vector<std::vector<uint8_t>> rest(kChannels);
        // Skips the 26 bytes of the 13 samples already encoded. For a decoder this passes over 13
        // bytes never fed, which does no harm because both groups get the same input.
        for (size_t c = 0; c < kChannels; ++c) rest[c].assign(in[c].begin() + 26, in[c].end());
        ASSERT_EQ(group.frame(rest, 100, true), G726_MC_OK);
        ASSERT_EQ(untouched.frame(rest, 100, true), G726_MC_OK);
        for (size_t c = 0; c < kChannels; ++c) EXPECT_EQ(group.output(c), untouched.output(c));
    }
}

}  // namespace
