// Gateways in tandem: G.711 speech encoded to G.726, decoded to G.711 with
// the synchronous coding adjustment and encoded again gives back the same
// codewords, at every width, in both laws and mixes, on real recordings;
// compressing the decoder's 16-bit output instead does not (so the test
// can tell).
#include <gtest/gtest.h>

#include <fstream>

#include "audio/g711.h"
#include "audio/wav.h"
#include "streams/stream_decoder.h"
#include "streams/stream_encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<int16_t> recording(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    wav::Reader reader(file);
    std::vector<int16_t> pcm;
    for (double v : reader.read_all()) pcm.push_back(wav::to_pcm16(v));
    return pcm;
}

std::vector<int16_t> expanded(const Bytes &g711, bool alaw) {
    std::vector<int16_t> pcm;
    for (uint8_t code : g711)
        pcm.push_back(alaw ? g711::alaw_to_linear(code) : g711::mulaw_to_linear(code));
    return pcm;
}

Bytes compressed(const std::vector<int16_t> &pcm, bool alaw) {
    Bytes g711;
    for (int16_t s : pcm) g711.push_back(alaw ? g711::linear_to_alaw(s) : g711::linear_to_mulaw(s));
    return g711;
}

Bytes encoded(const std::vector<int16_t> &pcm, int bits, bool standard_mix) {
    StreamEncoder encoder(bits, Packing::msb, standard_mix);
    Bytes stream;
    encoder.encode(pcm.data(), pcm.size(), stream);
    encoder.finish(stream);
    return stream;
}

std::vector<int16_t> decoded(const Bytes &stream, int bits, bool standard_mix, DecodedAs as) {
    StreamDecoder decoder(bits, Packing::msb, 0, standard_mix, as);
    std::vector<int16_t> out;
    decoder.decode(stream.data(), stream.size(), out);
    return out;
}

TEST(G711Tandem, AdjustedOutputEncodesBackToTheSameCodewords) {
    const std::string speech = std::string(DETECT_DATA) + "/speech/";
    for (const std::string &path :
         {std::string(EXAMPLE_WAV), speech + "ktuberling-it.wav", speech + "sip-tester.wav"}) {
        const std::vector<int16_t> pcm = recording(path);
        ASSERT_GT(pcm.size(), 16000u) << path;
        for (bool alaw : {true, false}) {
            // The gateway's G.711 side.
            const std::vector<int16_t> line = expanded(compressed(pcm, alaw), alaw);
            for (int bits = 2; bits <= 5; ++bits) {
                for (bool standard_mix : {false, true}) {
                    SCOPED_TRACE(path + " " + std::to_string(bits) + (alaw ? " A" : " mu") +
                                 (standard_mix ? " standard" : " library"));
                    const Bytes stream = encoded(line, bits, standard_mix);
                    const std::vector<int16_t> g711 = decoded(
                        stream, bits, standard_mix, alaw ? DecodedAs::alaw : DecodedAs::ulaw);
                    Bytes codes(g711.begin(), g711.end());
                    EXPECT_EQ(encoded(expanded(codes, alaw), bits, standard_mix), stream);
                    // Plain compression of the 16-bit output loses codewords
                    // at 32 and 40 kbit/s on every one of these recordings.
                    const std::vector<int16_t> pcm16 =
                        decoded(stream, bits, standard_mix, DecodedAs::pcm16);
                    if (bits >= 4) {
                        EXPECT_NE(
                            encoded(expanded(compressed(pcm16, alaw), alaw), bits, standard_mix),
                            stream);
                    }
                }
            }
        }
    }
}

}  // namespace
