// g726_loops.cpp - loop selection, and the processor check beside it
#include "codec/g726_loops.h"

#include "codec/g726_loop.h"
#include "codec/g726_loops_avx2.h"

#if G726_HAVE_AVX2_LOOP
#include <cpuid.h>
#endif

namespace {

template <int Bits>
int32_t encode_portable(g726_enc_state *state, const unsigned char *samples, int32_t n,
                        unsigned char *out) {
    return g726_encode_loop<Bits, g726_scalar_predictor>(state, samples, n, out);
}

template <int Bits, bool LsbFirst>
int32_t decode_portable(g726_dec_state *state, const unsigned char *bytes, int32_t n,
                        unsigned char *out) {
    return g726_decode_loop<Bits, LsbFirst, g726_scalar_predictor>(state, bytes, n, out);
}

constexpr g726_encode_fn portable_encoders[4] = {
    encode_portable<2>, encode_portable<3>, encode_portable<4>, encode_portable<5>};
constexpr g726_decode_fn portable_decoders[2][4] = {
    {decode_portable<2, false>, decode_portable<3, false>, decode_portable<4, false>,
     decode_portable<5, false>},
    {decode_portable<2, true>, decode_portable<3, true>, decode_portable<4, true>,
     decode_portable<5, true>},
};

#if G726_HAVE_AVX2_LOOP
// Two CPUID leaves and XGETBV, asked each time a handle chooses: no state of
// its own. Every processor that reports AVX and OSXSAVE also has leaf 7.
bool cpu_has_avx2() {
    unsigned eax, ebx, ecx, edx;
    __cpuid(1, eax, ebx, ecx, edx);
    if (!(ecx & bit_AVX) || !(ecx & bit_OSXSAVE)) return false;
    // The operating system must save the YMM registers (XCR0 bits 1 and 2).
    unsigned xcr0_lo, xcr0_hi;
    __asm__("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
    if ((xcr0_lo & 6) != 6) return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & bit_AVX2) && (ebx & bit_BMI) && (ebx & bit_BMI2);
}
#endif

}  // namespace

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

g726_encode_fn g726_encoder_loop(int32_t loop, int32_t bits) {
#if G726_HAVE_AVX2_LOOP
    if (loop == G726_LOOP_AVX2) return g726_avx2_encoders[bits - 2];
#endif
    (void)loop;
    return portable_encoders[bits - 2];
}

g726_decode_fn g726_decoder_loop(int32_t loop, int32_t bits, bool lsb_first) {
#if G726_HAVE_AVX2_LOOP
    if (loop == G726_LOOP_AVX2) return g726_avx2_decoders[lsb_first][bits - 2];
#endif
    (void)loop;
    return portable_decoders[lsb_first][bits - 2];
}
