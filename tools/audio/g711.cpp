// g711.cpp - G.711 A-law and mu-law conversions: the coding core's, so that
// the tools and the decoder library's G.711 output compress alike
#include "audio/g711.h"

#include "codec/g726_g711.h"

namespace g711 {

int16_t alaw_to_linear(uint8_t code) {
    return g726_alaw_to_linear(code);
}

int16_t mulaw_to_linear(uint8_t code) {
    return g726_ulaw_to_linear(code);
}

uint8_t linear_to_alaw(int16_t sample) {
    return g726_linear_to_alaw(sample);
}

uint8_t linear_to_mulaw(int16_t sample) {
    return g726_linear_to_ulaw(sample);
}

}  // namespace g711
