// g726_encode_loops_avx2.cpp - the encoder loops of g726_coder.h with the
// AVX2 predictor, compiled for AVX2 through function attributes only
#include "codec/g726_loop_choice.h"

#if G726_HAVE_AVX2_LOOP

#include "codec/g726_coder.h"
#include "codec/g726_predictor_avx2.h"

namespace {

// One sample: straight-line code, with the poles in the vector, which takes
// the fewest instructions; the loops take the form with the shorter chain
// from one sample to the next.
template <int Bits>
__attribute__((flatten)) G726_AVX2_TARGET int32_t encode_one_sample_avx2(
    g726_enc_state *state, const unsigned char *sample, int32_t, unsigned char *out) {
    return g726_encode_loop<Bits, g726_avx2_predictor<false>>(state, sample, 1, out);
}

template <int Bits>
__attribute__((flatten)) G726_AVX2_TARGET int32_t encode_avx2(g726_enc_state *state,
                                                              const unsigned char *samples,
                                                              int32_t n, unsigned char *out) {
    return g726_encode_loop<Bits, g726_avx2_predictor<true>>(state, samples, n, out);
}

}  // namespace

const g726_encoders g726_avx2_encoders[4] = {
    {encode_avx2<2>, encode_one_sample_avx2<2>},
    {encode_avx2<3>, encode_one_sample_avx2<3>},
    {encode_avx2<4>, encode_one_sample_avx2<4>},
    {encode_avx2<5>, encode_one_sample_avx2<5>},
};

#endif  // G726_HAVE_AVX2_LOOP
