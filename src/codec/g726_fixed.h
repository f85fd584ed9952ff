// g726_fixed.h - the number formats of the coding core: magnitudes, the
// floating-point form of the predictor's history, and the one floor(log2)
//
// Conventions of the whole core: coding variables are signed 32-bit integers,
// right shifts of signed values are arithmetic (they round towards minus
// infinity, as C++20 guarantees), log-domain quantities carry 7 fractional
// bits and scale factors 9.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__GNUC__) || defined(__clang__)
#define G726_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define G726_ALWAYS_INLINE inline
#endif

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

// floor(log2 m) for m >= 1, and 0 for m = 0 (so 0 and 1 both give 0), as
// G.726's bit-length tables define it. m | 1 has the same top bit as m for
// m >= 1 and spares a zero test; one instruction where the processor counts
// leading zeros.
G726_ALWAYS_INLINE constexpr int32_t g726_floor_log2(uint32_t m) {
    return 31 - std::countl_zero(m | 1);
}

// v limited to lo..hi. Every limit the coder uses lies inside 16 bits, and so
// does the result; it stays a 32-bit value, which spares the narrowing.
inline constexpr int32_t g726_clamp(int32_t v, int32_t lo, int32_t hi) {
    return std::min(std::max(v, lo), hi);
}

G726_ALWAYS_INLINE constexpr int32_t g726_sign_or_zero(int32_t v) {
    return (v > 0) - (v < 0);
}

// A history value in the form the products want: the fields of a g726_float
// widened to registers, with the sign as a mask.
struct g726_hist {
    int32_t mant;  // 32..63
    int32_t exp;   // 0..16
    int32_t sign;  // 0 for non-negative, -1 for negative
};

// The six-bit mantissa of a magnitude m with lg = g726_floor_log2(m): its top
// six bits. For m >= 1 bit 5 is set already; for m = 0 the OR supplies the
// standard's mantissa of zero, 32.
G726_ALWAYS_INLINE constexpr int32_t g726_mantissa(uint32_t m, int32_t lg) {
    return static_cast<int32_t>(((m << 5) >> lg) | 32);
}

// The floating-point form of a magnitude 0..65535, with the sign as a mask.
G726_ALWAYS_INLINE constexpr g726_hist g726_hist_from_magnitude(uint32_t m, int32_t sign) {
    const int32_t lg = g726_floor_log2(m);
    return {g726_mantissa(m, lg), lg + (m != 0), sign};
}

G726_ALWAYS_INLINE constexpr g726_hist g726_hist_from_float(g726_float f) {
    return {f.mant, f.exp, -int32_t{f.sign}};
}

G726_ALWAYS_INLINE constexpr g726_float g726_float_from_hist(g726_hist h) {
    return {static_cast<uint8_t>(h.sign & 1), static_cast<uint8_t>(h.exp),
            static_cast<uint8_t>(h.mant)};
}
