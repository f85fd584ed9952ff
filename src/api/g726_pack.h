// g726_pack.h - packing codewords into bytes, most significant bit first
#pragma once

#include <cstdint>

// Appends n-bit codewords to a byte stream, the first codeword in the high
// bits of the first byte. A codeword that does not fit the current byte puts
// its high bits at the bottom of that byte and the rest at the top of the
// next. acc holds the 8 - free bits already placed, right-aligned; free is
// 1..8 between codewords, so at most seven bits are ever pending.
struct g726_packer {
    uint8_t acc;
    int32_t free;
    unsigned char *out;

    void put(uint32_t code, int32_t n) {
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
};
