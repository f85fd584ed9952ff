// g726_loops_avx2.h - the encoder and decoder loops with the AVX2 predictor
#pragma once

#include "codec/g726_loops.h"

#if G726_HAVE_AVX2_LOOP
// Indexed by code width - 2 (and for the decoder first by least significant
// bit first). Call only where g726_loop_available(G726_LOOP_AVX2) holds.
extern const g726_encode_fn g726_avx2_encoders[4];
extern const g726_decode_fn g726_avx2_decoders[2][4];
#endif
