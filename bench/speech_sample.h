// speech_sample.h - the bundled speech sample, repeated to a given length,
// for the benchmark programs
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <vector>

#include "audio/wav.h"

inline std::vector<int16_t> repeated_speech(size_t count) {
    std::ifstream in(G726_EXAMPLE_WAV, std::ios::binary);
    wav::Reader reader(in);
    const std::vector<double> frames = reader.read_all();
    std::vector<int16_t> s;
    while (s.size() < count) {
        for (double v : frames) s.push_back(wav::to_pcm16(v));
    }
    s.resize(count);
    return s;
}
