// fuzz_decode - drives sequences of init / setFormat / decode / deInit calls
// on a few decoder handles, with any format value, any piece length and null
// pointers anywhere, on every loop the processor runs, and checks each call
// against a model: the result code; that a failed call changes nothing (the
// state record, *count, the output buffer); and that a successful one writes
// exactly the samples its bytes complete, equal to the reference model's
// decoding of the same codewords. Input and output buffers are heap blocks
// of exactly the size given and promised by the header.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "codec/g726_g711.h"
#include "codec/g726_loop_choice.h"
#include "codec/g726_loop_override.h"
#include "codec/g726_state.h"
#include "fuzz_input.h"
#include "g726_dec.h"
#include "reference_model.h"

namespace {

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

struct Slot {
    void *handle = nullptr;
    int format = 0;  // the format set, 0 if none
    bool started = false;
    // The model: the codeword bits not yet complete, and the reference coder.
    uint32_t acc = 0;
    int held = 0;
    std::unique_ptr<g726_reference::Coder> ref;
};

int bits_of(int format) {
    return format & ~(G726_DEC_LSB_FIRST | G726_DEC_STANDARD_MIX | G726_DEC_ALAW | G726_DEC_ULAW);
}

bool valid(int format) {
    const bool both_laws = (format & G726_DEC_ALAW) && (format & G726_DEC_ULAW);
    return bits_of(format) >= 2 && bits_of(format) <= 5 && !both_laws;
}

g726_dec_state snapshot(void *handle) {
    g726_dec_state s;
    std::memcpy(&s, handle, sizeof s);
    return s;
}

void call_init(FuzzInput &in, Slot &slot) {
    if (in.ConsumeBool()) {
        check(g726_dec_init(nullptr) == G726_DEC_ERR_NULL, "init(NULL) answers -2");
        return;
    }
    if (slot.handle) g726_dec_deInit(&slot.handle);
    slot = Slot{};
    check(g726_dec_init(&slot.handle) == G726_DEC_OK && slot.handle != nullptr, "init succeeds");
    const int loop = in.ConsumeIntegralInRange(0, G726_LOOP_COUNT - 1);
    if (loop != G726_LOOP_UNCHOSEN)
        g726_force_loop(static_cast<g726_dec_state *>(slot.handle), loop);
}

void call_set_format(FuzzInput &in, Slot &slot) {
    const bool null_handle = !slot.handle || in.ConsumeIntegralInRange(0, 9) == 0;
    const bool null_format = in.ConsumeIntegralInRange(0, 9) == 0;
    int format;
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
            format = in.ConsumeIntegral<int>();
            break;
        case 1:
            format = in.ConsumeIntegralInRange(0, 7);
            break;
        default:
            format = in.ConsumeIntegralInRange(0, 7) | (in.ConsumeBool() ? G726_DEC_LSB_FIRST : 0) |
                     (in.ConsumeIntegralInRange(0, 3) == 0 ? G726_DEC_ALAW : 0) |
                     (in.ConsumeIntegralInRange(0, 3) == 0 ? G726_DEC_ULAW : 0) |
                     (in.ConsumeBool() ? G726_DEC_STANDARD_MIX : 0);
            break;
    }
    int expected = G726_DEC_OK;
    if (null_handle || null_format) {
        expected = G726_DEC_ERR_NULL;
    } else if (!valid(format) || (slot.started && format != slot.format)) {
        expected = G726_DEC_ERR_FORMAT;
    }
    g726_dec_state before{};
    if (slot.handle) before = snapshot(slot.handle);
    const int result =
        g726_dec_setFormat(null_handle ? nullptr : slot.handle, null_format ? nullptr : &format);
    check(result == expected, "setFormat result");
    if (result == G726_DEC_OK) {
        slot.format = format;
    } else if (slot.handle) {
        check(std::memcmp(slot.handle, &before, sizeof before) == 0,
              "failed setFormat changes nothing");
    }
}

int32_t piece_length(FuzzInput &in) {
    switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0:
            return 0;
        case 1:
            return -in.ConsumeIntegralInRange<int32_t>(1, 100);
        case 2:
            return in.ConsumeBool() ? INT32_MIN : G726_DEC_MAX_LENGTH + 1;
        case 3:
            return 1;
        default:
            return in.ConsumeIntegralInRange<int32_t>(1, 700);
    }
}

// The codewords the model's held bits and these bytes complete.
std::vector<unsigned> model_codewords(Slot &slot, const std::vector<uint8_t> &bytes) {
    const int bits = bits_of(slot.format);
    const bool lsb = (slot.format & G726_DEC_LSB_FIRST) != 0;
    const uint32_t mask = (1u << bits) - 1;
    std::vector<unsigned> codes;
    for (uint8_t byte : bytes) {
        for (int k = 0; k < 8; ++k) {
            // One bit at a time, in the order the packing sends them.
            const uint32_t bit = lsb ? (byte >> k) & 1u : (byte >> (7 - k)) & 1u;
            slot.acc = lsb ? slot.acc | bit << slot.held : (slot.acc << 1) | bit;
            if (++slot.held == bits) {
                codes.push_back(slot.acc & mask);
                slot.acc = 0;
                slot.held = 0;
            }
        }
    }
    return codes;
}

void call_decode(FuzzInput &in, Slot &slot) {
    const int nulls = in.ConsumeIntegralInRange(0, 15);  // mostly none
    const bool null_handle = !slot.handle || nulls == 1;
    const bool null_in = nulls == 2, null_out = nulls == 3, null_count = nulls == 4,
               null_data = nulls == 5;
    const int32_t length = piece_length(in);
    const size_t in_bytes = length > 0 && length <= 700 ? static_cast<size_t>(length) : 0;
    std::vector<uint8_t> data = in.ConsumeBytes(in_bytes);
    data.resize(in_bytes);
    auto *bytes = static_cast<unsigned char *>(std::malloc(in_bytes ? in_bytes : 1));
    if (in_bytes) std::memcpy(bytes, data.data(), in_bytes);

    const int bits = bits_of(slot.format);
    const size_t bound = bits ? G726_DEC_OUTPUT_BOUND(in_bytes, bits) : 0;
    auto *out = static_cast<unsigned char *>(std::malloc(bound ? 2 * bound : 1));
    std::memset(out, 0xA5, bound ? 2 * bound : 1);

    int expected = G726_DEC_OK;
    if (null_handle || null_in || null_out || null_count || null_data) {
        expected = G726_DEC_ERR_NULL;
    } else if (length <= 0 || length > G726_DEC_MAX_LENGTH) {
        expected = G726_DEC_ERR_LENGTH;
    } else if (slot.format == 0) {
        expected = G726_DEC_ERR_FORMAT;
    }
    // A piece past the limit must be refused before anything is read.
    const g726_dec_input input{null_data ? nullptr : bytes, 0x5A5A5A5A, length};
    int count = -12345;
    g726_dec_state before{};
    if (slot.handle) before = snapshot(slot.handle);
    const int result = g726_dec(null_handle ? nullptr : slot.handle, null_in ? nullptr : &input,
                                null_out ? nullptr : reinterpret_cast<int16_t *>(out),
                                null_count ? nullptr : &count);
    check(result == expected, "decode result");
    if (result != G726_DEC_OK) {
        check(count == -12345, "failed decode leaves *count");
        for (size_t i = 0; i < (bound ? 2 * bound : 1); ++i)
            check(out[i] == 0xA5, "failed decode writes nothing");
        if (slot.handle)
            check(std::memcmp(slot.handle, &before, sizeof before) == 0,
                  "failed decode changes nothing");
    } else {
        if (!slot.ref)
            slot.ref = std::make_unique<g726_reference::Coder>(
                bits, (slot.format & G726_DEC_STANDARD_MIX) != 0);
        slot.started = true;
        const std::vector<unsigned> codes = model_codewords(slot, data);
        check(count >= 0 && static_cast<size_t>(count) == codes.size(),
              "count is every completed codeword");
        check(static_cast<size_t>(count) <= bound, "count within the promised bound");
        const bool alaw = (slot.format & G726_DEC_ALAW) != 0;
        const bool g711 = alaw || (slot.format & G726_DEC_ULAW) != 0;
        for (size_t i = 0; i < codes.size(); ++i) {
            const int16_t expected_sample = slot.ref->decode_sample(codes[i]);
            if (!g711) {
                int16_t sample;
                std::memcpy(&sample, out + 2 * i, sizeof sample);
                check(sample == expected_sample, "samples match the reference model");
                continue;
            }
            // G.711: the reference sample compressed, or one step from it.
            const uint8_t plain =
                alaw ? g726_linear_to_alaw(expected_sample) : g726_linear_to_ulaw(expected_sample);
            const bool near = out[i] == plain ||
                              (alaw ? out[i] == g726_g711_step<g726_law::alaw>(plain, true) ||
                                          out[i] == g726_g711_step<g726_law::alaw>(plain, false)
                                    : out[i] == g726_g711_step<g726_law::ulaw>(plain, true) ||
                                          out[i] == g726_g711_step<g726_law::ulaw>(plain, false));
            check(near, "G.711 bytes are the reference samples', or one step from them");
        }
        for (size_t i = (g711 ? 1 : 2) * codes.size(); i < 2 * bound; ++i)
            check(out[i] == 0xA5, "nothing past count");
    }
    std::free(out);
    std::free(bytes);
}

void call_deinit(FuzzInput &in, Slot &slot) {
    if (in.ConsumeIntegralInRange(0, 5) == 0) {
        check(g726_dec_deInit(nullptr) == G726_DEC_ERR_NULL, "deInit(NULL) answers -2");
        return;
    }
    const int expected = slot.handle ? G726_DEC_OK : G726_DEC_ERR_NULL;
    check(g726_dec_deInit(&slot.handle) == expected, "deInit result");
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
                call_decode(in, slot);
                break;
        }
    }
    for (Slot &slot : slots) {
        if (slot.handle) g726_dec_deInit(&slot.handle);
    }
    return 0;
}
