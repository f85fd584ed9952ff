// g726_dec: round trips against the encoder's reconstruction in both
// packings, streams cut anywhere, the output size, formats and argument
// checks.
#include <gtest/gtest.h>

#include <cstring>

#include "api/g726_checks.h"
#include "codec/g726_pack.h"
#include "reference_model.h"
#include "test_support.h"

namespace {

using g726_test::Decoder;
using Samples = std::vector<int16_t>;
using Bytes = std::vector<uint8_t>;

// A stream and what decoding it must give: the reference encoder's bytes and
// its own reconstruction of every sample, as the far end decodes it.
struct RoundTrip {
    Bytes msb;
    Samples decoded;
};

RoundTrip reference_round_trip(int bits, const Samples &s, bool standard_mix = false) {
    g726_reference::Coder ref(bits, standard_mix);
    RoundTrip rt;
    for (int16_t x : s) {
        const Bytes out = ref.encode(&x, 1);
        rt.msb.insert(rt.msb.end(), out.begin(), out.end());
        rt.decoded.push_back(static_cast<int16_t>(std::clamp(4 * ref.sr(), -32768, 32767)));
    }
    // Only whole bytes are in the stream: the decoder sees the samples they hold.
    rt.decoded.resize(rt.msb.size() * 8 / static_cast<size_t>(bits));
    return rt;
}

// Every loop, width and packing, in one piece and cut into pieces of 1, 2,
// 3 and 7 bytes and of random sizes, splits inside codewords included.
TEST(Decode, RoundTripsMatchTheEncodersReconstruction) {
    g726_test::Rng rng(99);
    for (const g726_test::NamedSignal &sig : g726_test::stress_signals()) {
        for (int bits : g726_test::kAllWidths) {
            const RoundTrip rt = reference_round_trip(bits, sig.samples);
            ASSERT_EQ(g726_test::encode_one_block(bits, sig.samples), rt.msb) << sig.name;
            for (bool lsb : {false, true}) {
                const Bytes stream = lsb ? g726_test::repack_lsb_first(rt.msb, bits) : rt.msb;
                const int format = bits | (lsb ? G726_DEC_LSB_FIRST : 0);
                // Repacking keeps whole bytes only, which may hold a codeword fewer.
                const Samples expected(
                    rt.decoded.begin(),
                    rt.decoded.begin() +
                        static_cast<long>(stream.size() * 8 / static_cast<size_t>(bits)));
                for (int loop : g726_test::available_loops()) {
                    Decoder whole(format, loop);
                    ASSERT_EQ(whole.decode(stream), expected)
                        << sig.name << ", bits " << bits << ", lsb " << lsb << ", loop " << loop;
                    for (size_t piece : {1u, 2u, 3u, 7u, 0u}) {
                        Decoder dec(format, loop);
                        Samples joined;
                        for (size_t pos = 0; pos < stream.size();) {
                            const size_t n =
                                std::min(stream.size() - pos,
                                         piece ? piece : static_cast<size_t>(rng.uniform(1, 500)));
                            const Samples out = dec.decode(stream.data() + pos, n);
                            joined.insert(joined.end(), out.begin(), out.end());
                            pos += n;
                        }
                        ASSERT_EQ(joined, expected)
                            << sig.name << ", bits " << bits << ", lsb " << lsb << ", loop " << loop
                            << ", pieces of " << piece;
                    }
                }
            }
        }
    }
}

// The sign-magnitude mix behind G726_DEC_STANDARD_MIX on every decoder
// loop and packing, against the
// reference model with the same rule; on every width some stream differs
// from the library's own, so the flag is not ignored.
TEST(Decode, StandardMixMatchesTheReferenceModelWithThatRule) {
    for (int bits : g726_test::kAllWidths) {
        bool differs = false;
        for (const g726_test::NamedSignal &sig : g726_test::stress_signals()) {
            const RoundTrip rt = reference_round_trip(bits, sig.samples, true);
            differs = differs || rt.msb != g726_test::encode_one_block(bits, sig.samples);
            for (bool lsb : {false, true}) {
                const Bytes stream = lsb ? g726_test::repack_lsb_first(rt.msb, bits) : rt.msb;
                const Samples expected(
                    rt.decoded.begin(),
                    rt.decoded.begin() +
                        static_cast<long>(stream.size() * 8 / static_cast<size_t>(bits)));
                const int format = bits | G726_DEC_STANDARD_MIX | (lsb ? G726_DEC_LSB_FIRST : 0);
                for (int loop : g726_test::available_loops()) {
                    Decoder dec(format, loop);
                    ASSERT_EQ(dec.decode(stream), expected)
                        << sig.name << ", bits " << bits << ", lsb " << lsb << ", loop " << loop;
                }
            }
        }
        EXPECT_TRUE(differs) << "bits " << bits;
    }
}

// Each call writes exactly the samples its bytes complete, (held + 8 n) /
// bits, which is the header's bound or one less.
TEST(Decode, OutputSizeIsExact) {
    const Bytes stream = [] {
        Bytes b(64);
        g726_test::Rng rng(5);
        for (auto &v : b) v = static_cast<uint8_t>(rng.uniform(0, 255));
        return b;
    }();
    for (int bits : g726_test::kAllWidths) {
        Decoder dec(bits);
        size_t held = 0, pos = 0;
        for (size_t n : {1u, 1u, 2u, 3u, 5u, 1u, 7u, 11u, 1u, 2u}) {
            const Samples out = dec.decode(stream.data() + pos, n);
            const size_t expected = (held + 8 * n) / static_cast<size_t>(bits);
            EXPECT_EQ(out.size(), expected) << bits << " at byte " << pos;
            EXPECT_LE(G726_DEC_OUTPUT_BOUND(n, bits) - out.size(), 1u);
            held = (held + 8 * n) % static_cast<size_t>(bits);
            pos += n;
        }
    }
    static_assert(G726_DEC_OUTPUT_BOUND(80, 4) == 160);
    static_assert(G726_DEC_OUTPUT_BOUND(1, 5) == 2 && G726_DEC_OUTPUT_BOUND(5, 5) == 8);
}

// The two packings of one codeword sequence: at 32 kbit/s they differ only
// in the order of the nibbles.
TEST(Decode, PackingsDifferInBitOrderOnly) {
    const Bytes msb = {0x12, 0x34};
    const Bytes lsb = {0x21, 0x43};
    Decoder a(4), b(4 | G726_DEC_LSB_FIRST);
    EXPECT_EQ(a.decode(msb), b.decode(lsb));
    EXPECT_EQ(g726_test::repack_lsb_first(msb, 4), lsb);
}

TEST(DecodeLifecycle, InitDeInitAndNulls) {
    void *handle = nullptr;
    ASSERT_EQ(g726_dec_init(&handle), G726_DEC_OK);
    ASSERT_NE(handle, nullptr);
    const auto *bytes = static_cast<const unsigned char *>(handle);
    for (size_t i = 0; i < sizeof(g726_dec_state); ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
    EXPECT_EQ(g726_dec_deInit(&handle), G726_DEC_OK);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(g726_dec_deInit(&handle), G726_DEC_ERR_NULL);
    EXPECT_EQ(g726_dec_deInit(nullptr), G726_DEC_ERR_NULL);
    EXPECT_EQ(g726_dec_init(nullptr), G726_DEC_ERR_NULL);
    const int four = 4;
    EXPECT_EQ(g726_dec_setFormat(nullptr, &four), G726_DEC_ERR_NULL);
    Decoder dec(4);
    EXPECT_EQ(g726_dec_setFormat(dec.handle(), nullptr), G726_DEC_ERR_NULL);
}

TEST(DecodeLifecycle, Formats) {
    const int valid[] = {2,
                         3,
                         4,
                         5,
                         2 | G726_DEC_LSB_FIRST,
                         5 | G726_DEC_LSB_FIRST,
                         3 | G726_DEC_STANDARD_MIX,
                         4 | G726_DEC_STANDARD_MIX | G726_DEC_LSB_FIRST};
    const int invalid[] = {0,
                           1,
                           6,
                           -4,
                           G726_DEC_LSB_FIRST,
                           1 | G726_DEC_LSB_FIRST,
                           6 | G726_DEC_LSB_FIRST,
                           G726_DEC_STANDARD_MIX,
                           6 | G726_DEC_STANDARD_MIX,
                           4 | 0x200,
                           4 | 0x80,
                           INT32_MIN,
                           INT32_MAX};
    for (int format : valid) {
        void *handle = nullptr;
        ASSERT_EQ(g726_dec_init(&handle), G726_DEC_OK);
        EXPECT_EQ(g726_dec_setFormat(handle, &format), G726_DEC_OK) << format;
        const auto &s = *static_cast<const g726_dec_state *>(handle);
        EXPECT_EQ(s.codeBits, format & 0xFF);
        EXPECT_EQ(s.lsbFirst, (format & G726_DEC_LSB_FIRST) ? 1 : 0);
        EXPECT_EQ(s.standardMix, (format & G726_DEC_STANDARD_MIX) ? 1 : 0);
        g726_dec_deInit(&handle);
    }
    for (int format : invalid) {
        Decoder dec(3 | G726_DEC_LSB_FIRST);
        g726_dec_state before;
        std::memcpy(&before, dec.handle(), sizeof before);
        EXPECT_EQ(g726_dec_setFormat(dec.handle(), &format), G726_DEC_ERR_FORMAT) << format;
        EXPECT_EQ(std::memcmp(&before, dec.handle(), sizeof before), 0) << format;
    }
}

// Once decoding has begun the format is fixed: the same value is accepted,
// any other refused, and nothing changes.
TEST(DecodeLifecycle, RunningHandleKeepsItsFormat) {
    Decoder dec(5 | G726_DEC_LSB_FIRST);
    const Bytes three = {1, 2, 3};
    ASSERT_EQ(dec.decode(three).size(), 4u);
    g726_dec_state before;
    std::memcpy(&before, dec.handle(), sizeof before);
    for (int other :
         {5, 4 | G726_DEC_LSB_FIRST, 2, 6, 5 | G726_DEC_LSB_FIRST | G726_DEC_STANDARD_MIX}) {
        EXPECT_EQ(g726_dec_setFormat(dec.handle(), &other), G726_DEC_ERR_FORMAT) << other;
    }
    const int same = 5 | G726_DEC_LSB_FIRST;
    EXPECT_EQ(g726_dec_setFormat(dec.handle(), &same), G726_DEC_OK);
    EXPECT_EQ(std::memcmp(&before, dec.handle(), sizeof before), 0);
}

// The unpacker completes at most max_codes(n) codewords from n bytes, the
// bound the decode loop sizes its buffer by, and reaches it when a codeword
// of Bits - 1 bits is held.
template <int Bits, bool LsbFirst>
void check_unpacker_bound() {
    using Unpacker = g726_unpacker<Bits, LsbFirst>;
    const uint8_t bytes[64] = {0x5A, 0xC3, 0x0F, 0xF0};
    for (size_t n : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{64}}) {
        for (int32_t held = 0; held < Bits; ++held) {
            Unpacker unpacker{0, held};
            uint8_t codes[Unpacker::max_codes(64) + 1];
            const size_t count = unpacker.feed(bytes, n, codes);
            EXPECT_LE(count, Unpacker::max_codes(n)) << Bits << " " << n << " " << held;
            if (held == Bits - 1) {
                EXPECT_EQ(count, Unpacker::max_codes(n)) << Bits << " " << n;
            }
        }
    }
}

TEST(Decode, UnpackerBoundIsTight) {
    check_unpacker_bound<2, false>();
    check_unpacker_bound<3, false>();
    check_unpacker_bound<4, true>();
    check_unpacker_bound<5, true>();
    check_unpacker_bound<5, false>();
}

// A call takes up to G726_DEC_MAX_LENGTH bytes and no more; the check itself
// is tried at the edges, which no test could allocate a buffer for.
TEST(Decode, LengthLimit) {
    EXPECT_TRUE(g726_valid_dec_length(1));
    EXPECT_TRUE(g726_valid_dec_length(G726_DEC_MAX_LENGTH));
    EXPECT_FALSE(g726_valid_dec_length(G726_DEC_MAX_LENGTH + 1));
    EXPECT_FALSE(g726_valid_dec_length(0));
    EXPECT_FALSE(g726_valid_dec_length(-1));
    EXPECT_FALSE(g726_valid_dec_length(INT32_MIN));
    EXPECT_FALSE(g726_valid_dec_length(INT32_MAX));
}

// Every failing call answers its code and changes nothing: not the handle,
// not the output buffer, not *count. The checks run in the encoder's order.
TEST(Decode, ArgumentChecks) {
    const unsigned char bytes[4] = {0x12, 0x34, 0x56, 0x78};
    struct Case {
        const char *what;
        bool null_handle, null_in, null_out, null_count, null_data;
        int32_t length;
        bool format_unset;
        int expected;
    };
    const Case cases[] = {
        {"null handle", true, false, false, false, false, 4, false, G726_DEC_ERR_NULL},
        {"null input", false, true, false, false, false, 4, false, G726_DEC_ERR_NULL},
        {"null output", false, false, true, false, false, 4, false, G726_DEC_ERR_NULL},
        {"null count", false, false, false, true, false, 4, false, G726_DEC_ERR_NULL},
        {"null data", false, false, false, false, true, 4, false, G726_DEC_ERR_NULL},
        {"null data, zero length", false, false, false, false, true, 0, false, G726_DEC_ERR_NULL},
        {"zero length", false, false, false, false, false, 0, false, G726_DEC_ERR_LENGTH},
        {"negative length", false, false, false, false, false, -1, false, G726_DEC_ERR_LENGTH},
        {"most negative length", false, false, false, false, false, INT32_MIN, false,
         G726_DEC_ERR_LENGTH},
        {"length past the limit", false, false, false, false, false, G726_DEC_MAX_LENGTH + 1, false,
         G726_DEC_ERR_LENGTH},
        {"format never set", false, false, false, false, false, 4, true, G726_DEC_ERR_FORMAT},
        {"format never set, zero length", false, false, false, false, false, 0, true,
         G726_DEC_ERR_LENGTH},
    };
    for (bool started : {false, true}) {
        for (const Case &c : cases) {
            if (started && c.format_unset) continue;
            void *handle = nullptr;
            ASSERT_EQ(g726_dec_init(&handle), G726_DEC_OK);
            if (!c.format_unset) {
                const int format = 3;
                ASSERT_EQ(g726_dec_setFormat(handle, &format), G726_DEC_OK);
            }
            int16_t out[16];
            int count = -7;
            if (started) {
                g726_dec_input first{bytes, 0, 1};  // leaves 2 bits held
                ASSERT_EQ(g726_dec(handle, &first, out, &count), G726_DEC_OK);
                count = -7;
            }
            std::memset(out, 0x5A, sizeof out);
            g726_dec_state before;
            std::memcpy(&before, handle, sizeof before);

            g726_dec_input in{c.null_data ? nullptr : bytes, 0xDEADBEEF, c.length};
            const int result =
                g726_dec(c.null_handle ? nullptr : handle, c.null_in ? nullptr : &in,
                         c.null_out ? nullptr : out, c.null_count ? nullptr : &count);
            EXPECT_EQ(result, c.expected) << c.what;
            EXPECT_EQ(count, -7) << c.what;
            const auto *raw = reinterpret_cast<const unsigned char *>(out);
            for (size_t i = 0; i < sizeof out; ++i) EXPECT_EQ(raw[i], 0x5A) << c.what;
            EXPECT_EQ(std::memcmp(&before, handle, sizeof before), 0) << c.what;
            g726_dec_deInit(&handle);
        }
    }
}

// Bytes and samples at any address.
TEST(Decode, UnalignedBuffers) {
    const Samples signal = g726_test::speech_like(999, 4);
    for (int bits : g726_test::kAllWidths) {
        const Bytes stream = g726_test::encode_one_block(bits, signal);
        Decoder aligned(bits);
        const Samples expected = aligned.decode(stream);

        std::vector<unsigned char> in(stream.size() + 1), out(2 * expected.size() + 3);
        std::memcpy(in.data() + 1, stream.data(), stream.size());
        Decoder dec(bits);
        g726_dec_input piece{in.data() + 1, 0, static_cast<int32_t>(stream.size())};
        int count = 0;
        ASSERT_EQ(
            g726_dec(dec.handle(), &piece, reinterpret_cast<int16_t *>(out.data() + 1), &count),
            G726_DEC_OK);
        ASSERT_EQ(static_cast<size_t>(count), expected.size());
        EXPECT_EQ(std::memcmp(out.data() + 1, expected.data(), 2 * expected.size()), 0) << bits;
    }
}

}  // namespace
