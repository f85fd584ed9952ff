// g726_decoder.h - a G.726 decoder for the tools, built on the encoder's core
//
// The encoder runs the decoder's half of G.726 to track the far end, so the
// same quantizer tables and adaptation step decode: the reconstructed
// signal sr = se + dq is the output.
#pragma once

#include <cstdint>

#include "api/g726_enc_state.h"

class G726Decoder {
  public:
    explicit G726Decoder(int bits);

    // The 16-bit sample of one codeword (its low `bits` bits).
    int16_t decode(uint32_t code);

    const g726_enc_state &state() const { return state_; }

  private:
    g726_enc_state state_{};
};
