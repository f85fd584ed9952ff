// g726_pack.h - codewords into bytes and back
//
// Most significant bit first (ITU-T I.366.2, the AAL2-G726-* RTP names, and
// the encoder's output): the first codeword fills the top bits of the first
// byte, and a codeword that crosses a byte boundary puts its high bits at the
// bottom of one byte and the rest at the top of the next. Least significant
// bit first (RFC 3551's G726-* RTP payloads) is the mirror image: the first
// codeword fills the low bits, and a crossing codeword continues at the
// bottom of the next byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/g726_fixed.h"

// Appends n-bit codewords most significant bit first. acc holds the
// 8 - free bits already placed, right-aligned; free is 1..8 between
// codewords, so at most seven bits are ever pending.
struct g726_packer {
    uint8_t acc;
    int32_t free;
    unsigned char *out;

    G726_ALWAYS_INLINE void put(uint32_t code, int32_t n) {
        if (n < free) {
            acc = static_cast<uint8_t>((uint32_t{acc} << n) | code);
            free -= n;
            return;
        }
        const int32_t spill = n - free;  // 0..4 bits that go into the next byte
        *out++ = static_cast<unsigned char>((uint32_t{acc} << free) | (code >> spill));
        acc = static_cast<uint8_t>(code & ((1u << spill) - 1));
        free += 8 - n;
    }

    // Appends n Bits-bit codewords, codes[0], codes[Stride], ... Once no
    // bits are pending, eight codewords fill exactly Bits bytes, which are
    // built in one word and written whole.
    template <int Bits, size_t Stride = 1>
    G726_ALWAYS_INLINE void put_all(const uint8_t *codes, size_t n) {
        size_t k = 0;
        if (n < 8) [[unlikely]] {  // short calls: no group to fill
            for (; k < n; ++k) put(codes[k * Stride], Bits);
            return;
        }
        for (; free != 8; ++k) put(codes[k * Stride], Bits);  // at most seven

        for (; k + 8 <= n; k += 8) {
            uint64_t group = 0;
            for (size_t i = 0; i < 8; ++i) group = (group << Bits) | codes[(k + i) * Stride];
            for (int i = Bits - 1; i >= 0; --i)
                *out++ = static_cast<unsigned char>(group >> (8 * i));
        }
        for (; k < n; ++k) put(codes[k * Stride], Bits);
    }
};

// Appends n-bit codewords least significant bit first, with the state of
// g726_packer: acc holds the 8 - free bits already placed (in arrival
// order from bit 0), free is 1..8 between codewords.
struct g726_lsb_packer {
    uint8_t acc;
    int32_t free;
    unsigned char *out;

    G726_ALWAYS_INLINE void put(uint32_t code, int32_t n) {
        const int32_t held = 8 - free;
        uint32_t bits = uint32_t{acc} | (code << held);
        int32_t pending = held + n;
        if (pending >= 8) {
            *out++ = static_cast<unsigned char>(bits);
            bits >>= 8;
            pending -= 8;
        }
        acc = static_cast<uint8_t>(bits);
        free = 8 - pending;
    }

    // As g726_packer::put_all, least significant bit first.
    template <int Bits, size_t Stride = 1>
    G726_ALWAYS_INLINE void put_all(const uint8_t *codes, size_t n) {
        size_t k = 0;
        if (n < 8) [[unlikely]] {
            for (; k < n; ++k) put(codes[k * Stride], Bits);
            return;
        }
        for (; free != 8; ++k) put(codes[k * Stride], Bits);  // at most seven

        for (; k + 8 <= n; k += 8) {
            uint64_t group = 0;
            for (size_t i = 0; i < 8; ++i) group |= uint64_t{codes[(k + i) * Stride]} << (Bits * i);
            for (int i = 0; i < Bits; ++i) *out++ = static_cast<unsigned char>(group >> (8 * i));
        }
        for (; k < n; ++k) put(codes[k * Stride], Bits);
    }
};

// Splits bytes into Bits-bit codewords in either order. acc holds the held
// bits of a codeword not yet complete: right-aligned most significant bit
// first, and in arrival order from bit 0 when least significant bit first.
template <int Bits, bool LsbFirst>
struct g726_unpacker {
    uint32_t acc;
    int32_t held;  // 0 .. Bits - 1 between bytes

    // The most codewords n bytes complete: with Bits - 1 bits held, the
    // first of them takes one bit of the first byte.
    static constexpr size_t max_codes(size_t n) { return (Bits - 1 + 8 * n) / Bits; }

    // Writes the codewords that n bytes complete to codes[0], codes[Stride],
    // ..., at most max_codes(n) of them; returns how many.
    // Once no bits are held, Bits bytes hold exactly eight codewords, which
    // are taken out of one word.
    template <size_t Stride = 1>
    G726_ALWAYS_INLINE size_t feed(const unsigned char *bytes, size_t n, uint8_t *codes) {
        constexpr uint32_t mask = (1u << Bits) - 1;
        size_t k = 0;
        size_t i = 0;
        for (; i < n && held != 0; ++i) k += feed_byte<Stride>(bytes[i], codes + Stride * k);
        for (; i + Bits <= n; i += Bits, k += 8) {
            uint64_t group = 0;
            for (size_t j = 0; j < static_cast<size_t>(Bits); ++j) {
                if constexpr (LsbFirst)
                    group |= uint64_t{bytes[i + j]} << (8 * j);
                else
                    group = (group << 8) | bytes[i + j];
            }
            for (size_t j = 0; j < 8; ++j) {
                const size_t at = LsbFirst ? j : 7 - j;
                codes[Stride * (k + j)] = static_cast<uint8_t>((group >> (Bits * at)) & mask);
            }
        }
        for (; i < n; ++i) k += feed_byte<Stride>(bytes[i], codes + Stride * k);
        return k;
    }

  private:
    // One byte: the codewords it completes, 0 to 2 of them.
    template <size_t Stride>
    G726_ALWAYS_INLINE size_t feed_byte(unsigned char byte, uint8_t *codes) {
        constexpr uint32_t mask = (1u << Bits) - 1;
        size_t k = 0;
        if constexpr (LsbFirst) {
            acc |= uint32_t{byte} << held;
            for (held += 8; held >= Bits; held -= Bits) {
                codes[Stride * k++] = static_cast<uint8_t>(acc & mask);
                acc >>= Bits;
            }
        } else {
            acc = (acc << 8) | byte;
            for (held += 8; held >= Bits;) {
                held -= Bits;
                codes[Stride * k++] = static_cast<uint8_t>((acc >> held) & mask);
            }
            acc &= (1u << held) - 1;
        }
        return k;
    }
};
