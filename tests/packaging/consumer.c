/* A host program as a user writes it: encodes a short signal at every
 * width through the installed encoder library and checks the bytes, then
 * decodes them through the decoder library, and encodes it on two channels
 * of a group through the many-channel library. */
#include <g726_dec.h>
#include <g726_enc.h>
#include <g726_mc.h>
#include <stdio.h>
#include <string.h>

#if G726_ENC_VERSION_MAJOR != 1 || G726_DEC_VERSION_MAJOR != 1 || G726_MC_VERSION_MAJOR != 1
#error "unexpected major version"
#endif

static const int16_t triangle[16] = {0, 400, 800, 400, 0, -400, -800, -400,
                                     0, 400, 800, 400, 0, -400, -800, -400};
static const unsigned char expected[4][10] = {
    {0x15, 0xEA, 0x15, 0xEB},
    {0xED, 0xBF, 0x24, 0xED, 0xAF, 0x66},
    {0xF7, 0x77, 0xF8, 0x8A, 0x17, 0x52, 0xFC, 0xBD},
    {0xFB, 0xDE, 0xFF, 0x42, 0x14, 0x13, 0x1E, 0x5F, 0x66, 0xDA},
};

/* The decoder gives back the encoder's reconstruction of the triangle. */
static int decode_matches(int bits, const unsigned char *stream, int nbytes) {
    static const int16_t reconstructed[4][16] = {
        {12, 60, 68, 80, -16, -76, -104, -136, 28, 140, 244, 440, -100, -588, -1060, -624},
        {0, 60, 76, 92, 0, -88, -128, -196, -12, 212, 416, 500, 52, -456, -936, -604},
        {0, 88, 120, 172, 8, -148, -332, -404, 16, 408, 880, 448, 56, -460, -696, -416},
        {0, 188, 228, 280, 4, -244, -428, -392, 0, 376, 832, 376, -8, -384, -744, -416},
    };
    int16_t pcm[G726_DEC_OUTPUT_BOUND(10, 2)];
    void *dec = NULL;
    g726_dec_input in;
    int count = 0, ok;
    in.data = stream;
    in.reserved = 0;
    in.length = nbytes;
    if (g726_dec_init(&dec) != G726_DEC_OK || g726_dec_setFormat(dec, &bits) != G726_DEC_OK)
        return 0;
    ok = g726_dec(dec, &in, pcm, &count) == G726_DEC_OK && count == 16 &&
         memcmp(pcm, reconstructed[bits - 2], sizeof reconstructed[0]) == 0;
    g726_dec_deInit(&dec);
    return ok;
}

/* Two channels of a group, fed the triangle in blocks of 16 samples. */
static int group_matches(int bits) {
    unsigned char first[G726_MC_ENCODE_BOUND(16, 5)], second[G726_MC_ENCODE_BOUND(16, 5)];
    const void *in[2];
    void *out[2];
    int count[2] = {0, 0}, ok;
    void *group = NULL;
    g726_mc_frame frame;
    in[0] = triangle;
    in[1] = triangle;
    out[0] = first;
    out[1] = second;
    frame.in = in;
    frame.interleaved = NULL;
    frame.out = out;
    frame.count = count;
    frame.restart = NULL;
    frame.length = 16;
    if (g726_mc_init(&group, 2) != G726_MC_OK || g726_mc_setFormat(group, &bits) != G726_MC_OK)
        return 0;
    ok = g726_mc(group, &frame) == G726_MC_OK && count[0] == 2 * bits && count[1] == 2 * bits &&
         memcmp(first, expected[bits - 2], (size_t)count[0]) == 0 &&
         memcmp(second, expected[bits - 2], (size_t)count[1]) == 0;
    g726_mc_deInit(&group);
    return ok;
}

int main(void) {
    int bits, failures = 0;
    for (bits = 2; bits <= 5; ++bits) {
        void *enc = NULL;
        unsigned char out[G726_ENC_OUTPUT_BOUND(16, 5)];
        g726_enc_input in;
        int count = 0, total = 0;
        if (g726_enc_init(&enc) != G726_ENC_OK || g726_enc_setFormat(enc, &bits) != G726_ENC_OK) {
            return 1;
        }
        /* Two blocks of 5 and 11 samples: the bytes do not depend on the split. */
        in.samples = triangle;
        in.reserved = 0;
        in.length = 5 * 2;
        if (g726_enc(enc, &in, out, &count) != G726_ENC_OK) return 1;
        total = count;
        in.samples = triangle + 5;
        in.length = 11 * 2;
        if (g726_enc(enc, &in, out + total, &count) != G726_ENC_OK) return 1;
        total += count;
        if (total != 2 * bits || memcmp(out, expected[bits - 2], (size_t)total) != 0) {
            fprintf(stderr, "width %d: wrong bytes\n", bits);
            ++failures;
        }
        g726_enc_deInit(&enc);
        if (decode_matches(bits, out, total) != 1) {
            fprintf(stderr, "width %d: wrong samples\n", bits);
            ++failures;
        }
        if (group_matches(bits) != 1) {
            fprintf(stderr, "width %d: wrong bytes from the group\n", bits);
            ++failures;
        }
    }
    if (failures == 0) printf("consumer: %s ok\n", G726_ENC_VERSION_STRING);
    return failures != 0;
}
