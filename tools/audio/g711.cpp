// g711.cpp - G.711 A-law and mu-law conversions
#include "audio/g711.h"

#include <bit>

namespace g711 {

int16_t alaw_to_linear(uint8_t code) {
    // Even bits are inverted on the line; the sign bit is 1 for positive.
    const unsigned a = code ^ 0x55u;
    const unsigned exponent = (a >> 4) & 7u;
    const unsigned mantissa = a & 15u;
    const unsigned magnitude =
        exponent == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108u) << (exponent - 1);
    return static_cast<int16_t>((a & 0x80u) ? static_cast<int>(magnitude)
                                            : -static_cast<int>(magnitude));
}

int16_t mulaw_to_linear(uint8_t code) {
    // All bits are inverted on the line; the sign bit is 1 for negative.
    const unsigned u = ~code & 0xFFu;
    const unsigned exponent = (u >> 4) & 7u;
    const unsigned mantissa = u & 15u;
    const int magnitude = static_cast<int>(((mantissa << 3) + 0x84u) << exponent) - 0x84;
    return static_cast<int16_t>((u & 0x80u) ? -magnitude : magnitude);
}

namespace {

unsigned one_complement_magnitude(int16_t sample) {
    return static_cast<unsigned>(sample >= 0 ? sample : ~sample);
}

}  // namespace

uint8_t linear_to_alaw(int16_t sample) {
    const unsigned m = one_complement_magnitude(sample) >> 3;  // 13-bit magnitude, 0 .. 4095
    // Segments 0 and 1 have the same step; from 32 on each doubles it.
    unsigned code;
    if (m < 32) {
        code = m >> 1;
    } else {
        const unsigned segment = static_cast<unsigned>(std::bit_width(m)) - 5;  // 1 .. 7
        code = segment << 4 | ((m >> segment) & 15u);
    }
    return static_cast<uint8_t>(code ^ (sample >= 0 ? 0xD5u : 0x55u));
}

uint8_t linear_to_mulaw(int16_t sample) {
    // The 14-bit magnitude plus the bias of 33 puts every segment's start
    // at a power of two; the largest magnitudes stay in the last segment.
    unsigned m = (one_complement_magnitude(sample) >> 2) + 33;
    if (m > 0x1FFF) m = 0x1FFF;
    const unsigned segment = static_cast<unsigned>(std::bit_width(m)) - 6;  // 0 .. 7
    const unsigned code = (sample < 0 ? 0x80u : 0u) | segment << 4 | ((m >> (segment + 1)) & 15u);
    return static_cast<uint8_t>(~code);
}

}  // namespace g711
