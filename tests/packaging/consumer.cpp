// A C++ host program: the three headers under the strictest cast warnings, the
// output bounds in constant expressions and over every argument type a host
// passes, and one encode and decode call.
#include <g726_dec.h>
#include <g726_enc.h>
#include <g726_mc.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// The encoder bounds turn samples into bytes, 160 * 5 / 8 = 100, and the decoder bounds turn bytes
// into samples, 80 * 8 / 4 = 160. Using them in static_assert also proves that they are constant
// expressions.
static_assert(G726_ENC_OUTPUT_BOUND(160, 5) == 100, "20 ms at 40 kbit/s");
static_assert(G726_DEC_OUTPUT_BOUND(80, 4) == 160, "20 ms at 32 kbit/s");
static_assert(G726_MC_ENCODE_BOUND(160, 3) == 60, "20 ms at 24 kbit/s");
static_assert(G726_MC_DECODE_BOUND(60, 3) == 160, "20 ms at 24 kbit/s");

int main() {
    const int samples_int = 160;
    const size_t samples_size = 160;
    const uint64_t samples_u64 = 160;
    const unsigned bits = 4;
    std::vector<int16_t> pcm(samples_size);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((i % 20) * 300);
    unsigned char stream[G726_ENC_OUTPUT_BOUND(160, 4)];
    // Whatever the argument types, the bounds must agree: 160 samples at 4 bits are 80 bytes, and
    // 80 bytes decode to 160 samples.
    if (G726_ENC_OUTPUT_BOUND(samples_int, bits) != sizeof stream ||
        G726_ENC_OUTPUT_BOUND(samples_size, 4) != sizeof stream ||
        G726_ENC_OUTPUT_BOUND(samples_u64, 4u) != sizeof stream ||
        G726_MC_ENCODE_BOUND(samples_int, bits) != sizeof stream ||
        G726_MC_ENCODE_BOUND(samples_size, 4) != sizeof stream ||
        G726_MC_DECODE_BOUND(sizeof stream, bits) != samples_size)
        return 1;

    void *enc = nullptr;
    int width = 4;
    int count = 0;
    if (g726_enc_init(&enc) != G726_ENC_OK || g726_enc_setFormat(enc, &width) != G726_ENC_OK)
        return 1;
    // The encoder takes its length in bytes, here 320 for 160 samples.
    const g726_enc_input in = {pcm.data(), 0, static_cast<int32_t>(2 * pcm.size())};
    const int encoded = g726_enc(enc, &in, stream, &count);
    // The handle is released before the result is checked, so the failure return does not leak it.
    g726_enc_deInit(&enc);
    if (encoded != G726_ENC_OK || count != 80) return 1;

    // Here the bound is evaluated at run time, from the 80 bytes just written: room for 160
    // samples.
    std::vector<int16_t> decoded(G726_DEC_OUTPUT_BOUND(count, width));
    void *dec = nullptr;
    if (g726_dec_init(&dec) != G726_DEC_OK || g726_dec_setFormat(dec, &width) != G726_DEC_OK)
        return 1;
    const g726_dec_input piece = {stream, 0, count};
    int written = 0;
    const int result = g726_dec(dec, &piece, decoded.data(), &written);
    g726_dec_deInit(&dec);
    if (result != G726_DEC_OK || written != 160) return 1;

    void *group = nullptr;
    const void *in_planes[1] = {pcm.data()};
    unsigned char grouped[sizeof stream];
    void *out_planes[1] = {grouped};
    int grouped_count = 0;
    // Unlike the encoder's input record, a group frame counts samples when encoding, so the length
    // is 160 and not 320.
    const g726_mc_frame frame = {in_planes,      nullptr, out_planes,
                                 &grouped_count, nullptr, static_cast<int32_t>(pcm.size())};
    if (g726_mc_init(&group, 1) != G726_MC_OK || g726_mc_setFormat(group, &width) != G726_MC_OK)
        return 1;
    const int coded = g726_mc(group, &frame);
    g726_mc_deInit(&group);
    // The counts are compared first, so the loop below reads only bytes that the group reported as
    // written.
    if (coded != G726_MC_OK || grouped_count != count) return 1;
    for (int i = 0; i < count; ++i)
        if (grouped[i] != stream[i]) return 1;
    std::printf("C++ consumer: %d bytes, %d samples\n", count, written);
    return 0;
}
