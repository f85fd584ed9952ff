// The two packing orders of codeword streams.
#include "streams/codeword_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "codec/g726_codeword_decoder.h"
#include "codec/g726_state.h"
#include "streams/stream_decoder.h"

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

// The codewords of a stream after its first `skip` bits, one bit at a time
// in the packing's order: the model the reader is checked against.
std::vector<uint8_t> model_codewords(const std::vector<uint8_t> &bytes, int bits, Packing p,
                                     int skip) {
    std::vector<int> stream_bits;
    for (uint8_t byte : bytes)
        for (int k = 0; k < 8; ++k)
            stream_bits.push_back(p == Packing::lsb ? (byte >> k) & 1 : (byte >> (7 - k)) & 1);
    std::vector<uint8_t> codes;
    for (size_t pos = static_cast<size_t>(skip);
         pos + static_cast<size_t>(bits) <= stream_bits.size(); pos += static_cast<size_t>(bits)) {
        unsigned code = 0;
        for (int k = 0; k < bits; ++k) {
            const int bit = stream_bits[pos + static_cast<size_t>(k)];
            code = p == Packing::lsb ? code | static_cast<unsigned>(bit) << k
                                     : code << 1 | static_cast<unsigned>(bit);
        }
        codes.push_back(static_cast<uint8_t>(code));
    }
    return codes;
}

// Skipping the bits before a cut stream's first whole codeword keeps every
// whole codeword after them, to the last, at every width, offset and length,
// fed in one piece or byte by byte; the stream decoder decodes exactly
// those.
TEST(CodewordStream, SkipKeepsEveryWholeCodeword) {
    std::vector<uint8_t> stream;
    for (int i = 0; i < 23; ++i) stream.push_back(static_cast<uint8_t>(i * 151 + 7));
    for (int bits = 2; bits <= 5; ++bits) {
        for (Packing p : {Packing::msb, Packing::lsb}) {
            for (int skip = 0; skip < bits; ++skip) {
                for (size_t length = 1; length <= stream.size(); ++length) {
                    const std::vector<uint8_t> bytes(stream.begin(),
                                                     stream.begin() + static_cast<long>(length));
                    const std::vector<uint8_t> expected = model_codewords(bytes, bits, p, skip);
                    std::vector<uint8_t> whole, piecewise;
                    CodewordReader(bits, p, skip).feed(bytes.data(), bytes.size(), whole);
                    CodewordReader reader(bits, p, skip);
                    for (uint8_t b : bytes) reader.feed(&b, 1, piecewise);
                    ASSERT_EQ(whole, expected) << bits << " " << skip << " " << length;
                    ASSERT_EQ(piecewise, expected) << bits << " " << skip << " " << length;

                    std::vector<int16_t> decoded;
                    StreamDecoder decoder(bits, p, skip);
                    decoder.decode(bytes.data(), bytes.size(), decoded);
                    decoder.finish(decoded);
                    g726_coding_state state{};
                    state.codeBits = bits;
                    g726_coding_reset(&state);
                    std::vector<int16_t> direct(expected.size());
                    g726_decode_codewords(&state, expected.data(), expected.size(), direct.data(),
                                          nullptr);
                    ASSERT_EQ(decoded, direct) << bits << " " << skip << " " << length;
                }
            }
        }
    }
}

}  // namespace
