// g726_g711.h - G.711 A-law and mu-law, and G.726's synchronous coding
// adjustment for a decoder whose output is G.711
//
// A G.726 stream decoded to G.711 and encoded again from that G.711 (two
// gateways in tandem) should give back the same codewords, or every link
// adds its coding noise. Compressing the reconstructed signal to the
// nearest G.711 value is not enough: that value, expanded and quantized
// again with the decoder's signal estimate and scale factor, can fall in
// the next quantizer interval. G.726's SYNC block then moves the G.711 code
// one step, to the adjacent G.711 value above or below in signal order
// (saturating at the ends), towards the value that re-encodes to the
// received codeword. The re-encoding is exactly the encoder's: the 16-bit
// expansion divided by 4, less the estimate, quantized with the scale factor.
#pragma once

#include <bit>
#include <cstdint>

#include "codec/g726_fixed.h"
#include "codec/g726_quantizer.h"

enum class g726_law : int32_t { none = 0, alaw = 1, ulaw = 2 };

// A-law: even bits inverted on the line; the sign bit is 1 for positive.
inline constexpr int16_t g726_alaw_to_linear(uint8_t code) {
    const uint32_t a = code ^ 0x55u;
    const uint32_t exponent = (a >> 4) & 7u;
    const uint32_t mantissa = a & 15u;
    const uint32_t magnitude =
        exponent == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108u) << (exponent - 1);
    return static_cast<int16_t>((a & 0x80u) ? static_cast<int32_t>(magnitude)
                                            : -static_cast<int32_t>(magnitude));
}

// mu-law: every bit inverted on the line; the sign bit is 1 for negative.
inline constexpr int16_t g726_ulaw_to_linear(uint8_t code) {
    const uint32_t u = ~uint32_t{code} & 0xFFu;
    const uint32_t exponent = (u >> 4) & 7u;
    const uint32_t mantissa = u & 15u;
    const int32_t magnitude = static_cast<int32_t>(((mantissa << 3) + 0x84u) << exponent) - 0x84;
    return static_cast<int16_t>((u & 0x80u) ? -magnitude : magnitude);
}

// Negative samples are compressed by their one's complement, so that the
// decision values are symmetric about -1/2.
inline constexpr uint32_t g726_g711_magnitude(int16_t sample) {
    return static_cast<uint32_t>(sample >= 0 ? sample : ~sample);
}

inline constexpr uint8_t g726_linear_to_alaw(int16_t sample) {
    const uint32_t m = g726_g711_magnitude(sample) >> 3;  // 13-bit magnitude, 0 .. 4095
    // Segments 0 and 1 have the same step; from 32 on each doubles it.
    uint32_t code;
    if (m < 32) {
        code = m >> 1;
    } else {
        const auto segment = static_cast<uint32_t>(std::bit_width(m)) - 5;  // 1 .. 7
        code = segment << 4 | ((m >> segment) & 15u);
    }
    return static_cast<uint8_t>(code ^ (sample >= 0 ? 0xD5u : 0x55u));
}

inline constexpr uint8_t g726_linear_to_ulaw(int16_t sample) {
    // The 14-bit magnitude plus the bias of 33 puts every segment's start at
    // a power of two; the largest magnitudes stay in the last segment.
    uint32_t m = (g726_g711_magnitude(sample) >> 2) + 33;
    if (m > 0x1FFF) m = 0x1FFF;
    const auto segment = static_cast<uint32_t>(std::bit_width(m)) - 6;  // 0 .. 7
    const uint32_t code = (sample < 0 ? 0x80u : 0u) | segment << 4 | ((m >> (segment + 1)) & 15u);
    return static_cast<uint8_t>(~code);
}

template <g726_law Law>
inline constexpr int16_t g726_g711_to_linear(uint8_t code) {
    return Law == g726_law::alaw ? g726_alaw_to_linear(code) : g726_ulaw_to_linear(code);
}

template <g726_law Law>
inline constexpr uint8_t g726_linear_to_g711(int16_t sample) {
    return Law == g726_law::alaw ? g726_linear_to_alaw(sample) : g726_linear_to_ulaw(sample);
}

// The G.711 code of the adjacent value above (up) or below, in signal
// order; the largest and smallest values stay. A-law has 256 distinct
// values. mu-law has two codes of zero, 0xFF (+0) and 0x7F (-0): a step
// from one of them goes to the value beside zero on the other side, and a
// step onto zero keeps the sign it came from.
template <g726_law Law>
inline constexpr uint8_t g726_g711_step(uint8_t code, bool up) {
    if constexpr (Law == g726_law::alaw) {
        const uint32_t a = code ^ 0x55u;
        // Signal order: negative magnitudes 127 .. 0, then positive 0 .. 127.
        int32_t place = (a & 0x80u) ? 128 + static_cast<int32_t>(a & 0x7Fu)
                                    : 127 - static_cast<int32_t>(a & 0x7Fu);
        place = up ? (place < 255 ? place + 1 : place) : (place > 0 ? place - 1 : place);
        const uint32_t stepped = place >= 128 ? 0x80u | static_cast<uint32_t>(place - 128)
                                              : static_cast<uint32_t>(127 - place);
        return static_cast<uint8_t>(stepped ^ 0x55u);
    } else {
        const uint32_t u = ~uint32_t{code} & 0xFFu;
        const bool negative = (u & 0x80u) != 0;
        // Signal order: negative magnitudes 127 .. 1, zero, positive 1 .. 127.
        const auto magnitude = static_cast<int32_t>(u & 0x7Fu);
        int32_t place = negative ? 127 - magnitude : 127 + magnitude;
        place = up ? (place < 254 ? place + 1 : place) : (place > 0 ? place - 1 : place);
        const bool below = place < 127 || (place == 127 && negative);
        const auto stepped_magnitude = static_cast<uint32_t>(below ? 127 - place : place - 127);
        return static_cast<uint8_t>(~((below ? 0x80u : 0u) | stepped_magnitude));
    }
}

// The G.711 output of one decoded codeword I: the reconstructed signal sr
// compressed, then adjusted by one step where it would not re-encode, with
// the signal estimate se and the scale factor y it was decoded with, to I.
template <int Bits, g726_law Law>
G726_ALWAYS_INLINE uint8_t g726_g711_output(int32_t sr, int32_t se, int32_t y, uint32_t I) {
    const auto linear = static_cast<int16_t>(g726_clamp(sr * 4, -32768, 32767));
    const uint8_t code = g726_linear_to_g711<Law>(linear);
    const int32_t d = g726_g711_to_linear<Law>(code) / 4 - se;
    const uint32_t again = g726_quantize<Bits>(d, y).code;
    if (again == I) return code;
    // With the sign bit flipped, codewords order as the differences they
    // stand for: a larger one means the G.711 value is too high.
    constexpr uint32_t kSign = 1u << (Bits - 1);
    return g726_g711_step<Law>(code, (again ^ kSign) < (I ^ kSign));
}
