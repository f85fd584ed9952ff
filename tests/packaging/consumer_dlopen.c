/* Loads the installed shared libraries at run time, as plug-in hosts do,
 * resolves the four entry points of each by name, encodes a short signal and
 * decodes it again, and encodes it on a group of one channel. */
#include <dlfcn.h>
#include <g726_dec.h>
#include <g726_enc.h>
#include <g726_mc.h>
#include <stdio.h>
#include <string.h>

typedef int (*init_fn)(void **);
typedef int (*set_format_fn)(void *, const int *);
typedef int (*encode_fn)(void *, const g726_enc_input *, unsigned char *, int *);
typedef int (*deinit_fn)(void **);
typedef int (*decode_fn)(void *, const g726_dec_input *, int16_t *, int *);
typedef int (*group_init_fn)(void **, int);
typedef int (*group_fn)(void *, const g726_mc_frame *);

/* Decodes the 32 kbit/s triangle through the decoder library at 'path'. */
static int decodes(const char *path, const unsigned char *stream) {
    static const int16_t expected[16] = {0,  88,  120, 172, 8,  -148, -332, -404,
                                         16, 408, 880, 448, 56, -460, -696, -416};
    void *lib = dlopen(path, RTLD_NOW | RTLD_LOCAL), *dec = NULL;
    init_fn init;
    set_format_fn set_format;
    decode_fn decode;
    deinit_fn deinit;
    int16_t pcm[16];
    int format = 4, count = 0, ok;
    g726_dec_input in;
    if (!lib) {
        fprintf(stderr, "%s\n", dlerror());
        return 0;
    }
    *(void **)&init = dlsym(lib, "g726_dec_init");
    *(void **)&set_format = dlsym(lib, "g726_dec_setFormat");
    *(void **)&decode = dlsym(lib, "g726_dec");
    *(void **)&deinit = dlsym(lib, "g726_dec_deInit");
    if (!init || !set_format || !decode || !deinit || dlsym(lib, "g726_dec_reset")) {
        fprintf(stderr, "the decoder does not export exactly the expected names\n");
        return 0;
    }
    in.data = stream;
    in.reserved = 0;
    in.length = 8;
    ok = init(&dec) == G726_DEC_OK && set_format(dec, &format) == G726_DEC_OK &&
         decode(dec, &in, pcm, &count) == G726_DEC_OK && count == 16 &&
         memcmp(pcm, expected, sizeof pcm) == 0 && deinit(&dec) == G726_DEC_OK && dec == NULL;
    dlclose(lib);
    return ok;
}

/* Encodes the triangle on one channel through the library at 'path'. */
static int groups(const char *path, const int16_t *samples, const unsigned char *stream) {
    void *lib = dlopen(path, RTLD_NOW | RTLD_LOCAL), *group = NULL;
    group_init_fn init;
    set_format_fn set_format;
    group_fn code;
    deinit_fn deinit;
    const void *in[1];
    unsigned char bytes[8];
    void *out[1];
    int format = 4, count = 0, ok;
    g726_mc_frame frame;
    if (!lib) {
        fprintf(stderr, "%s\n", dlerror());
        return 0;
    }
    *(void **)&init = dlsym(lib, "g726_mc_init");
    *(void **)&set_format = dlsym(lib, "g726_mc_setFormat");
    *(void **)&code = dlsym(lib, "g726_mc");
    *(void **)&deinit = dlsym(lib, "g726_mc_deInit");
    if (!init || !set_format || !code || !deinit || dlsym(lib, "g726_enc")) {
        fprintf(stderr, "the group library does not export exactly the expected names\n");
        return 0;
    }
    in[0] = samples;
    out[0] = bytes;
    frame.in = in;
    frame.interleaved = NULL;
    frame.out = out;
    frame.count = &count;
    frame.restart = NULL;
    frame.length = 16;
    ok = init(&group, 1) == G726_MC_OK && set_format(group, &format) == G726_MC_OK &&
         code(group, &frame) == G726_MC_OK && count == 8 && memcmp(bytes, stream, 8) == 0 &&
         deinit(&group) == G726_MC_OK && group == NULL;
    dlclose(lib);
    return ok;
}

int main(int argc, char **argv) {
    static const int16_t triangle[16] = {0, 400, 800, 400, 0, -400, -800, -400,
                                         0, 400, 800, 400, 0, -400, -800, -400};
    static const unsigned char expected[8] = {0xF7, 0x77, 0xF8, 0x8A, 0x17, 0x52, 0xFC, 0xBD};
    void *lib, *enc = NULL;
    init_fn init;
    set_format_fn set_format;
    encode_fn encode;
    deinit_fn deinit;
    unsigned char out[8];
    int bits = 4, count = 0, ok;
    g726_enc_input in;

    if (argc != 4) return 2;
    lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    /* POSIX allows converting dlsym's result to a function pointer. */
    *(void **)&init = dlsym(lib, "g726_enc_init");
    *(void **)&set_format = dlsym(lib, "g726_enc_setFormat");
    *(void **)&encode = dlsym(lib, "g726_enc");
    *(void **)&deinit = dlsym(lib, "g726_enc_deInit");
    if (!init || !set_format || !encode || !deinit || dlsym(lib, "g726_enc_reset")) {
        fprintf(stderr, "the library does not export exactly the expected names\n");
        return 1;
    }
    in.samples = triangle;
    in.reserved = 0;
    in.length = (int32_t)sizeof triangle;
    ok = init(&enc) == G726_ENC_OK && set_format(enc, &bits) == G726_ENC_OK &&
         encode(enc, &in, out, &count) == G726_ENC_OK && count == 8 &&
         memcmp(out, expected, 8) == 0 && deinit(&enc) == G726_ENC_OK && enc == NULL;
    dlclose(lib);
    ok = ok && decodes(argv[2], out) && groups(argv[3], triangle, expected);
    if (ok) printf("dlopen consumer: ok\n");
    return !ok;
}
