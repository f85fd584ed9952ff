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

    // Appends n Bits-bit codewords. Once no bits are pending, eight codewords
    // fill exactly Bits bytes, which are built in one word and written whole.
    template <int Bits>
    G726_ALWAYS_INLINE void put_all(const uint8_t *codes, size_t n) {
        size_t k = 0;
        if (n < 8) [[unlikely]] {  // short calls: no group to fill
            for (; k < n; ++k) put(codes[k], Bits);
            return;
        }
        for (; free != 8; ++k) put(codes[k], Bits);  // at most seven

        for (; k + 8 <= n; k += 8) {
            uint64_t group = 0;
            for (size_t i = 0; i < 8; ++i) group = (group << Bits) | codes[k + i];
            for (int i = Bits - 1; i >= 0; --i)
                *out++ = static_cast<unsigned char>(group >> (8 * i));
        }
        for (; k < n; ++k) put(codes[k], Bits);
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

    // Writes the codewords that n bytes complete to codes, at most
    // max_codes(n) of them; returns how many.
    G726_ALWAYS_INLINE size_t feed(const unsigned char *bytes, size_t n, uint8_t *codes) {
        constexpr uint32_t mask = (1u << Bits) - 1;
        size_t k = 0;
        for (size_t i = 0; i < n; ++i) {
            if constexpr (LsbFirst) {
                acc |= uint32_t{bytes[i]} << held;
                for (held += 8; held >= Bits; held -= Bits) {
                    codes[k++] = static_cast<uint8_t>(acc & mask);
                    acc >>= Bits;
                }
            } else {
                acc = (acc << 8) | bytes[i];
                for (held += 8; held >= Bits;) {
                    held -= Bits;
                    codes[k++] = static_cast<uint8_t>((acc >> held) & mask);
                }
                acc &= (1u << held) - 1;
            }
        }
        return k;
    }
};
