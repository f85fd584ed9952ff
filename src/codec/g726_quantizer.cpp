// g726_quantizer.cpp - G.726 adaptive quantizer and dequantizer
#include "codec/g726_quantizer.h"

#include "api/g726_enc_state.h"
#include "codec/g726_fixed.h"

uint8_t g726_enc_quantize(const g726_enc_state *state, int32_t d) {
    const uint32_t m = g726_saturate_magnitude(g726_magnitude(d));
    const int32_t e = g726_msb16(m);
    // log2 |d| with 7 fractional bits: the exponent, then the seven bits below
    // the leading one; normalised by subtracting y, whose 9 fractional bits
    // drop to 7.
    const int32_t fraction = static_cast<int32_t>((m << 7) >> e) & 127;
    const int32_t dln = (e << 7) + fraction - (state->y >> 2);

    // A dln equal to a level takes the lower interval.
    int32_t i = 0;
    while (state->tables.levels[i] < dln) ++i;

    if (d < 0) i = ~i;
    // Widths 3..5 have no all-zero codeword: a non-negative difference in the
    // lowest interval shares the all-ones codeword of the negative one.
    if (state->codeBits != 2 && i == 0) i = 255;
    return static_cast<uint8_t>(i);
}

int32_t g726_enc_dequantize(const g726_enc_state *state, uint32_t code) {
    const int32_t dql = state->tables.dqln[code] + (state->y >> 2);
    if (dql < 0) return 0;
    // Antilog: 1.fraction shifted by the integer part, back to an integer.
    const int32_t dex = (dql >> 7) & 15;
    const int32_t dqt = 128 + (dql & 127);
    return (dqt << dex) >> 7;
}
