/* The public interfaces from C99, linked against the three libraries: result
 * codes, output bounds, version macros, and golden streams at every width,
 * made by integer arithmetic only so that they are the same on every
 * machine (this program also runs under emulation on other architectures,
 * big-endian ones included). */
#include <stdio.h>
#include <string.h>

#include "g726_dec.h"
#include "g726_enc.h"
#include "g726_mc.h"

static int failures = 0;

#define CHECK(cond)                                                            \
    do {                                                                       \
        if (!(cond)) {                                                         \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                        \
        }                                                                      \
    } while (0)

#if G726_ENC_VERSION_NUMBER != \
    G726_ENC_VERSION_MAJOR * 10000 + G726_ENC_VERSION_MINOR * 100 + G726_ENC_VERSION_PATCH
#error "G726_ENC_VERSION_NUMBER"
#endif
#if G726_DEC_VERSION_NUMBER != G726_ENC_VERSION_NUMBER
#error "the libraries come from one version"
#endif
#if G726_MC_VERSION_NUMBER != G726_ENC_VERSION_NUMBER
#error "the libraries come from one version"
#endif

enum { SIGNAL = 4000, STREAM = 2000 };

static uint32_t crc32(const unsigned char *p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    size_t i;
    int k;
    for (i = 0; i < n; ++i) {
        crc ^= p[i];
        for (k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

static uint32_t lcg(uint32_t *x) {
    *x = *x * 1103515245u + 12345u;
    return *x;
}

/* A triangle wave with a little noise, and full-scale noise. */
static void make_signals(int16_t a[SIGNAL], int16_t b[SIGNAL], unsigned char c[STREAM]) {
    uint32_t x = 1, y = 7, z = 3;
    int i;
    for (i = 0; i < SIGNAL; ++i) {
        const int phase = (i * 37) % 1000;
        const int tri = phase < 500 ? phase : 1000 - phase;
        a[i] = (int16_t)((tri - 250) * 120 + (int)((lcg(&x) >> 20) & 255) - 128);
        b[i] = (int16_t)(uint16_t)(lcg(&y) >> 16);
    }
    for (i = 0; i < STREAM; ++i) c[i] = (unsigned char)(lcg(&z) >> 24);
}

static uint32_t encode_crc(int bits, const int16_t *samples) {
    static unsigned char out[G726_ENC_OUTPUT_BOUND(SIGNAL, 5)];
    void *enc = NULL;
    int count = -1;
    g726_enc_input in;
    in.samples = samples;
    in.reserved = 0;
    in.length = 2 * SIGNAL;
    if (g726_enc_init(&enc) != G726_ENC_OK || g726_enc_setFormat(enc, &bits) != G726_ENC_OK ||
        g726_enc(enc, &in, out, &count) != G726_ENC_OK || count != SIGNAL * bits / 8) {
        return 0;
    }
    g726_enc_deInit(&enc);
    return crc32(out, (size_t)count);
}

/* The samples' CRC over their little-endian bytes, whatever the host's order. */
static uint32_t decode_crc(int format, const unsigned char *bytes, int *count) {
    static int16_t out[G726_DEC_OUTPUT_BOUND(STREAM, 2)];
    static unsigned char le[2 * G726_DEC_OUTPUT_BOUND(STREAM, 2)];
    void *dec = NULL;
    g726_dec_input in;
    int i;
    in.data = bytes;
    in.reserved = 0;
    in.length = STREAM;
    *count = -1;
    if (g726_dec_init(&dec) != G726_DEC_OK || g726_dec_setFormat(dec, &format) != G726_DEC_OK ||
        g726_dec(dec, &in, out, count) != G726_DEC_OK) {
        return 0;
    }
    g726_dec_deInit(&dec);
    for (i = 0; i < *count; ++i) {
        le[2 * i] = (unsigned char)((uint16_t)out[i] & 0xFF);
        le[2 * i + 1] = (unsigned char)((uint16_t)out[i] >> 8);
    }
    return crc32(le, 2 * (size_t)*count);
}

static void golden_streams(void) {
    static int16_t a[SIGNAL], b[SIGNAL];
    static unsigned char c[STREAM];
    static const uint32_t enc_a[4] = {0xcbe05e28, 0x1ddb851d, 0x34b815de, 0xe0376e06};
    static const uint32_t enc_b[4] = {0x7e17b0d1, 0x7190377a, 0x98c5c5d5, 0x3e977e60};
    static const uint32_t dec_msb[4] = {0xc19f05df, 0x91ff9f75, 0x20bb1eb1, 0x4824e2e5};
    static const uint32_t dec_lsb[4] = {0x1ada2b68, 0xfa8f5959, 0x1e9368d9, 0x40037218};
    int bits, count;
    make_signals(a, b, c);
    for (bits = 2; bits <= 5; ++bits) {
        CHECK(encode_crc(bits, a) == enc_a[bits - 2]);
        CHECK(encode_crc(bits, b) == enc_b[bits - 2]);
        CHECK(decode_crc(bits, c, &count) == dec_msb[bits - 2] && count == STREAM * 8 / bits);
        CHECK(decode_crc(bits | G726_DEC_LSB_FIRST, c, &count) == dec_lsb[bits - 2]);
    }
}

static void encoder_interface(void) {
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
}

static void decoder_interface(void) {
    /* The encoder's 32 kbit/s triangle decodes to its reconstruction. */
    static const unsigned char stream[8] = {0xF7, 0x77, 0xF8, 0x8A, 0x17, 0x52, 0xFC, 0xBD};
    static const int16_t expected[16] = {0,  88,  120, 172, 8,  -148, -332, -404,
                                         16, 408, 880, 448, 56, -460, -696, -416};
    int16_t out[G726_DEC_OUTPUT_BOUND(8, 4)];
    void *handle = NULL;
    int format = 4, bad = 4 | 0x800, count = -1;
    g726_dec_input in;

    CHECK(G726_DEC_OUTPUT_BOUND(80, 4) == 160);
    CHECK(G726_DEC_OUTPUT_BOUND(5, 5) == 8 && G726_DEC_OUTPUT_BOUND(1, 5) == 2);
    CHECK(sizeof out == sizeof expected);

    CHECK(g726_dec_init(NULL) == G726_DEC_ERR_NULL);
    CHECK(g726_dec_init(&handle) == G726_DEC_OK && handle != NULL);
    CHECK(g726_dec_setFormat(handle, &bad) == G726_DEC_ERR_FORMAT);
    in.data = stream;
    in.reserved = 0;
    in.length = (int32_t)sizeof stream;
    CHECK(g726_dec(handle, &in, out, &count) == G726_DEC_ERR_FORMAT && count == -1);
    CHECK(g726_dec_setFormat(handle, &format) == G726_DEC_OK);
    in.length = 0;
    CHECK(g726_dec(handle, &in, out, &count) == G726_DEC_ERR_LENGTH && count == -1);
    in.length = (int32_t)sizeof stream;
    CHECK(g726_dec(handle, &in, out, &count) == G726_DEC_OK);
    CHECK(count == 16 && memcmp(out, expected, sizeof expected) == 0);
    CHECK(g726_dec_deInit(&handle) == G726_DEC_OK && handle == NULL);
    CHECK(g726_dec_deInit(&handle) == G726_DEC_ERR_NULL);
    /* The standard's mix is a flag of the format, with either packing. */
    format = 4 | G726_DEC_STANDARD_MIX | G726_DEC_LSB_FIRST;
    CHECK(g726_dec_init(&handle) == G726_DEC_OK);
    CHECK(g726_dec_setFormat(handle, &format) == G726_DEC_OK);
    CHECK(g726_dec(handle, &in, out, &count) == G726_DEC_OK && count == 16);
    CHECK(g726_dec_deInit(&handle) == G726_DEC_OK);
}

/* Three channels of a group, planar and interleaved, give the bytes and
   samples of a handle per channel. */
static void group_interface(void) {
    enum { CHANNELS = 3, LENGTH = 160, BYTES = G726_MC_ENCODE_BOUND(LENGTH, 3) };
    static int16_t a[SIGNAL], b[SIGNAL];
    static unsigned char c[STREAM];
    static int16_t rows[LENGTH * CHANNELS];
    static unsigned char coded[CHANNELS][BYTES];
    static unsigned char single[G726_ENC_OUTPUT_BOUND(LENGTH, 3)];
    static int16_t decoded[CHANNELS][G726_MC_DECODE_BOUND(BYTES, 3)];
    static int16_t single_decoded[G726_DEC_OUTPUT_BOUND(BYTES, 3)];
    const void *in[CHANNELS];
    void *out[CHANNELS];
    int count[CHANNELS] = {-1, -1, -1};
    void *group = NULL, *handle = NULL;
    int format = 3, decode = 3 | G726_MC_DECODE, bad = 3 | 0x800, k, ch, n = -1;
    g726_mc_frame frame;
    g726_enc_input enc_in;
    g726_dec_input dec_in;

    CHECK(G726_MC_ENCODE_BOUND(160, 4) == 80 && G726_MC_DECODE_BOUND(80, 4) == 160);
    CHECK(BYTES == 60 && G726_MC_DECODE_BOUND(BYTES, 3) == 160);
    CHECK(G726_MC_LSB_FIRST == G726_DEC_LSB_FIRST && G726_MC_STANDARD_MIX == G726_DEC_STANDARD_MIX);
    make_signals(a, b, c);
    for (k = 0; k < LENGTH; ++k) {
        rows[k * CHANNELS + 0] = a[k];
        rows[k * CHANNELS + 1] = b[k];
        rows[k * CHANNELS + 2] = a[k + 1000];
    }
    for (ch = 0; ch < CHANNELS; ++ch) out[ch] = coded[ch];

    CHECK(g726_mc_init(&group, 0) == G726_MC_ERR_CHANNELS && group == NULL);
    CHECK(g726_mc_init(&group, CHANNELS) == G726_MC_OK && group != NULL);
    CHECK(g726_mc_setFormat(group, &bad) == G726_MC_ERR_FORMAT);
    frame.in = NULL;
    frame.interleaved = rows;
    frame.out = out;
    frame.count = count;
    frame.restart = NULL;
    frame.length = LENGTH;
    CHECK(g726_mc(group, &frame) == G726_MC_ERR_FORMAT && count[0] == -1);
    CHECK(g726_mc_setFormat(group, &format) == G726_MC_OK);
    CHECK(g726_mc(group, &frame) == G726_MC_OK);
    CHECK(g726_mc_setFormat(group, &decode) == G726_MC_ERR_FORMAT);
    CHECK(g726_mc_deInit(&group) == G726_MC_OK && group == NULL);

    enc_in.reserved = 0;
    enc_in.length = 2 * LENGTH;
    for (ch = 0; ch < CHANNELS; ++ch) {
        enc_in.samples = ch == 0 ? a : ch == 1 ? b : a + 1000;
        CHECK(g726_enc_init(&handle) == G726_ENC_OK &&
              g726_enc_setFormat(handle, &format) == G726_ENC_OK);
        CHECK(g726_enc(handle, &enc_in, single, &n) == G726_ENC_OK);
        CHECK(count[ch] == BYTES && n == BYTES && memcmp(single, coded[ch], BYTES) == 0);
        g726_enc_deInit(&handle);
    }

    for (ch = 0; ch < CHANNELS; ++ch) {
        in[ch] = coded[ch];
        out[ch] = decoded[ch];
    }
    frame.in = in;
    frame.interleaved = NULL;
    CHECK(g726_mc_init(&group, CHANNELS) == G726_MC_OK &&
          g726_mc_setFormat(group, &decode) == G726_MC_OK);
    frame.length = 0;
    CHECK(g726_mc(group, &frame) == G726_MC_ERR_LENGTH && count[0] == LENGTH / 8 * 3);
    frame.length = BYTES;
    CHECK(g726_mc(group, &frame) == G726_MC_OK);
    CHECK(g726_mc_deInit(&group) == G726_MC_OK && g726_mc_deInit(&group) == G726_MC_ERR_NULL);
    dec_in.reserved = 0;
    dec_in.length = BYTES;
    for (ch = 0; ch < CHANNELS; ++ch) {
        dec_in.data = coded[ch];
        CHECK(g726_dec_init(&handle) == G726_DEC_OK &&
              g726_dec_setFormat(handle, &format) == G726_DEC_OK);
        CHECK(g726_dec(handle, &dec_in, single_decoded, &n) == G726_DEC_OK);
        CHECK(count[ch] == LENGTH && n == LENGTH &&
              memcmp(single_decoded, decoded[ch], sizeof single_decoded) == 0);
        g726_dec_deInit(&handle);
    }
}

int main(void) {
    char version[32];
    snprintf(version, sizeof version, "%d.%d.%d", G726_ENC_VERSION_MAJOR, G726_ENC_VERSION_MINOR,
             G726_ENC_VERSION_PATCH);
    CHECK(strcmp(G726_ENC_VERSION_STRING, version) == 0);
    CHECK(strcmp(G726_DEC_VERSION_STRING, version) == 0);
    CHECK(strcmp(G726_MC_VERSION_STRING, version) == 0);
    encoder_interface();
    decoder_interface();
    group_interface();
    golden_streams();
    if (failures) return 1;
    printf("c interface: all checks passed\n");
    return 0;
}
