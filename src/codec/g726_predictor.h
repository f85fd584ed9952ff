// g726_predictor.h - the two-pole, six-zero adaptive predictor, portable form:
// the coefficient updates (UPA1, UPA2, LIMC, LIMD, UPB), the histories
// (FLOAT), the products (FMULT) and their sum, the signal estimate (ACCUM)
//
// A predictor class holds the coefficients and histories for the length of a
// call: load() copies them out of the record, update() runs one sample and
// store() writes them back. The history comes in two forms, one for long
// calls and one for calls of one sample. g726_predictor_avx2.h has the vector
// form; all compute exactly this.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "codec/g726_fixed.h"
#include "codec/g726_tables.h"

// What one codeword reconstructs to, before anything adapts.
struct g726_recon {
    int32_t sgn;  // the codeword's sign bit
    int32_t dql;  // log of the dequantized magnitude (7 fraction bits); negative for 0
    int32_t mag;  // dequantized magnitude, 0..23296
    int32_t dq;   // quantized difference
    int32_t sr;   // reconstructed signal, a full 32-bit sum
    int32_t pk0;  // sign of dq + sez: -1, 0 or +1
    int32_t dqs;  // sign of dq: -1, 0 or +1
    bool tr;      // transition: a large difference while a tone is present
};

// The pole coefficients' limits, 14 fractional bits. LIMC: |a2| <= 0.75.
// LIMD: |a1| <= 0.9375 - a2, which keeps the two-pole section stable. UPA2:
// the a1 term of a2's update is limited to -256 .. 255 (1/64).
inline constexpr int32_t G726_A2_LIMIT = 12288;
inline constexpr int32_t G726_A1_A2_LIMIT = 15360;
inline constexpr int32_t G726_FA1_MIN = -256, G726_FA1_MAX = 255;

// UPA2, UPA1, LIMC, LIMD: the sign-sign gradient update of the pole
// coefficients a1 (a[0]) and a2 (a[1]) for a new pk0, with their leaks.
struct g726_poles {
    int32_t a0, a1;
};

G726_ALWAYS_INLINE g726_poles g726_update_poles(int32_t a0, int32_t a1, const int32_t pk[2],
                                                int32_t pk0) {
    const int32_t fa1 = g726_clamp((-(a0 * pk[0] * pk0)) >> 5, G726_FA1_MIN, G726_FA1_MAX);
    const int32_t a1_new =
        g726_clamp(a1 + 128 * pk0 * pk[1] + fa1 - (a1 >> 7), -G726_A2_LIMIT, G726_A2_LIMIT);
    const int32_t a0_limit = G726_A1_A2_LIMIT - a1_new;
    return {g726_clamp(a0 + 192 * pk0 * pk[0] - (a0 >> 8), -a0_limit, a0_limit), a1_new};
}

// UPB: a zero coefficient's step of 128 towards the sign of dq times the sign
// of its history value (a mask), less its leak.
template <int Bits>
G726_ALWAYS_INLINE int32_t g726_update_zero(int32_t b, int32_t step, int32_t hist_sign) {
    return b + ((step ^ hist_sign) - hist_sign) - (b >> g726_width<Bits>::leak);
}

// The zero coefficients move by at most 128 a sample and leak by b >> 8
// (b >> 9 at 40 kbit/s), so |b| never passes 128 << 9, and the pole
// coefficients are clamped to G726_A1_A2_LIMIT + G726_A2_LIMIT: coef >> 2 is
// at most 16384 in magnitude. The floating-point form of each such magnitude, mantissa in
// bits 0..7 and exponent in bits 8..15, spares the products a bit count.
inline constexpr uint32_t G726_MAX_COEF_MAGNITUDE = (128 << 9) >> 2;
static_assert(((G726_A1_A2_LIMIT + G726_A2_LIMIT) >> 2) <= G726_MAX_COEF_MAGNITUDE);
inline constexpr auto g726_coef_floats = [] {
    std::array<uint16_t, G726_MAX_COEF_MAGNITUDE + 1> table{};
    for (uint32_t m = 0; m <= G726_MAX_COEF_MAGNITUDE; ++m) {
        const g726_hist f = g726_hist_from_magnitude(m, 0);
        table[m] = static_cast<uint16_t>(f.mant | f.exp << 8);
    }
    return table;
}();

// g726_fmult(g726_float_from_int(coef >> 2), h) for a coefficient as G.726
// keeps it. With e the exponent sum, the standard's shift left by e - 19 or
// right by 19 - e is (p << e) >> 19 in one expression; p < 256 and e <= 31
// keep it inside 64 bits. The result keeps only the low 16 bits of the
// signed product: a product past 32767 wraps, as in the standard's 16-bit
// arithmetic.
G726_ALWAYS_INLINE int32_t g726_product(int32_t coef, const g726_hist &h) {
    const int32_t c = coef >> 2;
    const int32_t c_sign = c >> 31;
    const uint32_t entry = g726_coef_floats[static_cast<uint32_t>((c ^ c_sign) - c_sign)];
    const uint32_t p = ((entry & 0xFF) * static_cast<uint32_t>(h.mant) + 48) >> 4;
    const uint32_t e = (entry >> 8) + static_cast<uint32_t>(h.exp);
    const auto r = static_cast<int32_t>((uint64_t{p} << e) >> 19);
    const int32_t sign = c_sign ^ h.sign;
    return static_cast<int16_t>((r ^ sign) - sign);
}

// The new sr history value: the reconstructed signal saturated to 16 bits of
// magnitude.
G726_ALWAYS_INLINE g726_hist g726_sr_hist(int32_t sr) {
    return g726_hist_from_magnitude(g726_saturate_magnitude(g726_magnitude(sr)), sr >> 31);
}

// The new dq history value. The sign is the codeword's: a negative codeword
// of magnitude zero stays negative. The antilog puts the magnitude's leading
// one at bit dex, the log's integer part, so the bit length needs no count;
// it is known before the magnitude is, which shortens the chain from one
// sample to the next.
G726_ALWAYS_INLINE g726_hist g726_dq_hist(const g726_recon &r) {
    const int32_t dex = (r.dql >> 7) & 15;
    const int32_t exp = (dex + 1) & ~(r.dql >> 31);  // 0 for magnitude 0
    return {g726_mantissa(static_cast<uint32_t>(r.mag), dex), exp, -r.sgn};
}

// The portable predictor's history in the form of long calls. The dq history
// slides by one place a sample; rather than move six values, it lives in a
// ring written twice, at head and at head + 6, so that dq[i] is always the
// run of six from head on. Loading and storing it widens and narrows every
// value, which a call of many samples repays.
struct g726_ring_history {
    int32_t dq_mant[12], dq_exp[12], dq_sign[12];
    int32_t head;  // 0..5
    g726_hist recent_sr[2];

    G726_ALWAYS_INLINE g726_hist dq(int i) const {
        return {dq_mant[head + i], dq_exp[head + i], dq_sign[head + i]};
    }
    G726_ALWAYS_INLINE int32_t dq_sign_mask(int i) const { return dq_sign[head + i]; }
    G726_ALWAYS_INLINE g726_hist sr(int i) const { return recent_sr[i]; }

    G726_ALWAYS_INLINE void push(const g726_hist &sr_new, const g726_hist &dq_new) {
        recent_sr[1] = recent_sr[0];
        recent_sr[0] = sr_new;
        head = head == 0 ? 5 : head - 1;
        dq_mant[head] = dq_mant[head + 6] = dq_new.mant;
        dq_exp[head] = dq_exp[head + 6] = dq_new.exp;
        dq_sign[head] = dq_sign[head + 6] = dq_new.sign;
    }

    template <class Record>
    G726_ALWAYS_INLINE void load(const Record &s) {
        head = 0;
        for (int i = 0; i < 6; ++i) {
            const g726_hist h = g726_hist_from_float(s.dq[i]);
            dq_mant[i] = dq_mant[i + 6] = h.mant;
            dq_exp[i] = dq_exp[i + 6] = h.exp;
            dq_sign[i] = dq_sign[i + 6] = h.sign;
        }
        for (int i = 0; i < 2; ++i) recent_sr[i] = g726_hist_from_float(s.sr[i]);
    }
    template <class Record>
    G726_ALWAYS_INLINE void store(Record &s) const {
        for (int i = 0; i < 6; ++i) s.dq[i] = g726_float_from_hist(dq(i));
        for (int i = 0; i < 2; ++i) s.sr[i] = g726_float_from_hist(recent_sr[i]);
    }
};

// The history of a one-sample call, in the record's own three-byte form:
// loading and storing it is a copy of 24 bytes, and each product widens its
// value. The six dq values are loaded one place up, so that the one new
// value goes in below them and nothing moves; a second sample would need a
// move, and a call of two samples or more takes the ring instead.
struct g726_one_sample_history {
    g726_float recent_sr[2];
    g726_float window[7];
    int32_t pos;  // dq[0] is window[pos]: 1 once loaded, 0 once the sample is in

    G726_ALWAYS_INLINE g726_hist dq(int i) const { return g726_hist_from_float(window[pos + i]); }
    G726_ALWAYS_INLINE int32_t dq_sign_mask(int i) const { return -int32_t{window[pos + i].sign}; }
    G726_ALWAYS_INLINE g726_hist sr(int i) const { return g726_hist_from_float(recent_sr[i]); }

    G726_ALWAYS_INLINE void push(const g726_hist &sr_new, const g726_hist &dq_new) {
        recent_sr[1] = recent_sr[0];
        recent_sr[0] = g726_float_from_hist(sr_new);
        window[--pos] = g726_float_from_hist(dq_new);
    }

    template <class Record>
    G726_ALWAYS_INLINE void load(const Record &s) {
        std::memcpy(recent_sr, s.sr, sizeof recent_sr);
        std::memcpy(&window[1], s.dq, sizeof s.dq);
        pos = 1;
    }
    template <class Record>
    G726_ALWAYS_INLINE void store(Record &s) const {
        std::memcpy(s.sr, recent_sr, sizeof recent_sr);
        std::memcpy(s.dq, &window[pos], sizeof s.dq);
    }
};

// The portable predictor, over either form of the history.
template <class History>
struct g726_portable_predictor {
    int32_t a[2], b[6], pk[2];
    History hist;
    int32_t se, sez;

    template <class Record>
    G726_ALWAYS_INLINE void load(const Record &s) {
        for (int i = 0; i < 2; ++i) a[i] = s.a[i], pk[i] = s.pk[i];
        for (int i = 0; i < 6; ++i) b[i] = s.b[i];
        hist.load(s);
        se = s.se, sez = s.sez;
    }
    template <class Record>
    G726_ALWAYS_INLINE void store(Record &s) const {
        for (int i = 0; i < 2; ++i) s.a[i] = a[i], s.pk[i] = pk[i];
        for (int i = 0; i < 6; ++i) s.b[i] = b[i];
        hist.store(s);
        s.se = se, s.sez = sez;
    }
    int32_t a2() const { return a[1]; }

    template <int Bits>
    G726_ALWAYS_INLINE void update(const g726_recon &r) {
        if (r.tr) [[unlikely]] {
            a[0] = a[1] = 0;
            for (int32_t &v : b) v = 0;
        } else {
            const g726_poles poles = g726_update_poles(a[0], a[1], pk, r.pk0);
            a[0] = poles.a0;
            a[1] = poles.a1;
            for (int i = 0; i < 6; ++i) {
                b[i] = g726_update_zero<Bits>(b[i], 128 * r.dqs, hist.dq_sign_mask(i));
            }
        }
        pk[1] = pk[0];
        pk[0] = r.pk0 | 1;  // zero counts as positive

        hist.push(g726_sr_hist(r.sr), g726_dq_hist(r));

        int32_t zeros = 0;
        for (int i = 0; i < 6; ++i) zeros += g726_product(b[i], hist.dq(i));
        const int32_t all = zeros + g726_product(a[0], hist.sr(0)) + g726_product(a[1], hist.sr(1));
        sez = zeros >> 1;
        se = all >> 1;
    }
};

// For calls of many samples, and for calls of one.
using g726_scalar_predictor = g726_portable_predictor<g726_ring_history>;
using g726_one_sample_predictor = g726_portable_predictor<g726_one_sample_history>;
