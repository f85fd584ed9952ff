// g726_scale.h - the scale factor and speed control: transition detection
// (TRANS), the tone flag (TONE), the averages of F (FILTA, FILTB), speed
// control (SUBTC, FILTC, TRIGA), the fast and slow scale factors (FUNCTW,
// FILTD, LIMB, FILTE) and their mix (LIMA, MIX)
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "codec/g726_fixed.h"
#include "codec/g726_tables.h"

// LIMB: the fast scale factor yu (and so y, a mix of yu and yl / 64) stays
// within these, 9 fractional bits (log2 of 1.06 .. 10.0). The quantizer's
// table is built for every y in the range.
inline constexpr int32_t G726_SCALE_MIN = 544;
inline constexpr int32_t G726_SCALE_MAX = 5120;
// TRIGA: below this y the signal counts as unsteady, and speed control moves
// towards the fast scale factor.
inline constexpr int32_t G726_UNSTEADY_SCALE = 1536;
// TONE: an a2 below this (-0.71875 with 14 fractional bits) means a
// narrow-band signal such as a tone or a modem is present.
inline constexpr int32_t G726_TONE_A2 = -11776;
// LIMA: from this ap on, speed control uses the fast scale factor alone;
// a transition sets ap to it.
inline constexpr int32_t G726_FAST_AP = 256;

// How the fast and slow scale factors are mixed into y. The library's rule
// shifts the whole sum yl + (yu - yl / 64) * al once, rounding towards minus
// infinity; every stream the encoder library writes depends on it. The
// sign-magnitude rule of G.726's MIX block truncates the product's magnitude
// and adds it to yl's integer part with the difference's sign; coders that
// follow the standard's block diagram use it, and their streams decode best
// with it. A compile-time choice, so the default loops carry no test for it.
enum class g726_mix { library, standard };

// The variables of this stage, copied out of the handle's record for the
// length of a call.
template <g726_mix Mix = g726_mix::library>
struct g726_scale_stage {
    int32_t ap, yu, yl, dms, dml, td, y;

    template <class Record>
    G726_ALWAYS_INLINE void load(const Record &s) {
        ap = s.ap, yu = s.yu, yl = s.yl, dms = s.dms, dml = s.dml, td = s.td, y = s.y;
    }
    template <class Record>
    G726_ALWAYS_INLINE void store(Record &s) const {
        s.ap = ap, s.yu = yu, s.yl = yl, s.dms = dms, s.dml = dml, s.td = td, s.y = y;
    }

    // TRANS: a dequantized magnitude this large while a tone is present is
    // a transition, which resets the predictor. The threshold is yl's integer
    // part as a power of two, times 32 plus five fraction bits; yl <= 327679
    // keeps it within 63 << 9.
    G726_ALWAYS_INLINE bool transition(int32_t mag) const {
        if (td == 0) [[likely]]
            return false;
        const int32_t thr = (32 + ((yl >> 10) & 31)) << (yl >> 15);
        return mag > ((3 * thr) >> 2);
    }

    // Everything after the predictor, for codeword I, given the transition
    // flag and the new a2.
    template <int Bits>
    G726_ALWAYS_INLINE void update(uint32_t I, bool tr, int32_t a2) {
        using W = g726_width<Bits>;
        td = a2 < G726_TONE_A2;

        const int32_t F = W::tables.f[I];
        dms += (F << 4) + ((-dms) >> 5);
        dml += (F << 4) + ((-dml) >> 7);

        if (tr) [[unlikely]] {
            ap = G726_FAST_AP;
        } else {
            // The y here is still the one this sample was quantized with.
            const int32_t spread = 4 * dms - dml;
            const int32_t unsteady = (y < G726_UNSTEADY_SCALE) | td |
                                     (static_cast<int32_t>(g726_magnitude(spread)) >= (dml >> 3));
            ap += ((-ap) >> 4) + (unsteady << 5);
        }

        yu = g726_clamp(y + W::tables.w[I] + ((-y) >> 5), G726_SCALE_MIN, G726_SCALE_MAX);
        yl += yu + ((-yl) >> 6);
        const int32_t al = std::min(ap >> 2, G726_FAST_AP >> 2);
        if constexpr (Mix == g726_mix::library) {
            // One shift of the whole sum: the mix rounds towards minus infinity.
            y = (yl + (yu - (yl >> 6)) * al) >> 6;
        } else {
            const int32_t dif = yu - (yl >> 6);
            const int32_t product = (std::abs(dif) * al) >> 6;
            y = (yl >> 6) + (dif < 0 ? -product : product);
        }
    }
};

using g726_scale = g726_scale_stage<>;
