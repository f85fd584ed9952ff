// g726_dec.cpp - the decoder's entry points: handle lifecycle and the decode
// call
#include "g726_dec.h"

#include <cstdlib>
#include <cstring>

#include "codec/g726_loop_choice.h"
#include "codec/g726_state.h"

namespace {

bool valid_format(int format) {
    const int bits = format & ~G726_DEC_LSB_FIRST;
    return bits >= G726_MIN_CODE_BITS && bits <= G726_MAX_CODE_BITS;
}

int format_of(const g726_dec_state &state) {
    return state.codeBits | (state.lsbFirst ? G726_DEC_LSB_FIRST : 0);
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
    if (!valid_format(*format)) return G726_DEC_ERR_FORMAT;
    // The tables and any held bits belong to the format the stream started
    // with; a running handle keeps it.
    if (state->started && *format != format_of(*state)) return G726_DEC_ERR_FORMAT;
    state->codeBits = *format & ~G726_DEC_LSB_FIRST;
    state->lsbFirst = (*format & G726_DEC_LSB_FIRST) != 0;
    return G726_DEC_OK;
}

G726_DEC_API int g726_dec(void *handle, const g726_dec_input *in, int16_t *out, int *count) {
    if (handle == nullptr || in == nullptr || out == nullptr || count == nullptr ||
        in->data == nullptr)
        return G726_DEC_ERR_NULL;
    if (in->length <= 0 || in->length > G726_DEC_MAX_LENGTH) return G726_DEC_ERR_LENGTH;
    auto *state = static_cast<g726_dec_state *>(handle);
    if (state->codeBits == 0) return G726_DEC_ERR_FORMAT;

    if (!state->started) {
        g726_dec_reset(state);
        state->started = 1;
    }
    const int32_t loop =
        g726_loop_for_call(state, static_cast<int32_t>(int64_t{in->length} * 8 / state->codeBits));
    const g726_decode_fn decode = g726_decoder_loop(loop, state->codeBits, state->lsbFirst != 0);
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
