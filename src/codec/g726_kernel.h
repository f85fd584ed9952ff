// g726_kernel.h - the per-sample encoder loop, specialised per code width
//
// The state record keeps G.726's variables in the standard's layout. The loop
// works on a copy in the form the arithmetic wants: the scale-factor and
// speed-control variables in g726_scale, the predictor in a predictor class
// (g726_scalar_predictor here, a vector one elsewhere) whose history values
// are split into mantissa, exponent and sign mask so that each product is a
// handful of branch-free integer operations. The code width is a
// compile-time constant, so tables fold and the quantizer is one lookup. The
// copy is loaded once per call and stored back at its end; the results are
// bit for bit those of the plain algorithm.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "api/g726_enc_state.h"
#include "api/g726_pack.h"
#include "codec/g726_fixed.h"
#include "codec/g726_quantizer.h"
#include "codec/g726_tables.h"

#if defined(__GNUC__) || defined(__clang__)
#define G726_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define G726_ALWAYS_INLINE inline
#endif

// ---------------------------------------------------------------------------
// Number formats

// floor(log2 m) for m >= 1 and 0 for m = 0, without a zero test: m | 1 has
// the same top bit as m for m >= 1.
G726_ALWAYS_INLINE int32_t g726_floor_log2(uint32_t m) {
    return 31 - std::countl_zero(m | 1);
}

// The six-bit mantissa of G.726's floating-point form: the top six bits of m,
// with lg = g726_floor_log2(m). For m >= 1 bit 5 is set already; for m = 0
// the OR supplies the standard's mantissa of zero, 32.
G726_ALWAYS_INLINE int32_t g726_mantissa(uint32_t m, int32_t lg) {
    return static_cast<int32_t>(((m << 5) >> lg) | 32);
}

// A predictor history value (a g726_float) ready for the product.
struct g726_hist {
    int32_t mant;  // 32..63
    int32_t exp;   // 0..16
    int32_t sign;  // 0 for non-negative, -1 for negative
};

// g726_float_from_int of a magnitude 0..65535, with the sign given as a mask.
G726_ALWAYS_INLINE g726_hist g726_hist_from_magnitude(uint32_t m, int32_t sign) {
    const int32_t lg = g726_floor_log2(m);
    return {g726_mantissa(m, lg), lg + (m != 0), sign};
}

inline g726_hist g726_hist_from_float(g726_float f) {
    return {f.mant, f.exp, -int32_t{f.sign}};
}

inline g726_float g726_float_from_hist(g726_hist h) {
    return {static_cast<uint8_t>(h.sign & 1), static_cast<uint8_t>(h.exp),
            static_cast<uint8_t>(h.mant)};
}

// g726_fmult(g726_float_from_int(coef >> 2), h). The coefficients stay far
// inside the 16-bit magnitude range (|b| <= 65536 + 127, |a| <= 15360 + 255),
// so no saturation is needed. With e the exponent sum, the standard's shift
// left by e - 19 or right by 19 - e is (p << e) >> 19 in one expression;
// p < 256 and e <= 32 keep it inside 64 bits.
G726_ALWAYS_INLINE int32_t g726_product(int32_t coef, const g726_hist &h) {
    const int32_t c = coef >> 2;
    const int32_t c_sign = c >> 31;
    const uint32_t m = static_cast<uint32_t>((c ^ c_sign) - c_sign);
    const int32_t lg = g726_floor_log2(m);
    const int32_t ec = lg + (m != 0);
    const auto mc = static_cast<uint32_t>(g726_mantissa(m, lg));
    const uint32_t p = (mc * static_cast<uint32_t>(h.mant) + 48) >> 4;
    const auto r = static_cast<int32_t>((uint64_t{p} << (ec + h.exp)) >> 19);
    const int32_t sign = c_sign ^ h.sign;
    return static_cast<int16_t>((r ^ sign) - sign);  // the 16-bit wrap
}

G726_ALWAYS_INLINE int32_t g726_sign_or_zero(int32_t v) {
    return (v > 0) - (v < 0);
}

// ---------------------------------------------------------------------------
// Compile-time facts of one code width

template <int Bits>
struct g726_width {
    static constexpr int32_t mask = (1 << Bits) - 1;
    // The zero predictor leaks more slowly at 40 kbit/s.
    static constexpr int32_t leak = Bits == 5 ? 9 : 8;
    static constexpr const g726_rate_tables &tables = g726_rate_table_sets[Bits - 2];

    // The quantizer as one lookup on dln = log magnitude - (y >> 2). With the
    // log in 0..2047 and y in 544..5120, dln lies in -1280..1911. Each entry
    // holds the codeword for a non-negative difference (bits 0..7), for a
    // negative one (bits 8..15) and the reconstruction log of both
    // (bits 16..31, signed; the table is symmetric in the sign).
    static constexpr int32_t dln_min = -(5120 >> 2);
    static constexpr int32_t dln_max = 2047 - (544 >> 2);
    static constexpr auto quantizer = [] {
        std::array<uint32_t, dln_max - dln_min + 1> table{};
        for (int32_t dln = dln_min; dln <= dln_max; ++dln) {
            const int32_t i = g726_quantizer_interval(tables.levels, dln);
            const uint32_t pos = g726_codeword(Bits, i, false) & mask;
            const uint32_t neg = g726_codeword(Bits, i, true) & mask;
            const auto dqln = static_cast<uint16_t>(tables.dqln[pos]);
            table[static_cast<size_t>(dln - dln_min)] = pos | neg << 8 | uint32_t{dqln} << 16;
        }
        return table;
    }();
};

// The quantizer's codeword for difference d under scale factor y, and the
// reconstruction log of that codeword.
struct g726_quantized {
    uint32_t code;
    int32_t dqln;
};

template <int Bits>
G726_ALWAYS_INLINE g726_quantized g726_quantize_fast(int32_t d, int32_t y) {
    const int32_t dln = g726_log_magnitude(g726_magnitude(d)) - (y >> 2);
    const uint32_t entry =
        g726_width<Bits>::quantizer[static_cast<size_t>(dln - g726_width<Bits>::dln_min)];
    return {(entry >> ((d >> 31) & 8)) & 0xFF, static_cast<int32_t>(entry) >> 16};
}

// ---------------------------------------------------------------------------
// The adaptation step, split where the predictor's part can be done in more
// than one way.

// Scale factor and speed control: y, yu, yl, ap, dms, dml and the tone flag.
struct g726_scale {
    int32_t ap, yu, yl, dms, dml, td, y;

    void load(const g726_enc_state &s) {
        ap = s.ap, yu = s.yu, yl = s.yl, dms = s.dms, dml = s.dml, td = s.td, y = s.y;
    }
    void store(g726_enc_state &s) const {
        s.ap = ap, s.yu = yu, s.yl = yl, s.dms = dms, s.dml = dml, s.td = td, s.y = y;
    }
};

// What one codeword reconstructs to, before anything adapts.
struct g726_recon {
    int32_t sgn;  // the codeword's sign bit
    int32_t mag;  // dequantized magnitude, 0..23296
    int32_t dq;   // quantized difference
    int32_t sr;   // reconstructed signal, a full 32-bit sum
    int32_t pk0;  // sign of dq + sez: -1, 0 or +1
    int32_t dqs;  // sign of dq: -1, 0 or +1
    bool tr;      // transition: a large difference while a tone is present
};

template <int Bits>
G726_ALWAYS_INLINE g726_recon g726_reconstruct(const g726_scale &sc, int32_t se, int32_t sez,
                                               uint32_t I, int32_t dqln) {
    g726_recon r;
    r.sgn = static_cast<int32_t>(I >> (Bits - 1));
    r.mag = g726_antilog(dqln + (sc.y >> 2));                          // ADDA, ANTILOG
    const int32_t thr = (32 + ((sc.yl >> 10) & 31)) << (sc.yl >> 15);  // TRANS
    r.tr = (sc.td != 0) & (r.mag > ((3 * thr) >> 2));
    r.dq = (r.mag ^ -r.sgn) + r.sgn;
    r.sr = se + r.dq;
    r.pk0 = g726_sign_or_zero(sez + r.dq);
    r.dqs = g726_sign_or_zero(r.dq);
    return r;
}

// UPA2, UPA1, LIMC, LIMD: the sign-sign gradient update of the pole
// coefficients a1 (a[0]) and a2 (a[1]) for a new pk0, with their leaks.
struct g726_poles {
    int32_t a0, a1;
};

G726_ALWAYS_INLINE g726_poles g726_update_poles(int32_t a0, int32_t a1, const int32_t pk[2],
                                                int32_t pk0) {
    const int32_t fa1 = g726_clamp16((-(a0 * pk[0] * pk0)) >> 5, -256, 255);
    const int32_t a1_new = g726_clamp16(a1 + 128 * pk0 * pk[1] + fa1 - (a1 >> 7), -12288, 12288);
    const auto a0_limit = static_cast<int16_t>(15360 - a1_new);
    return {
        g726_clamp16(a0 + 192 * pk0 * pk[0] - (a0 >> 8), static_cast<int16_t>(-a0_limit), a0_limit),
        a1_new};
}

// TONE, FILTA, FILTB, SUBTC, FILTC, TRIGA, FUNCTW, FILTD, LIMB, FILTE, LIMA,
// MIX: everything after the predictor, given the new a2.
template <int Bits>
G726_ALWAYS_INLINE void g726_update_scale(g726_scale &sc, uint32_t I, bool tr, int32_t a2) {
    using W = g726_width<Bits>;
    sc.td = a2 < -11776;

    const int32_t F = W::tables.f[I];
    sc.dms += (F << 4) + ((-sc.dms) >> 5);
    sc.dml += (F << 4) + ((-sc.dml) >> 7);

    if (tr) [[unlikely]] {
        sc.ap = 256;
    } else {
        // The y here is still the one this sample was quantized with.
        const int32_t spread = 4 * sc.dms - sc.dml;
        const int32_t unsteady =
            (sc.y < 1536) | sc.td | (static_cast<int32_t>(g726_magnitude(spread)) >= (sc.dml >> 3));
        sc.ap += ((-sc.ap) >> 4) + (unsteady << 5);
    }

    sc.yu = g726_clamp16(sc.y + W::tables.w[I] + ((-sc.y) >> 5), 544, 5120);
    sc.yl += sc.yu + ((-sc.yl) >> 6);
    // One shift of the whole sum: the mix rounds towards minus infinity.
    const int32_t al = std::min(sc.ap >> 2, 64);
    sc.y = (sc.yl + (sc.yu - (sc.yl >> 6)) * al) >> 6;
}

// ---------------------------------------------------------------------------
// The portable predictor

struct g726_scalar_predictor {
    int32_t a[2], b[6], pk[2];
    g726_hist dq[6], sr[2];
    int32_t se, sez;

    template <int Bits>
    void load(const g726_enc_state &s) {
        for (int i = 0; i < 2; ++i) a[i] = s.a[i], pk[i] = s.pk[i];
        for (int i = 0; i < 6; ++i) b[i] = s.b[i];
        for (int i = 0; i < 6; ++i) dq[i] = g726_hist_from_float(s.dq[i]);
        for (int i = 0; i < 2; ++i) sr[i] = g726_hist_from_float(s.sr[i]);
        se = s.se, sez = s.sez;
    }
    void store(g726_enc_state &s) const {
        for (int i = 0; i < 2; ++i) s.a[i] = a[i], s.pk[i] = pk[i];
        for (int i = 0; i < 6; ++i) s.b[i] = b[i];
        for (int i = 0; i < 6; ++i) s.dq[i] = g726_float_from_hist(dq[i]);
        for (int i = 0; i < 2; ++i) s.sr[i] = g726_float_from_hist(sr[i]);
        s.se = se, s.sez = sez;
    }
    int32_t a2() const { return a[1]; }

    // Coefficients, histories and the next signal estimate (UPB, FLOAT,
    // FMULT, ACCUM).
    template <int Bits>
    G726_ALWAYS_INLINE void update(const g726_recon &r) {
        if (r.tr) [[unlikely]] {
            a[0] = a[1] = 0;
            for (int32_t &v : b) v = 0;
        } else {
            const g726_poles poles = g726_update_poles(a[0], a[1], pk, r.pk0);
            a[0] = poles.a0;
            a[1] = poles.a1;
            const int32_t step = 128 * r.dqs;
            for (int i = 0; i < 6; ++i) {
                b[i] += ((step ^ dq[i].sign) - dq[i].sign) - (b[i] >> g726_width<Bits>::leak);
            }
        }
        pk[1] = pk[0];
        pk[0] = r.pk0 | 1;  // zero counts as positive

        sr[1] = sr[0];
        sr[0] = g726_hist_from_magnitude(g726_saturate_magnitude(g726_magnitude(r.sr)), r.sr >> 31);
        for (int i = 5; i > 0; --i) dq[i] = dq[i - 1];
        // The codeword's sign: a negative codeword of magnitude zero stays negative.
        dq[0] = g726_hist_from_magnitude(static_cast<uint32_t>(r.mag), -r.sgn);

        int32_t zeros = 0;
        for (int i = 0; i < 6; ++i) zeros += g726_product(b[i], dq[i]);
        const int32_t all = zeros + g726_product(a[0], sr[0]) + g726_product(a[1], sr[1]);
        sez = zeros >> 1;
        se = all >> 1;
    }
};

// ---------------------------------------------------------------------------
// The loop

// G.726 works on 14-bit samples: divide by 4, rounding towards zero.
G726_ALWAYS_INLINE int32_t g726_scale_sample(const unsigned char *p) {
    int16_t sample;
    std::memcpy(&sample, p, sizeof sample);  // any alignment, host order
    return sample / 4;
}

// One sample's adaptation on a loaded state.
template <int Bits, class Predictor>
G726_ALWAYS_INLINE void g726_adapt_step(g726_scale &sc, Predictor &pred, uint32_t I, int32_t dqln) {
    const g726_recon r = g726_reconstruct<Bits>(sc, pred.se, pred.sez, I, dqln);
    pred.template update<Bits>(r);
    g726_update_scale<Bits>(sc, I, r.tr, pred.a2());
}

// Encodes n samples; returns the number of bytes written to out.
template <int Bits, class Predictor>
G726_ALWAYS_INLINE int32_t g726_encode_loop(g726_enc_state *state, const unsigned char *samples,
                                            int32_t n, unsigned char *out) {
    g726_scale sc;
    sc.load(*state);
    Predictor pred;
    pred.template load<Bits>(*state);
    g726_packer packer{state->packAcc, state->packFree, out};
    for (int32_t k = 0; k < n; ++k) {
        const int32_t d = g726_scale_sample(samples + 2 * k) - pred.se;
        const g726_quantized q = g726_quantize_fast<Bits>(d, sc.y);
        g726_adapt_step<Bits>(sc, pred, q.code, q.dqln);
        packer.put(q.code, Bits);
    }
    sc.store(*state);
    pred.store(*state);
    state->packAcc = packer.acc;
    state->packFree = packer.free;
    return static_cast<int32_t>(packer.out - out);
}

template <int Bits>
int32_t g726_encode_scalar(g726_enc_state *state, const unsigned char *samples, int32_t n,
                           unsigned char *out) {
    return g726_encode_loop<Bits, g726_scalar_predictor>(state, samples, n, out);
}
