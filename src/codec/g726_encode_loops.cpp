// g726_encode_loops.cpp - the portable encoder loops of each code width, for
// calls of many samples and of one
#include "codec/g726_coder.h"
#include "codec/g726_loop_choice.h"

namespace {

template <int Bits>
int32_t encode_portable(g726_enc_state *state, const unsigned char *samples, int32_t n,
                        unsigned char *out) {
    return g726_encode_loop<Bits, g726_scalar_predictor>(state, samples, n, out);
}

// Two of GCC's passes cost a one-sample call more than they save. The
// straight-line vectorizer puts the six zero-coefficient updates into
// vectors and takes them out again for the products (17 instructions a
// call); partial redundancy elimination keeps values alive across the
// sample and spills them (13 a call).
#if defined(__GNUC__) && !defined(__clang__)
#define G726_ONE_SAMPLE_CODE __attribute__((optimize("no-tree-slp-vectorize", "no-tree-pre")))
#else
#define G726_ONE_SAMPLE_CODE
#endif

// A one-sample call is straight-line code on the record's own form of the
// history: from two or three samples on, widening it pays.
template <int Bits>
G726_ONE_SAMPLE_CODE int32_t encode_one_sample_portable(g726_enc_state *state,
                                                        const unsigned char *sample, int32_t,
                                                        unsigned char *out) {
    return g726_encode_loop<Bits, g726_one_sample_predictor>(state, sample, 1, out);
}

}  // namespace

const g726_encoders g726_portable_encoders[4] = {
    {encode_portable<2>, encode_one_sample_portable<2>},
    {encode_portable<3>, encode_one_sample_portable<3>},
    {encode_portable<4>, encode_one_sample_portable<4>},
    {encode_portable<5>, encode_one_sample_portable<5>},
};
