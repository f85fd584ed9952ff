// Many threads, each with its own handles, encode the same streams at every
// width at the same time; each must get exactly the single-threaded bytes.
// Run under ThreadSanitizer (the tsan preset), this also shows the library
// shares nothing mutable between handles.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "test_support.h"

namespace {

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

    constexpr int kThreads = 12;
    std::vector<std::vector<std::vector<uint8_t>>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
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
        });
    }
    for (std::thread &th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(results[static_cast<size_t>(t)].size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(results[static_cast<size_t>(t)][k], expected[k])
                << "thread " << t << " stream " << k;
        }
    }
}

}  // namespace
