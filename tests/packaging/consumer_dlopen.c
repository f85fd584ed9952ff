/* Loads the installed shared library at run time, as plug-in hosts do,
 * resolves the four entry points by name and encodes a short signal. */
#include <dlfcn.h>
#include <g726_enc.h>
#include <stdio.h>
#include <string.h>

typedef int (*init_fn)(void **);
typedef int (*set_format_fn)(void *, const int *);
typedef int (*encode_fn)(void *, const g726_enc_input *, unsigned char *, int *);
typedef int (*deinit_fn)(void **);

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

    if (argc != 2) return 2;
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
    if (ok) printf("dlopen consumer: ok\n");
    return !ok;
}
