// g726_lanes_portable.h - the lane operations of g726_lanes.h on the
// compiler's generic vectors (GCC and Clang vector extensions): sixteen
// 32-bit values that the compiler splits into whatever registers the target
// has, four SSE2 registers on any x86-64, four NEON ones on aarch64, and
// scalar code where there are none. The shifts by a lane's own count, which
// SSE2 lacks, are float multiplies by a power of two: exact on the small
// values the coder shifts so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct g726_portable_lanes {
    static constexpr int kLanes = 16;
    using V = int32_t __attribute__((vector_size(4 * kLanes)));
    using U = uint32_t __attribute__((vector_size(4 * kLanes)));
    using F = float __attribute__((vector_size(4 * kLanes)));

    static V load(const int32_t *p) {
        V r;
        std::memcpy(&r, p, sizeof r);
        return r;
    }
    static void store(int32_t *p, V a) { std::memcpy(p, &a, sizeof a); }
    static V zero() { return set1(0); }
    static V set1(int32_t x) { return V{} + x; }

    // Wrapping arithmetic, on the unsigned form.
    static V add(V a, V b) {
        return reinterpret_cast<V>(reinterpret_cast<U>(a) + reinterpret_cast<U>(b));
    }
    static V sub(V a, V b) {
        return reinterpret_cast<V>(reinterpret_cast<U>(a) - reinterpret_cast<U>(b));
    }
    // a with the sign of s applied (s is -1, 0 or +1): a * s.
    static V apply_sign(V a, V s) {
        const V negative = s >> 31;
        return bit_and(sub(bit_xor(a, negative), negative), s != 0);
    }
    // Products of lanes that hold 0 .. 255, and of a value in 16-bit range
    // and one in 0 .. 2^15: no product leaves 32 bits.
    static V mul16(V a, V b) { return a * b; }
    static V mul_int16(V a, V b) { return a * b; }

    static V bit_and(V a, V b) { return a & b; }
    static V bit_or(V a, V b) { return a | b; }
    static V bit_xor(V a, V b) { return a ^ b; }
    static V bit_not(V a) { return ~a; }

    template <int K>
    static V shl(V a) {
        return reinterpret_cast<V>(reinterpret_cast<U>(a) << K);
    }
    template <int K>
    static V sra(V a) {
        return a >> K;
    }
    template <int K>
    static V srl(V a) {
        return reinterpret_cast<V>(reinterpret_cast<U>(a) >> K);
    }
    // v << n and v >> n by each lane's count, for 0 <= v < 2^24: v times
    // 2^n or 2^-n as a float, which is exact, truncated. shl_small: n and
    // the result below 2^24. srl_small: n 0 .. 32 (32 gives 0).
    static V shl_small(V v, V n) { return scaled(v, add(set1(127), n)); }
    static V srl_small(V v, V n) { return scaled(v, sub(set1(127), n)); }

    static V min(V a, V b) { return select(a < b, a, b); }
    static V max(V a, V b) { return select(a > b, a, b); }
    static V min_u(V a, V b) {
        return select(reinterpret_cast<U>(a) < reinterpret_cast<U>(b), a, b);
    }
    static V clamp(V a, int32_t lo, int32_t hi) { return min(max(a, set1(lo)), set1(hi)); }
    static V abs(V a) {
        const V s = a >> 31;
        return sub(a ^ s, s);
    }
    // Unsigned 16-bit subtraction that stops at 0, on values below 2^16.
    static V subs_u16(V a, V b) { return bit_and(a - b, a > b); }

    // All ones where the comparison holds.
    static V cmpgt(V a, V b) { return a > b; }
    static V cmpeq(V a, V b) { return a == b; }
    // mask ? a : b, lane by lane (mask all ones or all zeros).
    static V select(V mask, V a, V b) { return (a & mask) | (b & ~mask); }

    // The IEEE single-precision bits of each lane, a value 0 .. 2^24.
    static V float_bits(V a) { return reinterpret_cast<V>(__builtin_convertvector(a, F)); }

    // table[index] in each lane; index 0 .. N - 1.
    template <int N>
    static V lookup(const int32_t *table, V index) {
        int32_t r[kLanes];
        for (int i = 0; i < kLanes; ++i) r[i] = table[index[i]];
        return load(r);
    }

    // Sixteen 16-bit samples at p, one a lane, sign-extended.
    static V load_samples(const int16_t *p) {
        int16_t s[kLanes];
        std::memcpy(s, p, sizeof s);
        using S = int16_t __attribute__((vector_size(2 * kLanes)));
        S v;
        std::memcpy(&v, s, sizeof v);
        return __builtin_convertvector(v, V);
    }
    // Sixteen codewords at p, one a lane.
    static V load_codes(const uint8_t *p) {
        using B = uint8_t __attribute__((vector_size(kLanes)));
        B v;
        std::memcpy(&v, p, sizeof v);
        return __builtin_convertvector(v, V);
    }
    static void store_codes(uint8_t *p, V a) {
        using B = uint8_t __attribute__((vector_size(kLanes)));
        const B v = __builtin_convertvector(a, B);
        std::memcpy(p, &v, sizeof v);
    }
    // Lanes already in 16-bit range.
    static void store_samples(int16_t *p, V a) {
        using S = int16_t __attribute__((vector_size(2 * kLanes)));
        const S v = __builtin_convertvector(a, S);
        std::memcpy(p, &v, sizeof v);
    }
    // All ones in the lanes whose count is above step.
    static V lanes_below(V counts, int32_t step) { return counts > step; }

  private:
    // v times 2^(e - 127), e the biased exponent 95 .. 150: the float built
    // from e is exactly that power of two.
    static V scaled(V v, V e) {
        const F scale = reinterpret_cast<F>(shl<23>(e));
        return __builtin_convertvector(__builtin_convertvector(v, F) * scale, V);
    }
};
