// The production encoder against the plain reference model: same bytes on
// long random, speech-like and stress inputs, at every width, whatever the
// block split and whichever loop runs.
#include <gtest/gtest.h>

#include "reference_model.h"
#include "test_support.h"

namespace {

using g726_test::NamedSignal;
using g726_test::stress_signals;

using Bytes = std::vector<uint8_t>;

Bytes reference_bytes(int bits, const std::vector<int16_t> &s) {
    g726_reference::Coder ref(bits);
    return ref.encode(s);
}

TEST(Differential, OneBlockMatchesReference) {
    for (const NamedSignal &sig : stress_signals()) {
        for (int bits : g726_test::kAllWidths) {
            for (int loop : g726_test::available_loops()) {
                g726_test::Encoder enc(bits, loop);
                ASSERT_EQ(enc.encode(sig.samples), reference_bytes(bits, sig.samples))
                    << sig.name << ", bits " << bits << ", loop " << loop;
            }
        }
    }
}

TEST(Differential, RandomSplitsMatchReference) {
    g726_test::Rng rng(77);
    for (const NamedSignal &sig : stress_signals()) {
        for (int bits : g726_test::kAllWidths) {
            const Bytes expected = reference_bytes(bits, sig.samples);
            for (int loop : g726_test::available_loops()) {
                g726_test::Encoder enc(bits, loop);
                Bytes joined;
                for (size_t pos = 0; pos < sig.samples.size();) {
                    const size_t n = std::min<size_t>(sig.samples.size() - pos,
                                                      static_cast<size_t>(rng.uniform(1, 700)));
                    const Bytes out = enc.encode(sig.samples.data() + pos, n);
                    joined.insert(joined.end(), out.begin(), out.end());
                    pos += n;
                }
                ASSERT_EQ(joined, expected) << sig.name << ", bits " << bits << ", loop " << loop;
            }
        }
    }
}

// The per-sample functions on the state record (the decoder's building
// blocks) follow the reference codeword by codeword, and so does the
// reference's own decoder half fed those codewords.
TEST(Differential, PerSampleFunctionsMatchReference) {
    for (const NamedSignal &sig : stress_signals()) {
        for (int bits : g726_test::kAllWidths) {
            g726_reference::Coder ref(bits);
            g726_reference::Coder decoder(bits);
            g726_test::Core core(bits);
            for (size_t i = 0; i < sig.samples.size(); ++i) {
                const unsigned expected = ref.step(sig.samples[i]);
                ASSERT_EQ(core.step(sig.samples[i]), expected)
                    << sig.name << ", bits " << bits << ", sample " << i;
                decoder.decode_step(expected);
                ASSERT_EQ(decoder.se(), core.state.se);
                ASSERT_EQ(decoder.y(), core.state.y);
            }
        }
    }
}

}  // namespace
