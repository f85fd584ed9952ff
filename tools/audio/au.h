// au.h - Sun/NeXT audio (.au, .snd) headers for the command-line tools
//
// A 24-byte big-endian header (the magic ".snd", the data's offset and size,
// the encoding, the sample rate and the channels), an information field up
// to the data's offset, then the data. The tools read and write the G.726
// encodings (23: 4 bits, 25: 3 bits, 26: 5 bits, as G.721 and G.723 named
// them) and name the others.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "tool_error.h"

namespace au {

inline constexpr uint32_t kEncodingMulaw = 1;
inline constexpr uint32_t kEncodingG721 = 23;    // 4-bit G.726
inline constexpr uint32_t kEncodingG723_3 = 25;  // 3-bit G.726
inline constexpr uint32_t kEncodingG723_5 = 26;  // 5-bit G.726
inline constexpr uint32_t kEncodingAlaw = 27;
inline constexpr uint32_t kUnknownSize = 0xFFFFFFFF;

struct Header {
    uint32_t encoding = 0, sample_rate = 0, channels = 0;
    std::optional<uint32_t> data_size;  // none when the header says unknown
    std::string annotation;             // the information field's text, up to 256 bytes
};

// Reads the header and the information field of a stream that starts with
// the magic, leaving the stream at the data; throws tool::Error when the
// header is cut short, its offset is below 24 or past the end of the file,
// or its rate or channels are 0.
Header read_header(std::istream &in);

// The code width of a G.726 encoding: 4, 3 or 5; 0 for any other.
int g726_bits(uint32_t encoding);
// The encoding of a code width with one (3, 4, 5), 0 for 2.
uint32_t g726_encoding(int bits);
// "16-bit linear PCM", "encoding 99"
std::string encoding_name(uint32_t encoding);

// A header for `data_size` bytes (kUnknownSize when not known), with the
// annotation, NUL-padded to a multiple of 8 bytes, as its information field.
std::vector<unsigned char> header_bytes(uint32_t encoding, uint32_t sample_rate, uint32_t data_size,
                                        const std::string &annotation);

}  // namespace au
