// g726_tables.h - the constant tables of each code width, and the facts of a
// width that the loops fold at compile time
#pragma once

#include <cstdint>
#include <type_traits>

// The four read-only tables of one code width n (2..5 bits per sample).
// Log-domain values have 7 fractional bits (1.0 = 128).
struct g726_rate_tables {
    // Ascending quantizer decision levels, 2^(n-1) - 1 of them, compared with
    // the normalised log magnitude of the difference, followed by the sentinel
    // G726_LEVEL_SENTINEL that no log magnitude reaches.
    const int32_t *levels;
    // Log magnitude of the dequantized difference, indexed by codeword
    // (G.726 RECONST). G726_DQLN_ZERO stands for the standard's minus infinity:
    // those codewords dequantize to a magnitude of zero.
    const int16_t *dqln;
    // Scale-factor multiplier added to y for each codeword (G.726 FUNCTW).
    const int16_t *w;
    // Speed-control input for each codeword (G.726 FUNCTF).
    const uint8_t *f;
};

inline constexpr int32_t G726_LEVEL_SENTINEL = INT32_MAX;
inline constexpr int16_t G726_DQLN_ZERO = INT16_MIN;

inline constexpr int G726_MIN_CODE_BITS = 2;
inline constexpr int G726_MAX_CODE_BITS = 5;

// The values follow the fixed-point tables of ITU-T G.726, with two choices of
// this library: the first two 40 kbit/s decision levels are -122 and -16, and
// the reconstruction tables use -32768 for the standard's minus infinity.
// Streams depend on every value here; none may change.
namespace g726_table_data {
// clang-format off
// Code width 2 (16 kbit/s)
inline constexpr int32_t levels2[] = {260, G726_LEVEL_SENTINEL};
inline constexpr int16_t dqln2[] = {116, 365, 365, 116};
inline constexpr int16_t w2[]    = {-22, 439, 439, -22};
inline constexpr uint8_t f2[]    = {0, 7, 7, 0};

// Code width 3 (24 kbit/s)
inline constexpr int32_t levels3[] = {7, 217, 330, G726_LEVEL_SENTINEL};
inline constexpr int16_t dqln3[] = {G726_DQLN_ZERO, 135, 273, 373, 373, 273, 135, G726_DQLN_ZERO};
inline constexpr int16_t w3[]    = {-4, 30, 137, 582, 582, 137, 30, -4};
inline constexpr uint8_t f3[]    = {0, 1, 2, 7, 7, 2, 1, 0};

// Code width 4 (32 kbit/s)
inline constexpr int32_t levels4[] = {-125, 79, 177, 245, 299, 348, 399, G726_LEVEL_SENTINEL};
inline constexpr int16_t dqln4[] = {G726_DQLN_ZERO, 4, 135, 213, 273, 323, 373, 425,
                                    425, 373, 323, 273, 213, 135, 4, G726_DQLN_ZERO};
inline constexpr int16_t w4[]    = {-12, 18, 41, 64, 112, 198, 355, 1122,
                                    1122, 355, 198, 112, 64, 41, 18, -12};
inline constexpr uint8_t f4[]    = {0, 0, 0, 1, 1, 1, 3, 7, 7, 3, 1, 1, 1, 0, 0, 0};

// Code width 5 (40 kbit/s)
inline constexpr int32_t levels5[] = {-122, -16, 67, 138, 197, 249, 297, 338,
                                      377, 412, 444, 474, 501, 527, 552, G726_LEVEL_SENTINEL};
inline constexpr int16_t dqln5[] = {G726_DQLN_ZERO, -66, 28, 104, 169, 224, 274, 318,
                                    358, 395, 429, 459, 488, 514, 539, 566,
                                    566, 539, 514, 488, 459, 429, 395, 358,
                                    318, 274, 224, 169, 104, 28, -66, G726_DQLN_ZERO};
inline constexpr int16_t w5[]    = {14, 14, 24, 39, 40, 41, 58, 100, 141, 179, 219, 280, 358, 440, 529, 696,
                                    696, 529, 440, 358, 280, 219, 179, 141, 100, 58, 41, 40, 39, 24, 14, 14};
inline constexpr uint8_t f5[]    = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 3, 4, 5, 6, 6,
                                    6, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
// clang-format on

static_assert(sizeof levels2 / sizeof levels2[0] == 2 && sizeof dqln2 / sizeof dqln2[0] == 4);
static_assert(sizeof levels3 / sizeof levels3[0] == 4 && sizeof dqln3 / sizeof dqln3[0] == 8);
static_assert(sizeof levels4 / sizeof levels4[0] == 8 && sizeof dqln4 / sizeof dqln4[0] == 16);
static_assert(sizeof levels5 / sizeof levels5[0] == 16 && sizeof dqln5 / sizeof dqln5[0] == 32);
static_assert(sizeof w5 / sizeof w5[0] == 32 && sizeof f5 / sizeof f5[0] == 32);
}  // namespace g726_table_data

// The table sets of widths 2, 3, 4 and 5, indexed by code width - 2.
inline constexpr g726_rate_tables g726_rate_table_sets[4] = {
    {g726_table_data::levels2, g726_table_data::dqln2, g726_table_data::w2, g726_table_data::f2},
    {g726_table_data::levels3, g726_table_data::dqln3, g726_table_data::w3, g726_table_data::f3},
    {g726_table_data::levels4, g726_table_data::dqln4, g726_table_data::w4, g726_table_data::f4},
    {g726_table_data::levels5, g726_table_data::dqln5, g726_table_data::w5, g726_table_data::f5},
};

// What a loop specialised for one code width knows at compile time.
template <int Bits>
struct g726_width {
    static_assert(Bits >= G726_MIN_CODE_BITS && Bits <= G726_MAX_CODE_BITS);
    static constexpr int32_t mask = (1 << Bits) - 1;
    // The zero predictor leaks more slowly at 40 kbit/s.
    static constexpr int32_t leak = Bits == 5 ? 9 : 8;
    static constexpr const g726_rate_tables &tables = g726_rate_table_sets[Bits - 2];
};

// Calls f(std::integral_constant<int, bits>{}) for a run-time width of 2..5,
// so that a per-width template can be reached from a record's codeBits.
template <class F>
inline auto g726_with_width(int32_t bits, F &&f) {
    switch (bits) {
        case 2:
            return f(std::integral_constant<int, 2>{});
        case 3:
            return f(std::integral_constant<int, 3>{});
        case 4:
            return f(std::integral_constant<int, 4>{});
        default:
            return f(std::integral_constant<int, 5>{});
    }
}
