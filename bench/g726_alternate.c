/* g726_alternate - times encoder libraries against each other in one process,
 * in many short alternating runs, so that each sees the same conditions.
 *
 *     g726_alternate BITS SPEECH.raw LIB.so [LIB.so ...]
 *
 * SPEECH.raw: 16-bit host-order mono samples (the first two seconds are
 * used). Each library is loaded with dlopen and driven through its four
 * entry points only; each round encodes the samples in 160-sample calls and
 * in one-sample calls with a fresh handle, for every library in turn. On a
 * shared machine the fastest round shows a library when the processor is
 * quiet and the median round shows it when other work competes for the
 * core; the two can rank libraries differently.
 */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "g726_enc.h"

enum { kRounds = 301, kMaxLibraries = 8, kSamples = 16000 };

typedef struct {
    const char *path;
    int (*init)(void **);
    int (*set_format)(void *, const int *);
    int (*encode)(void *, const g726_enc_input *, unsigned char *, int *);
    int (*deinit)(void **);
    double block_ns[kRounds], single_ns[kRounds];
} library;

static double now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

/* ns per sample of encoding n samples in calls of block samples. */
static double time_encode(const library *lib, int bits, const int16_t *samples, long n, long block,
                          unsigned char *out) {
    void *handle = NULL;
    if (lib->init(&handle) != 0 || lib->set_format(handle, &bits) != 0) {
        fprintf(stderr, "%s: cannot start a handle\n", lib->path);
        exit(1);
    }
    const double start = now_ns();
    long bytes = 0;
    for (long pos = 0; pos < n; pos += block) {
        const long len = block < n - pos ? block : n - pos;
        const g726_enc_input in = {samples + pos, 0, (int32_t)(2 * len)};
        int count = 0;
        lib->encode(handle, &in, out + bytes, &count);
        bytes += count;
    }
    const double elapsed = now_ns() - start;
    lib->deinit(&handle);
    return elapsed / (double)n;
}

static int compare_doubles(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

static void *symbol(void *dl, const char *path, const char *name) {
    void *p = dlsym(dl, name);
    if (p == NULL) {
        fprintf(stderr, "%s: no %s\n", path, name);
        exit(1);
    }
    return p;
}

int main(int argc, char **argv) {
    if (argc < 4 || argc - 3 > kMaxLibraries) {
        fprintf(stderr, "usage: g726_alternate BITS SPEECH.raw LIB.so [LIB.so ...] (at most %d)\n",
                kMaxLibraries);
        return 2;
    }
    const int bits = atoi(argv[1]);
    static int16_t samples[kSamples];
    FILE *f = fopen(argv[2], "rb");
    const long n = f ? (long)fread(samples, sizeof samples[0], kSamples, f) : 0;
    if (f) fclose(f);
    if (n == 0) {
        fprintf(stderr, "%s: no samples\n", argv[2]);
        return 1;
    }
    static unsigned char out[G726_ENC_OUTPUT_BOUND(kSamples, 5)];
    static library libs[kMaxLibraries];
    const int count = argc - 3;
    for (int i = 0; i < count; ++i) {
        library *lib = &libs[i];
        lib->path = argv[3 + i];
        void *dl = dlopen(lib->path, RTLD_NOW | RTLD_LOCAL);
        if (dl == NULL) {
            fprintf(stderr, "%s\n", dlerror());
            return 1;
        }
        *(void **)&lib->init = symbol(dl, lib->path, "g726_enc_init");
        *(void **)&lib->set_format = symbol(dl, lib->path, "g726_enc_setFormat");
        *(void **)&lib->encode = symbol(dl, lib->path, "g726_enc");
        *(void **)&lib->deinit = symbol(dl, lib->path, "g726_enc_deInit");
    }
    for (int r = 0; r < kRounds; ++r) {
        for (int i = 0; i < count; ++i) {
            libs[i].block_ns[r] = time_encode(&libs[i], bits, samples, n, 160, out);
            libs[i].single_ns[r] = time_encode(&libs[i], bits, samples, n, 1, out);
        }
    }
    printf(
        "ns per sample over %d rounds: fastest / median, 160-sample calls and one-sample calls\n",
        kRounds);
    for (int i = 0; i < count; ++i) {
        library *lib = &libs[i];
        qsort(lib->block_ns, kRounds, sizeof(double), compare_doubles);
        qsort(lib->single_ns, kRounds, sizeof(double), compare_doubles);
        printf("%s: 160-sample %.1f / %.1f, one-sample %.1f / %.1f (%.2fx / %.2fx)\n", lib->path,
               lib->block_ns[0], lib->block_ns[kRounds / 2], lib->single_ns[0],
               lib->single_ns[kRounds / 2], lib->single_ns[0] / lib->block_ns[0],
               lib->single_ns[kRounds / 2] / lib->block_ns[kRounds / 2]);
    }
    return 0;
}
