// quality.cpp - how close a decoded signal is to the original
#include "audio/quality.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t kSegment = 160;
constexpr double kSilentRms = 32768.0 / 1000.0;  // -60 dBFS
constexpr double kMinDb = -10, kMaxDb = 35;

double ratio_db(double signal, double noise) {
    if (noise <= 0) return kMaxDb;
    if (signal <= 0) return kMinDb;
    return 10 * std::log10(signal / noise);
}

}  // namespace

void QualityMeter::add(int16_t reference, int16_t decoded) {
    const double x = reference, e = static_cast<double>(reference) - decoded;
    signal_ += x * x;
    noise_ += e * e;
    segment_signal_ += x * x;
    segment_noise_ += e * e;
    ++samples_;
    if (++segment_fill_ == kSegment) close_segment();
}

void QualityMeter::close_segment() {
    if (segment_signal_ >= kSilentRms * kSilentRms * kSegment) {
        segment_sum_db_ += std::clamp(ratio_db(segment_signal_, segment_noise_), kMinDb, kMaxDb);
        ++segments_;
    }
    segment_signal_ = segment_noise_ = 0;
    segment_fill_ = 0;
}

double QualityMeter::snr_db() const {
    if (noise_ == 0) return INFINITY;
    if (signal_ == 0) return -INFINITY;
    return 10 * std::log10(signal_ / noise_);
}

double QualityMeter::segmental_snr_db() const {
    return segments_ ? segment_sum_db_ / static_cast<double>(segments_) : NAN;
}
