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
inline Packing other_packing(Packing p) {
    return p == Packing::msb ? Packing::lsb : Packing::msb;
}

// Splits bytes into codewords of `bits` bits with the decoder library's own
// unpacker, after skipping the first `skip` bits of the stream (0 ..
// bits - 1, in the packing's bit order): a stream cut inside a codeword
// starts at its first whole one.
class CodewordReader {
  public:
    CodewordReader(int bits, Packing packing, int skip = 0);

    // Appends the codewords that the bytes complete to codes.
    void feed(const uint8_t *bytes, size_t count, std::vector<uint8_t> &codes);
    // Bits read and not yet part of a whole codeword.
    int held_bits() const { return held_; }

  private:
    int bits_;
    Packing packing_;
    uint32_t acc_ = 0;
    int held_ = 0;
    // The skipped bits are read as the end of a codeword that began before
    // the stream, which is then dropped.
    bool drop_first_ = false;
};

// Joins codewords of `bits` bits into bytes, with the core's packers.
class CodewordWriter {
  public:
    CodewordWriter(int bits, Packing packing) : bits_(bits), packing_(packing) {}

    // Appends the bytes that the codeword completes to out.
    void put(uint32_t code, std::vector<uint8_t> &out);
    // Bits waiting for the rest of their byte.
    int pending_bits() const { return 8 - free_; }
    // Completes the last byte with zero bits, if bits are waiting.
    void flush(std::vector<uint8_t> &out);

  private:
    int bits_;
    Packing packing_;
    uint8_t acc_ = 0;   // the waiting bits, as the core's packers keep them
    int32_t free_ = 8;  // and the room left in their byte, 1 .. 8
};

// A whole stream of `bits`-bit codewords packed most significant bit first,
// in the given packing.
std::vector<uint8_t> repack(const std::vector<uint8_t> &msb, int bits, Packing packing);
