// g726_decode_loops.cpp - the portable decoder loops of each code width and
// packing
#include "codec/g726_coder.h"
#include "codec/g726_loop_choice.h"

namespace {

template <int Bits, bool LsbFirst, g726_mix Mix>
int32_t decode_portable(g726_dec_state *state, const unsigned char *bytes, int32_t n,
                        unsigned char *out) {
    return g726_decode_loop<Bits, LsbFirst, g726_scalar_predictor, Mix>(state, bytes, n, out);
}

template <int Bits, bool LsbFirst, g726_mix Mix>
int32_t decode_alaw(g726_dec_state *state, const unsigned char *bytes, int32_t n,
                    unsigned char *out) {
    return g726_decode_loop<Bits, LsbFirst, g726_scalar_predictor, Mix, g726_law::alaw>(
        state, bytes, n, out);
}

template <int Bits, bool LsbFirst, g726_mix Mix>
int32_t decode_ulaw(g726_dec_state *state, const unsigned char *bytes, int32_t n,
                    unsigned char *out) {
    return g726_decode_loop<Bits, LsbFirst, g726_scalar_predictor, Mix, g726_law::ulaw>(
        state, bytes, n, out);
}

}  // namespace

const g726_decoder_table g726_portable_decoders = G726_DECODER_TABLE(decode_portable);
const g726_decoder_table g726_g711_decoders[2] = {G726_DECODER_TABLE(decode_alaw),
                                                  G726_DECODER_TABLE(decode_ulaw)};
