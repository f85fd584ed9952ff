// g726_decoder.cpp - a G.726 decoder for the tools, built on the encoder's core
#include "g726_decoder.h"

#include <algorithm>

#include "codec/g726_adapt.h"
#include "codec/g726_quantizer.h"

G726Decoder::G726Decoder(int bits) {
    state_.codeBits = bits;
    g726_enc_reset(&state_);
    state_.started = 1;
}

int16_t G726Decoder::decode(uint32_t code) {
    code &= (1u << state_.codeBits) - 1;
    const int32_t mag = g726_enc_dequantize(&state_, code);
    const int32_t dq = (code >> (state_.codeBits - 1)) ? -mag : mag;
    const int32_t sr = state_.se + dq;
    g726_enc_adapt(&state_, code);
    // Back from G.726's 14-bit range to 16 bits.
    return static_cast<int16_t>(std::clamp(sr * 4, -32768, 32767));
}
