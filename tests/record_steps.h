// record_steps.h - the coding state stepped by hand, one codeword at a
// time, on a record: what the per-stage tests and benchmarks drive, with the
// same rules the loops run.
#pragma once

#include <cstdint>

#include "codec/g726_coder.h"
#include "codec/g726_predictor.h"
#include "codec/g726_quantizer.h"
#include "codec/g726_scale.h"
#include "codec/g726_state.h"
#include "codec/g726_tables.h"

namespace g726_test {

// The quantizer and the dequantizer under the record's scale factor:
// record_quantize returns the codeword of difference d (the low codeBits
// bits), record_dequantize the magnitude of codeword `code`.
inline uint8_t record_quantize(const g726_coding_state *state, int32_t d) {
    return g726_with_width(state->codeBits, [&](auto bits) {
        return static_cast<uint8_t>(g726_quantize<bits>(d, state->y).code);
    });
}

inline int32_t record_dequantize(const g726_coding_state *state, uint32_t code) {
    const g726_rate_tables &tables = g726_rate_table_sets[state->codeBits - G726_MIN_CODE_BITS];
    return g726_antilog(
        g726_reconstruction_log(tables.dqln[code & ((1u << state->codeBits) - 1)], state->y));
}

// The adaptation of one codeword: reconstructs the quantized difference,
// updates the predictor, histories, speed control and scale factors, and
// leaves in the record the se and y that the next sample is quantized with.
inline void record_adapt(g726_coding_state *state, uint32_t I) {
    g726_with_width(state->codeBits, [&](auto bits) {
        I &= g726_width<bits>::mask;
        g726_scale sc;
        sc.load(*state);
        g726_one_sample_predictor pred;
        pred.load(*state);
        g726_adapt_step<bits>(sc, pred, I, g726_width<bits>::tables.dqln[I]);
        sc.store(*state);
        pred.store(*state);
    });
}

}  // namespace g726_test
