// g726_paths.cpp - encoder loop selection
#include "codec/g726_paths.h"

#include "codec/g726_kernel.h"
#include "codec/g726_kernel_avx2.h"

#if G726_HAVE_AVX2_PATH
#include <cpuid.h>
#endif

namespace {

constexpr g726_encode_fn scalar_encoders[4] = {
    g726_encode_scalar<2>,
    g726_encode_scalar<3>,
    g726_encode_scalar<4>,
    g726_encode_scalar<5>,
};

}  // namespace

#if G726_HAVE_AVX2_PATH
// Asked of the processor each time: a handful of instructions at reset,
// and no state of its own.
bool g726_cpu_has_avx2() {
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool avx = (ecx & bit_AVX) && (ecx & bit_OSXSAVE);
    const bool popcnt = ecx & bit_POPCNT;
    if (!avx || !popcnt) return false;
    // The operating system must save the YMM registers (XCR0 bits 1 and 2).
    unsigned xcr0_lo, xcr0_hi;
    __asm__("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
    if ((xcr0_lo & 6) != 6) return false;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    if (!(ebx & bit_AVX2) || !(ebx & bit_BMI) || !(ebx & bit_BMI2)) return false;
    if (!__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx)) return false;
    return ecx & bit_LZCNT;
}
#endif

bool g726_path_available(int32_t path) {
    switch (path) {
        case G726_PATH_SCALAR:
            return true;
#if G726_HAVE_AVX2_PATH
        case G726_PATH_AVX2:
            return g726_cpu_has_avx2();
#endif
        default:
            return false;
    }
}

int32_t g726_best_path() {
    return g726_path_available(G726_PATH_AVX2) ? G726_PATH_AVX2 : G726_PATH_SCALAR;
}

g726_encode_fn g726_path_encoder(int32_t path, int32_t bits) {
#if G726_HAVE_AVX2_PATH
    if (path == G726_PATH_AVX2) return g726_avx2_encoders[bits - 2];
#endif
    (void)path;
    return scalar_encoders[bits - 2];
}
