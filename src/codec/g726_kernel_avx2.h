// g726_kernel_avx2.h - the AVX2 encoder loops (x86-64 with GCC or Clang)
#pragma once

#include <cstdint>

#include "codec/g726_fixed.h"
#include "codec/g726_paths.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define G726_HAVE_AVX2_PATH 1
// The loops of widths 2..5. Call only where g726_cpu_has_avx2() holds.
extern const g726_encode_fn g726_avx2_encoders[4];
// Whether the processor and the operating system support AVX2, BMI1, BMI2,
// LZCNT and POPCNT.
bool g726_cpu_has_avx2();
// The vector loop's eight products, g726_fmult(g726_float_from_int(coef >> 2),
// hist), for tests; same conditions.
void g726_avx2_products(const int32_t coef[8], const g726_float hist[8], int32_t out[8]);
#else
#define G726_HAVE_AVX2_PATH 0
#endif
