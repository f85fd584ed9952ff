/* A host program as a user writes it: encodes a short signal at every
 * width through the installed library and checks the bytes. */
#include <g726_enc.h>
#include <stdio.h>
#include <string.h>

#if G726_ENC_VERSION_MAJOR != 1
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
    }
    if (failures == 0) printf("consumer: %s ok\n", G726_ENC_VERSION_STRING);
    return failures != 0;
}
