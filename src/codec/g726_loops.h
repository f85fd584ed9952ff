// g726_loops.h - the encoder and decoder loops of each code width, and the
// choice between them
//
// Every loop produces the same bytes and samples. The portable loop always
// exists; faster ones are used where the processor has what they need. A
// handle keeps its choice in its record, so no global state is involved, and
// makes it on its first call long enough to profit from a faster loop: the
// processor check costs more than a short call, and a handle that only ever
// sees a few samples never pays for it.
#pragma once

#include <cstdint>

#include "codec/g726_state.h"

#if defined(G726_SIMD) && G726_SIMD && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define G726_HAVE_AVX2_LOOP 1
#else
#define G726_HAVE_AVX2_LOOP 0
#endif

enum g726_loop : int32_t {
    G726_LOOP_UNCHOSEN = 0,  // a record fresh from init: the portable loop, until a long call
    G726_LOOP_PORTABLE = 1,  // plain C++
    G726_LOOP_AVX2 = 2,      // x86-64 with AVX2, BMI1 and BMI2
};
inline constexpr int32_t G726_LOOP_COUNT = 3;

// Calls this long choose the loop of a handle that has none yet.
inline constexpr int32_t G726_LOOP_CHOICE_SAMPLES = 32;

// Encodes n samples (host-order 16-bit, any alignment), packing into out;
// returns the number of bytes written.
using g726_encode_fn = int32_t (*)(g726_enc_state *state, const unsigned char *samples, int32_t n,
                                   unsigned char *out);
// Decodes n bytes into host-order 16-bit samples at any address; returns the
// number of samples written.
using g726_decode_fn = int32_t (*)(g726_dec_state *state, const unsigned char *bytes, int32_t n,
                                   unsigned char *out);

// Whether this build and this processor can run the loop.
bool g726_loop_available(int32_t loop);

// The fastest available loop.
int32_t g726_best_loop();

// The loop a call of n samples (or codewords) runs on a handle whose record
// holds *loop; chooses one first when the call is long enough.
inline int32_t g726_loop_for_call(int32_t *loop, int32_t n) {
    if (*loop == G726_LOOP_UNCHOSEN && n >= G726_LOOP_CHOICE_SAMPLES) *loop = g726_best_loop();
    return *loop;
}

// The loops of code width bits (2..5). An unchosen or unavailable loop runs
// the portable one.
g726_encode_fn g726_encoder_loop(int32_t loop, int32_t bits);
g726_decode_fn g726_decoder_loop(int32_t loop, int32_t bits, bool lsb_first);

// Puts a handle on one loop for the rest of its life, so that tests, fuzzers
// and benchmarks can run each loop this processor has. Returns false, and
// changes nothing, if the loop is not available.
template <class State>
bool g726_force_loop(State *state, int32_t loop) {
    if (!g726_loop_available(loop)) return false;
    state->loop = loop;
    return true;
}
