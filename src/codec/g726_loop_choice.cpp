// g726_loop_choice.cpp - which loops this processor can run: the processor
// check, shared by the encoder and the decoder
#include "codec/g726_loop_choice.h"

#if G726_HAVE_AVX2_LOOP
#include <cpuid.h>
#endif

namespace {

#if G726_HAVE_AVX2_LOOP
// The register state the operating system saves on a context switch (XCR0):
// the SSE (XMM) and AVX (upper YMM) halves of the vector registers.
constexpr unsigned kXcr0Sse = 1u << 1;
constexpr unsigned kXcr0Avx = 1u << 2;
// ... and AVX-512's mask registers and the upper halves of ZMM0-15 and ZMM16-31.
constexpr unsigned kXcr0Avx512 = 7u << 5;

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

bool cpu_has_avx512() {
    if (!cpu_has_avx2()) return false;
    unsigned xcr0_lo, xcr0_hi;
    __asm__("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
    if ((xcr0_lo & kXcr0Avx512) != kXcr0Avx512) return false;
    unsigned eax, ebx, ecx, edx;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    const unsigned needed = bit_AVX512F | bit_AVX512BW | bit_AVX512DQ | bit_AVX512VL;
    return (ebx & needed) == needed;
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

bool g726_avx512_available() {
#if G726_HAVE_AVX2_LOOP
    return cpu_has_avx512();
#else
    return false;
#endif
}
