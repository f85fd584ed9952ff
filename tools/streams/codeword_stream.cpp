// codeword_stream.cpp - the two byte orders of raw G.726 streams
#include "streams/codeword_stream.h"

#include <type_traits>

#include "codec/g726_pack.h"
#include "codec/g726_tables.h"

std::optional<Packing> parse_packing(const std::string &name) {
    if (name == "msb" || name == "aal2") return Packing::msb;
    if (name == "lsb" || name == "rfc3551") return Packing::lsb;
    return std::nullopt;
}

const char *packing_name(Packing p) {
    return p == Packing::msb ? "msb" : "lsb";
}

CodewordReader::CodewordReader(int bits, Packing packing, int skip)
    : bits_(bits), packing_(packing) {
    // The unpacker holds bits - skip bits of a codeword begun before the
    // stream: the first codeword it completes ends with the skipped bits.
    if (skip > 0) {
        held_ = bits - skip;
        drop_first_ = true;
    }
}

void CodewordReader::feed(const uint8_t *bytes, size_t count, std::vector<uint8_t> &codes) {
    const size_t start = codes.size();
    g726_with_width(bits_, [&](auto width) {
        auto unpack = [&](auto lsb_first) {
            g726_unpacker<width, lsb_first> unpacker{acc_, held_};
            codes.resize(start + unpacker.max_codes(count));
            codes.resize(start + unpacker.feed(bytes, count, codes.data() + start));
            acc_ = unpacker.acc;
            held_ = unpacker.held;
        };
        if (packing_ == Packing::lsb) {
            unpack(std::true_type{});
        } else {
            unpack(std::false_type{});
        }
    });
    if (drop_first_ && codes.size() > start) {
        codes.erase(codes.begin() + static_cast<std::ptrdiff_t>(start));
        drop_first_ = false;
    }
}

// The core's packers, which write at most one byte a codeword: each writes
// into a byte of its own, appended when it fills.
void CodewordWriter::put(uint32_t code, std::vector<uint8_t> &out) {
    code &= (1u << bits_) - 1;
    unsigned char byte;
    unsigned char *done;
    if (packing_ == Packing::msb) {
        g726_packer p{acc_, free_, &byte};
        p.put(code, bits_);
        acc_ = p.acc, free_ = p.free, done = p.out;
    } else {
        g726_lsb_packer p{acc_, free_, &byte};
        p.put(code, bits_);
        acc_ = p.acc, free_ = p.free, done = p.out;
    }
    if (done != &byte) out.push_back(byte);
}

void CodewordWriter::flush(std::vector<uint8_t> &out) {
    if (free_ == 8) return;
    out.push_back(static_cast<uint8_t>(packing_ == Packing::msb ? acc_ << free_ : acc_));
    acc_ = 0;
    free_ = 8;
}

std::vector<uint8_t> repack(const std::vector<uint8_t> &msb, int bits, Packing packing) {
    if (packing == Packing::msb) return msb;
    std::vector<uint8_t> codes, out;
    CodewordReader(bits, Packing::msb).feed(msb.data(), msb.size(), codes);
    CodewordWriter writer(bits, packing);
    for (uint8_t c : codes) writer.put(c, out);
    return out;
}
