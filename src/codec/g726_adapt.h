// g726_adapt.h - G.726 predictor and adaptation update
#pragma once

#include <cstdint>

struct g726_enc_state;

// Runs the decoder half of G.726 on codeword I (0 .. 2^codeBits - 1), so that
// the encoder tracks the far end: reconstructs the quantized difference,
// updates the predictor, histories, speed control and scale factors, and
// leaves in the state the se and y that the next sample is quantized with.
void g726_enc_adapt(g726_enc_state *state, uint32_t I);
