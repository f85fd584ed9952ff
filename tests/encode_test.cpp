// g726_enc: reference streams, codeword packing, block-split invariance and
// argument checks.
#include <gtest/gtest.h>

#include <cstring>

#include "codec/g726_pack.h"
#include "test_support.h"

namespace {

using g726_test::encode_one_block;
using g726_test::Encoder;
using Bytes = std::vector<uint8_t>;

// The handle is an opaque pointer to the encoder's state record, so this cast lets a test read
// fields such as packFree and packAcc that no call returns.
g726_enc_state *state_of(const Encoder &enc) {
    return static_cast<g726_enc_state *>(enc.handle());
}

// Sixteen samples make 2 * bits bytes at every width (4, 6, 8 and 10), so no bits stay pending and
// each stream can be compared whole.
const std::vector<int16_t> kTriangle = {0, 400, 800, 400, 0, -400, -800, -400,
                                        0, 400, 800, 400, 0, -400, -800, -400};

TEST(EncodeVectors, ShortTriangle) {
    // One row per width from 2 to 5, which is why the lookups below subtract 2 from bits.
    const Bytes expected[] = {
        {0x15, 0xEA, 0x15, 0xEB},
        {0xED, 0xBF, 0x24, 0xED, 0xAF, 0x66},
        {0xF7, 0x77, 0xF8, 0x8A, 0x17, 0x52, 0xFC, 0xBD},
        {0xFB, 0xDE, 0xFF, 0x42, 0x14, 0x13, 0x1E, 0x5F, 0x66, 0xDA},
    };
    for (int bits : g726_test::kAllWidths) {
        EXPECT_EQ(encode_one_block(bits, kTriangle), expected[bits - 2]) << bits;
    }
}

TEST(EncodeVectors, Sawtooth800Crc) {
    std::vector<int16_t> s(800);
    // The remainder runs from 0 to 400, so samples lie within -30000..30000 and the cast loses
    // nothing: i = 0 gives -30000, and i = 1 gives (73 - 200) * 150 = -19050.
    for (int i = 0; i < 800; ++i) s[i] = static_cast<int16_t>(((i * 73) % 401 - 200) * 150);
    const uint32_t expected_crc[] = {0xb9a4100f, 0x4d0b4eed, 0x875d58b6, 0x78751ba9};
    for (int bits : g726_test::kAllWidths) {
        const Bytes out = encode_one_block(bits, s);
        // 800 codewords of bits bits are 800 * bits / 8 bytes, a whole number at every width.
        // Checking the size first tells a wrong length apart from wrong contents.
        EXPECT_EQ(out.size(), 100u * static_cast<unsigned>(bits)) << bits;
        EXPECT_EQ(g726_test::crc32(out), expected_crc[bits - 2]) << bits;
    }
}

// Codeword 0 has a non-zero magnitude at 16 kbit/s, so silence does not stay
// constant there; at the other widths silence is all-ones codewords.
TEST(EncodeVectors, Silence) {
    const std::vector<int16_t> zeros(40, 0);
    EXPECT_EQ(encode_one_block(2, zeros),
              (Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0xC3, 0x03, 0x30, 0xF0}));
    for (int bits : {3, 4, 5}) {
        EXPECT_EQ(encode_one_block(bits, zeros), Bytes(5u * static_cast<unsigned>(bits), 0xFF))
            << bits;
    }
    // Two 4-bit codewords are enough to complete a byte.
    EXPECT_EQ(encode_one_block(4, {0, 0}), Bytes{0xFF});
}

// An independent, bit-at-a-time writer to compare the packer with.
Bytes pack_bit_by_bit(const std::vector<uint32_t> &codes, int bits) {
    Bytes out;
    // Counts bits, not bytes, over the whole stream: used % 8 is the position in the current byte,
    // and 0 means a new byte must be opened first.
    int used = 0;
    for (uint32_t code : codes) {
        for (int b = bits - 1; b >= 0; --b) {
            if (used % 8 == 0) out.push_back(0);
            // The first bit of a byte lands in bit 7 and the eighth in bit 0, so a codeword that
            // meets a byte boundary simply continues at the top of the next byte.
            out.back() = static_cast<uint8_t>(out.back() | (((code >> b) & 1u) << (7 - used % 8)));
            ++used;
        }
    }
    // Three codewords of width 3 are 9 bits: the loop has opened two bytes, and only the first is
    // kept. The packer likewise holds the ninth bit back as pending.
    out.resize(static_cast<size_t>(used / 8));  // only whole bytes come out
    return out;
}

TEST(Packing, MostSignificantBitFirst) {
    g726_test::Rng rng(42);
    for (int bits : g726_test::kAllWidths) {
        // The counts cover both endings: 8 and 64 codewords end on a byte boundary at every width,
        // while 1 never fills a byte and 7 or 9 leave bits over at every width.
        for (size_t n : {1u, 2u, 3u, 7u, 8u, 9u, 64u, 1001u}) {
            std::vector<uint32_t> codes(n);
            for (auto &c : codes) c = static_cast<uint32_t>(rng.uniform(0, (1 << bits) - 1));
            // Sized for the widest codeword, 5 bits. The extra byte keeps the buffer from being
            // empty at n = 1, where 5 / 8 rounds down to 0.
            Bytes out(n * 5 / 8 + 1);
            g726_packer packer{0, 8, out.data()};
            for (uint32_t c : codes) packer.put(c, bits);
            // The packer moves its out pointer past each byte it completes, so the distance from
            // the start is the number of whole bytes.
            out.resize(static_cast<size_t>(packer.out - out.data()));
            ASSERT_EQ(out, pack_bit_by_bit(codes, bits)) << bits << " " << n;
            // 8 - free is the number of pending bits, so free stays within 1..8 and 8 means none.
            // Seven codewords of width 5 are 35 bits: four bytes out, 3 pending, free 5.
            ASSERT_EQ(8 - packer.free, static_cast<int>(n * static_cast<size_t>(bits) % 8));
        }
    }
    // Width 3: c0..c7 = 1..7, 0 fill three bytes as 001 010 01|1 100 101 1|10 111 000.
    std::vector<uint32_t> codes = {1, 2, 3, 4, 5, 6, 7, 0};
    // Checking the bit-at-a-time writer against bytes worked out by hand keeps the random
    // comparison above from passing on a mistake both writers share.
    EXPECT_EQ(pack_bit_by_bit(codes, 3), (Bytes{0x29, 0xCB, 0xB8}));
    Bytes out(3);
    g726_packer packer{0, 8, out.data()};
    for (uint32_t c : codes) packer.put(c, 3);
    EXPECT_EQ(out, (Bytes{0x29, 0xCB, 0xB8}));
}

// Bits pending between calls, and *count per call.
TEST(Packing, PendingBitsAcrossCalls) {
    struct Case {
        int bits;
        std::vector<size_t> blocks;  // samples per call
        std::vector<int> counts;     // bytes each call returns
        // Unused bits in the pending byte after the last call; 8 means nothing is pending.
        int pack_free_after;
    };
    // At width 5, blocks of 1 and 7 give 5 bits and no byte, then 40 bits and five bytes. At width
    // 2, five single samples complete a byte on the fourth call, and the fifth leaves 2 bits
    // pending, so 6 are free.
    const Case cases[] = {
        {4, {3}, {1}, 4},       {4, {3, 1}, {1, 1}, 8},
        {5, {1}, {0}, 3},       {5, {8}, {5}, 8},
        {5, {1, 7}, {0, 5}, 8}, {3, {1}, {0}, 5},
        {3, {3}, {1}, 7},       {3, {3, 5}, {1, 2}, 8},
        {2, {3, 1}, {0, 1}, 8}, {2, {1, 1, 1, 1, 1}, {0, 0, 0, 1, 0}, 6},
    };
    const std::vector<int16_t> signal = g726_test::speech_like(64, 3);
    for (const Case &c : cases) {
        Encoder enc(c.bits);
        size_t pos = 0;
        Bytes joined;
        for (size_t k = 0; k < c.blocks.size(); ++k) {
            const Bytes out = enc.encode(signal.data() + pos, c.blocks[k]);
            EXPECT_EQ(static_cast<int>(out.size()), c.counts[k]) << c.bits << " call " << k;
            joined.insert(joined.end(), out.begin(), out.end());
            pos += c.blocks[k];
        }
        EXPECT_EQ(state_of(enc)->packFree, c.pack_free_after) << c.bits;
        const std::vector<int16_t> prefix(signal.begin(), signal.begin() + static_cast<long>(pos));
        // Bits still pending at the end are absent from both sides, so the streams match even in
        // the cases that stop inside a byte.
        EXPECT_EQ(joined, encode_one_block(c.bits, prefix)) << c.bits;
    }
}

// At width 4 the fourth codeword of a 3 + 1 split is the low nibble of the
// second byte and the third is its high nibble.
TEST(Packing, NibbleOrderAcrossCalls) {
    Encoder enc(4);
    const std::vector<int16_t> first = {0, 0, 0};
    ASSERT_EQ(enc.encode(first), Bytes{0xFF});
    const uint8_t pending = state_of(enc)->packAcc;
    EXPECT_EQ(pending, 0x0F);  // the third codeword, waiting for its partner
    // A loud sample is needed here: silence would give another 0xF, and two equal nibbles could
    // not show a swapped order.
    const std::vector<int16_t> second = {8000};
    const Bytes out = enc.encode(second);
    ASSERT_EQ(out.size(), 1u);
    // The pending codeword sat in the low bits of packAcc and moves up to the high nibble when the
    // next one joins it.
    EXPECT_EQ(out[0] >> 4, pending);
    EXPECT_NE(out[0] & 0x0F, 0x0F);
}

// Encoding in blocks of any sizes gives the bytes of one block.
TEST(Encode, SplitInvariance) {
    const std::vector<int16_t> signals[] = {
        g726_test::noise(12000, 32767, 11),
        g726_test::speech_like(12000, 5),
        g726_test::full_scale_pulse_train(4000),
    };
    g726_test::Rng rng(2024);
    for (int bits : g726_test::kAllWidths) {
        for (const auto &signal : signals) {
            const Bytes whole = encode_one_block(bits, signal);
            for (int trial = 0; trial < 4; ++trial) {
                Encoder enc(bits);
                Bytes joined;
                size_t pos = 0;
                while (pos < signal.size()) {
                    // Of the ten picks, three give a single sample, five give 2 to 17 and two give
                    // 2 to 400, so short calls that start and end inside a byte are frequent.
                    const int64_t pick = rng.uniform(0, 9);
                    size_t n =
                        pick < 3 ? 1 : static_cast<size_t>(rng.uniform(2, pick < 8 ? 17 : 400));
                    n = std::min(n, signal.size() - pos);
                    // An odd byte length encodes the whole samples and
                    // ignores the last byte.
                    const bool odd = pos + n < signal.size() && rng.uniform(0, 1) == 1;
                    std::vector<uint8_t> out(G726_ENC_OUTPUT_BOUND(n, bits));
                    // The length is in bytes: n = 5 with odd set gives 11, which still means five
                    // samples. The extra byte belongs to the next sample, which is why odd
                    // requires one to exist, and pos later advances by n alone so that sample is
                    // encoded in full.
                    g726_enc_input in{signal.data() + pos, 0, static_cast<int32_t>(2 * n + odd)};
                    // If the call left count unset, -1 would convert to the largest size_t and
                    // fail the bound check below.
                    int count = -1;
                    ASSERT_EQ(g726_enc(enc.handle(), &in, out.data(), &count), G726_ENC_OK);
                    ASSERT_LE(static_cast<size_t>(count), out.size());
                    joined.insert(joined.end(), out.begin(), out.begin() + count);
                    pos += n;
                }
                ASSERT_EQ(joined, whole) << "bits " << bits << " trial " << trial;
            }
        }
    }
}

TEST(Encode, FixedSplitMatchesOneBlock) {
    const std::vector<int16_t> signal = g726_test::speech_like(171, 8);
    for (int bits : g726_test::kAllWidths) {
        Encoder enc(bits);
        Bytes joined;
        size_t pos = 0;
        // The blocks add up to the 171 samples of the signal. At width 5 the first leaves 5 bits
        // pending and the second brings the total to 40, so the long block starts on a byte
        // boundary.
        for (size_t n : {1u, 7u, 160u, 3u}) {
            const Bytes out = enc.encode(signal.data() + pos, n);
            joined.insert(joined.end(), out.begin(), out.end());
            pos += n;
        }
        EXPECT_EQ(joined, encode_one_block(bits, signal)) << bits;
    }
}

TEST(Encode, UnalignedSamples) {
    const std::vector<int16_t> signal = g726_test::speech_like(999, 4);
    // One spare byte lets the samples start at offset 1, an odd address.
    std::vector<unsigned char> raw(signal.size() * 2 + 1);
    std::memcpy(raw.data() + 1, signal.data(), signal.size() * 2);
    for (int bits : g726_test::kAllWidths) {
        Encoder enc(bits);
        Bytes out(G726_ENC_OUTPUT_BOUND(signal.size(), bits));
        g726_enc_input in{};
        in.samples = reinterpret_cast<const int16_t *>(raw.data() + 1);  // misaligned on purpose
        in.length = static_cast<int32_t>(signal.size() * 2);
        int count = 0;
        ASSERT_EQ(g726_enc(enc.handle(), &in, out.data(), &count), G726_ENC_OK);
        out.resize(static_cast<size_t>(count));
        EXPECT_EQ(out, encode_one_block(bits, signal)) << bits;
    }
}

TEST(Encode, ShortBlocks) {
    // One byte: no whole sample, but the first call still resets.
    Encoder enc(4);
    const int16_t samples[2] = {1000, -1000};
    unsigned char out[2] = {0xAA, 0xAA};
    int count = -1;
    g726_enc_input in{samples, 0, 1};
    ASSERT_EQ(g726_enc(enc.handle(), &in, out, &count), G726_ENC_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(state_of(enc)->started, 1);
    EXPECT_EQ(state_of(enc)->packFree, 8);

    // Three bytes: one sample.
    in.length = 3;
    // One sample at width 4 fills half a byte: count stays 0, 4 bits remain free, and the output
    // buffer keeps its 0xAA because nothing is written before a byte is complete.
    ASSERT_EQ(g726_enc(enc.handle(), &in, out, &count), G726_ENC_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(state_of(enc)->packFree, 4);
    EXPECT_EQ(out[0], 0xAA);
}

// Every failing call answers its code and changes nothing: not the handle,
// not the output buffer, not *count.
TEST(Encode, ArgumentChecks) {
    const int16_t samples[4] = {100, 200, 300, 400};
    struct Case {
        const char *what;
        bool null_handle, null_in, null_out, null_count, null_samples;
        int32_t length;
        bool width_unset;
        int expected;
    };
    // The rows with two faults fix the order of the checks: null samples with zero length answers
    // the null code, and an unset width with zero length answers the length code. So pointers come
    // first, then length, then width.
    const Case cases[] = {
        {"null handle", true, false, false, false, false, 8, false, G726_ENC_ERR_NULL},
        {"null input", false, true, false, false, false, 8, false, G726_ENC_ERR_NULL},
        {"null output", false, false, true, false, false, 8, false, G726_ENC_ERR_NULL},
        {"null count", false, false, false, true, false, 8, false, G726_ENC_ERR_NULL},
        {"null samples", false, false, false, false, true, 8, false, G726_ENC_ERR_NULL},
        {"null samples, zero length", false, false, false, false, true, 0, false,
         G726_ENC_ERR_NULL},
        {"zero length", false, false, false, false, false, 0, false, G726_ENC_ERR_LENGTH},
        {"negative length", false, false, false, false, false, -2, false, G726_ENC_ERR_LENGTH},
        {"most negative length", false, false, false, false, false, INT32_MIN, false,
         G726_ENC_ERR_LENGTH},
        {"width never set", false, false, false, false, false, 8, true, G726_ENC_ERR_FORMAT},
        {"width never set, zero length", false, false, false, false, false, 0, true,
         G726_ENC_ERR_LENGTH},
    };
    // Each case runs on a fresh handle and on one that has already encoded, since a rejected call
    // must neither trigger the first-call reset nor disturb pending bits.
    for (bool started : {false, true}) {
        for (const Case &c : cases) {
            // A handle without a width cannot be started, because its first call would itself be
            // refused.
            if (started && c.width_unset) continue;
            void *handle = nullptr;
            ASSERT_EQ(g726_enc_init(&handle), G726_ENC_OK);
            if (!c.width_unset) {
                const int bits = 3;
                ASSERT_EQ(g726_enc_setFormat(handle, &bits), G726_ENC_OK);
            }
            unsigned char out[8];
            int count = -7;
            if (started) {
                g726_enc_input first{samples, 0, 2};  // leaves 3 bits pending
                ASSERT_EQ(g726_enc(handle, &first, out, &count), G726_ENC_OK);
                // The successful call above wrote count, so the marker is put back before the call
                // under test.
                count = -7;
            }
            std::memset(out, 0x5A, sizeof out);
            g726_enc_state before;
            // A raw byte copy of the state catches a change to any field, and is compared through
            // the real handle even when the call was given null.
            std::memcpy(&before, handle, sizeof before);

            g726_enc_input in{c.null_samples ? nullptr : samples, 0xDEADBEEF, c.length};
            const g726_enc_input in_before = in;
            const int result =
                g726_enc(c.null_handle ? nullptr : handle, c.null_in ? nullptr : &in,
                         c.null_out ? nullptr : out, c.null_count ? nullptr : &count);
            EXPECT_EQ(result, c.expected) << c.what;
            EXPECT_EQ(count, -7) << c.what;
            for (unsigned char byte : out) EXPECT_EQ(byte, 0x5A) << c.what;
            EXPECT_EQ(std::memcmp(&before, handle, sizeof before), 0) << c.what;
            EXPECT_EQ(std::memcmp(&in, &in_before, sizeof in), 0) << c.what;
            g726_enc_deInit(&handle);
        }
    }
}

// 50 samples at +32767 and 150 at -32768, for two seconds at 40 kbit/s: the
// signal estimate runs far enough that |d| and the reconstructed signal pass
// 65535. Under the sanitizer build this proves the saturation keeps every
// shift and table index defined.
TEST(Encode, FullScalePulseTrainAtWidthFive) {
    const std::vector<int16_t> signal = g726_test::full_scale_pulse_train(16000);
    // Stepping sample by sample exposes last_difference, which the block call does not report.
    g726_test::Core core(5);
    int32_t largest_difference = 0;
    for (int16_t x : signal) {
        core.step(x);
        largest_difference = std::max(largest_difference, std::abs(core.last_difference));
    }
    // Two 16-bit values are at most 65535 apart, so this shows the signal really drives the
    // estimate beyond that range; without it the test could pass without reaching saturation.
    EXPECT_GT(largest_difference, 65535);

    // The same signal then goes through g726_enc itself: 16000 * 5 / 8 = 10000 bytes.
    const Bytes out = encode_one_block(5, signal);
    EXPECT_EQ(out.size(), 10000u);
}

}  // namespace
