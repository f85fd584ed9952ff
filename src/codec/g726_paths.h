// g726_paths.h - the encoder loops, and the choice between them
//
// Every path produces the same bytes. The portable scalar loop always exists;
// faster ones are used where the processor has what they need. The choice is
// made when a handle is reset and kept in the handle, so no global state is
// involved.
#pragma once

#include <cstdint>

struct g726_enc_state;

enum g726_path : int32_t {
    G726_PATH_NONE = 0,    // not chosen yet (a record fresh from g726_enc_init)
    G726_PATH_SCALAR = 1,  // portable C++
    G726_PATH_AVX2 = 2,    // x86-64 with AVX2, BMI1/2 and LZCNT
};
inline constexpr int32_t G726_PATH_COUNT = 3;

// Encodes n samples (host-order 16-bit, any alignment) on the handle's path
// and width, packing into out; returns the number of bytes written.
using g726_encode_fn = int32_t (*)(g726_enc_state *state, const unsigned char *samples, int32_t n,
                                   unsigned char *out);

// Whether this build and this processor can run the path.
bool g726_path_available(int32_t path);

// The fastest available path.
int32_t g726_best_path();

// The loop of a path (which must be available) for code width bits (2..5).
g726_encode_fn g726_path_encoder(int32_t path, int32_t bits);
