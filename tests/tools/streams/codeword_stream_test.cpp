// The two packing orders of codeword streams.
#include "streams/codeword_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Codewords written in either order read back unchanged, and land where
// each order puts them.
TEST(CodewordStream, BothOrders) {
    for (int bits = 2; bits <= 5; ++bits) {
        std::vector<uint8_t> codes;
        for (int i = 0; i < 80; ++i)
            codes.push_back(static_cast<uint8_t>((i * 7 + i / 3) & ((1 << bits) - 1)));
        for (Packing p : {Packing::msb, Packing::lsb}) {
            CodewordWriter writer(bits, p);
            std::vector<uint8_t> bytes, back;
            for (uint8_t c : codes) writer.put(c, bytes);
            EXPECT_EQ(writer.pending_bits(), 0);
            CodewordReader reader(bits, p);
            reader.feed(bytes.data(), 1, back);  // byte by byte, then the rest
            reader.feed(bytes.data() + 1, bytes.size() - 1, back);
            EXPECT_EQ(back, codes) << bits;
        }
    }
    // Width 4, codewords 1, 2: msb 0x12, lsb 0x21. Width 2, codewords 0..3:
    // msb 00 01 10 11 = 0x1B, lsb 11 10 01 00 = 0xE4.
    auto pack = [](int bits, Packing p, std::vector<uint8_t> codes) {
        CodewordWriter w(bits, p);
        std::vector<uint8_t> out;
        for (uint8_t c : codes) w.put(c, out);
        return out;
    };
    EXPECT_EQ(pack(4, Packing::msb, {1, 2}), std::vector<uint8_t>{0x12});
    EXPECT_EQ(pack(4, Packing::lsb, {1, 2}), std::vector<uint8_t>{0x21});
    EXPECT_EQ(pack(2, Packing::msb, {0, 1, 2, 3}), std::vector<uint8_t>{0x1B});
    EXPECT_EQ(pack(2, Packing::lsb, {0, 1, 2, 3}), std::vector<uint8_t>{0xE4});
    // Width 3, c0..c7 = 1..7, 0. lsb: c0 in bits 0-2, c1 in 3-5, c2 low two
    // bits in 6-7 and its high bit in bit 0 of the next byte, and so on.
    EXPECT_EQ(pack(3, Packing::lsb, {1, 2, 3, 4, 5, 6, 7, 0}),
              (std::vector<uint8_t>{0xD1, 0x58, 0x1F}));
    EXPECT_EQ(parse_packing("aal2"), Packing::msb);
    EXPECT_EQ(parse_packing("rfc3551"), Packing::lsb);
    EXPECT_FALSE(parse_packing("big"));
}

}  // namespace
