// g726_adapt.cpp - G.726 predictor and adaptation update
#include "codec/g726_adapt.h"

#include "api/g726_enc_state.h"
#include "codec/g726_fixed.h"
#include "codec/g726_quantizer.h"

void g726_enc_adapt(g726_enc_state *s, uint32_t I) {
    const int32_t n = s->codeBits;
    const int32_t sgn = static_cast<int32_t>(I >> (n - 1));
    const int32_t mag = g726_enc_dequantize(s, I);

    // TRANS: a large difference while a tone is present marks a transition.
    const int32_t ylint = s->yl >> 15;
    const int32_t ylfrac = (s->yl >> 10) & 31;
    const int32_t thr = (32 + ylfrac) << ylint;
    const bool tr = s->td == 1 && mag > ((3 * thr) >> 2);

    const int32_t dq = sgn ? -mag : mag;
    const int32_t sr = s->se + dq;
    const int32_t dqsez = s->sez + dq;

    const int32_t pk0 = dqsez == 0 ? 0 : g726_sign(dqsez);
    const int32_t dqs = dq == 0 ? 0 : g726_sign(dq);

    if (tr) {
        s->a[0] = s->a[1] = 0;
        for (int32_t &b : s->b) b = 0;
    } else {
        // Sign-sign gradient updates with leaks (UPA2, UPA1, LIMC, LIMD).
        const int32_t fa1 = g726_clamp16((-(s->a[0] * s->pk[0] * pk0)) >> 5, -256, 255);
        s->a[1] =
            g726_clamp16(s->a[1] + 128 * pk0 * s->pk[1] + fa1 - (s->a[1] >> 7), -12288, 12288);
        const int16_t a1_limit = static_cast<int16_t>(15360 - s->a[1]);
        s->a[0] = g726_clamp16(s->a[0] + 192 * pk0 * s->pk[0] - (s->a[0] >> 8),
                               static_cast<int16_t>(-a1_limit), a1_limit);

        // UPB: the leak is slower at 40 kbit/s.
        const int32_t leak = n == 5 ? 9 : 8;
        for (int i = 0; i < 6; ++i) {
            const int32_t si = s->dq[i].sign ? -1 : 1;
            s->b[i] = s->b[i] + 128 * dqs * si - (s->b[i] >> leak);
        }
    }

    s->pk[1] = s->pk[0];
    s->pk[0] = pk0 == 0 ? 1 : pk0;

    s->sr[1] = s->sr[0];
    s->sr[0] = g726_float_from_int(sr);

    for (int i = 5; i > 0; --i) s->dq[i] = s->dq[i - 1];
    // The codeword's sign, not the value's: a negative codeword that
    // dequantizes to zero is kept as a negative zero.
    s->dq[0] = g726_float_from_int(dq);
    s->dq[0].sign = static_cast<uint8_t>(sgn);

    // TONE
    s->td = s->a[1] < -11776 ? 1 : 0;

    // FILTA, FILTB
    const int32_t F = s->tables.f[I];
    s->dms = s->dms + (F << 4) + ((-s->dms) >> 5);
    s->dml = s->dml + (F << 4) + ((-s->dml) >> 7);

    // SUBTC, FILTC, TRIGA: the y here is still the one this sample used.
    if (tr) {
        s->ap = 256;
    } else {
        s->ap = s->ap + ((-s->ap) >> 4);
        const int32_t spread = 4 * s->dms - s->dml;
        const int32_t abs_spread = spread < 0 ? -spread : spread;
        if (s->y < 1536 || s->td == 1 || abs_spread >= (s->dml >> 3)) s->ap += 32;
    }

    // FUNCTW, FILTD, LIMB, FILTE
    s->yu = g726_clamp16(s->y + s->tables.w[I] + ((-s->y) >> 5), 544, 5120);
    s->yl = s->yl + s->yu + ((-s->yl) >> 6);

    // LIMA, MIX: one arithmetic shift of the whole sum, so the mix rounds
    // towards minus infinity; streams depend on this rounding.
    const int32_t al = s->ap >= 256 ? 64 : s->ap >> 2;
    s->y = (s->yl + (s->yu - (s->yl >> 6)) * al) >> 6;

    // FMULT, ACCUM: next signal estimate from the updated coefficients and
    // histories. Coefficients drop two of their 14 fractional bits first.
    int32_t acc = 0;
    for (int i = 0; i < 6; ++i) acc += g726_fmult(g726_float_from_int(s->b[i] >> 2), s->dq[i]);
    s->sez = acc >> 1;
    for (int i = 0; i < 2; ++i) acc += g726_fmult(g726_float_from_int(s->a[i] >> 2), s->sr[i]);
    s->se = acc >> 1;
}
