// codeword_stream.h - the two byte orders of raw G.726 streams
//
// msb (ITU-T I.366.2, the AAL2-G726-* RTP names, and this library's own
// output): the first codeword fills the most significant bits of the first
// byte, and a codeword crossing a byte boundary continues at the top of the
// next byte. lsb (RFC 3551, the G726-* RTP payloads most IP cameras and RTP
// peers send): the first codeword fills the least significant bits of the
// first byte, and a codeword crossing a boundary continues at the bottom of
// the next. Both carry the same codewords; only the bit order differs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class Packing { msb, lsb };

// "msb"/"aal2" and "lsb"/"rfc3551"; nothing for anything else.
std::optional<Packing> parse_packing(const std::string &name);
const char *packing_name(Packing p);

// Splits bytes into codewords of `bits` bits, after skipping the first `skip`
// bits of the stream (0..7, in the packing's bit order): a stream cut inside
// a group of codewords that cross bytes starts at its first whole one.
class CodewordReader {
  public:
    CodewordReader(int bits, Packing packing, int skip = 0)
        : bits_(bits), packing_(packing), skip_(skip) {}

    // Appends the codewords that the bytes complete to codes.
    void feed(const uint8_t *bytes, size_t count, std::vector<uint8_t> &codes);

  private:
    int bits_;
    Packing packing_;
    int skip_;  // bits still to skip at the start
    uint32_t acc_ = 0;
    int held_ = 0;  // bits in acc_
};

// Joins codewords of `bits` bits into bytes.
class CodewordWriter {
  public:
    CodewordWriter(int bits, Packing packing) : bits_(bits), packing_(packing) {}

    // Appends the bytes that the codeword completes to out.
    void put(uint32_t code, std::vector<uint8_t> &out);
    // Bits waiting for the rest of their byte.
    int pending_bits() const { return held_; }

  private:
    int bits_;
    Packing packing_;
    uint32_t acc_ = 0;
    int held_ = 0;
};

// A whole stream of `bits`-bit codewords packed most significant bit first,
// in the given packing.
std::vector<uint8_t> repack(const std::vector<uint8_t> &msb, int bits, Packing packing);

// Drops the first `skip` bits of a stream (0..7, in its packing's bit order)
// and regroups the rest into bytes, so that a stream cut inside a group of
// codewords that cross bytes (24 and 40 kbit/s) decodes from its first
// whole codeword. The last byte's remaining bits, less than a byte, are
// dropped too.
class BitSkipper {
  public:
    BitSkipper(int skip, Packing packing) : skip_(skip), packing_(packing) {}

    // Appends the regrouped bytes that the input completes to out.
    void feed(const uint8_t *bytes, size_t count, std::vector<uint8_t> &out);

  private:
    int skip_;
    Packing packing_;
    bool have_ = false;
    uint8_t held_ = 0;
};
