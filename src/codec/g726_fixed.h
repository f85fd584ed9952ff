// g726_fixed.h - fixed-point primitives of the G.726 coding core
//
// Conventions of the whole core: coding variables are signed 32-bit integers,
// right shifts of signed values are arithmetic (they round towards minus
// infinity, as C++20 guarantees), log-domain quantities carry 7 fractional
// bits and scale factors 9.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "codec/g726_tables.h"

// G.726's floating-point form for the predictor's history: a sign, the bit
// length of the magnitude and a six-bit mantissa. Three bytes, no padding, so
// that the sr and dq histories of the state record are plain runs of bytes.
struct g726_float {
    uint8_t sign;  // 1 for a negative value
    uint8_t exp;   // 0 for magnitude 0, else 1 + index of the highest set bit (1..16)
    uint8_t mant;  // magnitude scaled so that its top bit is bit 5: 32..63; 32 for zero
};
static_assert(sizeof(g726_float) == 3);

// The core's magnitudes live in 0..65535. Larger ones (the signal estimate of
// a full-scale square wave at 40 kbit/s can drive a difference or a
// reconstructed value past that) are saturated there, which keeps every table
// index in bounds and is what a 16-bit magnitude register would hold.
inline constexpr uint32_t G726_MAX_MAGNITUDE = 65535;

inline constexpr uint32_t g726_saturate_magnitude(uint32_t m) {
    return std::min(m, G726_MAX_MAGNITUDE);
}

// |v| as an unsigned value; defined for INT32_MIN too.
inline constexpr uint32_t g726_magnitude(int32_t v) {
    const int32_t sign = v >> 31;
    return static_cast<uint32_t>(v ^ sign) - static_cast<uint32_t>(sign);
}

// Number of significant bits of m: 0 for 0, else 1 + floor(log2 m). One
// instruction where the processor counts leading zeros.
inline constexpr int32_t g726_bit_width(uint32_t m) {
    return static_cast<int32_t>(std::bit_width(m));
}

// floor(log2 m) for m >= 1, and 0 for m = 0 (so 0 and 1 both give 0).
inline constexpr int32_t g726_msb16(uint32_t m) {
    m = g726_saturate_magnitude(m);
    return m >> 8 ? 8 + g726_bit_length_table[m >> 8] : g726_bit_length_table[m];
}

inline constexpr int16_t g726_clamp16(int32_t v, int16_t lo, int16_t hi) {
    return static_cast<int16_t>(std::min<int32_t>(std::max<int32_t>(v, lo), hi));
}

// +1 for v >= 0, -1 for v < 0: zero counts as positive.
inline constexpr int32_t g726_sign(int32_t v) {
    return v < 0 ? -1 : 1;
}

inline constexpr g726_float g726_float_from_int(int32_t v) {
    const uint32_t m = g726_saturate_magnitude(g726_magnitude(v));
    g726_float f{};
    f.sign = static_cast<uint8_t>(v < 0);
    if (m == 0) {
        f.exp = 0;
        f.mant = 32;
    } else {
        f.exp = static_cast<uint8_t>(g726_msb16(m) + 1);
        f.mant = static_cast<uint8_t>((m << 6) >> f.exp);
    }
    return f;
}

// G.726 FMULT: the product of two floating-point values, rounded to an
// integer. The mantissa product carries 12 fractional bits; adding 48 and
// dropping 4 is the standard's rounding of it to 8 bits. The result keeps
// only the low 16 bits of the signed product: a product past 32767 wraps, as
// in the standard's 16-bit arithmetic, rather than saturating.
inline constexpr int16_t g726_fmult(g726_float x, g726_float y) {
    const int32_t e = x.exp + y.exp;
    const int32_t p = (x.mant * y.mant + 48) >> 4;
    const int32_t r = e > 19 ? p << (e - 19) : p >> (19 - e);
    return static_cast<int16_t>(x.sign != y.sign ? -r : r);
}
