// g726_coder.h - the per-sample coder: one sample's encoding and
// adaptation, and the encoder's and decoder's loops over them, specialised
// per code width and predictor form
//
// The record keeps G.726's variables in the standard's layout. A loop works on
// a copy in the form the arithmetic wants: the scale-factor and speed-control
// variables in g726_scale, the predictor in a predictor class (the portable
// g726_scalar_predictor, or a vector one) whose history values are split into
// mantissa, exponent and sign mask so that each product is a handful of
// branch-free integer operations; a one-sample call keeps the history in the
// record's own form instead (g726_one_sample_predictor), as splitting it
// would cost more than the sample. The code width is a compile-time
// constant, so tables fold and the quantizer is one lookup. The copy is
// loaded once per call and stored back at its end; the results are bit for
// bit those of the plain algorithm, sample by sample.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codec/g726_fixed.h"
#include "codec/g726_g711.h"
#include "codec/g726_pack.h"
#include "codec/g726_predictor.h"
#include "codec/g726_quantizer.h"
#include "codec/g726_scale.h"
#include "codec/g726_state.h"
#include "codec/g726_tables.h"

// ADDA, ANTILOG, TRANS, RECONST and the signs the coefficient updates need,
// for codeword I with reconstruction log dqln.
template <int Bits, class Scale>
G726_ALWAYS_INLINE g726_recon g726_reconstruct(const Scale &sc, int32_t se, int32_t sez, uint32_t I,
                                               int32_t dqln) {
    g726_recon r;
    r.sgn = static_cast<int32_t>(I >> (Bits - 1));
    r.dql = g726_reconstruction_log(dqln, sc.y);
    r.mag = g726_antilog(r.dql);
    r.tr = sc.transition(r.mag);
    r.dq = (r.mag ^ -r.sgn) + r.sgn;
    r.sr = se + r.dq;
    r.pk0 = g726_sign_or_zero(sez + r.dq);
    r.dqs = g726_sign_or_zero(r.dq);
    return r;
}

// One sample's adaptation on a loaded state: the decoder's half of G.726.
// Returns the reconstruction, whose sr is the decoded sample.
template <int Bits, class Scale, class Predictor>
G726_ALWAYS_INLINE g726_recon g726_adapt_step(Scale &sc, Predictor &pred, uint32_t I,
                                              int32_t dqln) {
    const g726_recon r = g726_reconstruct<Bits>(sc, pred.se, pred.sez, I, dqln);
    pred.template update<Bits>(r);
    sc.template update<Bits>(I, r.tr, pred.a2());
    return r;
}

// G.726 works on 14-bit samples: divide by 4, rounding towards zero.
G726_ALWAYS_INLINE int32_t g726_scale_sample(const unsigned char *p) {
    int16_t sample;
    std::memcpy(&sample, p, sizeof sample);  // any alignment, host order
    return sample / 4;
}

// And back to 16 bits for the decoder's output.
G726_ALWAYS_INLINE int16_t g726_output_sample(int32_t sr) {
    return static_cast<int16_t>(std::clamp(sr * 4, -32768, 32767));
}

G726_ALWAYS_INLINE void g726_put_sample(unsigned char *p, int32_t sr) {
    const int16_t sample = g726_output_sample(sr);
    std::memcpy(p, &sample, sizeof sample);  // any alignment, host order
}

// One sample through the whole encoder: its codeword.
template <int Bits, class Scale, class Predictor>
G726_ALWAYS_INLINE uint32_t g726_encode_step(Scale &sc, Predictor &pred,
                                             const unsigned char *sample) {
    const int32_t d = g726_scale_sample(sample) - pred.se;
    const g726_quantized q = g726_quantize<Bits>(d, sc.y);
    g726_adapt_step<Bits>(sc, pred, q.code, q.dqln);
    return q.code;
}

// Encodes n samples (host-order 16-bit at any address); returns the number
// of bytes written to out. The codewords of each run of samples are packed
// after the run, which keeps the packing out of the per-sample chain; a call
// too short to fill a group of eight codewords packs each as it comes.
template <int Bits, class Predictor, g726_mix Mix = g726_mix::library>
G726_ALWAYS_INLINE int32_t g726_encode_loop(g726_enc_state *state, const unsigned char *samples,
                                            int32_t n, unsigned char *out) {
    constexpr int32_t kRun = 64;
    g726_scale_stage<Mix> sc;
    sc.load(*state);
    Predictor pred;
    pred.load(*state);
    g726_packer packer{state->packAcc, state->packFree, out};
    if (n < 8) {
        for (int32_t k = 0; k < n; ++k) {
            packer.put(g726_encode_step<Bits>(sc, pred, samples + 2 * k), Bits);
        }
    } else {
        uint8_t codes[kRun];
        for (int32_t start = 0; start < n; start += kRun) {
            const int32_t run = std::min(kRun, n - start);
            for (int32_t k = 0; k < run; ++k) {
                codes[k] = static_cast<uint8_t>(
                    g726_encode_step<Bits>(sc, pred, samples + 2 * (start + k)));
            }
            packer.put_all<Bits>(codes, static_cast<size_t>(run));
        }
    }
    sc.store(*state);
    pred.store(*state);
    state->packAcc = packer.acc;
    state->packFree = packer.free;
    return static_cast<int32_t>(packer.out - out);
}

// Decodes n codewords on a loaded state, calling emit(k, sr, y) with each
// codeword's place, its reconstructed signal and the scale factor it was
// decoded with.
template <int Bits, class Scale, class Predictor, class Emit>
G726_ALWAYS_INLINE void g726_decode_codes(Scale &sc, Predictor &pred, const uint8_t *codes,
                                          size_t n, Emit &&emit) {
    for (size_t k = 0; k < n; ++k) {
        const uint32_t I = codes[k];
        const int32_t y = sc.y;
        const g726_recon r = g726_adapt_step<Bits>(sc, pred, I, g726_width<Bits>::tables.dqln[I]);
        emit(k, r.sr, y);
    }
}

// Decodes n bytes, together with the bits an earlier call left, into
// host-order 16-bit samples at any address, or with a Law into G.711 bytes
// (g726_g711_output); returns the number of samples written to out.
template <int Bits, bool LsbFirst, class Predictor, g726_mix Mix = g726_mix::library,
          g726_law Law = g726_law::none>
G726_ALWAYS_INLINE int32_t g726_decode_loop(g726_dec_state *state, const unsigned char *bytes,
                                            int32_t n, unsigned char *out) {
    using Unpacker = g726_unpacker<Bits, LsbFirst>;
    constexpr int32_t kChunkBytes = 64;
    g726_scale_stage<Mix> sc;
    sc.load(*state);
    Predictor pred;
    pred.load(*state);
    Unpacker unpacker{state->unpackAcc, state->unpackHeld};
    uint8_t codes[Unpacker::max_codes(kChunkBytes)];
    int32_t written = 0;
    for (int32_t pos = 0; pos < n; pos += kChunkBytes) {
        const auto chunk = static_cast<size_t>(std::min(kChunkBytes, n - pos));
        const size_t count = unpacker.feed(bytes + pos, chunk, codes);
        if constexpr (Law == g726_law::none) {
            unsigned char *chunk_out = out + 2 * written;
            g726_decode_codes<Bits>(sc, pred, codes, count, [&](size_t k, int32_t sr, int32_t) {
                g726_put_sample(chunk_out + 2 * k, sr);
            });
        } else {
            for (size_t k = 0; k < count; ++k) {
                const uint32_t I = codes[k];
                const int32_t y = sc.y, se = pred.se;
                const g726_recon r =
                    g726_adapt_step<Bits>(sc, pred, I, g726_width<Bits>::tables.dqln[I]);
                out[static_cast<size_t>(written) + k] = g726_g711_output<Bits, Law>(r.sr, se, y, I);
            }
        }
        written += static_cast<int32_t>(count);
    }
    sc.store(*state);
    pred.store(*state);
    state->unpackAcc = unpacker.acc;
    state->unpackHeld = unpacker.held;
    return written;
}
