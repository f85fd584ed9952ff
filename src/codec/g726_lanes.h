// g726_lanes.h - the coder of sixteen independent channels at once, one
// sample of each per step, in sixteen 32-bit lanes
//
// One channel's samples form a serial chain (each prediction needs the
// previous sample's whole update), but separate channels have no chain
// between them: here each lane is a channel and every step of the
// algorithm runs on all sixteen lanes together (two AVX2 registers, four
// SSE2 or NEON ones: two or more independent chains, so that one's
// latency hides behind the other's work). The code is written once
// against a vector type V and its operations (g726_lanes_portable.h,
// g726_lanes_avx2.h), and every lane computes exactly what the one-channel
// coder of g726_coder.h computes: the same codewords, the same decoded
// samples, the same state.
//
// Forms that differ from the one-channel code, because a vector does some
// things cheaply and others not at all:
//   - the quantizer counts the decision levels below the normalised log
//     magnitude (a compare per level) instead of looking the interval up;
//   - the tables indexed by codeword are symmetric in the sign, so they are
//     looked up by the magnitude index, at most 16 entries: in registers;
//   - the log of a magnitude and every floating-point form come from the
//     int-to-float conversion, which is exact below 2^24;
//   - the history values are kept as mant | (32 - exp) << 16 | sign << 24;
//   - products with a sign (+1, 0, -1) apply the sign instead of
//     multiplying, and shifts by a lane's own count are of small values
//     only, which a vector unit without such shifts does with a float
//     multiply by a power of two.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/g726_fixed.h"
#include "codec/g726_predictor.h"
#include "codec/g726_scale.h"
#include "codec/g726_tables.h"

inline constexpr int G726_LANES = 16;

// The coding state of sixteen channels, one lane each, in the layout a
// vector loads: every variable is a run of sixteen values.
struct alignas(64) g726_lane_state {
    int32_t a0[G726_LANES], a1[G726_LANES];  // pole coefficients a1, a2
    int32_t b[6][G726_LANES];                // zero coefficients b1..b6
    int32_t pk0[G726_LANES], pk1[G726_LANES];
    int32_t srh[2][G726_LANES];  // reconstructed signal, newest first, as history values
    int32_t dqh[6][G726_LANES];  // quantized difference, newest first, as history values
    int32_t ap[G726_LANES], yl[G726_LANES], dms[G726_LANES], dml[G726_LANES];
    int32_t td[G726_LANES], se[G726_LANES], sez[G726_LANES], y[G726_LANES];
};

// A history value in a lane: the mantissa in bits 0..7 (alone in the low
// half, which the products multiply), G726_LANE_HISTORY_EXP less the
// exponent in bits 16..23, and the sign as all ones in bits 24..31. Zero,
// the reset value, has mantissa 32 and exponent 0.
inline constexpr int32_t G726_LANE_HISTORY_EXP = 32;
inline constexpr int32_t G726_LANE_ZERO_HISTORY = 32 | G726_LANE_HISTORY_EXP << 16;

template <class O>
G726_ALWAYS_INLINE typename O::V g726_lane_history(typename O::V mant, typename O::V exp_field,
                                                   typename O::V sign_mask) {
    return O::bit_or(O::bit_or(mant, O::template shl<16>(exp_field)),
                     O::template shl<24>(sign_mask));
}

// The G.726 reset of one lane.
inline void g726_lane_reset(g726_lane_state &s, int lane) {
    s.a0[lane] = s.a1[lane] = 0;
    for (auto &b : s.b) b[lane] = 0;
    s.pk0[lane] = s.pk1[lane] = 1;
    for (auto &h : s.srh) h[lane] = G726_LANE_ZERO_HISTORY;
    for (auto &h : s.dqh) h[lane] = G726_LANE_ZERO_HISTORY;
    s.ap[lane] = s.dms[lane] = s.dml[lane] = s.td[lane] = s.se[lane] = s.sez[lane] = 0;
    s.y[lane] = G726_SCALE_MIN;
    s.yl[lane] = G726_SCALE_MIN << 6;
}

// The state of one group of lanes in registers (or wherever the compiler
// keeps them) for the length of a run of steps. O is the operations class
// of a vector type O::V.
//
// Everything here is forced inline into the kernels' runs, in every build:
// a vector passed to a function compiled without the run's target options
// travels by another convention (GCC's -Wpsabi note), so no such call may
// be left, not even at -O0.
template <class O>
struct g726_lane_vars {
    using V = typename O::V;
    V a0, a1, b[6], pk0, pk1, srh[2], dqh[6], ap, yl, dms, dml, td, se, sez, y;

    G726_ALWAYS_INLINE void load(const g726_lane_state &s) {
        a0 = O::load(s.a0), a1 = O::load(s.a1);
        for (int i = 0; i < 6; ++i) b[i] = O::load(s.b[i]), dqh[i] = O::load(s.dqh[i]);
        pk0 = O::load(s.pk0), pk1 = O::load(s.pk1);
        srh[0] = O::load(s.srh[0]), srh[1] = O::load(s.srh[1]);
        ap = O::load(s.ap), yl = O::load(s.yl);
        dms = O::load(s.dms), dml = O::load(s.dml), td = O::load(s.td);
        se = O::load(s.se), sez = O::load(s.sez), y = O::load(s.y);
    }
    G726_ALWAYS_INLINE void store(g726_lane_state &s) const {
        O::store(s.a0, a0), O::store(s.a1, a1);
        for (int i = 0; i < 6; ++i) O::store(s.b[i], b[i]), O::store(s.dqh[i], dqh[i]);
        O::store(s.pk0, pk0), O::store(s.pk1, pk1);
        O::store(s.srh[0], srh[0]), O::store(s.srh[1], srh[1]);
        O::store(s.ap, ap), O::store(s.yl, yl);
        O::store(s.dms, dms), O::store(s.dml, dml), O::store(s.td, td);
        O::store(s.se, se), O::store(s.sez, sez), O::store(s.y, y);
    }
    // Keeps the lanes where keep is all ones as they were in old.
    G726_ALWAYS_INLINE void keep_lanes(V keep, const g726_lane_vars &old) {
        a0 = O::select(keep, old.a0, a0), a1 = O::select(keep, old.a1, a1);
        pk0 = O::select(keep, old.pk0, pk0), pk1 = O::select(keep, old.pk1, pk1);
        for (int i = 0; i < 6; ++i) {
            b[i] = O::select(keep, old.b[i], b[i]);
            dqh[i] = O::select(keep, old.dqh[i], dqh[i]);
        }
        srh[0] = O::select(keep, old.srh[0], srh[0]), srh[1] = O::select(keep, old.srh[1], srh[1]);
        ap = O::select(keep, old.ap, ap), yl = O::select(keep, old.yl, yl);
        dms = O::select(keep, old.dms, dms);
        dml = O::select(keep, old.dml, dml), td = O::select(keep, old.td, td);
        se = O::select(keep, old.se, se), sez = O::select(keep, old.sez, sez);
        y = O::select(keep, old.y, y);
    }
};

// The per-width constants a lane kernel needs: the decision levels, and the
// tables of the magnitude index (the codeword's low bits, one's
// complemented when the codeword is negative).
template <int Bits>
struct g726_lane_tables {
    using W = g726_width<Bits>;
    static constexpr int levels = (1 << (Bits - 1)) - 1;
    static constexpr int indices = 1 << (Bits - 1);
    // dqln, w and f by magnitude index, padded to 16 entries.
    static constexpr auto by_index = [] {
        struct Tables {
            int32_t dqln[16], w[16], f[16];
        } t{};
        for (int i = 0; i < indices; ++i) {
            t.dqln[i] = W::tables.dqln[i];
            t.w[i] = W::tables.w[i];
            t.f[i] = W::tables.f[i];
        }
        return t;
    }();
};

// The floating-point form of magnitudes 0..65535, from the int-to-float
// conversion: the biased exponent less 126 is the bit length (0 for 0, by
// the saturating subtraction), and the top five fraction bits are the
// mantissa's below its leading one (all zero for 0, whose mantissa is 32).
// The exponent is stored as 32 less the bit length, ready for the
// product's shift count.
template <class O>
G726_ALWAYS_INLINE typename O::V g726_lane_history_of(typename O::V magnitude,
                                                      typename O::V sign_mask) {
    using V = typename O::V;
    const V bits = O::float_bits(magnitude);
    const V exp_field = O::sub(O::set1(G726_LANE_HISTORY_EXP),
                               O::subs_u16(O::template srl<23>(bits), O::set1(126)));
    const V mant = O::bit_or(O::bit_and(O::template srl<18>(bits), O::set1(31)), O::set1(32));
    return g726_lane_history<O>(mant, exp_field, sign_mask);
}

// FMULT: coefficient (14 fractional bits, its float taken of coef >> 2)
// times history value, wrapped to 16 bits, in every lane. With ec and eh
// the two bit lengths, the standard's (p << (ec + eh)) >> 19 is
// (p << 13) >> (32 - ec - eh): the history's exponent field less ec. A
// count of 32 gives 0.
template <class O>
G726_ALWAYS_INLINE typename O::V g726_lane_product(typename O::V coef, typename O::V hist) {
    using V = typename O::V;
    const V bits = O::float_bits(O::abs(O::template sra<2>(coef)));
    const V ec = O::subs_u16(O::template srl<23>(bits), O::set1(126));
    // The coefficient's mantissa times 2^9, below 2^15; the history's low
    // half is its mantissa alone. ((m + 48) >> 4) << 13 is then the
    // product plus 48 << 9 with its low 13 bits cleared.
    const V mc9 =
        O::bit_or(O::bit_and(O::template srl<9>(bits), O::set1(31 << 9)), O::set1(32 << 9));
    const V p13 = O::bit_and(O::add(O::mul16(mc9, hist), O::set1(48 << 9)), O::set1(~8191));
    const V count = O::sub(O::bit_and(O::template srl<16>(hist), O::set1(0xFF)), ec);
    const V shifted = O::srl_small(p13, count);
    // The product's sign is the sign bit of coef ^ hist (coef >> 2 keeps
    // the coefficient's sign).
    return O::negate_where_negative(shifted, O::bit_xor(coef, hist));
}

// -1, 0 or +1 by the sign of each lane.
template <class O>
G726_ALWAYS_INLINE typename O::V g726_lane_sign(typename O::V v) {
    return O::sub(O::cmpgt(O::zero(), v), O::cmpgt(v, O::zero()));
}

// The decoder's half of G.726 in every lane, for a codeword given as its
// magnitude index (its low bits, one's complemented when it is negative)
// and its sign (all ones when negative): reconstruction, transition,
// predictor, histories, speed control, scale factors, and the next se and
// y. Returns the reconstructed signal sr.
template <int Bits, class O>
G726_ALWAYS_INLINE typename O::V g726_lane_adapt(g726_lane_vars<O> &s, typename O::V index,
                                                 typename O::V neg, typename O::V standard_mix) {
    using V = typename O::V;
    using T = g726_lane_tables<Bits>;
    const V dqln = O::template lookup<T::indices>(T::by_index.dqln, index);

    // ADDA, ANTILOG.
    const V dql = O::add(dqln, O::template sra<2>(s.y));
    const V dex = O::bit_and(O::template sra<7>(dql), O::set1(15));
    const V dqt = O::add(O::set1(128), O::bit_and(dql, O::set1(127)));
    const V nonnegative = O::bit_not(O::template sra<31>(dql));
    const V mag = O::bit_and(O::template sra<7>(O::shl_small(dqt, dex)), nonnegative);

    // TRANS: only while a tone is present.
    const V thr =
        O::shl_small(O::add(O::set1(32), O::bit_and(O::template sra<10>(s.yl), O::set1(31))),
                     O::template sra<15>(s.yl));
    const V big = O::cmpgt(mag, O::template sra<2>(O::add(thr, O::add(thr, thr))));
    const V tr = O::bit_and(big, O::cmpgt(s.td, O::zero()));  // all ones for a transition

    const V dq = O::sub(O::bit_xor(mag, neg), neg);
    const V sr = O::add(s.se, dq);
    const V pk0 = g726_lane_sign<O>(O::add(s.sez, dq));
    const V dqs = g726_lane_sign<O>(dq);

    // UPA2, UPA1, LIMC, LIMD. The signs multiply as signs: pk0 * pk is pk0
    // with pk's sign applied.
    const V pk0_pk0 = O::apply_sign(pk0, s.pk0);
    const V fa1 = O::clamp(O::template sra<5>(O::sub(O::zero(), O::apply_sign(s.a0, pk0_pk0))),
                           G726_FA1_MIN, G726_FA1_MAX);
    V a1 = O::add(O::add(s.a1, O::template shl<7>(O::apply_sign(pk0, s.pk1))),
                  O::sub(fa1, O::template sra<7>(s.a1)));
    a1 = O::clamp(a1, -G726_A2_LIMIT, G726_A2_LIMIT);
    const V a0_limit = O::sub(O::set1(G726_A1_A2_LIMIT), a1);
    V a0 = O::add(s.a0, O::sub(O::apply_sign(O::set1(192), pk0_pk0), O::template sra<8>(s.a0)));
    a0 = O::min(O::max(a0, O::sub(O::zero(), a0_limit)), a0_limit);
    const V not_tr = O::bit_not(tr);
    s.a0 = O::bit_and(a0, not_tr);
    s.a1 = O::bit_and(a1, not_tr);

    // UPB: a step of 128 towards sign(dq) x sign(history), less the leak.
    const V step = O::template shl<7>(dqs);
    for (int i = 0; i < 6; ++i) {
        const V signed_step = O::negate_where_negative(step, s.dqh[i]);
        const V b =
            O::add(s.b[i], O::sub(signed_step, O::template sra<g726_width<Bits>::leak>(s.b[i])));
        s.b[i] = O::bit_and(b, not_tr);
    }
    s.pk1 = s.pk0;
    s.pk0 = O::bit_or(pk0, O::set1(1));  // zero counts as positive

    // FLOAT: the new history values. The dq value's bit length is its log's
    // integer part plus one (the antilog puts the leading one at bit dex).
    s.srh[1] = s.srh[0];
    s.srh[0] = g726_lane_history_of<O>(O::min_u(O::abs(sr), O::set1(G726_MAX_MAGNITUDE)),
                                       O::template sra<31>(sr));
    for (int i = 5; i > 0; --i) s.dqh[i] = s.dqh[i - 1];
    const V dq_exp = O::bit_and(O::add(dex, O::set1(1)), nonnegative);
    const V dq_mant = O::bit_or(O::srl_small(O::template shl<5>(mag), dex), O::set1(32));
    s.dqh[0] = g726_lane_history<O>(dq_mant, O::sub(O::set1(G726_LANE_HISTORY_EXP), dq_exp), neg);

    // FMULT, ACCUM: the next signal estimate.
    V zeros = O::wrap16(g726_lane_product<O>(s.b[0], s.dqh[0]));
    for (int i = 1; i < 6; ++i)
        zeros = O::add(zeros, O::wrap16(g726_lane_product<O>(s.b[i], s.dqh[i])));
    const V poles = O::add(O::wrap16(g726_lane_product<O>(s.a0, s.srh[0])),
                           O::wrap16(g726_lane_product<O>(s.a1, s.srh[1])));
    s.sez = O::template sra<1>(zeros);
    s.se = O::template sra<1>(O::add(zeros, poles));

    // TONE, FILTA, FILTB, SUBTC, FILTC, TRIGA.
    s.td = O::bit_and(O::cmpgt(O::set1(G726_TONE_A2), s.a1), O::set1(1));
    const V F = O::template shl<4>(O::template lookup<T::indices>(T::by_index.f, index));
    s.dms = O::add(s.dms, O::add(F, O::template sra<5>(O::sub(O::zero(), s.dms))));
    s.dml = O::add(s.dml, O::add(F, O::template sra<7>(O::sub(O::zero(), s.dml))));
    const V spread = O::abs(O::sub(O::template shl<2>(s.dms), s.dml));
    const V unsteady =
        O::bit_or(O::bit_or(O::cmpgt(O::set1(G726_UNSTEADY_SCALE), s.y), O::cmpgt(s.td, O::zero())),
                  O::bit_not(O::cmpgt(O::template sra<3>(s.dml), spread)));
    const V ap = O::add(O::add(s.ap, O::template sra<4>(O::sub(O::zero(), s.ap))),
                        O::bit_and(unsteady, O::set1(32)));
    s.ap = O::select(tr, O::set1(G726_FAST_AP), ap);

    // FUNCTW, FILTD, LIMB, FILTE, LIMA, MIX (g726_mix): the library's rule
    // shifts the whole sum once, rounding towards minus infinity; the
    // standard's adds the product's truncated magnitude with the
    // difference's sign. The difference is within 16 bits (yu and yl / 64
    // are 544 .. 5120) and al is 0 .. 64, as mul_int16 needs.
    const V w = O::template lookup<T::indices>(T::by_index.w, index);
    const V yu = O::clamp(O::add(O::add(s.y, w), O::template sra<5>(O::sub(O::zero(), s.y))),
                          G726_SCALE_MIN, G726_SCALE_MAX);
    s.yl = O::add(s.yl, O::add(yu, O::template sra<6>(O::sub(O::zero(), s.yl))));
    const V al = O::min(O::template sra<2>(s.ap), O::set1(G726_FAST_AP >> 2));
    // Both rules, the group's chosen by the mask: a few operations of a
    // step's hundreds, where a variant of every run would double the
    // kernels' code and compile time.
    const V dif = O::sub(yu, O::template sra<6>(s.yl));
    const V by_library = O::template sra<6>(O::add(s.yl, O::mul_int16(dif, al)));
    const V product = O::template sra<6>(O::mul_int16(O::abs(dif), al));
    const V by_standard = O::add(O::template sra<6>(s.yl), O::apply_sign(product, dif));
    s.y = O::select(standard_mix, by_standard, by_library);
    return sr;
}

// Minus the number of decision levels First .. First + Count - 1 below dln
// in every lane: the compares' all-ones masks summed as a balanced tree,
// unfolded at compile time (a loop over an array of masks is one that GCC
// leaves rolled, with the masks on the stack).
template <int Bits, int First, int Count, class O>
G726_ALWAYS_INLINE typename O::V g726_lane_levels_below(typename O::V dln) {
    if constexpr (Count == 1) {
        return O::cmpgt(dln, O::set1(g726_width<Bits>::tables.levels[First]));
    } else {
        return O::add(g726_lane_levels_below<Bits, First, Count / 2, O>(dln),
                      g726_lane_levels_below<Bits, First + Count / 2, Count - Count / 2, O>(dln));
    }
}

// One sample of every lane through the encoder: its codeword. standard_mix
// is all ones in the lanes that mix the standard's way (g726_lane_adapt).
template <int Bits, class O>
G726_ALWAYS_INLINE typename O::V g726_lane_encode(g726_lane_vars<O> &s, typename O::V sample,
                                                  typename O::V standard_mix) {
    using V = typename O::V;
    using T = g726_lane_tables<Bits>;
    // G.726's 14 bits: divided by 4, rounding towards zero.
    const V x =
        O::template sra<2>(O::add(sample, O::bit_and(O::template sra<31>(sample), O::set1(3))));
    const V d = O::sub(x, s.se);
    const V m = O::min_u(O::abs(d), O::set1(G726_MAX_MAGNITUDE));
    // LOG: with the float's biased exponent and its top seven fraction bits
    // side by side, bits >> 16 is the log with 7 fractional bits plus
    // 127 << 7, for m >= 1. The log of 0 is 0, but no decision level is
    // below -125 and y / 4 is at least 136, so a dln of 0 - y / 4 is below
    // every level, as is the far lower one m = 0 gives here; the offset and
    // y / 4, known before the sample, are subtracted as one.
    static_assert(g726_width<Bits>::tables.levels[0] + (G726_SCALE_MIN >> 2) > 0);
    const V dln = O::sub(O::template srl<16>(O::float_bits(m)),
                         O::add(O::template sra<2>(s.y), O::set1(127 << 7)));
    // QUAN: the number of decision levels below dln.
    const V interval = O::sub(O::zero(), g726_lane_levels_below<Bits, 0, T::levels, O>(dln));
    const V negative = O::template sra<31>(d);
    const V mask = O::set1((1 << Bits) - 1);
    // Negative: the one's complement. Non-negative in the lowest interval:
    // all ones at widths 3..5 (no all-zero codeword), 0 at width 2.
    // The interval is the codeword's magnitude index, and the adaptation
    // starts from it (and the sign) without waiting for the codeword.
    V code = O::select(negative, O::sub(mask, interval), interval);
    V neg = negative;
    if constexpr (Bits != 2) {
        const V lowest = O::cmpeq(interval, O::zero());
        neg = O::bit_or(negative, lowest);
        code = O::select(lowest, mask, code);
    }
    g726_lane_adapt<Bits>(s, interval, neg, standard_mix);
    return code;
}

// One codeword of every lane through the decoder: the 16-bit output
// sample, four times the reconstructed signal, clamped.
template <int Bits, class O>
G726_ALWAYS_INLINE typename O::V g726_lane_decode(g726_lane_vars<O> &s, typename O::V code,
                                                  typename O::V standard_mix) {
    using V = typename O::V;
    const V neg = O::sub(O::zero(), O::template srl<Bits - 1>(code));
    const V index = O::bit_and(O::bit_xor(code, neg), O::set1(g726_lane_tables<Bits>::indices - 1));
    const V sr = g726_lane_adapt<Bits>(s, index, neg, standard_mix);
    return O::clamp(O::template shl<2>(sr), -32768, 32767);
}
