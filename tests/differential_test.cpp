// The production encoder against the plain reference model: same bytes on
// long random, speech-like and stress inputs, at every width, whatever the
// block split and whichever loop runs.
#include <gtest/gtest.h>

#include <cstring>

#include "codec/g726_coder.h"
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

// Calls of any length, and calls of one to three samples, which take their
// own paths through the loops.
TEST(Differential, RandomSplitsMatchReference) {
    g726_test::Rng rng(77);
    for (const NamedSignal &sig : stress_signals()) {
        for (int bits : g726_test::kAllWidths) {
            const Bytes expected = reference_bytes(bits, sig.samples);
            for (int loop : g726_test::available_loops()) {
                for (int longest : {700, 3}) {
                    g726_test::Encoder enc(bits, loop);
                    Bytes joined;
                    for (size_t pos = 0; pos < sig.samples.size();) {
                        const size_t n = std::min<size_t>(
                            sig.samples.size() - pos, static_cast<size_t>(rng.uniform(1, longest)));
                        const Bytes out = enc.encode(sig.samples.data() + pos, n);
                        joined.insert(joined.end(), out.begin(), out.end());
                        pos += n;
                    }
                    ASSERT_EQ(joined, expected) << sig.name << ", bits " << bits << ", loop "
                                                << loop << ", calls of 1.." << longest;
                }
            }
        }
    }
}

// The portable predictor's two forms of the history agree sample by sample
// and leave the same record: the ring, kept for a whole stream, and the
// one-sample form, loaded from the record and stored back around every
// sample as a one-sample call does.
TEST(Differential, HistoryFormsAgreeOverLongStreams) {
    for (const NamedSignal &sig : stress_signals()) {
        for (int bits : g726_test::kAllWidths) {
            g726_reference::Coder ref(bits);
            g726_coding_state ring_record{}, one_sample_record{};
            ring_record.codeBits = one_sample_record.codeBits = bits;
            g726_coding_reset(&ring_record);
            g726_coding_reset(&one_sample_record);
            g726_with_width(bits, [&](auto width) {
                g726_scale ring_scale;
                ring_scale.load(ring_record);
                g726_scalar_predictor ring;
                ring.load(ring_record);
                for (size_t i = 0; i < sig.samples.size(); ++i) {
                    const uint32_t I = ref.step(sig.samples[i]);
                    const int32_t dqln = g726_width<width>::tables.dqln[I];
                    g726_adapt_step<width>(ring_scale, ring, I, dqln);
                    g726_scale one_scale;
                    one_scale.load(one_sample_record);
                    g726_one_sample_predictor one;
                    one.load(one_sample_record);
                    g726_adapt_step<width>(one_scale, one, I, dqln);
                    one_scale.store(one_sample_record);
                    one.store(one_sample_record);
                    ASSERT_EQ(one.se, ring.se) << sig.name << ", bits " << bits << ", sample " << i;
                    ASSERT_EQ(one.sez, ring.sez);
                }
                ring_scale.store(ring_record);
                ring.store(ring_record);
            });
            EXPECT_EQ(std::memcmp(&one_sample_record, &ring_record, sizeof ring_record), 0)
                << sig.name << ", bits " << bits;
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
