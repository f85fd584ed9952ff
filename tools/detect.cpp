// detect.cpp - telling the rate and packing of a raw G.726 stream
#include "detect.h"

#include <algorithm>
#include <cmath>

#include "stream_decoder.h"

namespace {

constexpr double kClipWeight = 4.0;
constexpr double kCyclicWeight = 0.09;
constexpr double kSeamWeight = 4.0;
constexpr double kMinScore = 0.4;    // below this nothing looks like audio
constexpr double kMinMargin = 0.04;  // the best must stand out by this much
constexpr size_t kMinBytes = 250;
constexpr size_t kMaxSamples = 5 * 8000;
constexpr double kSilence = 32768.0 / 1000.0;  // -60 dBFS RMS

// For codewords that align with bytes (16 and 32 kbit/s): how differently
// pairs of successive codewords are distributed across a byte boundary and
// inside a byte, as a chi-square distance between the two distributions of
// (sign, large or small magnitude) pairs. In a right reading all pairs are
// neighbours in time; in a wrong one the pairs inside a byte are neighbours
// in reverse and those across are several samples apart.
double pair_seam(const std::vector<uint8_t> &codes, int bits) {
    const size_t per_byte = static_cast<size_t>(8 / bits);
    const uint32_t half = (1u << (bits - 1)) - 1;
    auto symbol = [&](uint32_t c) {
        const uint32_t sign = c >> (bits - 1), index = c & half;
        const uint32_t magnitude = sign ? half - index : index;
        return sign * 2 + (magnitude > half / 2 ? 1 : 0);
    };
    double across[16] = {}, inside[16] = {}, n_across = 0, n_inside = 0;
    for (size_t n = 0; n + 1 < codes.size(); ++n) {
        const uint32_t pair = symbol(codes[n]) * 4 + symbol(codes[n + 1]);
        if ((n + 1) % per_byte == 0) {
            across[pair] += 1, n_across += 1;
        } else {
            inside[pair] += 1, n_inside += 1;
        }
    }
    if (n_across == 0 || n_inside == 0) return 0;
    double distance = 0;
    for (int k = 0; k < 16; ++k) {
        const double a = across[k] / n_across, b = inside[k] / n_inside;
        if (a + b > 0) distance += (a - b) * (a - b) / (a + b);
    }
    return distance;
}

Reading score_reading(const uint8_t *bytes, size_t size, int bits, Packing packing) {
    CodewordReader reader(bits, packing);
    std::vector<uint8_t> codes;
    reader.feed(bytes, size, codes);
    if (codes.size() > kMaxSamples) codes.resize(kMaxSamples);
    std::vector<int16_t> decoded;
    StreamDecoder decoder(bits, packing);
    decoder.decode(bytes, std::min(size, kMaxSamples * static_cast<size_t>(bits) / 8), decoded);
    decoded.resize(std::min(decoded.size(), codes.size()));

    // Codewords per byte when they align with bytes, else per 8-code group.
    const size_t period = 8 % bits == 0 ? static_cast<size_t>(8 / bits) : 8;
    std::vector<double> diff_energy(period, 0.0), diff_count(period, 0.0);
    double energy = 0, lag1 = 0, previous = 0, clipped = 0;
    for (size_t n = 0; n < decoded.size(); ++n) {
        const double y = decoded[n];
        if (std::abs(y) >= 32000) ++clipped;
        if (n > 0) {
            energy += y * y;
            lag1 += y * previous;
            const size_t phase = (n - 1) % period;
            diff_energy[phase] += (y - previous) * (y - previous);
            diff_count[phase] += 1;
        }
        previous = y;
    }
    Reading r{bits, packing, 0, 0, 0, 0, 0, codes.size()};
    if (codes.size() < 2 || energy < kSilence * kSilence * static_cast<double>(codes.size())) {
        r.score = -1;  // silent: nothing to judge by
        return r;
    }
    double most = 0, least = INFINITY;
    for (size_t k = 0; k < period; ++k) {
        const double mean = diff_energy[k] / std::max(1.0, diff_count[k]);
        most = std::max(most, mean);
        least = std::min(least, mean);
    }
    r.r1 = lag1 / energy;
    r.clipped = clipped / static_cast<double>(codes.size());
    r.cyclic = 10 * std::log10((most + 1) / (least + 1));
    r.seam = 8 % bits == 0 ? pair_seam(codes, bits) : 0;
    r.score = r.r1 - kClipWeight * r.clipped - kCyclicWeight * r.cyclic - kSeamWeight * r.seam;
    return r;
}

}  // namespace

std::string reading_name(const Reading &r) {
    return std::to_string(r.bits * 8) + " kbit/s " + packing_name(r.packing);
}

Detection detect_format(const uint8_t *bytes, size_t size, std::optional<int> bits,
                        std::optional<Packing> packing) {
    size = std::min(size, kDetectBytes);
    Detection d;
    for (int b = 2; b <= 5; ++b) {
        if (bits && *bits != b) continue;
        for (Packing p : {Packing::msb, Packing::lsb}) {
            if (packing && *packing != p) continue;
            d.ranked.push_back(score_reading(bytes, size, b, p));
        }
    }
    std::stable_sort(d.ranked.begin(), d.ranked.end(),
                     [](const Reading &a, const Reading &b) { return a.score > b.score; });
    const Reading &best = d.ranked.front();
    d.margin = d.ranked.size() > 1 ? best.score - d.ranked[1].score : INFINITY;
    if (size < kMinBytes) {
        d.reason = "too short";
    } else if (best.score == -1) {
        d.reason = "no signal";
    } else if (best.score < kMinScore) {
        d.reason = "no reading decodes to anything like audio";
    } else if (d.margin < kMinMargin) {
        d.reason = reading_name(best) + " and " + reading_name(d.ranked[1]) + " score alike";
    } else {
        d.known = true;
    }
    return d;
}
