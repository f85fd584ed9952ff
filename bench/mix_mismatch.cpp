// mix_mismatch - what decoding with the other scale-factor mix costs
//
// Encodes each recording with the reference model under one mix (the
// library's single shift, or the standard's sign-magnitude rule) and
// decodes it under each, at every width, and prints how much SNR against
// the input the mismatched decoder loses, as the median and worst over the
// recordings. Usage: mix_mismatch [--seconds S] FILE.wav...
// (8000 Hz WAV files; the first S seconds of each, 10 by default).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "audio/wav.h"
#include "reference_model.h"

namespace {

double snr_db(const std::vector<int16_t> &x, const std::vector<int16_t> &y) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double e = static_cast<double>(x[i]) - y[i];
        signal += static_cast<double>(x[i]) * x[i];
        noise += e * e;
    }
    return 10 * std::log10(signal / std::max(noise, 1.0));
}

// The input decoded after coding under one mix and decoding under another.
std::vector<int16_t> coded(const std::vector<int16_t> &x, int bits, bool encoder_standard,
                           bool decoder_standard) {
    g726_reference::Coder encoder(bits, encoder_standard), decoder(bits, decoder_standard);
    std::vector<int16_t> y;
    y.reserve(x.size());
    for (int16_t s : x) y.push_back(decoder.decode_sample(encoder.step(s)));
    return y;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char **argv) {
    double seconds = 10;
    std::vector<std::vector<int16_t>> recordings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
            continue;
        }
        std::ifstream file(arg, std::ios::binary);
        try {
            wav::Reader reader(file);
            if (reader.format().sample_rate != 8000) {
                std::fprintf(stderr, "%s: not 8000 Hz, left out\n", arg.c_str());
                continue;
            }
            std::vector<int16_t> x;
            for (double v : reader.read_all()) x.push_back(wav::to_pcm16(v));
            x.resize(std::min(x.size(), static_cast<size_t>(seconds * 8000)));
            if (!x.empty()) recordings.push_back(std::move(x));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s: %s\n", arg.c_str(), e.what());
        }
    }
    if (recordings.empty()) {
        std::fprintf(stderr, "usage: mix_mismatch [--seconds S] FILE.wav...\n");
        return 2;
    }
    std::printf("%zu recordings, up to %.0f s each; SNR lost by the mismatched decoder, dB\n",
                recordings.size(), seconds);
    std::printf(
        "| kbit/s | library stream, standard decoder: median / worst | standard stream, "
        "library decoder: median / worst |\n|---|---|---|\n");
    for (int bits = 2; bits <= 5; ++bits) {
        std::vector<double> loss[2];
        for (const std::vector<int16_t> &x : recordings) {
            for (int standard = 0; standard < 2; ++standard) {
                const double matched = snr_db(x, coded(x, bits, standard, standard));
                const double mismatched = snr_db(x, coded(x, bits, standard, !standard));
                loss[standard].push_back(matched - mismatched);
            }
        }
        std::printf("| %d | %.2f / %.2f | %.2f / %.2f |\n", bits * 8, median(loss[0]),
                    *std::max_element(loss[0].begin(), loss[0].end()), median(loss[1]),
                    *std::max_element(loss[1].begin(), loss[1].end()));
    }
    return 0;
}
