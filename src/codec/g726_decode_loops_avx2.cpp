// g726_decode_loops_avx2.cpp - the decoder loops of g726_coder.h with the
// AVX2 predictor, compiled for AVX2 through function attributes only
#include "codec/g726_loop_choice.h"

#if G726_HAVE_AVX2_LOOP

#include "codec/g726_coder.h"
#include "codec/g726_predictor_avx2.h"

namespace {
template <int Bits, bool LsbFirst, g726_mix Mix>
__attribute__((flatten)) G726_AVX2_TARGET int32_t decode_avx2(g726_dec_state *state,
                                                              const unsigned char *bytes, int32_t n,
                                                              unsigned char *out) {
    return g726_decode_loop<Bits, LsbFirst, g726_avx2_predictor<true>, Mix>(state, bytes, n, out);
}

}  // namespace
const g726_decoder_table g726_avx2_decoders = G726_DECODER_TABLE(decode_avx2);

#endif  // G726_HAVE_AVX2_LOOP
