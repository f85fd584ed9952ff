// Handle lifecycle: init, setFormat, deInit and their result codes, the
// zero-filled record after init and the starting values after the reset.
#include <gtest/gtest.h>

#include <cstring>

#include "codec/g726_state.h"
#include "g726_enc.h"
#include "test_support.h"

namespace {

// The handle points straight at the encoder's state record, which lets the tests read its fields.
// This holds for encoder handles only.
g726_enc_state *state_of(void *handle) {
    return static_cast<g726_enc_state *>(handle);
}

TEST(Lifecycle, InitThenDeInitAndDoubleDeInit) {
    void *handle = nullptr;
    ASSERT_EQ(g726_enc_init(&handle), G726_ENC_OK);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(g726_enc_deInit(&handle), G726_ENC_OK);
    EXPECT_EQ(handle, nullptr);
    // deInit has nulled the variable, so the repeated call sees a null handle and not a dangling
    // one.
    EXPECT_EQ(g726_enc_deInit(&handle), G726_ENC_ERR_NULL);
}

TEST(Lifecycle, NullPointersAreRefused) {
    EXPECT_EQ(g726_enc_init(nullptr), G726_ENC_ERR_NULL);
    EXPECT_EQ(g726_enc_deInit(nullptr), G726_ENC_ERR_NULL);
    const int four = 4;
    EXPECT_EQ(g726_enc_setFormat(nullptr, &four), G726_ENC_ERR_NULL);

    g726_test::Encoder enc(4);
    EXPECT_EQ(g726_enc_setFormat(enc.handle(), nullptr), G726_ENC_ERR_NULL);
    // The refused call must leave the width set by the Encoder constructor.
    EXPECT_EQ(state_of(enc.handle())->codeBits, 4);
}

TEST(Lifecycle, SetFormatAcceptsOnlyWidthsTwoToFive) {
    struct Case {
        int format;
        int expected;
    };
    const Case cases[] = {
        {2, G726_ENC_OK},
        {3, G726_ENC_OK},
        {4, G726_ENC_OK},
        {5, G726_ENC_OK},
        {1, G726_ENC_ERR_FORMAT},
        {6, G726_ENC_ERR_FORMAT},
        {0, G726_ENC_ERR_FORMAT},
        {-4, G726_ENC_ERR_FORMAT},
        {INT32_MIN, G726_ENC_ERR_FORMAT},
        {INT32_MAX, G726_ENC_ERR_FORMAT},
    };
    for (const Case &c : cases) {
        void *handle = nullptr;
        ASSERT_EQ(g726_enc_init(&handle), G726_ENC_OK);
        const int three = 3;
        // Starting from a valid width of 3 makes a refusal visible: after format 6 the record must
        // still say 3, neither 6 nor 0.
        ASSERT_EQ(g726_enc_setFormat(handle, &three), G726_ENC_OK);
        EXPECT_EQ(g726_enc_setFormat(handle, &c.format), c.expected) << "format " << c.format;
        EXPECT_EQ(state_of(handle)->codeBits, c.expected == G726_ENC_OK ? c.format : 3)
            << "format " << c.format;
        // Choosing a width does not start the stream; the first encode call does, and until then
        // the width may still change.
        EXPECT_EQ(state_of(handle)->started, 0);
        g726_enc_deInit(&handle);
    }
}

TEST(Lifecycle, LastWidthBeforeTheFirstEncodeCounts) {
    void *handle = nullptr;
    ASSERT_EQ(g726_enc_init(&handle), G726_ENC_OK);
    for (int bits : {5, 2, 3}) ASSERT_EQ(g726_enc_setFormat(handle, &bits), G726_ENC_OK);
    const int16_t sample = 0;
    // The length is in bytes, so 2 means one sample.
    g726_enc_input in{&sample, 0, 2};
    unsigned char out[1];
    int count = 0;
    ASSERT_EQ(g726_enc(handle, &in, out, &count), G726_ENC_OK);
    EXPECT_EQ(state_of(handle)->codeBits, 3);
    // One 3-bit code leaves 5 of the 8 bits free, so no byte is complete. A width of 5 or 2 left
    // over from the earlier calls would give 3 or 6.
    EXPECT_EQ(state_of(handle)->packFree, 5);
    g726_enc_deInit(&handle);
}

// Once a stream has started its width is fixed: the tables and pending bits
// were made for it.
TEST(Lifecycle, RunningHandleKeepsItsWidth) {
    g726_test::Encoder enc(4);
    const std::vector<int16_t> three_samples = {100, -200, 300};
    // Three 4-bit codes are 12 bits: one byte comes out and 4 bits stay pending, so the snapshot
    // below is taken in mid-byte.
    ASSERT_EQ(enc.encode(three_samples).size(), 1u);
    const g726_enc_state before = *state_of(enc.handle());

    for (int other : {2, 3, 5, 1, 6}) {
        EXPECT_EQ(g726_enc_setFormat(enc.handle(), &other), G726_ENC_ERR_FORMAT) << other;
    }
    const int same = 4;
    EXPECT_EQ(g726_enc_setFormat(enc.handle(), &same), G726_ENC_OK);
    // Compares the whole record, so neither the refused widths nor the accepted repeat of 4 may
    // touch predictor state or pending bits.
    EXPECT_EQ(std::memcmp(&before, state_of(enc.handle()), sizeof before), 0);
}

TEST(Lifecycle, RecordIsZeroAfterInit) {
    void *handle = nullptr;
    ASSERT_EQ(g726_enc_init(&handle), G726_ENC_OK);
    const auto *bytes = static_cast<const unsigned char *>(handle);
    // Goes byte by byte and not field by field, so fields added later are covered without changing
    // the test.
    for (size_t i = 0; i < sizeof(g726_enc_state); ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
    g726_enc_deInit(&handle);
}

// A first call whose block holds no whole sample runs the reset and nothing
// else, so the record shows exactly the starting values.
TEST(Lifecycle, FirstEncodeCallRunsTheReset) {
    for (int bits : g726_test::kAllWidths) {
        g726_test::Encoder enc(bits);
        const int16_t sample = 1234;
        // One byte is half a sample. The call still succeeds, with a count of 0 and the output
        // byte untouched, but it has run the reset.
        g726_enc_input in{&sample, 0, 1};
        unsigned char out[1] = {0xAA};
        int count = -1;
        ASSERT_EQ(g726_enc(enc.handle(), &in, out, &count), G726_ENC_OK);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(out[0], 0xAA);

        const g726_enc_state &s = *state_of(enc.handle());
        // Zero in this floating format has a mantissa of 32, not 0, so the zero-filled record from
        // init is not yet a valid starting state.
        for (const g726_float &f : s.sr) EXPECT_TRUE(f.sign == 0 && f.exp == 0 && f.mant == 32);
        for (const g726_float &f : s.dq) EXPECT_TRUE(f.sign == 0 && f.exp == 0 && f.mant == 32);
        // The OR is zero only if every coefficient is zero, so one check covers all eight.
        EXPECT_EQ(s.a[0] | s.a[1] | s.b[0] | s.b[1] | s.b[2] | s.b[3] | s.b[4] | s.b[5], 0);
        EXPECT_EQ(s.pk[0], 1);
        EXPECT_EQ(s.pk[1], 1);
        EXPECT_EQ(s.ap | s.dms | s.dml | s.td | s.se | s.sez, 0);
        EXPECT_EQ(s.yu, 544);
        // The same starting scale as yu, held with six more fractional bits: 544 * 64 = 34816.
        EXPECT_EQ(s.yl, 34816);
        EXPECT_EQ(s.y, 544);
        EXPECT_EQ(s.codeBits, bits);
        EXPECT_EQ(s.started, 1);
        EXPECT_EQ(s.packAcc, 0);
        // All 8 bits of the next output byte are free, so nothing is pending.
        EXPECT_EQ(s.packFree, 8);
    }
}

}  // namespace
