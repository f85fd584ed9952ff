// g726_quantizer.cpp - G.726 adaptive quantizer and dequantizer
#include "codec/g726_quantizer.h"

#include "api/g726_enc_state.h"

uint8_t g726_enc_quantize(const g726_enc_state *state, int32_t d) {
    // Normalised by y, whose 9 fractional bits drop to the log's 7.
    const int32_t dln = g726_log_magnitude(g726_magnitude(d)) - (state->y >> 2);
    const int32_t i = g726_quantizer_interval(state->tables.levels, dln);
    return g726_codeword(state->codeBits, i, d < 0);
}

int32_t g726_enc_dequantize(const g726_enc_state *state, uint32_t code) {
    return g726_antilog(state->tables.dqln[code] + (state->y >> 2));
}
