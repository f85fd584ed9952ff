// stream_decoder.h - the decoder library behind a small C++ class for the
// tools
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "streams/codeword_stream.h"

// What the decoder gives for each codeword: a 16-bit sample, or a G.711
// byte with the synchronous coding adjustment (G726_DEC_ALAW, _ULAW).
enum class DecodedAs { pcm16, alaw, ulaw };

class StreamDecoder {
  public:
    // skip: bits before the first whole codeword of a stream cut inside
    // one (0 .. bits - 1). The library reads whole bytes, so a skipped
    // stream is read codeword by codeword and repacked for it.
    // standard_mix: decode with the sign-magnitude scale-factor mix
    // (G726_DEC_STANDARD_MIX). With a G.711 output each element decode
    // appends is one G.711 byte, 0 .. 255.
    StreamDecoder(int bits, Packing packing, int skip = 0, bool standard_mix = false,
                  DecodedAs output = DecodedAs::pcm16);
    StreamDecoder(const StreamDecoder &) = delete;
    StreamDecoder &operator=(const StreamDecoder &) = delete;
    ~StreamDecoder();

    // Appends the samples that the bytes complete to out.
    void decode(const uint8_t *bytes, size_t count, std::vector<int16_t> &out);
    // At the end of the stream: appends the samples of the whole codewords
    // that repacking still holds (a skipped stream's last byte may hold
    // some), so that every whole codeword of the stream is decoded.
    void finish(std::vector<int16_t> &out);

  private:
    void decode_bytes(const uint8_t *bytes, size_t count, std::vector<int16_t> &out);

    int bits_;
    bool g711_;
    void *handle_ = nullptr;
    std::vector<uint8_t> g711_bytes_;
    struct Realigner {
        CodewordReader reader;
        CodewordWriter writer;
        std::vector<uint8_t> codes, bytes;
        uint64_t codewords = 0, samples = 0;
    };
    std::optional<Realigner> realign_;
};
