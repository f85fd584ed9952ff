// fuzz_calls - drives sequences of init / setFormat / encode / deInit calls on
// a few handles, with any format value, any block length (odd, zero,
// negative) and null pointers anywhere, and checks each call against a model
// of the interface: the result code, the bytes a successful encode writes
// and leaves alone, and that a failed call changes nothing at all (the state
// record, *count and the output buffer). Input buffers and output buffers are
// heap blocks of exactly the size given and promised by the header, so a
// read or write past them is an AddressSanitizer report.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/g726_state.h"
#include "fuzz_input.h"
#include "g726_enc.h"

namespace {

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

struct Slot {
    void *handle = nullptr;
    int bits = 0;  // the width set, 0 if none
    bool started = false;
    int pending = 0;  // bits waiting for the next byte
};

g726_enc_state snapshot(void *handle) {
    g726_enc_state s;
    std::memcpy(&s, handle, sizeof s);
    return s;
}

bool unchanged(void *handle, const g726_enc_state &before) {
    return std::memcmp(handle, &before, sizeof before) == 0;
}

int32_t block_length(FuzzInput &in) {
    switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0:
            return 0;
        case 1:
            return -in.ConsumeIntegralInRange<int32_t>(1, 100);
        case 2:
            return INT32_MIN;
        case 3:
            return 1;
        default:
            return in.ConsumeIntegralInRange<int32_t>(1, 2001);
    }
}

void call_init(FuzzInput &in, Slot &slot) {
    if (in.ConsumeBool()) {
        check(g726_enc_init(nullptr) == G726_ENC_ERR_NULL, "init(NULL) answers -2");
        return;
    }
    if (slot.handle) g726_enc_deInit(&slot.handle);
    slot = Slot{};
    check(g726_enc_init(&slot.handle) == G726_ENC_OK && slot.handle != nullptr, "init succeeds");
}

void call_set_format(FuzzInput &in, Slot &slot) {
    const bool null_handle = !slot.handle || in.ConsumeIntegralInRange(0, 9) == 0;
    const bool null_format = in.ConsumeIntegralInRange(0, 9) == 0;
    const int format =
        in.ConsumeBool() ? in.ConsumeIntegralInRange(0, 7) : in.ConsumeIntegral<int>();
    int expected = G726_ENC_OK;
    if (null_handle || null_format) {
        expected = G726_ENC_ERR_NULL;
    } else if (format < 2 || format > 5 || (slot.started && format != slot.bits)) {
        expected = G726_ENC_ERR_FORMAT;
    }
    g726_enc_state before{};
    if (slot.handle) before = snapshot(slot.handle);
    const int result =
        g726_enc_setFormat(null_handle ? nullptr : slot.handle, null_format ? nullptr : &format);
    check(result == expected, "setFormat result");
    if (result == G726_ENC_OK) {
        slot.bits = format;
    } else if (slot.handle) {
        check(unchanged(slot.handle, before), "failed setFormat changes nothing");
    }
}

void call_encode(FuzzInput &in, Slot &slot) {
    const int nulls = in.ConsumeIntegralInRange(0, 15);  // mostly none
    const bool null_handle = !slot.handle || nulls == 1;
    const bool null_in = nulls == 2, null_out = nulls == 3, null_count = nulls == 4,
               null_samples = nulls == 5;
    const int32_t length = block_length(in);

    // The samples: exactly `length` bytes when positive.
    const size_t in_bytes = length > 0 ? static_cast<size_t>(length) : 0;
    std::vector<uint8_t> data = in.ConsumeBytes(in_bytes);
    data.resize(in_bytes);
    auto *samples = static_cast<unsigned char *>(std::malloc(in_bytes ? in_bytes : 1));
    if (in_bytes) std::memcpy(samples, data.data(), in_bytes);
    // Any alignment: shift the block by one byte now and then.
    const bool misaligned = in_bytes > 0 && in.ConsumeBool();
    unsigned char *block = samples;
    if (misaligned) {
        std::free(samples);
        samples = static_cast<unsigned char *>(std::malloc(in_bytes + 1));
        std::memcpy(samples + 1, data.data(), in_bytes);
        block = samples + 1;
    }

    // The output: what the header promises for a call of this length.
    const size_t nsamples = in_bytes / 2;
    const size_t bound = slot.bits ? G726_ENC_OUTPUT_BOUND(nsamples, slot.bits) : 0;
    auto *out = static_cast<unsigned char *>(std::malloc(bound ? bound : 1));
    std::memset(out, 0xA5, bound ? bound : 1);

    int expected = G726_ENC_OK;
    if (null_handle || null_in || null_out || null_count || null_samples) {
        expected = G726_ENC_ERR_NULL;
    } else if (length <= 0) {
        expected = G726_ENC_ERR_LENGTH;
    } else if (slot.bits == 0) {
        expected = G726_ENC_ERR_FORMAT;
    }

    g726_enc_input input{null_samples ? nullptr : reinterpret_cast<const int16_t *>(block),
                         0x5A5A5A5A, length};
    const g726_enc_input input_before = input;
    int count = -12345;
    g726_enc_state before{};
    if (slot.handle) before = snapshot(slot.handle);
    const int result = g726_enc(null_handle ? nullptr : slot.handle, null_in ? nullptr : &input,
                                null_out ? nullptr : out, null_count ? nullptr : &count);
    check(result == expected, "encode result");
    check(std::memcmp(&input, &input_before, sizeof input) == 0, "the input record is not written");
    if (result != G726_ENC_OK) {
        check(count == -12345, "failed encode leaves *count");
        for (size_t i = 0; i < (bound ? bound : 1); ++i)
            check(out[i] == 0xA5, "failed encode writes nothing");
        if (slot.handle) check(unchanged(slot.handle, before), "failed encode changes nothing");
    } else {
        const size_t total_bits =
            static_cast<size_t>(slot.pending) + nsamples * static_cast<size_t>(slot.bits);
        check(count >= 0 && static_cast<size_t>(count) == total_bits / 8,
              "count is every completed byte");
        check(static_cast<size_t>(count) <= bound, "count within the promised bound");
        for (size_t i = static_cast<size_t>(count); i < bound; ++i)
            check(out[i] == 0xA5, "nothing past count");
        slot.pending = static_cast<int>(total_bits % 8);
        slot.started = true;
        check(static_cast<g726_enc_state *>(slot.handle)->packFree == 8 - slot.pending,
              "pending bits");
    }
    std::free(out);
    std::free(samples);
}

void call_deinit(FuzzInput &in, Slot &slot) {
    if (in.ConsumeIntegralInRange(0, 5) == 0) {
        check(g726_enc_deInit(nullptr) == G726_ENC_ERR_NULL, "deInit(NULL) answers -2");
        return;
    }
    const int expected = slot.handle ? G726_ENC_OK : G726_ENC_ERR_NULL;
    check(g726_enc_deInit(&slot.handle) == expected, "deInit result");
    check(slot.handle == nullptr, "deInit clears the handle variable");
    slot = Slot{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in(data, size);
    Slot slots[3];
    while (in.remaining_bytes() > 0) {
        Slot &slot = slots[in.ConsumeIntegralInRange(0, 2)];
        switch (in.ConsumeIntegralInRange(0, 9)) {
            case 0:
                call_init(in, slot);
                break;
            case 1:
            case 2:
                call_set_format(in, slot);
                break;
            case 9:
                call_deinit(in, slot);
                break;
            default:
                call_encode(in, slot);
                break;
        }
    }
    for (Slot &slot : slots) {
        if (slot.handle) g726_enc_deInit(&slot.handle);
    }
    return 0;
}
