// The production encoder against the plain reference model: same bytes on
// long random, speech-like and stress inputs, at every width, whatever the
// block split and whichever encoder path is used.
#include <gtest/gtest.h>

#include "reference_model.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct NamedSignal {
    const char *name;
    std::vector<int16_t> samples;
};

std::vector<NamedSignal> stress_signals() {
    std::vector<NamedSignal> out;
    out.push_back({"speech", g726_test::speech_like(48000, 21)});
    out.push_back({"noise full scale", g726_test::noise(40000, 32767, 22)});
    out.push_back({"noise quiet", g726_test::noise(20000, 3, 23)});
    out.push_back({"pulse train", g726_test::full_scale_pulse_train(24000)});

    std::vector<int16_t> tones;
    for (double hz : {60.0, 440.0, 1000.0, 2600.0, 3950.0}) {
        for (int16_t v : g726_test::tone(6000, hz, 20000)) tones.push_back(v);
        // A hard step after each tone triggers transition detection.
        tones.insert(tones.end(), 50, hz > 1000 ? 32767 : -32768);
    }
    out.push_back({"tones and steps", tones});

    std::vector<int16_t> squares(32000);
    for (size_t i = 0; i < squares.size(); ++i) {
        const size_t period = 2 + (i / 4000) * 7;
        squares[i] = (i % period) < period / 2 ? int16_t{32767} : int16_t{-32768};
    }
    out.push_back({"square waves", squares});

    std::vector<int16_t> sparse(20000, 0);
    g726_test::Rng rng(24);
    for (size_t i = 0; i < sparse.size(); i += static_cast<size_t>(rng.uniform(1, 400))) {
        sparse[i] = static_cast<int16_t>(rng.uniform(-32768, 32767));
    }
    out.push_back({"sparse impulses", sparse});

    std::vector<int16_t> chirp(40000);
    double phase = 0;
    for (size_t i = 0; i < chirp.size(); ++i) {
        phase += (50.0 + 3900.0 * static_cast<double>(i) / 40000.0) / 8000.0;
        chirp[i] = g726_test::to_sample(30000 * std::sin(2 * std::numbers::pi * phase));
    }
    out.push_back({"chirp", chirp});
    return out;
}

Bytes reference_bytes(int bits, const std::vector<int16_t> &s) {
    g726_reference::Encoder ref(bits);
    return ref.encode(s);
}

TEST(Differential, OneBlockMatchesReference) {
    for (const NamedSignal &sig : stress_signals()) {
        for (int bits : g726_test::kAllWidths) {
            for (int path : g726_test::available_paths()) {
                g726_test::Encoder enc(bits, path);
                ASSERT_EQ(enc.encode(sig.samples), reference_bytes(bits, sig.samples))
                    << sig.name << ", bits " << bits << ", path " << path;
            }
        }
    }
}

TEST(Differential, RandomSplitsMatchReference) {
    g726_test::Rng rng(77);
    for (const NamedSignal &sig : stress_signals()) {
        for (int bits : g726_test::kAllWidths) {
            const Bytes expected = reference_bytes(bits, sig.samples);
            for (int path : g726_test::available_paths()) {
                g726_test::Encoder enc(bits, path);
                Bytes joined;
                for (size_t pos = 0; pos < sig.samples.size();) {
                    const size_t n = std::min<size_t>(sig.samples.size() - pos,
                                                      static_cast<size_t>(rng.uniform(1, 700)));
                    const Bytes out = enc.encode(sig.samples.data() + pos, n);
                    joined.insert(joined.end(), out.begin(), out.end());
                    pos += n;
                }
                ASSERT_EQ(joined, expected) << sig.name << ", bits " << bits << ", path " << path;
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
            g726_reference::Encoder ref(bits);
            g726_reference::Encoder decoder(bits);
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
