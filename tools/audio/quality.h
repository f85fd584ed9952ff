// quality.h - how close a decoded signal is to the original
#pragma once

#include <cstddef>
#include <cstdint>

// Signal-to-noise ratio over the whole signal, and segmental SNR: the mean
// of the SNRs of 20 ms segments (160 samples at 8 kHz), each limited to
// -10..35 dB, leaving out segments quieter than -60 dBFS, which would only
// measure the noise floor.
class QualityMeter {
  public:
    void add(int16_t reference, int16_t decoded);
    double snr_db() const;
    double segmental_snr_db() const;
    size_t samples() const { return samples_; }
    // Whether the reference held anything but zeros.
    bool has_signal() const { return signal_ > 0; }
    // Whether any 20 ms segment was loud enough to count.
    bool has_segments() const { return segments_ > 0; }

  private:
    void close_segment();

    double signal_ = 0, noise_ = 0;
    double segment_signal_ = 0, segment_noise_ = 0;
    size_t segment_fill_ = 0;
    double segment_sum_db_ = 0;
    size_t segments_ = 0;
    size_t samples_ = 0;
};
