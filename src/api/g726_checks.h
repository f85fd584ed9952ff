// g726_checks.h - the argument checks of the entry points that are more
// than a null test, named so that tests can reach their edges directly
#pragma once

#include <cstdint>

#include "codec/g726_tables.h"
#include "g726_dec.h"

inline constexpr bool g726_valid_code_bits(int bits) {
    return bits >= G726_MIN_CODE_BITS && bits <= G726_MAX_CODE_BITS;
}

// A decoder format: a code width, with or without the least significant
// bit first flag, and nothing else.
inline constexpr bool g726_valid_dec_format(int format) {
    // One output at most: A-law or mu-law.
    if ((format & G726_DEC_ALAW) && (format & G726_DEC_ULAW)) return false;
    return g726_valid_code_bits(
        format & ~(G726_DEC_LSB_FIRST | G726_DEC_STANDARD_MIX | G726_DEC_ALAW | G726_DEC_ULAW));
}

// A decode call takes 1 .. G726_DEC_MAX_LENGTH bytes, so that the samples it
// writes always fit *count.
inline constexpr bool g726_valid_dec_length(int32_t length) {
    return length > 0 && length <= G726_DEC_MAX_LENGTH;
}
static_assert(G726_DEC_OUTPUT_BOUND(G726_DEC_MAX_LENGTH, G726_MIN_CODE_BITS) <= INT32_MAX);
