// g726_loop_choice.cpp - loop selection, and the processor check beside it
#include "codec/g726_loop_choice.h"

#include "codec/g726_coder.h"

#if G726_HAVE_AVX2_LOOP
#include <cpuid.h>
#endif

namespace {

template <int Bits>
int32_t encode_portable(g726_enc_state *state, const unsigned char *samples, int32_t n,
                        unsigned char *out) {
    return g726_encode_loop<Bits, g726_scalar_predictor>(state, samples, n, out);
}

// GCC's straight-line vectorizer puts the six zero-coefficient updates of a
// one-sample call into vectors and takes them out again for the products,
// which costs more instructions than it saves (17 a call).
#if defined(__GNUC__) && !defined(__clang__)
#define G726_SCALAR_ONLY __attribute__((optimize("no-tree-slp-vectorize")))
#else
#define G726_SCALAR_ONLY
#endif

// A one-sample call is straight-line code on the record's own form of the
// history: from two or three samples on, widening it pays.
template <int Bits>
G726_SCALAR_ONLY int32_t encode_one_portable(g726_enc_state *state, const unsigned char *sample,
                                             int32_t, unsigned char *out) {
    return g726_encode_loop<Bits, g726_short_call_predictor>(state, sample, 1, out);
}

template <int Bits, bool LsbFirst>
int32_t decode_portable(g726_dec_state *state, const unsigned char *bytes, int32_t n,
                        unsigned char *out) {
    return g726_decode_loop<Bits, LsbFirst, g726_scalar_predictor>(state, bytes, n, out);
}

#if G726_HAVE_AVX2_LOOP
// Three CPUID leaves and XGETBV, asked each time a handle chooses: no state
// of its own. Every processor that reports AVX and OSXSAVE also has leaf 7,
// and every x86-64 one has leaf 0x80000001. LZCNT has a bit of its own
// there, and must be checked: where it is missing, the instruction runs as
// BSR and gives another answer.
bool cpu_has_avx2() {
    unsigned eax, ebx, ecx, edx;
    __cpuid(1, eax, ebx, ecx, edx);
    if (!(ecx & bit_AVX) || !(ecx & bit_OSXSAVE)) return false;
    // The operating system must save the YMM registers (XCR0 bits 1 and 2).
    unsigned xcr0_lo, xcr0_hi;
    __asm__("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
    if ((xcr0_lo & 6) != 6) return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    if (!(ebx & bit_AVX2) || !(ebx & bit_BMI) || !(ebx & bit_BMI2)) return false;
    __cpuid(0x80000001, eax, ebx, ecx, edx);
    return (ecx & bit_LZCNT) != 0;
}
#endif

}  // namespace

const g726_encoders g726_portable_encoders[4] = {
    {encode_portable<2>, encode_one_portable<2>},
    {encode_portable<3>, encode_one_portable<3>},
    {encode_portable<4>, encode_one_portable<4>},
    {encode_portable<5>, encode_one_portable<5>},
};
const g726_decode_fn g726_portable_decoders[2][4] = {
    {decode_portable<2, false>, decode_portable<3, false>, decode_portable<4, false>,
     decode_portable<5, false>},
    {decode_portable<2, true>, decode_portable<3, true>, decode_portable<4, true>,
     decode_portable<5, true>},
};

bool g726_loop_available(int32_t loop) {
    switch (loop) {
        case G726_LOOP_PORTABLE:
            return true;
#if G726_HAVE_AVX2_LOOP
        case G726_LOOP_AVX2:
            return cpu_has_avx2();
#endif
        default:
            return false;
    }
}

int32_t g726_best_loop() {
    return g726_loop_available(G726_LOOP_AVX2) ? G726_LOOP_AVX2 : G726_LOOP_PORTABLE;
}
