/*
 * g726_dec.h - G.726 ADPCM decoder, plain C interface
 *
 * Decodes a raw ITU-T G.726 stream of 2, 3, 4 or 5 bits per codeword (16, 24,
 * 32 or 40 kbit/s) into 16-bit linear PCM (one channel, 8000 samples per
 * second, host byte order). It is the companion of the encoder library
 * (g726_enc.h): decoding what the encoder wrote gives exactly the signal the
 * encoder reconstructed internally.
 *
 * Raw G.726 has no header, and peers pack codewords into bytes in one of two
 * orders; the stream carries no sign of which, so the caller says:
 *
 *   - most significant bit first (ITU-T I.366.2, the AAL2-G726-* RTP
 *     payloads, and the encoder library's output): the first codeword fills
 *     the top bits of the first byte, and a codeword that crosses a byte
 *     boundary continues at the top of the next byte;
 *   - least significant bit first, G726_DEC_LSB_FIRST (RFC 3551's G726-*
 *     RTP payloads, which most IP cameras, SIP phones and RTP peers send):
 *     the first codeword fills the low bits of the first byte, and a
 *     crossing codeword continues at the bottom of the next.
 *
 * Read in the wrong order or at the wrong width, a stream still decodes, to
 * noise; nothing can report it.
 *
 * Typical use:
 *
 *     void *dec = NULL;
 *     int format = 4 | G726_DEC_LSB_FIRST;        // 32 kbit/s from an RTP peer
 *     if (g726_dec_init(&dec) != G726_DEC_OK) ...
 *     if (g726_dec_setFormat(dec, &format) != G726_DEC_OK) ...
 *     for each payload of n bytes:
 *         g726_dec_input in = { payload, 0, (int32_t)n };
 *         int16_t pcm[G726_DEC_OUTPUT_BOUND(MAX_PAYLOAD_BYTES, 2)];
 *         int count;
 *         if (g726_dec(dec, &in, pcm, &count) == G726_DEC_OK)
 *             play count samples of pcm;
 *     g726_dec_deInit(&dec);                      // dec is NULL afterwards
 *
 * Streaming: the bytes may arrive in pieces of any size. The decoding state,
 * and the bits of a codeword that a piece leaves unfinished, carry over to
 * the next call, so a stream cut anywhere decodes to exactly the samples of
 * the whole stream decoded at once.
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
#ifndef G726_DEC_H
#define G726_DEC_H

#include <stddef.h> /* size_t */
#include <stdint.h> /* int16_t, int32_t, uint32_t, uint64_t */

#define G726_DEC_VERSION_MAJOR 1 /* incompatible interface changes; the SONAME */
#define G726_DEC_VERSION_MINOR 3 /* compatible additions */
#define G726_DEC_VERSION_PATCH 0 /* fixes */
/* The three as one number for #if: 10300 for 1.3.0. */
#define G726_DEC_VERSION_NUMBER \
    (G726_DEC_VERSION_MAJOR * 10000 + G726_DEC_VERSION_MINOR * 100 + G726_DEC_VERSION_PATCH)
/* clang-format off */
/* The three as "1.3.0". */
#define G726_DEC_VERSION_STRING                                                      \
    G726_DEC_STRINGIFY_(G726_DEC_VERSION_MAJOR) "." G726_DEC_STRINGIFY_(G726_DEC_VERSION_MINOR) \
    "." G726_DEC_STRINGIFY_(G726_DEC_VERSION_PATCH)
#define G726_DEC_STRINGIFY_(x) G726_DEC_STRINGIFY2_(x)
#define G726_DEC_STRINGIFY2_(x) #x
/* clang-format on */

/* clang-format off */
#if defined(_WIN32) && !defined(G726_DEC_STATIC)
#  ifdef G726_DEC_BUILDING
#    define G726_DEC_API __declspec(dllexport)
#  else
#    define G726_DEC_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) && defined(G726_DEC_BUILDING)
#  define G726_DEC_API __attribute__((visibility("default")))
#else
#  define G726_DEC_API
#endif
/* clang-format on */

/* In C++ (11 and later) the output bounds below are a function template
   rather than casts, so that no argument type makes a cast useless
   (-Wuseless-cast) or old-style (-Wold-style-cast). Not part of the
   interface: use the macros. */
#if defined(__cplusplus) && \
    (__cplusplus >= 201103L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201103L))
#define G726_DEC_BOUND_TEMPLATE_
template <class N, class B, class S = size_t, class W = uint64_t>
constexpr S g726_dec_output_bound_(N nbytes, B bits) {
    return static_cast<S>((static_cast<W>(nbytes) * 8u + static_cast<W>(bits) - 1u) /
                          static_cast<W>(bits));
}
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes, shared by all four functions. */
enum g726_dec_result {
    G726_DEC_OK = 0,          /* success */
    G726_DEC_ERR_ALLOC = -1,  /* the state record could not be allocated (g726_dec_init) */
    G726_DEC_ERR_NULL = -2,   /* a required pointer argument, or the handle behind it, is NULL */
    G726_DEC_ERR_LENGTH = -3, /* the input length is zero, negative or above
                                 G726_DEC_MAX_LENGTH (g726_dec) */
    G726_DEC_ERR_FORMAT = -10 /* a format other than 2..5, optionally with G726_DEC_LSB_FIRST
                                 and G726_DEC_STANDARD_MIX; a format change on a running
                                 handle (g726_dec_setFormat); or no format set yet
                                 (g726_dec) */
};

/* OR'ed into the code width for streams packed least significant bit first
   (RFC 3551). */
#define G726_DEC_LSB_FIRST 0x100

/* OR'ed into the code width to decode with the sign-magnitude scale-factor
   mix of G.726's block diagram instead of this library's rule, for streams
   from coders that follow the diagram: the mix of the fast and slow scale
   factors, y = yl/64 + (yu - yl/64) * al/64, adds the product's magnitude,
   truncated, with the difference's sign, where the library (and the encoder
   library, whose streams this decoder reads best without the flag) shifts
   the whole sum once, rounding towards minus infinity. Decoding a stream
   with the other coder's rule costs a fraction of a dB on most speech, and
   on some recordings 8 to 12 dB SNR at 32 and 40 kbit/s. Since 1.2.0. */
#define G726_DEC_STANDARD_MIX 0x400

/* OR'ed into the code width to decode to G.711 A-law (G726_DEC_ALAW) or
   mu-law (G726_DEC_ULAW) instead of 16-bit PCM: one byte a sample, the
   reconstructed signal compressed with G.726's synchronous coding
   adjustment. Where the compressed value, expanded and quantized again with
   the decoder's signal estimate and scale factor, would not give back the
   received codeword, it is moved one G.711 step (to the adjacent value in
   signal order, saturating at the ends) towards one that does. A stream
   encoded from G.711, decoded so and encoded again from that G.711, then
   gives back its codewords, so that links of gateways in tandem (G.711,
   G.726, G.711, ...) add no distortion at each hop; compressing the 16-bit
   output instead does not keep them. (A stream encoded from 16-bit PCM may
   have no G.711 value within one step that re-encodes.) At most one of the
   two. Since 1.3.0. */
#define G726_DEC_ALAW 0x1000
#define G726_DEC_ULAW 0x2000

/* One piece of the stream, borrowed by g726_dec for the duration of the call. */
typedef struct g726_dec_input {
    /* The bytes of the stream. Any address is accepted. */
    const unsigned char *data;
    /* Not read or written by the decoder; set it to 0. */
    uint32_t reserved;
    /* Number of bytes at data: 1 .. G726_DEC_MAX_LENGTH. */
    int32_t length;
} g726_dec_input;

/* The most bytes one call takes (256 MiB), so that the number of samples it
   writes always fits *count. Longer streams are passed in pieces. */
#define G726_DEC_MAX_LENGTH (1 << 28)

/*
 * Output buffer size, in samples, that is always enough for one g726_dec call
 * on 'nbytes' bytes at 'bits' bits per codeword (the code width 2..5, without
 * G726_DEC_LSB_FIRST): (nbytes * 8 + bits - 1) / bits. The exact number a
 * call writes is (H + nbytes * 8) / bits, rounded down, where H (0 .. bits - 1)
 * is the number of bits an earlier call left unfinished, so it is this bound
 * or one sample less. Usable in constant expressions, e.g.
 * G726_DEC_OUTPUT_BOUND(80, 4) == 160 for 20 ms at 32 kbit/s.
 */
#ifdef G726_DEC_BOUND_TEMPLATE_
#define G726_DEC_OUTPUT_BOUND(nbytes, bits) g726_dec_output_bound_((nbytes), (bits))
#else
#define G726_DEC_OUTPUT_BOUND(nbytes, bits) \
    ((size_t)(((uint64_t)(nbytes)*8u + (uint64_t)(bits)-1u) / (uint64_t)(bits)))
#endif

/*
 * Creates a decoder handle and stores it in *handle.
 *
 * The handle must be given a format with g726_dec_setFormat before the first
 * g726_dec call, and released with g726_dec_deInit. It is owned by the caller
 * in between.
 *
 * Returns G726_DEC_OK; G726_DEC_ERR_NULL if 'handle' is NULL (nothing is
 * written); G726_DEC_ERR_ALLOC if memory ran out (*handle is left untouched).
 */
G726_DEC_API int g726_dec_init(void **handle);

/*
 * Sets the format of 'handle' to *format: the code width, 2 (16 kbit/s),
 * 3 (24 kbit/s), 4 (32 kbit/s) or 5 (40 kbit/s), optionally OR'ed with
 * G726_DEC_LSB_FIRST for streams packed least significant bit first (without
 * it the stream is read most significant bit first), with
 * G726_DEC_STANDARD_MIX to decode with the standard's scale-factor mix, and
 * with G726_DEC_ALAW or G726_DEC_ULAW to decode to G.711 bytes.
 *
 * Before the first g726_dec call the format may be set any number of times
 * and the last value counts. The first g726_dec call fixes it for the life of
 * the handle: afterwards setting the same format again succeeds and changes
 * nothing, and any other is refused. To change format, start a new handle.
 *
 * Returns G726_DEC_OK; G726_DEC_ERR_NULL if 'handle' or 'format' is NULL;
 * G726_DEC_ERR_FORMAT if *format is not one of the 48 formats, or differs
 * from the format of a handle that has started decoding. A refused call
 * changes nothing.
 */
G726_DEC_API int g726_dec_setFormat(void *handle, const int *format);

/*
 * Decodes the bytes of 'in', together with the bits of a codeword left
 * unfinished by earlier calls, into 'out': one 16-bit sample (host byte
 * order) for every codeword they complete. The sample is four times G.726's
 * 14-bit reconstructed signal, clamped to 16 bits, which is the range of the
 * encoder's input.
 *
 * With G726_DEC_ALAW or G726_DEC_ULAW in the format, each sample is one
 * G.711 byte instead: 'out' is then a buffer of unsigned char, passed as
 * (int16_t *), and *count counts bytes.
 *
 * 'out' must have room for G726_DEC_OUTPUT_BOUND(in->length, bits) samples
 * (bytes for G.711); the call does not know the buffer's size and does not
 * check it. 'out' need not be aligned. On success *count is the number of samples written by this
 * call: at least one, since every byte completes one codeword or two. The
 * first call on a handle starts the decoding state from G.726's reset values.
 *
 * Returns G726_DEC_OK; G726_DEC_ERR_NULL if 'handle', 'in', 'out', 'count' or
 * in->data is NULL; G726_DEC_ERR_LENGTH if in->length <= 0 or
 * in->length > G726_DEC_MAX_LENGTH;
 * G726_DEC_ERR_FORMAT if no format was set. On failure nothing is written,
 * *count included, and the handle is unchanged.
 */
G726_DEC_API int g726_dec(void *handle, const g726_dec_input *in, int16_t *out, int *count);

/*
 * Releases the handle stored in *handle and sets *handle to NULL. The bits of
 * an unfinished codeword are discarded.
 *
 * Returns G726_DEC_OK; G726_DEC_ERR_NULL if 'handle' or *handle is NULL (so a
 * second deInit on the same variable is harmless and answers this code).
 */
G726_DEC_API int g726_dec_deInit(void **handle);

#ifdef __cplusplus
}
#endif

#endif /* G726_DEC_H */
