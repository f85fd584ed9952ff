// g726_enc_state.h - the record behind an encoder handle
#pragma once

#include <cstdint>

#include "codec/g726_fixed.h"
#include "codec/g726_tables.h"

// Everything one encoder needs: g726_enc_init allocates it zero-filled, the
// first encode call runs g726_enc_reset on it, and every later call continues
// from it. The coding fields carry the G.726 variable names; scale factors
// (yu, y) have 9 fractional bits, yl 15, predictor coefficients 14.
struct g726_enc_state {
    g726_rate_tables tables;  // the table set of codeBits, bound by the reset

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

    uint8_t packAcc;   // bits of the byte being packed, right-aligned
    int32_t packFree;  // free bit positions in that byte, 1..8

    int32_t path;  // the encoder loop (g726_path), chosen by the reset
};

// Starting values of the coding state (G.726's reset values).
inline constexpr uint8_t G726_RESET_MANT = 32;
inline constexpr int32_t G726_RESET_YU = 544;
inline constexpr int32_t G726_RESET_YL = 34816;

// Binds the table set of codeBits (which must be 2..5), sets the starting
// values of the histories, scale factors and packing, and picks the fastest
// encoder loop this processor runs; leaves every other field as it is, so
// the zero-fill of g726_enc_init supplies the rest.
void g726_enc_reset(g726_enc_state *state);
