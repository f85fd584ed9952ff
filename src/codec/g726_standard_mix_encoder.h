// g726_standard_mix_encoder.h - an encoder whose scale factors are mixed by
// the sign-magnitude rule of G.726's MIX block
//
// For streams meant for far ends whose decoders follow the standard's block
// diagram (see g726_mix). The encoder library always mixes by its own rule,
// so that its streams stay byte for byte what they have been; this encoder is
// part of the internal core only, for the tools. It runs the portable loop.
#pragma once

#include <cstdint>

#include "codec/g726_state.h"

class g726_standard_mix_encoder {
  public:
    // bits: the code width, 2..5.
    explicit g726_standard_mix_encoder(int32_t bits);

    // Encodes n host-order samples, packing most significant bit first as
    // g726_enc does, with pending bits carried to the next call; out needs
    // room for G726_ENC_OUTPUT_BOUND(n, bits) bytes. Returns the bytes
    // written.
    int32_t encode(const int16_t *samples, int32_t n, unsigned char *out);

  private:
    g726_enc_state state_{};
};
