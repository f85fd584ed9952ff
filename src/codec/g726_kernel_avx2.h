// g726_kernel_avx2.h - the AVX2 encoder loops (x86-64 with GCC or Clang)
#pragma once

#include "codec/g726_paths.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define G726_HAVE_AVX2_PATH 1
// The loops of widths 2..5. Call only where g726_cpu_has_avx2() holds.
extern const g726_encode_fn g726_avx2_encoders[4];
// Whether the processor and the operating system support AVX2, BMI1, BMI2,
// LZCNT and POPCNT.
bool g726_cpu_has_avx2();
#else
#define G726_HAVE_AVX2_PATH 0
#endif
