// reference_model.h - a plain transcription of the G.726 encoder, one step
// after another as the algorithm reads, with nothing optimised. The
// production path must produce exactly its bytes; the differential test, the
// signal fuzzer and the benchmarks compare against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace g726_reference {

class Encoder {
  public:
    explicit Encoder(int bits);

    // Encodes the samples and returns the bytes they complete; pending bits
    // carry over to the next call, as with g726_enc.
    std::vector<uint8_t> encode(const int16_t *samples, size_t count);
    std::vector<uint8_t> encode(const std::vector<int16_t> &samples) {
        return encode(samples.data(), samples.size());
    }
    // Quantizes and adapts one sample; returns its codeword.
    unsigned step(int16_t sample);
    // Adapts to a codeword without quantizing: the decoder's half. Returns the
    // reconstructed 14-bit signal sr.
    int decode_step(unsigned code);

    int32_t se() const { return se_; }
    int32_t y() const { return y_; }

  private:
    struct Float {
        int sign, exp, mant;
    };
    static int msb16(int m);
    static Float to_float(int v);
    static int fmult(Float x, Float y);
    static int clamp(int v, int lo, int hi);
    int quantize(int d) const;
    int dequantize(unsigned code) const;
    int adapt(unsigned code);

    int bits_;
    const int32_t *levels_;
    const int16_t *dqln_, *w_;
    const uint8_t *f_;
    Float sr_[2], dq_[6];
    int a_[2] = {}, b_[6] = {}, pk_[2] = {1, 1};
    int ap_ = 0, yu_ = 544, yl_ = 34816, dms_ = 0, dml_ = 0, td_ = 0;
    int se_ = 0, sez_ = 0, y_ = 544;
    unsigned acc_ = 0;
    int pending_ = 0;  // bits held in acc_
};

}  // namespace g726_reference
