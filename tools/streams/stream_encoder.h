// stream_encoder.h - the encoder libraries behind a small C++ class for the
// tools: the mirror of StreamDecoder
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "streams/codeword_stream.h"

class StreamEncoder {
  public:
    // standard_mix: encode with the sign-magnitude scale-factor mix, with
    // a one-channel group (g726_mc.h), which has it, instead of the encoder
    // library, which writes its own mix, most significant bit first; an
    // lsb stream of the library's mix is repacked from that.
    StreamEncoder(int bits, Packing packing, bool standard_mix = false);
    StreamEncoder(const StreamEncoder &) = delete;
    StreamEncoder &operator=(const StreamEncoder &) = delete;
    ~StreamEncoder();

    // Appends the bytes of the stream that the samples complete to out.
    void encode(const int16_t *samples, size_t count, std::vector<uint8_t> &out);
    // The silent samples that complete the last byte, so that every sample
    // given is in the stream: 0 .. 7.
    size_t padding_samples() const;
    // At the end of the stream: encodes those samples and appends the last
    // byte, if bits are waiting.
    void finish(std::vector<uint8_t> &out);
    // Samples encoded so far, padding included.
    uint64_t samples() const { return samples_; }

  private:
    void encode_coded(const int16_t *samples, size_t count, std::vector<uint8_t> &out);

    int bits_;
    void *handle_ = nullptr;  // the encoder library's
    void *group_ = nullptr;   // or the group library's
    struct Repacker {
        CodewordReader split;
        CodewordWriter join;
        std::vector<uint8_t> msb, codes;
    };
    std::optional<Repacker> repack_;
    uint64_t samples_ = 0;
};
