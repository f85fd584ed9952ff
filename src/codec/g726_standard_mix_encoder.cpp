// g726_standard_mix_encoder.cpp - the encoder loop with the sign-magnitude mix
#include "codec/g726_standard_mix_encoder.h"

#include "codec/g726_coder.h"
#include "codec/g726_predictor.h"

g726_standard_mix_encoder::g726_standard_mix_encoder(int32_t bits) {
    state_.codeBits = bits;
    g726_enc_reset(&state_);
    state_.started = 1;
}

int32_t g726_standard_mix_encoder::encode(const int16_t *samples, int32_t n, unsigned char *out) {
    return g726_with_width(state_.codeBits, [&](auto bits) {
        return g726_encode_loop<bits, g726_scalar_predictor, g726_mix::standard>(
            &state_, reinterpret_cast<const unsigned char *>(samples), n, out);
    });
}
