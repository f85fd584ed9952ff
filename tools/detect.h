// detect.h - telling the rate and packing of a raw G.726 stream
//
// A raw stream carries no header, and read with the wrong width or bit order
// it still decodes, to noise. Each of the eight readings (16, 24, 32, 40
// kbit/s; msb and lsb order) is decoded and scored for how much the result
// looks like band-limited audio:
//
//   score = r1 - 4 * clipped - 0.09 * cyclic - 4 * seam
//
// r1 is the lag-1 correlation of the decoded signal: speech and music at
// 8 kHz are dominated by low frequencies (r1 near 0.8..0.95), while codewords
// read at the wrong width decode to loud, noise-like signals. clipped is
// the fraction of samples at full scale, which misread streams drive the
// decoder into. cyclic (dB) measures how much the energy of the signal's
// first difference depends on the sample's place within a byte: a stream
// read in the wrong bit order at 16 or 32 kbit/s has its codewords in the
// right groups but the wrong order inside each byte, which leaves a periodic
// seam at the byte boundaries that a right reading does not have. seam (at
// those two rates) looks for the same in the codewords themselves: the
// distribution of successive pairs across a byte boundary against inside a
// byte.
//
// The weights and the limits below were chosen by measuring speech,
// music-like signals, tones and noise at every rate and order, cut to 0.25
// to 5 seconds: speech of a second or more is told right every time, and
// nothing is told wrong; noise and some tones are left undecided.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codeword_stream.h"

// The detector looks at most at this much of a stream: 5 s at 40 kbit/s.
inline constexpr size_t kDetectBytes = 25000;

struct Reading {
    int bits;
    Packing packing;
    double score;
    double r1, clipped, cyclic, seam;
    size_t samples;
};

struct Detection {
    bool known = false;           // a reading stands out
    std::vector<Reading> ranked;  // best first
    double margin = 0;            // best score minus the next one
    std::string reason;           // why not, when !known
};

// Scores the readings of the first kDetectBytes of a stream. A width or a
// packing given limits the readings tried to those that have it.
Detection detect_format(const uint8_t *bytes, size_t size, std::optional<int> bits = std::nullopt,
                        std::optional<Packing> packing = std::nullopt);

// "32 kbit/s lsb"
std::string reading_name(const Reading &r);
