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

// Two of GCC's passes cost a one-sample call more than they save. The
// straight-line vectorizer puts the six zero-coefficient updates into
// vectors and takes them out again for the products (17 instructions a
// call); partial redundancy elimination keeps values alive across the
// sample and spills them (13 a call).
#if defined(__GNUC__) && !defined(__clang__)
#define G726_ONE_SAMPLE_CODE __attribute__((optimize("no-tree-slp-vectorize", "no-tree-pre")))
#else
#define G726_ONE_SAMPLE_CODE
#endif

// A one-sample call is straight-line code on the record's own form of the
// history: from two or three samples on, widening it pays.
template <int Bits>
G726_ONE_SAMPLE_CODE int32_t encode_one_sample_portable(g726_enc_state *state,
                                                        const unsigned char *sample, int32_t,
                                                        unsigned char *out) {
    return g726_encode_loop<Bits, g726_one_sample_predictor>(state, sample, 1, out);
}

template <int Bits, bool LsbFirst>
int32_t decode_portable(g726_dec_state *state, const unsigned char *bytes, int32_t n,
                        unsigned char *out) {
    return g726_decode_loop<Bits, LsbFirst, g726_scalar_predictor>(state, bytes, n, out);
}

#if G726_HAVE_AVX2_LOOP
// The register state the operating system saves on a context switch (XCR0):
// the SSE (XMM) and AVX (upper YMM) halves of the vector registers.
constexpr unsigned kXcr0Sse = 1u << 1;
constexpr unsigned kXcr0Avx = 1u << 2;

// CPUID and XGETBV, asked each time a handle chooses: no state of its own.
// Each leaf is read only once the highest leaf of its range says it exists.
// LZCNT has a bit of its own in leaf 0x80000001, and must be checked: where
// it is missing, the instruction runs as BSR and gives another answer.
bool cpu_has_avx2() {
    unsigned eax, ebx, ecx, edx;
    // GCC's __get_cpuid_max returns unsigned, Clang's int.
    if (static_cast<unsigned>(__get_cpuid_max(0, nullptr)) < 7) return false;
    __cpuid(1, eax, ebx, ecx, edx);
    if (!(ecx & bit_AVX) || !(ecx & bit_OSXSAVE)) return false;
    unsigned xcr0_lo, xcr0_hi;
    __asm__("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
    if ((xcr0_lo & (kXcr0Sse | kXcr0Avx)) != (kXcr0Sse | kXcr0Avx)) return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    if (!(ebx & bit_AVX2) || !(ebx & bit_BMI) || !(ebx & bit_BMI2)) return false;
    if (static_cast<unsigned>(__get_cpuid_max(0x80000000, nullptr)) < 0x80000001) return false;
    __cpuid(0x80000001, eax, ebx, ecx, edx);
    return (ecx & bit_LZCNT) != 0;
}
#endif

}  // namespace

const g726_encoders g726_portable_encoders[4] = {
    {encode_portable<2>, encode_one_sample_portable<2>},
    {encode_portable<3>, encode_one_sample_portable<3>},
    {encode_portable<4>, encode_one_sample_portable<4>},
    {encode_portable<5>, encode_one_sample_portable<5>},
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
