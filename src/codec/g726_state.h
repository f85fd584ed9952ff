// g726_state.h - the records behind encoder and decoder handles, and their
// reset to G.726's starting values
//
// Both directions run the same coding state: the encoder keeps the decoder's
// half of G.726 to track the far end, and the decoder is that half alone.
// The handles' records add what each direction needs around it: the encoder
// packs codewords into bytes, the decoder unpacks them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/g726_fixed.h"
#include "codec/g726_scale.h"

// The coding state. Fields carry the G.726 variable names; scale factors
// (yu, y) have 9 fractional bits, yl 15, predictor coefficients 14.
struct g726_coding_state {
    g726_float sr[2];  // reconstructed signal, newest first
    g726_float dq[6];  // quantized difference, newest first
    int32_t a[2];      // pole predictor coefficients a1, a2
    int32_t b[6];      // zero predictor coefficients b1..b6
    int32_t pk[2];     // sign (+1/-1) of dq + sez, one and two samples back
    int32_t ap;        // speed control: 0..497; at 256 and above only yu counts
    int32_t yu;        // fast scale factor, 544..5120
    int32_t yl;        // slow scale factor, 34816..327679
    int32_t dms;       // short-term average of F
    int32_t dml;       // long-term average of F
    int32_t td;        // tone detected, 0 or 1
    int32_t se;        // signal estimate for the next sample
    int32_t sez;       // the zero predictor's part of se
    int32_t y;         // quantizer scale factor for the next sample, 544..5120

    int32_t codeBits;  // 2..5 bits per codeword; 0 until set
    int32_t started;   // 1 once the reset has run
};
// The vector predictor loads and stores the two histories as one run of 24
// bytes, sr[0], sr[1], dq[0] .. dq[5], directly followed by the coefficients.
static_assert(offsetof(g726_coding_state, dq) == offsetof(g726_coding_state, sr) + 6);
static_assert(offsetof(g726_coding_state, a) == offsetof(g726_coding_state, sr) + 24);

// Everything one encoder needs: g726_enc_init allocates it zero-filled, the
// first encode call runs g726_enc_reset on it, and every later call continues
// from it.
struct g726_enc_state : g726_coding_state {
    uint8_t packAcc;   // bits of the byte being packed, right-aligned
    int32_t packFree;  // free bit positions in that byte, 1..8

    int32_t loop;        // the encoder loop (g726_loop); unchosen at first
    int32_t loopWarmup;  // samples encoded before the loop was chosen
};

// Everything one decoder needs, allocated zero-filled in the same way.
struct g726_dec_state : g726_coding_state {
    int32_t lsbFirst;     // 1 for the RFC 3551 packing, 0 for most significant bit first
    int32_t standardMix;  // 1 for the sign-magnitude scale-factor mix, 0 for the library's
    int32_t law;          // the output: 16-bit samples, or G.711 bytes (g726_law)
    uint32_t unpackAcc;   // bits of a codeword begun by an earlier call
    int32_t unpackHeld;   // how many, 0 .. codeBits - 1

    int32_t loop;        // the decoder loop (g726_loop); unchosen at first
    int32_t loopWarmup;  // samples decoded before the loop was chosen
};

// Starting values of the coding state (G.726's reset values): the history
// values are zeros (whose mantissa is 32), and both scale factors start at
// the smallest, yl with its 6 more fractional bits.
inline constexpr uint8_t G726_RESET_MANT = 32;
inline constexpr int32_t G726_RESET_YU = G726_SCALE_MIN;
inline constexpr int32_t G726_RESET_YL = G726_SCALE_MIN << 6;

// Sets the starting values of the histories and scale factors; leaves every
// other field as it is, so the zero-fill of the record supplies the rest.
// The loops take their tables from the code width, a compile-time constant.
inline void g726_coding_reset(g726_coding_state *state) {
    for (g726_float &f : state->sr) f.mant = G726_RESET_MANT;
    for (g726_float &f : state->dq) f.mant = G726_RESET_MANT;
    state->pk[0] = state->pk[1] = 1;
    state->yu = G726_RESET_YU;
    state->yl = G726_RESET_YL;
    state->y = G726_RESET_YU;
}

// The coding reset, and an empty byte to pack into.
inline void g726_enc_reset(g726_enc_state *state) {
    g726_coding_reset(state);
    state->packFree = 8;
    state->packAcc = 0;
}

// The coding reset, and no bits held.
inline void g726_dec_reset(g726_dec_state *state) {
    g726_coding_reset(state);
    state->unpackAcc = 0;
    state->unpackHeld = 0;
}
