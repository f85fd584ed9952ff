// g711.h - G.711 A-law and mu-law, to and from 16-bit linear PCM
//
// Expansion gives each code's reconstruction value scaled to 16 bits: A-law's
// 13-bit and mu-law's 14-bit values shifted up by 3 and 2. Compression takes
// a 16-bit value to the code whose decision interval holds it: its magnitude,
// as one's complement for negative values (-1 is the smallest negative
// magnitude, so that the two halves mirror each other), truncated to 13 or
// 14 bits, against G.711's segments; values beyond the last interval take the
// largest code.
#pragma once

#include <cstdint>

namespace g711 {

int16_t alaw_to_linear(uint8_t code);
int16_t mulaw_to_linear(uint8_t code);
uint8_t linear_to_alaw(int16_t sample);
uint8_t linear_to_mulaw(int16_t sample);

}  // namespace g711
