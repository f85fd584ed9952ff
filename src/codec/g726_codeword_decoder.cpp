// g726_codeword_decoder.cpp - the decoder's coding loop on unpacked codewords
#include "codec/g726_codeword_decoder.h"

#include "codec/g726_coder.h"
#include "codec/g726_predictor.h"

void g726_decode_codewords(g726_coding_state *state, const uint8_t *codes, size_t n,
                           int16_t *samples, int32_t *scale) {
    g726_with_width(state->codeBits, [&](auto bits) {
        g726_scale sc;
        sc.load(*state);
        g726_scalar_predictor pred;
        pred.load(*state);
        g726_decode_codes<bits>(sc, pred, codes, n, [&](size_t k, int32_t sr, int32_t y) {
            samples[k] = g726_output_sample(sr);
            if (scale != nullptr) scale[k] = y;
        });
        sc.store(*state);
        pred.store(*state);
    });
}
