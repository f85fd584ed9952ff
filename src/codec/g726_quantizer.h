// g726_quantizer.h - the adaptive quantizer and dequantizer (G.726 LOG,
// SUBTA, QUAN, ADDA and ANTILOG)
//
// Both work in the log domain, normalised by the scale factor y: the
// quantizer compares the log magnitude of a difference, less y, with the
// width's decision levels; the dequantizer adds y back to the
// reconstruction log of a codeword and takes the antilog.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codec/g726_fixed.h"
#include "codec/g726_scale.h"
#include "codec/g726_tables.h"

// G.726 LOG: log2 of a magnitude (saturated to 0..65535) with 7 fractional
// bits, 0..2047: the exponent, then the seven bits below the leading one.
G726_ALWAYS_INLINE constexpr int32_t g726_log_magnitude(uint32_t m) {
    m = g726_saturate_magnitude(m);
    const int32_t e = g726_floor_log2(m);
    return (e << 7) + (static_cast<int32_t>((m << 7) >> e) & 127);
}

// G.726 QUAN: the number of decision levels strictly below the normalised log
// magnitude dln, so a dln equal to a level takes the lower interval.
inline constexpr int32_t g726_quantizer_interval(const int32_t *levels, int32_t dln) {
    int32_t i = 0;
    while (levels[i] < dln) ++i;  // the sentinel stops the search
    return i;
}

// The codeword of interval i for a difference of the given sign: the
// magnitude index, one's complemented when negative. Widths 3..5 have no
// all-zero codeword: a non-negative difference in the lowest interval shares
// the all-ones codeword of the negative one. Returns the low 8 bits; the
// codeword is the low `bits` of them.
inline constexpr uint8_t g726_codeword(int32_t bits, int32_t i, bool negative) {
    if (negative) i = ~i;
    if (bits != 2 && i == 0) i = 255;
    return static_cast<uint8_t>(i);
}

// G.726 ANTILOG: the magnitude whose log (7 fractional bits) is dql; zero for
// a negative dql, which is how the reconstruction table's -32768 entries
// come out.
G726_ALWAYS_INLINE constexpr int32_t g726_antilog(int32_t dql) {
    const int32_t dex = (dql >> 7) & 15;
    const int32_t dqt = 128 + (dql & 127);
    return ((dqt << dex) >> 7) & ~(dql >> 31);  // zero when dql < 0
}

// The quantizer of one width as one lookup on dln = log magnitude - (y >> 2).
// With the log in 0..2047 and y in 544..5120, dln lies in -1280..1911. Each
// entry holds the codeword for a non-negative difference (bits 0..7), for a
// negative one (bits 8..15) and the reconstruction log of both (bits 16..31,
// signed; the reconstruction table is symmetric in the sign).
template <int Bits>
struct g726_quantizer_table {
    static constexpr int32_t dln_min = -(G726_SCALE_MAX >> 2);
    static constexpr int32_t dln_max =
        g726_log_magnitude(G726_MAX_MAGNITUDE) - (G726_SCALE_MIN >> 2);
    static constexpr auto entries = [] {
        using W = g726_width<Bits>;
        std::array<uint32_t, dln_max - dln_min + 1> table{};
        for (int32_t dln = dln_min; dln <= dln_max; ++dln) {
            const int32_t i = g726_quantizer_interval(W::tables.levels, dln);
            const uint32_t pos = g726_codeword(Bits, i, false) & W::mask;
            const uint32_t neg = g726_codeword(Bits, i, true) & W::mask;
            const auto dqln = static_cast<uint16_t>(W::tables.dqln[pos]);
            table[static_cast<size_t>(dln - dln_min)] = pos | neg << 8 | uint32_t{dqln} << 16;
        }
        return table;
    }();
};

// A codeword and its reconstruction log.
struct g726_quantized {
    uint32_t code;
    int32_t dqln;
};

// The codeword of difference d under scale factor y (G726_SCALE_MIN ..
// G726_SCALE_MAX).
template <int Bits>
G726_ALWAYS_INLINE g726_quantized g726_quantize(int32_t d, int32_t y) {
    using Q = g726_quantizer_table<Bits>;
    const int32_t dln = g726_log_magnitude(g726_magnitude(d)) - (y >> 2);
    const uint32_t entry = Q::entries[static_cast<size_t>(dln - Q::dln_min)];
    return {(entry >> ((d >> 31) & 8)) & 0xFF, static_cast<int32_t>(entry) >> 16};
}

// ADDA: the log of the quantized difference's magnitude for a codeword's
// normalised reconstruction log under scale factor y (9 fractional bits,
// dropped to the log's 7).
G726_ALWAYS_INLINE int32_t g726_reconstruction_log(int32_t dqln, int32_t y) {
    return dqln + (y >> 2);
}
