// au.cpp - Sun/NeXT audio headers
#include "audio/au.h"

#include <algorithm>
#include <cstring>

namespace au {

namespace {

constexpr uint32_t kHeaderBytes = 24;
constexpr size_t kAnnotationKept = 256;

uint32_t be32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

void put32(std::vector<unsigned char> &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

}  // namespace

Header read_header(std::istream &in) {
    unsigned char h[kHeaderBytes];
    in.read(reinterpret_cast<char *>(h), sizeof h);
    if (in.gcount() != static_cast<std::streamsize>(sizeof h) || std::memcmp(h, ".snd", 4) != 0)
        throw tool::Error("truncated AU header");
    const uint32_t offset = be32(h + 4);
    Header header;
    const uint32_t size = be32(h + 8);
    if (size != kUnknownSize) header.data_size = size;
    header.encoding = be32(h + 12);
    header.sample_rate = be32(h + 16);
    header.channels = be32(h + 20);
    if (offset < kHeaderBytes)
        throw tool::Error("bad AU header: data offset " + std::to_string(offset) +
                          " (at least 24)");
    if (header.sample_rate == 0) throw tool::Error("bad AU header: sample rate 0");
    if (header.channels == 0) throw tool::Error("bad AU header: no channels");
    // The information field, read through (the stream may not seek) and
    // kept only in part, so that memory does not follow the offset.
    uint64_t left = offset - kHeaderBytes;
    char scratch[4096];
    while (left > 0) {
        const auto step = static_cast<std::streamsize>(std::min<uint64_t>(left, sizeof scratch));
        in.read(scratch, step);
        const auto got = static_cast<size_t>(in.gcount());
        const size_t keep =
            std::min(got, kAnnotationKept - std::min(kAnnotationKept, header.annotation.size()));
        header.annotation.append(scratch, keep);
        if (got != static_cast<size_t>(step))
            throw tool::Error("bad AU header: data offset " + std::to_string(offset) +
                              " is past the end of the file");
        left -= got;
    }
    header.annotation.erase(std::find(header.annotation.begin(), header.annotation.end(), '\0'),
                            header.annotation.end());
    return header;
}

int g726_bits(uint32_t encoding) {
    switch (encoding) {
        case kEncodingG721:
            return 4;
        case kEncodingG723_3:
            return 3;
        case kEncodingG723_5:
            return 5;
        default:
            return 0;
    }
}

uint32_t g726_encoding(int bits) {
    switch (bits) {
        case 3:
            return kEncodingG723_3;
        case 4:
            return kEncodingG721;
        case 5:
            return kEncodingG723_5;
        default:
            return 0;
    }
}

std::string encoding_name(uint32_t encoding) {
    switch (encoding) {
        case kEncodingMulaw:
            return "8-bit mu-law";
        case 2:
            return "8-bit linear PCM";
        case 3:
            return "16-bit linear PCM";
        case 4:
            return "24-bit linear PCM";
        case 5:
            return "32-bit linear PCM";
        case 6:
            return "32-bit float";
        case 7:
            return "64-bit float";
        case kEncodingG721:
            return "4-bit G.721 (G.726 at 32 kbit/s)";
        case 24:
            return "G.722";
        case kEncodingG723_3:
            return "3-bit G.723 (G.726 at 24 kbit/s)";
        case kEncodingG723_5:
            return "5-bit G.723 (G.726 at 40 kbit/s)";
        case kEncodingAlaw:
            return "8-bit A-law";
        default:
            return "encoding " + std::to_string(encoding);
    }
}

std::vector<unsigned char> header_bytes(uint32_t encoding, uint32_t sample_rate, uint32_t data_size,
                                        const std::string &annotation) {
    // At least four bytes of information, and NULs to a multiple of eight:
    // readers of the older format want the data's offset so aligned.
    std::string info = annotation;
    info.resize(std::max<size_t>(8, (info.size() + 1 + 7) / 8 * 8), '\0');
    std::vector<unsigned char> h = {'.', 's', 'n', 'd'};
    put32(h, static_cast<uint32_t>(kHeaderBytes + info.size()));
    put32(h, data_size);
    put32(h, encoding);
    put32(h, sample_rate);
    put32(h, 1);
    h.insert(h.end(), info.begin(), info.end());
    return h;
}

}  // namespace au
