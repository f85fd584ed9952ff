/*
 * g726_enc.h - G.726 ADPCM encoder, plain C interface
 *
 * Encodes 16-bit linear PCM (one channel, 8000 samples per second, host byte
 * order) into ITU-T G.726 adaptive differential PCM at 2, 3, 4 or 5 bits per
 * sample (16, 24, 32 or 40 kbit/s). The output is a raw stream of codewords
 * packed most significant bit first, with no header or framing: the first
 * codeword of the stream occupies the top bits of the first byte, and a
 * codeword that crosses a byte boundary puts its high bits at the bottom of
 * one byte and its low bits at the top of the next. This is the order of
 * ITU-T I.366.2 and of the AAL2-G726-* RTP payload names. (RFC 3551's
 * G726-* RTP payloads put the first codeword in the low bits instead; a host
 * that needs that order repacks the bytes. The companion decoder library,
 * g726_dec.h, reads both orders.)
 *
 * Typical use:
 *
 *     void *enc = NULL;
 *     int bits = 4;                               // 32 kbit/s
 *     if (g726_enc_init(&enc) != G726_ENC_OK) ...
 *     if (g726_enc_setFormat(enc, &bits) != G726_ENC_OK) ...
 *     for each block of samples:
 *         g726_enc_input in = { pcm, 0, (int32_t)(nsamples * 2) };
 *         unsigned char out[G726_ENC_OUTPUT_BOUND(MAX_BLOCK_SAMPLES, 5)];
 *         int count;
 *         if (g726_enc(enc, &in, out, &count) == G726_ENC_OK)
 *             write count bytes of out;
 *     g726_enc_deInit(&enc);                      // enc is NULL afterwards
 *
 * Streaming: blocks may have any length. The coding state and up to seven
 * bits of an unfinished byte carry over from one call to the next, so a
 * stream cut into blocks of any sizes (in whole samples) gives exactly the
 * bytes of the same stream encoded in one block. There is no flush: bits of
 * an unfinished last byte are lost when the handle is destroyed. A host that
 * wants every call to end on a byte boundary passes blocks whose sample
 * counts are multiples of 4 (2 bits), 8 (3 bits), 2 (4 bits) or 8 (5 bits).
 *
 * Threads: the library has no global mutable state and takes no locks.
 * Different handles may be used on different threads at the same time; one
 * handle must be used by one thread at a time.
 *
 * Failures are reported only through negative result codes. Every argument
 * check runs before anything is changed, so a call that fails leaves the
 * handle, the output buffer and *count as they were. Nothing is logged,
 * printed or thrown; no function reads files, the environment or the network.
 */
#ifndef G726_ENC_H
#define G726_ENC_H

#include <stddef.h> /* size_t */
#include <stdint.h> /* int16_t, int32_t, uint32_t, uint64_t */

#define G726_ENC_VERSION_MAJOR 1 /* incompatible interface changes; the SONAME */
#define G726_ENC_VERSION_MINOR 3 /* compatible additions */
#define G726_ENC_VERSION_PATCH 0 /* fixes */
/* The three as one number for #if: 10300 for 1.3.0. */
#define G726_ENC_VERSION_NUMBER \
    (G726_ENC_VERSION_MAJOR * 10000 + G726_ENC_VERSION_MINOR * 100 + G726_ENC_VERSION_PATCH)
/* clang-format off */
/* The three as "1.3.0". */
#define G726_ENC_VERSION_STRING                                                      \
    G726_ENC_STRINGIFY_(G726_ENC_VERSION_MAJOR) "." G726_ENC_STRINGIFY_(G726_ENC_VERSION_MINOR) \
    "." G726_ENC_STRINGIFY_(G726_ENC_VERSION_PATCH)
#define G726_ENC_STRINGIFY_(x) G726_ENC_STRINGIFY2_(x)
#define G726_ENC_STRINGIFY2_(x) #x

#if defined(_WIN32) && !defined(G726_ENC_STATIC)
#  ifdef G726_ENC_BUILDING
#    define G726_ENC_API __declspec(dllexport)
#  else
#    define G726_ENC_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) && defined(G726_ENC_BUILDING)
#  define G726_ENC_API __attribute__((visibility("default")))
#else
#  define G726_ENC_API
#endif
/* clang-format on */

/* In C++ (11 and later) the output bounds below are a function template
   rather than casts, so that no argument type makes a cast useless
   (-Wuseless-cast) or old-style (-Wold-style-cast). Not part of the
   interface: use the macros. */
#if defined(__cplusplus) && \
    (__cplusplus >= 201103L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201103L))
#define G726_ENC_BOUND_TEMPLATE_
template <class N, class B, class S = size_t, class W = uint64_t>
constexpr S g726_enc_output_bound_(N nsamples, B bits) {
    return static_cast<S>((static_cast<W>(nsamples) * static_cast<W>(bits) + 7u) / 8u);
}
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes, shared by all four functions. */
enum g726_enc_result {
    G726_ENC_OK = 0,          /* success */
    G726_ENC_ERR_ALLOC = -1,  /* the state record could not be allocated (g726_enc_init) */
    G726_ENC_ERR_NULL = -2,   /* a required pointer argument, or the handle behind it, is NULL */
    G726_ENC_ERR_LENGTH = -3, /* the input length is zero or negative (g726_enc) */
    G726_ENC_ERR_FORMAT = -10 /* code width outside 2..5, a width change on a running
                                 handle (g726_enc_setFormat), or no width set yet (g726_enc) */
};

/* One block of input samples, borrowed by g726_enc for the duration of the call. */
typedef struct g726_enc_input {
    /* Signed 16-bit PCM, one channel, host byte order, 8000 samples per second.
       Any address is accepted; the samples need not be aligned. */
    const int16_t *samples;
    /* Not read or written by the encoder; set it to 0. */
    uint32_t reserved;
    /* Size of the block in BYTES (not samples); the sample count is length / 2,
       and an odd last byte is ignored. Must be at least 1. */
    int32_t length;
} g726_enc_input;

/*
 * Output buffer size that is always enough for one g726_enc call on a block of
 * 'nsamples' samples at 'bits' bits per sample: (nsamples * bits + 7) / 8 bytes.
 * The exact number a call writes is (P + nsamples * bits) / 8, rounded down,
 * where P (0..7) is the number of bits left pending by earlier calls, so it
 * is this bound or one byte less. Usable in constant expressions, e.g.
 * G726_ENC_OUTPUT_BOUND(160, 5) == 100 for 20 ms at 40 kbit/s.
 */
#ifdef G726_ENC_BOUND_TEMPLATE_
#define G726_ENC_OUTPUT_BOUND(nsamples, bits) g726_enc_output_bound_((nsamples), (bits))
#else
#define G726_ENC_OUTPUT_BOUND(nsamples, bits) \
    ((size_t)(((uint64_t)(nsamples) * (uint64_t)(bits) + 7u) / 8u))
#endif

/*
 * Creates an encoder handle and stores it in *handle.
 *
 * The handle must be given a code width with g726_enc_setFormat before the
 * first g726_enc call, and released with g726_enc_deInit. It is owned by the
 * caller in between.
 *
 * Returns G726_ENC_OK; G726_ENC_ERR_NULL if 'handle' is NULL (nothing is
 * written); G726_ENC_ERR_ALLOC if memory ran out (*handle is left untouched).
 */
G726_ENC_API int g726_enc_init(void **handle);

/*
 * Sets the code width of 'handle' to *format bits per sample:
 * 2 (16 kbit/s), 3 (24 kbit/s), 4 (32 kbit/s) or 5 (40 kbit/s).
 *
 * Before the first g726_enc call the width may be set any number of times and
 * the last value counts. The first g726_enc call fixes it for the life of the
 * handle: afterwards setting the same width again succeeds and changes
 * nothing, and any other width is refused, so a running stream never changes
 * width or loses pending bits. To change width, start a new handle.
 *
 * Returns G726_ENC_OK; G726_ENC_ERR_NULL if 'handle' or 'format' is NULL;
 * G726_ENC_ERR_FORMAT if *format is outside 2..5, or differs from the width
 * of a handle that has started encoding. A refused call changes nothing.
 */
G726_ENC_API int g726_enc_setFormat(void *handle, const int *format);

/*
 * Encodes the samples of 'in' and writes the bytes they complete to 'out'.
 *
 * 'out' must have room for G726_ENC_OUTPUT_BOUND(in->length / 2, bits) bytes;
 * the call does not know the buffer's size and does not check it. On success
 * *count is the number of bytes written by this call (it may be 0: a block too
 * short to complete a byte leaves its bits pending in the handle). The first
 * call on a handle starts the coding state from G.726's reset values, even if
 * its block holds no whole sample.
 *
 * Returns G726_ENC_OK; G726_ENC_ERR_NULL if 'handle', 'in', 'out', 'count' or
 * in->samples is NULL; G726_ENC_ERR_LENGTH if in->length <= 0;
 * G726_ENC_ERR_FORMAT if no code width was set. On failure nothing is
 * written, *count included, and the handle is unchanged.
 */
G726_ENC_API int g726_enc(void *handle, const g726_enc_input *in, unsigned char *out, int *count);

/*
 * Releases the handle stored in *handle and sets *handle to NULL. Pending bits
 * of an unfinished byte are discarded.
 *
 * Returns G726_ENC_OK; G726_ENC_ERR_NULL if 'handle' or *handle is NULL (so a
 * second deInit on the same variable is harmless and answers this code).
 */
G726_ENC_API int g726_enc_deInit(void **handle);

#ifdef __cplusplus
}
#endif

#endif /* G726_ENC_H */
