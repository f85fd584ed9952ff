// g726_lanes_portable.h - the lane operations of g726_lanes.h on the
// compiler's generic vectors (GCC and Clang vector extensions): sixteen
// 32-bit lanes as four vectors of four, the width of an SSE2 register on
// any x86-64 and of a NEON one on ARM, and scalar code where there are
// none.
//
// Four vectors of the register's width rather than one of sixteen lanes:
// GCC breaks a vector wider than the target's registers into pieces, but
// then does comparisons, minima and maxima lane by lane in scalar code.
// The shifts by a lane's own count, which SSE2 lacks, are float multiplies
// by a power of two: exact on the small values the coder shifts so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct g726_portable_lanes {
    static constexpr int kLanes = 16;
    static constexpr int kWidth = 4;  // lanes in one vector
    static constexpr int kParts = kLanes / kWidth;
    using N = int32_t __attribute__((vector_size(4 * kWidth)));
    using NU = uint32_t __attribute__((vector_size(4 * kWidth)));
    using NF = float __attribute__((vector_size(4 * kWidth)));
    struct V {
        N part[kParts];
    };

    static V load(const int32_t *p) {
        V r;
        std::memcpy(&r, p, sizeof r);
        return r;
    }
    static void store(int32_t *p, V a) { std::memcpy(p, &a, sizeof a); }
    static V zero() { return set1(0); }
    static V set1(int32_t x) {
        V r;
        for (N &n : r.part) n = N{} + x;
        return r;
    }

    // Wrapping arithmetic, on the unsigned form.
    static V add(V a, V b) {
        return each(a, b, [](N x, N y) { return as_signed(as_unsigned(x) + as_unsigned(y)); });
    }
    static V sub(V a, V b) {
        return each(a, b, [](N x, N y) { return as_signed(as_unsigned(x) - as_unsigned(y)); });
    }
    // a with the sign of s applied (s is -1, 0 or +1): a * s.
    static V apply_sign(V a, V s) {
        return each(a, s, [](N x, N sign) {
            const N negative = sign >> 31;
            return ((x ^ negative) - negative) & (sign != 0);
        });
    }
    // a (0 .. 2^15 - 1) times the low half of b (0 .. 255 there).
    static V mul16(V a, V b) {
        return each(a, b, [](N x, N y) { return x * (y & 0xFFFF); });
    }
    // A value in 16-bit range times one in 0 .. 2^15: no product leaves
    // 32 bits.
    static V mul_int16(V a, V b) {
        return each(a, b, [](N x, N y) { return x * y; });
    }
    // The low 16 bits of each lane as a signed value.
    static V wrap16(V a) { return sra<16>(shl<16>(a)); }
    // a, negated where s is negative.
    static V negate_where_negative(V a, V s) {
        return each(a, s, [](N x, N sign) {
            const N negative = sign >> 31;
            return as_signed(as_unsigned(x ^ negative) - as_unsigned(negative));
        });
    }

    static V bit_and(V a, V b) {
        return each(a, b, [](N x, N y) { return x & y; });
    }
    static V bit_or(V a, V b) {
        return each(a, b, [](N x, N y) { return x | y; });
    }
    static V bit_xor(V a, V b) {
        return each(a, b, [](N x, N y) { return x ^ y; });
    }
    static V bit_not(V a) {
        return each(a, [](N x) { return ~x; });
    }

    template <int K>
    static V shl(V a) {
        return each(a, [](N x) { return as_signed(as_unsigned(x) << K); });
    }
    template <int K>
    static V sra(V a) {
        return each(a, [](N x) { return x >> K; });
    }
    template <int K>
    static V srl(V a) {
        return each(a, [](N x) { return as_signed(as_unsigned(x) >> K); });
    }
    // v << n and v >> n by each lane's count, for 0 <= v < 2^24: v times
    // 2^n or 2^-n as a float, which is exact, truncated. shl_small: n and
    // the result below 2^24. srl_small: n 0 .. 32 (32 gives 0).
    static V shl_small(V v, V n) {
        return each(v, n, [](N x, N count) { return scaled(x, (127 + count) << 23); });
    }
    static V srl_small(V v, V n) {
        return each(v, n, [](N x, N count) { return scaled(x, (127 - count) << 23); });
    }

    static V min(V a, V b) {
        return each(a, b, [](N x, N y) { return blend(x < y, x, y); });
    }
    static V max(V a, V b) {
        return each(a, b, [](N x, N y) { return blend(x > y, x, y); });
    }
    static V min_u(V a, V b) {
        return each(a, b, [](N x, N y) { return blend(as_unsigned(x) < as_unsigned(y), x, y); });
    }
    static V clamp(V a, int32_t lo, int32_t hi) { return min(max(a, set1(lo)), set1(hi)); }
    static V abs(V a) {
        return each(a, [](N x) {
            const N s = x >> 31;
            return as_signed(as_unsigned(x ^ s) - as_unsigned(s));
        });
    }
    // Unsigned 16-bit subtraction that stops at 0, on values below 2^16.
    static V subs_u16(V a, V b) {
        return each(a, b, [](N x, N y) { return (x - y) & (x > y); });
    }

    // All ones where the comparison holds.
    static V cmpgt(V a, V b) {
        return each(a, b, [](N x, N y) { return x > y; });
    }
    static V cmpeq(V a, V b) {
        return each(a, b, [](N x, N y) { return x == y; });
    }
    // mask ? a : b, lane by lane (mask all ones or all zeros).
    static V select(V mask, V a, V b) {
        V r;
        for (int i = 0; i < kParts; ++i) r.part[i] = blend(mask.part[i], a.part[i], b.part[i]);
        return r;
    }

    // The IEEE single-precision bits of each lane, a value 0 .. 2^24.
    static V float_bits(V a) {
        return each(a, [](N x) { return reinterpret_cast<N>(__builtin_convertvector(x, NF)); });
    }

    // table[index] in each lane; index 0 .. N - 1.
    template <int Entries>
    static V lookup(const int32_t *table, V index) {
        int32_t at[kLanes], r[kLanes];
        store(at, index);
        for (int i = 0; i < kLanes; ++i) r[i] = table[at[i]];
        return load(r);
    }

    // Sixteen 16-bit samples at p, one a lane, sign-extended.
    static V load_samples(const int16_t *p) {
        using S = int16_t __attribute__((vector_size(2 * kWidth)));
        V r;
        for (int i = 0; i < kParts; ++i) {
            S s;
            std::memcpy(&s, p + kWidth * i, sizeof s);
            r.part[i] = __builtin_convertvector(s, N);
        }
        return r;
    }
    // Sixteen codewords at p, one a lane.
    static V load_codes(const uint8_t *p) {
        int32_t r[kLanes];
        for (int i = 0; i < kLanes; ++i) r[i] = p[i];
        return load(r);
    }
    static void store_codes(uint8_t *p, V a) {
        int32_t r[kLanes];
        store(r, a);
        for (int i = 0; i < kLanes; ++i) p[i] = static_cast<uint8_t>(r[i]);
    }
    // Lanes already in 16-bit range.
    static void store_samples(int16_t *p, V a) {
        using S = int16_t __attribute__((vector_size(2 * kWidth)));
        for (int i = 0; i < kParts; ++i) {
            const S s = __builtin_convertvector(a.part[i], S);
            std::memcpy(p + kWidth * i, &s, sizeof s);
        }
    }
    // All ones in the lanes whose count is above step.
    static V lanes_below(V counts, int32_t step) {
        return each(counts, [step](N c) { return c > step; });
    }

  private:
    static NU as_unsigned(N x) { return reinterpret_cast<NU>(x); }
    static N as_signed(NU x) { return reinterpret_cast<N>(x); }
    static N blend(N mask, N a, N b) { return (a & mask) | (b & ~mask); }

    template <class Op>
    static V each(V a, Op op) {
        V r;
        for (int i = 0; i < kParts; ++i) r.part[i] = op(a.part[i]);
        return r;
    }
    template <class Op>
    static V each(V a, V b, Op op) {
        V r;
        for (int i = 0; i < kParts; ++i) r.part[i] = op(a.part[i], b.part[i]);
        return r;
    }
    // v times the power of two whose float bits are 'power' (a biased
    // exponent 95 .. 150 in bits 23..30): exactly v * 2^(e - 127).
    static N scaled(N v, N power) {
        return __builtin_convertvector(__builtin_convertvector(v, NF) * reinterpret_cast<NF>(power),
                                       N);
    }
};
