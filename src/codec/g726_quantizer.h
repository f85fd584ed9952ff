// g726_quantizer.h - G.726 adaptive quantizer and dequantizer
#pragma once

#include <cstdint>

#include "codec/g726_fixed.h"

struct g726_enc_state;

// Quantizes the difference d (scaled sample minus signal estimate) under the
// state's scale factor y and tables (G.726 LOG, SUBTA and QUAN). The low
// codeBits bits of the result are the codeword: the top one is the sign of
// d, the rest the magnitude index, one's complemented for a negative d.
uint8_t g726_enc_quantize(const g726_enc_state *state, int32_t d);

// Magnitude of the quantized difference of a codeword, 0..23296, under the
// state's y (G.726 ADDA and ANTILOG). The sign is the codeword's top bit.
int32_t g726_enc_dequantize(const g726_enc_state *state, uint32_t code);

// The blocks both of the above and the optimised encoder loops are built of.

// G.726 LOG: log2 of a magnitude (saturated to 0..65535) with 7 fractional
// bits, 0..2047: the exponent, then the seven bits below the leading one.
inline constexpr int32_t g726_log_magnitude(uint32_t m) {
    m = g726_saturate_magnitude(m);
    const int32_t e = g726_bit_width(m | 1) - 1;  // g726_msb16(m), without the table
    return (e << 7) + (static_cast<int32_t>((m << 7) >> e) & 127);
}

// G.726 QUAN: the number of decision levels strictly below the normalised log
// magnitude dln, so a dln equal to a level takes the lower interval.
inline constexpr int32_t g726_quantizer_interval(const int32_t *levels, int32_t dln) {
    int32_t i = 0;
    while (levels[i] < dln) ++i;  // the sentinel stops the search
    return i;
}

// The codeword of interval i for a difference of the given sign: the
// magnitude index, one's complemented when negative. Widths 3..5 have no
// all-zero codeword: a non-negative difference in the lowest interval shares
// the all-ones codeword of the negative one. Returns the low 8 bits; the
// codeword is the low `bits` of them.
inline constexpr uint8_t g726_codeword(int32_t bits, int32_t i, bool negative) {
    if (negative) i = ~i;
    if (bits != 2 && i == 0) i = 255;
    return static_cast<uint8_t>(i);
}

// G.726 ANTILOG: the magnitude whose log (7 fractional bits) is dql; zero for
// a negative dql, which is how the reconstruction table's -32768 entries
// come out.
inline constexpr int32_t g726_antilog(int32_t dql) {
    const int32_t dex = (dql >> 7) & 15;
    const int32_t dqt = 128 + (dql & 127);
    return ((dqt << dex) >> 7) & ~(dql >> 31);  // zero when dql < 0
}
