// g726_quantizer.h - G.726 adaptive quantizer and dequantizer
#pragma once

#include <cstdint>

struct g726_enc_state;

// Quantizes the difference d (scaled sample minus signal estimate) under the
// state's scale factor y and tables (G.726 LOG, SUBTA and QUAN). The low
// codeBits bits of the result are the codeword: the top one is the sign of
// d, the rest the magnitude index, one's complemented for a negative d.
uint8_t g726_enc_quantize(const g726_enc_state *state, int32_t d);

// Magnitude of the quantized difference of a codeword, 0..23296, under the
// state's y (G.726 ADDA and ANTILOG). The sign is the codeword's top bit.
int32_t g726_enc_dequantize(const g726_enc_state *state, uint32_t code);
