// g726_dec.cpp - the decoder's entry points: handle lifecycle and the decode
// call
#include "g726_dec.h"

#include <cstdlib>
#include <cstring>

#include "api/g726_checks.h"
#include "codec/g726_g711.h"
#include "codec/g726_loop_choice.h"
#include "codec/g726_state.h"

namespace {

int format_of(const g726_dec_state &state) {
    return state.codeBits | (state.lsbFirst ? G726_DEC_LSB_FIRST : 0) |
           (state.standardMix ? G726_DEC_STANDARD_MIX : 0) |
           (state.law == static_cast<int32_t>(g726_law::alaw) ? G726_DEC_ALAW : 0) |
           (state.law == static_cast<int32_t>(g726_law::ulaw) ? G726_DEC_ULAW : 0);
}

// Out of line: it runs once a stream, and kept inline it would make every
// call save more registers.
[[gnu::noinline, gnu::cold]] void start_stream(g726_dec_state *state) {
    g726_dec_reset(state);
    state->started = 1;
}

}  // namespace

extern "C" {

G726_DEC_API int g726_dec_init(void **handle) {
    if (handle == nullptr) return G726_DEC_ERR_NULL;
    void *memory = std::malloc(sizeof(g726_dec_state));
    if (memory == nullptr) return G726_DEC_ERR_ALLOC;
    std::memset(memory, 0, sizeof(g726_dec_state));
    *handle = memory;
    return G726_DEC_OK;
}

G726_DEC_API int g726_dec_setFormat(void *handle, const int *format) {
    if (handle == nullptr || format == nullptr) return G726_DEC_ERR_NULL;
    auto *state = static_cast<g726_dec_state *>(handle);
    if (!g726_valid_dec_format(*format)) return G726_DEC_ERR_FORMAT;
    // The tables and any held bits belong to the format the stream started
    // with; a running handle keeps it.
    if (state->started && *format != format_of(*state)) return G726_DEC_ERR_FORMAT;
    state->codeBits =
        *format & ~(G726_DEC_LSB_FIRST | G726_DEC_STANDARD_MIX | G726_DEC_ALAW | G726_DEC_ULAW);
    state->lsbFirst = (*format & G726_DEC_LSB_FIRST) != 0;
    state->standardMix = (*format & G726_DEC_STANDARD_MIX) != 0;
    state->law = static_cast<int32_t>((*format & G726_DEC_ALAW)   ? g726_law::alaw
                                      : (*format & G726_DEC_ULAW) ? g726_law::ulaw
                                                                  : g726_law::none);
    return G726_DEC_OK;
}

G726_DEC_API int g726_dec(void *handle, const g726_dec_input *in, int16_t *out, int *count) {
    if (handle == nullptr || in == nullptr || out == nullptr || count == nullptr ||
        in->data == nullptr)
        return G726_DEC_ERR_NULL;
    if (!g726_valid_dec_length(in->length)) return G726_DEC_ERR_LENGTH;
    auto *state = static_cast<g726_dec_state *>(handle);
    // A started stream has a valid format: setFormat accepts no other, and
    // none while a stream runs.
    if (!state->started) [[unlikely]] {
        if (!g726_valid_code_bits(state->codeBits)) return G726_DEC_ERR_FORMAT;
        start_stream(state);
    }

    // About the codewords the call completes, for the loop choice. Unsigned
    // 32-bit arithmetic holds G726_DEC_MAX_LENGTH * 8, and needs no 64-bit
    // division, which 32-bit processors call a runtime library for.
    const auto ncodes = static_cast<int32_t>(static_cast<uint32_t>(in->length) * 8u /
                                             static_cast<uint32_t>(state->codeBits));
    const int32_t loop = g726_loop_for_call(state, ncodes);
    const g726_decode_fn decode =
        state->law != 0 ? g726_g711_decoder_loop(state->law, state->codeBits, state->lsbFirst != 0,
                                                 state->standardMix != 0)
                        : g726_decoder_loop(loop, state->codeBits, state->lsbFirst != 0,
                                            state->standardMix != 0);
    *count = decode(state, in->data, in->length, reinterpret_cast<unsigned char *>(out));
    return G726_DEC_OK;
}

G726_DEC_API int g726_dec_deInit(void **handle) {
    if (handle == nullptr || *handle == nullptr) return G726_DEC_ERR_NULL;
    std::free(*handle);
    *handle = nullptr;
    return G726_DEC_OK;
}

}  // extern "C"
