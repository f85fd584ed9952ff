// g726_loop_choice.h - the encoder and decoder loops of each code width, and
// the choice between them
//
// Every loop produces the same bytes and samples. The portable loop always
// exists; faster ones are used where the processor has what they need. A
// handle keeps its choice in its record, so no global state is involved, and
// makes it once it has coded enough to profit from a faster loop, in one long
// call or in many short ones: the processor check costs more than a short
// call (the CPUID instruction traps to the hypervisor on virtual machines),
// and a handle that only ever sees a few samples never pays for it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "codec/g726_state.h"

#if defined(G726_SIMD) && G726_SIMD && defined(__x86_64__) && \
    (defined(__GNUC__) || defined(__clang__))
#define G726_HAVE_AVX2_LOOP 1
#else
#define G726_HAVE_AVX2_LOOP 0
#endif

enum g726_loop : int32_t {
    G726_LOOP_UNCHOSEN = 0,  // a record fresh from init: the portable loop, until a long call
    G726_LOOP_PORTABLE = 1,  // plain C++
    G726_LOOP_AVX2 = 2,      // x86-64 with AVX2, BMI1, BMI2 and LZCNT
};

// A handle without a loop chooses one at a call of this many samples, or
// once its calls have added up to this many.
inline constexpr int32_t G726_LOOP_CHOICE_SAMPLES = 160;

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

// Whether the processor has AVX2 (as G726_LOOP_AVX2 needs) and AVX-512 F,
// BW, DQ and VL with the operating system saving the whole registers: the
// many-channel coder's widest kernel. Always false without
// G726_HAVE_AVX2_LOOP.
bool g726_avx512_available();

// The loop a call of n samples (or codewords) runs on a handle; chooses one
// first when the handle has none yet and has coded enough.
template <class State>
int32_t g726_loop_for_call(State *state, int32_t n) {
    if (state->loop == G726_LOOP_UNCHOSEN) [[unlikely]] {
        state->loopWarmup += std::min(n, G726_LOOP_CHOICE_SAMPLES);
        if (state->loopWarmup >= G726_LOOP_CHOICE_SAMPLES) state->loop = g726_best_loop();
    }
    return state->loop;
}

// An encoder loop, and its form for calls of exactly one sample, whose
// straight-line code runs without the loop's setup.
struct g726_encoders {
    g726_encode_fn samples;
    g726_encode_fn one_sample;
};

// The decoder loops of one predictor form, indexed by the mix (0 for the
// library's, 1 for the sign-magnitude rule), least significant bit first,
// and code width - 2.
struct g726_decoder_table {
    g726_decode_fn loops[2][2][4];
};

// The initializer of a table of loop<Bits, LsbFirst, Mix> instances.
#define G726_DECODER_TABLE_MIX_(loop, mix)                                                      \
    {                                                                                           \
        {loop<2, false, mix>, loop<3, false, mix>, loop<4, false, mix>, loop<5, false, mix>}, { \
            loop<2, true, mix>, loop<3, true, mix>, loop<4, true, mix>, loop<5, true, mix>      \
        }                                                                                       \
    }
#define G726_DECODER_TABLE(loop)                                  \
    {                                                             \
        {                                                         \
            G726_DECODER_TABLE_MIX_(loop, g726_mix::library),     \
                G726_DECODER_TABLE_MIX_(loop, g726_mix::standard) \
        }                                                         \
    }

// The loops of each code width, indexed by code width - 2 (the decoder's as
// g726_decoder_table says). The AVX2 tables exist where G726_HAVE_AVX2_LOOP
// is 1; call them only where g726_loop_available says so.
extern const g726_encoders g726_portable_encoders[4];
extern const g726_decoder_table g726_portable_decoders;
extern const g726_encoders g726_avx2_encoders[4];
extern const g726_decoder_table g726_avx2_decoders;

// The loop for a call of n samples at code width bits (2..5). An unchosen or
// unavailable loop runs the portable one. Inline, as every call looks its
// loop up.
inline g726_encode_fn g726_encoder_loop(int32_t loop, int32_t bits, int32_t n) {
    const g726_encoders *table = g726_portable_encoders;
    if constexpr (G726_HAVE_AVX2_LOOP) {
        if (loop == G726_LOOP_AVX2) table = g726_avx2_encoders;
    }
    return n == 1 ? table[bits - 2].one_sample : table[bits - 2].samples;
}
// The loops that decode to G.711 (g726_g711.h), indexed by law - 1, then
// as g726_decoder_table: the portable predictor only, which keeps the
// tables small for an output that is not the libraries' main one.
extern const g726_decoder_table g726_g711_decoders[2];
inline g726_decode_fn g726_g711_decoder_loop(int32_t law, int32_t bits, bool lsb_first,
                                             bool standard_mix) {
    return g726_g711_decoders[law - 1].loops[standard_mix][lsb_first][bits - 2];
}

inline g726_decode_fn g726_decoder_loop(int32_t loop, int32_t bits, bool lsb_first,
                                        bool standard_mix) {
    if constexpr (G726_HAVE_AVX2_LOOP) {
        if (loop == G726_LOOP_AVX2)
            return g726_avx2_decoders.loops[standard_mix][lsb_first][bits - 2];
    }
    return g726_portable_decoders.loops[standard_mix][lsb_first][bits - 2];
}
