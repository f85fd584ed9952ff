// stream_decoder.h - the decoder library behind a small C++ class for the
// tools
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "streams/codeword_stream.h"

class StreamDecoder {
  public:
    StreamDecoder(int bits, Packing packing);
    StreamDecoder(const StreamDecoder &) = delete;
    StreamDecoder &operator=(const StreamDecoder &) = delete;
    ~StreamDecoder();

    // Appends the samples that the bytes complete to out.
    void decode(const uint8_t *bytes, size_t count, std::vector<int16_t> &out);

  private:
    int bits_;
    void *handle_ = nullptr;
};
