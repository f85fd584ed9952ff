/* The public interface from C99: result codes, the output bound, and one
 * block encoded through the shared library. */
#include <stdio.h>
#include <string.h>

#include "g726_enc.h"

static int failures = 0;

#define CHECK(cond)                                                  \
    do {                                                             \
        if (!(cond)) {                                               \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                              \
        }                                                            \
    } while (0)

int main(void) {
    static const int16_t samples[16] = {0, 400, 800, 400, 0, -400, -800, -400,
                                        0, 400, 800, 400, 0, -400, -800, -400};
    static const unsigned char expected[8] = {0xF7, 0x77, 0xF8, 0x8A, 0x17, 0x52, 0xFC, 0xBD};
    unsigned char out[G726_ENC_OUTPUT_BOUND(16, 4)];
    void *handle = NULL;
    int bits = 4, bad = 6, count = -1;
    g726_enc_input in;

    CHECK(G726_ENC_OUTPUT_BOUND(160, 5) == 100);
    CHECK(G726_ENC_OUTPUT_BOUND(3, 3) == 2);
    CHECK(sizeof out == 8);

    CHECK(g726_enc_init(NULL) == G726_ENC_ERR_NULL);
    CHECK(g726_enc_init(&handle) == G726_ENC_OK && handle != NULL);
    CHECK(g726_enc_setFormat(handle, &bad) == G726_ENC_ERR_FORMAT);

    in.samples = samples;
    in.reserved = 0;
    in.length = (int32_t)sizeof samples;
    CHECK(g726_enc(handle, &in, out, &count) == G726_ENC_ERR_FORMAT && count == -1);
    CHECK(g726_enc_setFormat(handle, &bits) == G726_ENC_OK);
    in.length = 0;
    CHECK(g726_enc(handle, &in, out, &count) == G726_ENC_ERR_LENGTH && count == -1);
    in.length = (int32_t)sizeof samples;
    CHECK(g726_enc(handle, &in, out, &count) == G726_ENC_OK);
    CHECK(count == 8 && memcmp(out, expected, sizeof expected) == 0);

    CHECK(g726_enc_deInit(&handle) == G726_ENC_OK && handle == NULL);
    CHECK(g726_enc_deInit(&handle) == G726_ENC_ERR_NULL);

    if (failures) return 1;
    printf("c interface: all checks passed\n");
    return 0;
}
