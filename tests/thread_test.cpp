// Many threads, each with its own handles, encode the same streams at every
// width at the same time, and decode the streams in both packings; each must
// get exactly the single-threaded bytes and samples. Likewise groups of
// channels, encoding and decoding, on many threads at once.
// Run under ThreadSanitizer (the tsan preset), this also shows the library
// shares nothing mutable between handles or groups.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "group_support.h"
#include "test_support.h"

namespace {

constexpr int kThreadCount = 12;

TEST(Threads, HandlesOnManyThreadsAgreeWithOneThread) {
    const std::vector<int16_t> streams[] = {
        g726_test::speech_like(16000, 31),
        g726_test::noise(8000, 32767, 32),
        g726_test::full_scale_pulse_train(4000),
    };
    std::vector<std::vector<uint8_t>> expected;
    for (const auto &s : streams) {
        for (int bits : g726_test::kAllWidths)
            expected.push_back(g726_test::encode_one_block(bits, s));
    }
    // The decoder's formats: every width, both packings, of every stream.
    struct Decoding {
        int format;
        std::vector<uint8_t> bytes;
        std::vector<int16_t> samples;
    };
    std::vector<Decoding> decodings;
    for (size_t k = 0; k < expected.size(); ++k) {
        const int bits = g726_test::kAllWidths[k % 4];
        for (const bool lsb : {false, true}) {
            Decoding d{bits | (lsb ? G726_DEC_LSB_FIRST : 0),
                       lsb ? g726_test::repack_lsb_first(expected[k], bits) : expected[k],
                       {}};
            d.samples = g726_test::Decoder(d.format).decode(d.bytes);
            decodings.push_back(std::move(d));
        }
    }
    std::vector<std::vector<std::vector<int16_t>>> decoded(kThreadCount);

    std::vector<std::vector<std::vector<uint8_t>>> results(kThreadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreadCount; ++t) {
        threads.emplace_back([&, t] {
            g726_test::Rng rng(static_cast<uint64_t>(t) + 1);
            for (const auto &s : streams) {
                // All four widths at once, interleaving their calls.
                std::vector<std::unique_ptr<g726_test::Encoder>> encoders;
                std::vector<std::vector<uint8_t>> outputs(4);
                for (int bits : g726_test::kAllWidths) {
                    encoders.push_back(std::make_unique<g726_test::Encoder>(bits));
                }
                for (size_t pos = 0; pos < s.size();) {
                    const size_t n =
                        std::min(s.size() - pos, static_cast<size_t>(rng.uniform(1, 321)));
                    for (size_t w = 0; w < 4; ++w) {
                        const std::vector<uint8_t> out = encoders[w]->encode(s.data() + pos, n);
                        outputs[w].insert(outputs[w].end(), out.begin(), out.end());
                    }
                    pos += n;
                }
                for (auto &o : outputs) results[static_cast<size_t>(t)].push_back(std::move(o));
            }
            for (const Decoding &d : decodings) {
                g726_test::Decoder decoder(d.format);
                std::vector<int16_t> samples;
                for (size_t pos = 0; pos < d.bytes.size();) {
                    const size_t n =
                        std::min(d.bytes.size() - pos, static_cast<size_t>(rng.uniform(1, 161)));
                    const std::vector<int16_t> out = decoder.decode(d.bytes.data() + pos, n);
                    samples.insert(samples.end(), out.begin(), out.end());
                    pos += n;
                }
                decoded[static_cast<size_t>(t)].push_back(std::move(samples));
            }
        });
    }
    for (std::thread &th : threads) th.join();
    for (int t = 0; t < kThreadCount; ++t) {
        ASSERT_EQ(results[static_cast<size_t>(t)].size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(results[static_cast<size_t>(t)][k], expected[k])
                << "thread " << t << " stream " << k;
        }
        ASSERT_EQ(decoded[static_cast<size_t>(t)].size(), decodings.size());
        for (size_t k = 0; k < decodings.size(); ++k) {
            EXPECT_EQ(decoded[static_cast<size_t>(t)][k], decodings[k].samples)
                << "thread " << t << " decoding " << k;
        }
    }
}

// Each thread encodes 20 channels at every width in one group per width, on
// the kernel the library picks, and decodes the result in both packings.
TEST(Threads, GroupsOnManyThreadsAgreeWithOneThread) {
    constexpr int kChannels = 20;
    constexpr int32_t kFrame = 160;
    constexpr int kFrames = 6;
    std::vector<std::vector<uint8_t>> frames[kFrames];
    for (int f = 0; f < kFrames; ++f) {
        for (int c = 0; c < kChannels; ++c) {
            const std::vector<int16_t> s =
                g726_test::speech_like(kFrame, static_cast<uint64_t>(100 * f + c));
            std::vector<uint8_t> bytes(2 * s.size());
            std::memcpy(bytes.data(), s.data(), bytes.size());
            frames[f].push_back(std::move(bytes));
        }
    }
    // Runs every width: encodes the frames, then decodes each channel's
    // stream in both packings (the stream repacked for LSB first), a frame
    // of bytes at a time. Returns every channel's outputs in order.
    auto run = [&] {
        std::vector<std::vector<uint8_t>> all;
        for (int bits : g726_test::kAllWidths) {
            g726_test::Group encoder(kChannels, bits);
            for (const auto &frame : frames) EXPECT_EQ(encoder.frame(frame, kFrame, false), 0);
            for (const bool lsb : {false, true}) {
                g726_test::Group decoder(kChannels,
                                         bits | G726_MC_DECODE | (lsb ? G726_MC_LSB_FIRST : 0));
                std::vector<std::vector<uint8_t>> streams;
                for (size_t c = 0; c < kChannels; ++c)
                    streams.push_back(lsb ? g726_test::repack_lsb_first(encoder.output(c), bits)
                                          : encoder.output(c));
                const auto length = static_cast<int32_t>(streams[0].size());
                EXPECT_EQ(decoder.frame(streams, length, true), 0);
                for (size_t c = 0; c < kChannels; ++c) all.push_back(decoder.output(c));
            }
            for (size_t c = 0; c < kChannels; ++c) all.push_back(encoder.output(c));
        }
        return all;
    };
    const std::vector<std::vector<uint8_t>> expected = run();
    std::vector<std::vector<std::vector<uint8_t>>> results(kThreadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreadCount; ++t)
        threads.emplace_back([&, t] { results[static_cast<size_t>(t)] = run(); });
    for (std::thread &th : threads) th.join();
    for (int t = 0; t < kThreadCount; ++t)
        EXPECT_EQ(results[static_cast<size_t>(t)], expected) << "thread " << t;
}

}  // namespace
