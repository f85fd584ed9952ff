// g726_enc.cpp - the encoder's entry points: handle lifecycle and the encode
// call
#include "g726_enc.h"

#include <cstdlib>
#include <cstring>

#include "api/g726_checks.h"
#include "codec/g726_loop_choice.h"
#include "codec/g726_state.h"

namespace {

// Out of line: it runs once a stream, and kept inline it would make every
// call save more registers.
[[gnu::noinline, gnu::cold]] void start_stream(g726_enc_state *state) {
    g726_enc_reset(state);
    state->started = 1;
}

}  // namespace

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
    if (!g726_valid_code_bits(*format)) return G726_ENC_ERR_FORMAT;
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
    // A started stream has a valid width: setFormat accepts no other, and
    // none while a stream runs.
    if (!state->started) [[unlikely]] {
        if (!g726_valid_code_bits(state->codeBits)) return G726_ENC_ERR_FORMAT;
        start_stream(state);
    }

    const int32_t nsamples = in->length >> 1;  // an odd last byte is ignored
    const int32_t loop = g726_loop_for_call(state, nsamples);
    const g726_encode_fn encode = g726_encoder_loop(loop, state->codeBits, nsamples);
    *count = encode(state, reinterpret_cast<const unsigned char *>(in->samples), nsamples, out);
    return G726_ENC_OK;
}

G726_ENC_API int g726_enc_deInit(void **handle) {
    if (handle == nullptr || *handle == nullptr) return G726_ENC_ERR_NULL;
    std::free(*handle);
    *handle = nullptr;
    return G726_ENC_OK;
}

}  // extern "C"
