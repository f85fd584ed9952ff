// g726_enc.cpp - the exported entry points: handle lifecycle and encode loop
#include "g726_enc.h"

#include <cstdlib>
#include <cstring>

#include "api/g726_enc_state.h"
#include "api/g726_pack.h"
#include "codec/g726_adapt.h"
#include "codec/g726_quantizer.h"

namespace {

bool valid_code_bits(int bits) {
    return bits >= G726_MIN_CODE_BITS && bits <= G726_MAX_CODE_BITS;
}

// G.726 works on 14-bit samples: divide by 4, rounding towards zero (so -1,
// -2 and -3 give 0, like their positive counterparts).
int32_t scale_to_14_bits(int16_t sample) {
    return sample / 4;
}

}  // namespace

void g726_enc_reset(g726_enc_state *state) {
    state->tables = g726_rate_table_sets[state->codeBits - G726_MIN_CODE_BITS];
    for (g726_float &f : state->sr) f.mant = G726_RESET_MANT;
    for (g726_float &f : state->dq) f.mant = G726_RESET_MANT;
    state->pk[0] = state->pk[1] = 1;
    state->yu = G726_RESET_YU;
    state->yl = G726_RESET_YL;
    state->y = G726_RESET_YU;
    state->packFree = 8;
    state->packAcc = 0;
}

extern "C" {

G726_ENC_API int g726_enc_init(void **handle) {
    if (handle == nullptr) return G726_ENC_ERR_NULL;
    void *memory = std::malloc(sizeof(g726_enc_state));
    if (memory == nullptr) return G726_ENC_ERR_ALLOC;
    std::memset(memory, 0, sizeof(g726_enc_state));
    *handle = memory;
    return G726_ENC_OK;
}

G726_ENC_API int g726_enc_setFormat(void *handle, const int *format) {
    if (handle == nullptr || format == nullptr) return G726_ENC_ERR_NULL;
    auto *state = static_cast<g726_enc_state *>(handle);
    if (!valid_code_bits(*format)) return G726_ENC_ERR_FORMAT;
    // The tables and any pending bits belong to the width the stream started
    // with; a running handle keeps it.
    if (state->started && *format != state->codeBits) return G726_ENC_ERR_FORMAT;
    state->codeBits = *format;
    return G726_ENC_OK;
}

G726_ENC_API int g726_enc(void *handle, const g726_enc_input *in, unsigned char *out, int *count) {
    if (handle == nullptr || in == nullptr || out == nullptr || count == nullptr ||
        in->samples == nullptr)
        return G726_ENC_ERR_NULL;
    if (in->length <= 0) return G726_ENC_ERR_LENGTH;
    auto *state = static_cast<g726_enc_state *>(handle);
    if (!valid_code_bits(state->codeBits)) return G726_ENC_ERR_FORMAT;

    *count = 0;
    if (!state->started) {
        g726_enc_reset(state);
        state->started = 1;
    }

    const int32_t nsamples = in->length >> 1;
    const auto *bytes = reinterpret_cast<const unsigned char *>(in->samples);
    const uint32_t mask = (1u << state->codeBits) - 1;
    g726_packer packer{state->packAcc, state->packFree, out};
    for (int32_t k = 0; k < nsamples; ++k) {
        int16_t sample;
        std::memcpy(&sample, bytes + 2 * k, sizeof sample);  // any alignment
        const int32_t d = scale_to_14_bits(sample) - state->se;
        const uint32_t I = g726_enc_quantize(state, d) & mask;
        g726_enc_adapt(state, I);
        packer.put(I, state->codeBits);
    }
    state->packAcc = packer.acc;
    state->packFree = packer.free;
    *count = static_cast<int>(packer.out - out);
    return G726_ENC_OK;
}

G726_ENC_API int g726_enc_deInit(void **handle) {
    if (handle == nullptr || *handle == nullptr) return G726_ENC_ERR_NULL;
    std::free(*handle);
    *handle = nullptr;
    return G726_ENC_OK;
}

}  // extern "C"
