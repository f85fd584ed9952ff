// reference_model.h - a plain transcription of the G.726 coder, one step
// after another as the algorithm reads, with nothing optimised and nothing
// shared with the library: its own tables, typed from the standard's values,
// and its own primitives. The library's loops must produce exactly its
// codewords and samples; the differential tests, the fuzzers and the
// benchmarks compare against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace g726_reference {

// The primitives as G.726 defines them.
struct Float {
    int sign, exp, mant;
};
int msb16(int m);  // floor(log2 m) from a 256-entry bit-length table; 0 for 0 and 1
Float float_from_int(int v);
int fmult(Float x, Float y);
int sign(int v);  // +1 for v >= 0, -1 for v < 0
int clamp(int v, int lo, int hi);

// The tables of one code width, 2..5. levels ends with the sentinel
// INT32_MAX; the others have 2^bits entries, in codeword order.
struct Tables {
    std::vector<int32_t> levels;
    std::vector<int16_t> dqln, w;
    std::vector<uint8_t> f;
};
const Tables &tables(int bits);

class Coder {
  public:
    // standard_mix: mix the scale factors with the sign-magnitude rule of
    // G.726's MIX block instead of the library's single shift. lsb_first:
    // encode packs least significant bit first (RFC 3551).
    explicit Coder(int bits, bool standard_mix = false, bool lsb_first = false);

    // Encodes the samples and returns the bytes they complete, most
    // significant bit first unless lsb_first; pending bits carry over to
    // the next call, as with g726_enc.
    std::vector<uint8_t> encode(const int16_t *samples, size_t count);
    std::vector<uint8_t> encode(const std::vector<int16_t> &samples) {
        return encode(samples.data(), samples.size());
    }
    // Quantizes and adapts one sample; returns its codeword.
    unsigned step(int16_t sample);
    // Adapts to a codeword without quantizing: the decoder. Returns the
    // reconstructed 14-bit signal sr.
    int decode_step(unsigned code);
    // The decoder's 16-bit output for a codeword: sr times four, clamped.
    int16_t decode_sample(unsigned code);

    int32_t se() const { return se_; }
    int32_t y() const { return y_; }
    // The reconstructed signal of the last sample, encoded or decoded.
    int32_t sr() const { return sr_value_; }

  private:
    int quantize(int d) const;
    int dequantize(unsigned code) const;
    int adapt(unsigned code);

    int bits_;
    bool standard_mix_, lsb_first_;
    const Tables &t_;
    Float sr_[2], dq_[6];
    int a_[2] = {}, b_[6] = {}, pk_[2] = {1, 1};
    int ap_ = 0, yu_ = 544, yl_ = 34816, dms_ = 0, dml_ = 0, td_ = 0;
    int se_ = 0, sez_ = 0, y_ = 544;
    int sr_value_ = 0;
    unsigned acc_ = 0;
    int pending_ = 0;  // bits held in acc_
};

}  // namespace g726_reference
