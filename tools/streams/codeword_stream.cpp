// codeword_stream.cpp - the two byte orders of raw G.726 streams
#include "streams/codeword_stream.h"

std::optional<Packing> parse_packing(const std::string &name) {
    if (name == "msb" || name == "aal2") return Packing::msb;
    if (name == "lsb" || name == "rfc3551") return Packing::lsb;
    return std::nullopt;
}

const char *packing_name(Packing p) {
    return p == Packing::msb ? "msb" : "lsb";
}

void CodewordReader::feed(const uint8_t *bytes, size_t count, std::vector<uint8_t> &codes) {
    const uint32_t mask = (1u << bits_) - 1;
    for (size_t i = 0; i < count; ++i) {
        // Skipped bits are never held: at the top of the first byte when
        // most significant bit first, at the bottom otherwise.
        const int fresh = 8 - skip_;
        if (packing_ == Packing::msb) {
            acc_ = (acc_ << 8) | bytes[i];  // new bits enter at the bottom
            held_ += fresh;
            while (held_ >= bits_) {
                held_ -= bits_;
                codes.push_back(static_cast<uint8_t>((acc_ >> held_) & mask));
            }
            acc_ &= (1u << held_) - 1;
        } else {
            acc_ |= (uint32_t{bytes[i]} >> skip_) << held_;  // new bits enter at the top
            held_ += fresh;
            while (held_ >= bits_) {
                codes.push_back(static_cast<uint8_t>(acc_ & mask));
                acc_ >>= bits_;
                held_ -= bits_;
            }
        }
        skip_ = 0;
    }
}

void CodewordWriter::put(uint32_t code, std::vector<uint8_t> &out) {
    code &= (1u << bits_) - 1;
    if (packing_ == Packing::msb) {
        acc_ = (acc_ << bits_) | code;
        held_ += bits_;
        if (held_ >= 8) {
            held_ -= 8;
            out.push_back(static_cast<uint8_t>(acc_ >> held_));
            acc_ &= (1u << held_) - 1;
        }
    } else {
        acc_ |= code << held_;
        held_ += bits_;
        if (held_ >= 8) {
            out.push_back(static_cast<uint8_t>(acc_));
            acc_ >>= 8;
            held_ -= 8;
        }
    }
}

std::vector<uint8_t> repack(const std::vector<uint8_t> &msb, int bits, Packing packing) {
    if (packing == Packing::msb) return msb;
    std::vector<uint8_t> codes, out;
    CodewordReader(bits, Packing::msb).feed(msb.data(), msb.size(), codes);
    CodewordWriter writer(bits, packing);
    for (uint8_t c : codes) writer.put(c, out);
    return out;
}

void BitSkipper::feed(const uint8_t *bytes, size_t count, std::vector<uint8_t> &out) {
    if (skip_ == 0) {
        out.insert(out.end(), bytes, bytes + count);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        if (have_) {
            out.push_back(static_cast<uint8_t>(packing_ == Packing::msb
                                                   ? held_ << skip_ | b >> (8 - skip_)
                                                   : held_ >> skip_ | b << (8 - skip_)));
        }
        held_ = b;
        have_ = true;
    }
}
