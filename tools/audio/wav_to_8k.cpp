// wav_to_8k - prepare test material: WAV files mixed to mono, resampled to
// 8000 Hz through the same path g726enc uses, and joined with a quarter
// second of silence between them into one 16-bit WAV file.
//
//     wav_to_8k OUTPUT.wav INPUT.wav [INPUT.wav ...]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

#include "audio/resampler.h"
#include "audio/wav.h"

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: wav_to_8k OUTPUT.wav INPUT.wav [INPUT.wav ...]\n");
        return 2;
    }
    std::vector<int16_t> joined;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "wav_to_8k: cannot open %s\n", argv[i]);
            return 1;
        }
        try {
            wav::Reader reader(in);
            const std::vector<double> frames = reader.read_all();
            std::vector<double> out;
            if (reader.format().sample_rate != 8000) {
                Resampler resampler(reader.format().sample_rate, 8000);
                resampler.process(frames, out);
                resampler.flush(out);
            } else {
                out = frames;
            }
            if (!joined.empty()) joined.insert(joined.end(), 2000, 0);
            for (double v : out) joined.push_back(wav::to_pcm16(v));
        } catch (const wav::FormatError &e) {
            std::fprintf(stderr, "wav_to_8k: %s: %s\n", argv[i], e.what());
            return 1;
        }
    }
    std::ofstream out(argv[1], std::ios::binary);
    wav::write_pcm16(out, 8000, joined);
    return out ? 0 : 1;
}
