// g726_codeword_decoder.h - the decoder's coding loop on codewords that are
// already unpacked, reporting the scale factor each was decoded with
//
// For the tools' stream detector, which reads every candidate unpacking of a
// stream and models its codewords given the decoder's scale factor. It runs
// the same per-sample code as the decoder library's portable loop. Part of
// the internal core only: neither library exports or contains it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/g726_state.h"

// Decodes n codewords (each in the low codeBits bits of a byte) on a coding
// state that is reset or left by an earlier call, whose codeBits is 2..5.
// Writes each decoded 16-bit sample to samples and, when scale is not null,
// the scale factor y (G726_SCALE_MIN .. G726_SCALE_MAX) its codeword was
// decoded with.
void g726_decode_codewords(g726_coding_state *state, const uint8_t *codes, size_t n,
                           int16_t *samples, int32_t *scale);
