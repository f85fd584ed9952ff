/*
 * g726_mc.h - G.726 ADPCM for many channels at once, plain C interface
 *
 * Codes a group of independent channels in one call: every channel's frame
 * (20 ms of a media gateway's tick, say) is encoded to G.726, or decoded from
 * it, with the same bytes and samples the single-channel libraries give
 * (g726_enc.h, g726_dec.h) for that channel's frames. The channels of a group
 * share one code width, one direction, one packing and one mix; the
 * library codes several of them side by side in the lanes of the processor's
 * vector registers, which is several times faster per channel than a handle
 * per channel.
 *
 * Typical use, encoding 500 channels at 32 kbit/s, 20 ms a tick:
 *
 *     void *group = NULL;
 *     int format = 4;                                  // encode, 4 bits
 *     if (g726_mc_init(&group, 500) != G726_MC_OK) ...
 *     if (g726_mc_setFormat(group, &format) != G726_MC_OK) ...
 *     every 20 ms:
 *         const void *in[500];                         // in[c]: 160 samples
 *         void *out[500];                              // out[c]: 80 bytes
 *         int count[500];
 *         g726_mc_frame frame = { in, NULL, out, count, NULL, 160 };
 *         if (g726_mc(group, &frame) == G726_MC_OK)
 *             send count[c] bytes of out[c] for each channel c;
 *     g726_mc_deInit(&group);                         // group is NULL afterwards
 *
 * Each channel is a stream of its own, as in the single-channel libraries:
 * its coding state and the bits of an unfinished byte (encoding) or codeword
 * (decoding) carry over from one call to the next. A channel can be
 * restarted (its call ended, a new one begins on it) without touching the
 * others: see g726_mc_frame.restart.
 *
 * Threads: the library has no global mutable state and takes no locks.
 * Different groups may be used on different threads at the same time; one
 * group must be used by one thread at a time.
 *
 * Memory: g726_mc_init allocates everything the group will ever need in one
 * block: 112 bytes a channel (channels are held in sets of 16, so a group's
 * count is rounded up to the next multiple of 16 for this) plus about 7 KiB
 * of scratch space; no other call allocates.
 *
 * Failures are reported only through negative result codes. Every argument
 * check runs before anything is changed, so a call that fails leaves the
 * group, every output buffer and every count as they were. Nothing is
 * logged, printed or thrown; no function reads files, the environment or the
 * network.
 */
#ifndef G726_MC_H
#define G726_MC_H

#include <stddef.h> /* size_t */
#include <stdint.h> /* int32_t, uint32_t */

#define G726_MC_VERSION_MAJOR 1 /* incompatible interface changes; the SONAME */
#define G726_MC_VERSION_MINOR 3 /* compatible additions */
#define G726_MC_VERSION_PATCH 0 /* fixes */
/* The three as one number for #if: 10300 for 1.3.0. */
#define G726_MC_VERSION_NUMBER \
    (G726_MC_VERSION_MAJOR * 10000 + G726_MC_VERSION_MINOR * 100 + G726_MC_VERSION_PATCH)
/* clang-format off */
/* The three as "1.3.0". */
#define G726_MC_VERSION_STRING                                                    \
    G726_MC_STRINGIFY_(G726_MC_VERSION_MAJOR) "." G726_MC_STRINGIFY_(G726_MC_VERSION_MINOR) \
    "." G726_MC_STRINGIFY_(G726_MC_VERSION_PATCH)
#define G726_MC_STRINGIFY_(x) G726_MC_STRINGIFY2_(x)
#define G726_MC_STRINGIFY2_(x) #x
/* clang-format on */

/* clang-format off */
#if defined(_WIN32) && !defined(G726_MC_STATIC)
#  ifdef G726_MC_BUILDING
#    define G726_MC_API __declspec(dllexport)
#  else
#    define G726_MC_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) && defined(G726_MC_BUILDING)
#  define G726_MC_API __attribute__((visibility("default")))
#else
#  define G726_MC_API
#endif
/* clang-format on */

/* In C++ (11 and later) the output bounds below are function templates
   rather than casts, so that no argument type makes a cast useless
   (-Wuseless-cast) or old-style (-Wold-style-cast). Not part of the
   interface: use the macros. */
#if defined(__cplusplus) && \
    (__cplusplus >= 201103L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201103L))
#define G726_MC_BOUND_TEMPLATE_
template <class N, class B, class S = size_t, class W = uint64_t>
constexpr S g726_mc_encode_bound_(N length, B bits) {
    return static_cast<S>((static_cast<W>(length) * static_cast<W>(bits) + 7u) / 8u);
}
template <class N, class B, class S = size_t, class W = uint64_t>
constexpr S g726_mc_decode_bound_(N length, B bits) {
    return static_cast<S>((static_cast<W>(length) * 8u + static_cast<W>(bits) - 1u) /
                          static_cast<W>(bits));
}
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes, shared by all four functions. */
enum g726_mc_result {
    G726_MC_OK = 0,            /* success */
    G726_MC_ERR_ALLOC = -1,    /* the group could not be allocated (g726_mc_init) */
    G726_MC_ERR_NULL = -2,     /* a required pointer argument, the group behind it, or a
                                  channel's input or output pointer is NULL */
    G726_MC_ERR_LENGTH = -3,   /* the frame length is zero, negative or above
                                  G726_MC_MAX_LENGTH (g726_mc) */
    G726_MC_ERR_FORMAT = -10,  /* a format that is not a code width 2..5 with the flags below;
                                  a format change on a running group (g726_mc_setFormat); or
                                  no format set yet (g726_mc) */
    G726_MC_ERR_CHANNELS = -11 /* a channel count outside 1 .. G726_MC_MAX_CHANNELS
                                  (g726_mc_init) */
};

/* OR'ed into the code width: the group decodes (without it, it encodes). */
#define G726_MC_DECODE 0x200
/* OR'ed into the code width for streams packed least significant bit first
   (RFC 3551's G726-16/24/32/40, which most RTP peers, SIP phones and
   cameras send), as G726_DEC_LSB_FIRST: a decoding group reads them, an
   encoding group writes them (since 1.3.0; without the flag it writes most
   significant bit first, as g726_enc does). */
#define G726_MC_LSB_FIRST 0x100
/* OR'ed into the code width to mix the scale factors by the sign-magnitude
   rule of G.726's block diagram, as G726_DEC_STANDARD_MIX (the same value)
   does for the decoder library: for far ends whose coders follow the
   diagram. Decoding with the other coder's rule costs a fraction of a dB
   on most speech, and on some recordings 8 to 12 dB at 32 and 40 kbit/s.
   Without it the group mixes by the libraries' own rule, with which
   g726_enc writes and g726_dec reads. Both directions; since 1.3.0. */
#define G726_MC_STANDARD_MIX 0x400

/* The most channels one group holds. */
#define G726_MC_MAX_CHANNELS 65536
/* The longest frame one call takes, in samples (encoding) or bytes
   (decoding) per channel; longer frames are passed in pieces. */
#define G726_MC_MAX_LENGTH (1 << 24)

/*
 * One frame of every channel of a group, borrowed by g726_mc for the
 * duration of the call. Channel c is 0 .. channels - 1.
 *
 * Encoding, the input of a channel is 'length' signed 16-bit samples (host
 * byte order, 8000 a second) and its output G.726 bytes, most significant
 * bit first unless the format has G726_MC_LSB_FIRST. Decoding, its input is 'length' bytes of a
 * G.726 stream and its output 16-bit samples, four times G.726's reconstructed signal, clamped, as
 * g726_dec writes them.
 */
typedef struct g726_mc_frame {
    /* Planar input: in[c] is channel c's 'length' samples (const int16_t *)
       or bytes (const unsigned char *), at any address. NULL when the input
       is interleaved. */
    const void *const *in;
    /* Interleaved input, read only when 'in' is NULL: 'length' rows of one
       sample (or byte) of every channel, channel c's k-th at
       interleaved[k * channels + c] (int16_t or unsigned char). */
    const void *interleaved;
    /* out[c] receives channel c's output: unsigned char bytes (encoding),
       room for G726_MC_ENCODE_BOUND(length, bits); int16_t samples
       (decoding), room for G726_MC_DECODE_BOUND(length, bits). Any address;
       the call does not know the buffers' sizes and does not check them. */
    void *const *out;
    /* count[c] receives the number of bytes (encoding) or samples (decoding)
       written to out[c]: the bound, or one less, depending on the bits
       channel c had left unfinished. */
    int *count;
    /* NULL, or a flag per channel: where restart[c] is not 0, channel c's
       stream ends before this frame and a new one starts with it, from
       G.726's reset values, as with a new g726_enc or g726_dec handle. The
       bits the old stream left unfinished are discarded, as g726_enc_deInit
       and g726_dec_deInit discard them. Every channel's first frame starts
       a stream without a flag. */
    const unsigned char *restart;
    /* Samples (encoding) or bytes (decoding) per channel: 1 ..
       G726_MC_MAX_LENGTH, the same for every channel. */
    int32_t length;
} g726_mc_frame;

/*
 * Output sizes per channel that are always enough for one g726_mc call on
 * frames of 'length': bytes when encoding (as G726_ENC_OUTPUT_BOUND),
 * samples when decoding (as G726_DEC_OUTPUT_BOUND), for code width 'bits'
 * (2..5, without flags). Usable in constant expressions, e.g.
 * G726_MC_ENCODE_BOUND(160, 4) == 80 and G726_MC_DECODE_BOUND(80, 4) == 160.
 */
#ifdef G726_MC_BOUND_TEMPLATE_
#define G726_MC_ENCODE_BOUND(length, bits) g726_mc_encode_bound_((length), (bits))
#define G726_MC_DECODE_BOUND(length, bits) g726_mc_decode_bound_((length), (bits))
#else
#define G726_MC_ENCODE_BOUND(length, bits) \
    ((size_t)(((uint64_t)(length) * (uint64_t)(bits) + 7u) / 8u))
#define G726_MC_DECODE_BOUND(length, bits) \
    ((size_t)(((uint64_t)(length)*8u + (uint64_t)(bits)-1u) / (uint64_t)(bits)))
#endif

/*
 * Creates a group of 'channels' channels (1 .. G726_MC_MAX_CHANNELS) and
 * stores it in *group. Every channel starts from G.726's reset values at the
 * first g726_mc call.
 *
 * The group must be given a format with g726_mc_setFormat before the first
 * g726_mc call, and released with g726_mc_deInit.
 *
 * Returns G726_MC_OK; G726_MC_ERR_NULL if 'group' is NULL;
 * G726_MC_ERR_CHANNELS if 'channels' is out of range; G726_MC_ERR_ALLOC if
 * memory ran out. On failure *group is left untouched.
 */
G726_MC_API int g726_mc_init(void **group, int channels);

/*
 * Sets the format of 'group' to *format: the code width, 2 (16 kbit/s),
 * 3 (24 kbit/s), 4 (32 kbit/s) or 5 (40 kbit/s), to encode, most
 * significant bit first with the libraries' mix; OR'ed with any of
 * G726_MC_DECODE (decode instead), G726_MC_LSB_FIRST (streams packed least
 * significant bit first) and G726_MC_STANDARD_MIX (the standard's mix).
 *
 * Before the first g726_mc call the format may be set any number of times
 * and the last value counts. The first g726_mc call fixes it for the life of
 * the group: afterwards setting the same format again succeeds and changes
 * nothing, and any other is refused.
 *
 * Returns G726_MC_OK; G726_MC_ERR_NULL if 'group' or 'format' is NULL;
 * G726_MC_ERR_FORMAT if *format is not one of the 32 formats, or differs
 * from the format of a group that has started. A refused call changes
 * nothing.
 */
G726_MC_API int g726_mc_setFormat(void *group, const int *format);

/*
 * Codes one frame of every channel of 'group' (see g726_mc_frame): restarts
 * the channels flagged in frame->restart, then encodes or decodes each
 * channel's input, with the bits its earlier calls left unfinished, into its
 * output buffer, and stores the number written in its count.
 *
 * Returns G726_MC_OK; G726_MC_ERR_NULL if 'group', 'frame', frame->out or
 * frame->count is NULL, if frame->in and frame->interleaved both are, or if
 * any channel's in[c] (planar input) or out[c] is NULL; G726_MC_ERR_LENGTH
 * if frame->length is outside 1 .. G726_MC_MAX_LENGTH; G726_MC_ERR_FORMAT if
 * no format was set. On failure nothing is written and the group is
 * unchanged.
 */
G726_MC_API int g726_mc(void *group, const g726_mc_frame *frame);

/*
 * Releases the group stored in *group and sets *group to NULL. Unfinished
 * bits of every channel are discarded.
 *
 * Returns G726_MC_OK; G726_MC_ERR_NULL if 'group' or *group is NULL (so a
 * second deInit on the same variable is harmless and answers this code).
 */
G726_MC_API int g726_mc_deInit(void **group);

#ifdef __cplusplus
}
#endif

#endif /* G726_MC_H */
