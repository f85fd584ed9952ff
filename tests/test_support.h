// test_support.h - shared helpers of the unit tests: encoding and decoding
// through the public interfaces on any loop, CRC-32, and deterministic test
// signals.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

#include "codec/g726_coder.h"
#include "codec/g726_loop_choice.h"
#include "codec/g726_loop_override.h"
#include "codec/g726_pack.h"
#include "codec/g726_quantizer.h"
#include "codec/g726_state.h"
#include "g726_dec.h"
#include "g726_enc.h"
#include "record_steps.h"

namespace g726_test {

inline constexpr int kAllWidths[] = {2, 3, 4, 5};

// The loops this build and processor can run.
inline std::vector<int> available_loops() {
    std::vector<int> loops;
    for (int p = 1; p < G726_LOOP_COUNT; ++p) {
        if (g726_loop_available(p)) loops.push_back(p);
    }
    return loops;
}

// An encoder handle that is released at the end of the scope.
class Encoder {
  public:
    // loop 0 leaves the choice to the library; another forces that one.
    explicit Encoder(int bits, int loop = 0) {
        g726_enc_init(&handle_);
        g726_enc_setFormat(handle_, &bits);
        bits_ = bits;
        if (loop != 0) g726_force_loop(static_cast<g726_enc_state *>(handle_), loop);
    }
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;
    ~Encoder() { g726_enc_deInit(&handle_); }

    void *handle() const { return handle_; }

    // Encodes one block through g726_enc and returns the bytes it completed.
    std::vector<uint8_t> encode(const int16_t *samples, size_t count) {
        std::vector<uint8_t> out(G726_ENC_OUTPUT_BOUND(count, bits_));  // exactly the promise
        if (count == 0) return {};
        g726_enc_input in{samples, 0, static_cast<int32_t>(2 * count)};
        int written = -1;
        last_result_ = g726_enc(handle_, &in, out.data(), &written);
        out.resize(last_result_ == G726_ENC_OK ? static_cast<size_t>(written) : 0);
        return out;
    }
    std::vector<uint8_t> encode(const std::vector<int16_t> &samples) {
        return encode(samples.data(), samples.size());
    }
    int last_result() const { return last_result_; }

  private:
    void *handle_ = nullptr;
    int bits_ = 0;
    int last_result_ = 0;
};

// The whole stream in one call on a fresh handle.
inline std::vector<uint8_t> encode_one_block(int bits, const std::vector<int16_t> &samples) {
    Encoder enc(bits);
    return enc.encode(samples);
}

// A decoder handle that is released at the end of the scope.
class Decoder {
  public:
    // format: the width, with G726_DEC_LSB_FIRST or not. loop as for Encoder.
    explicit Decoder(int format, int loop = 0) : bits_(format & 0xFF) {
        g726_dec_init(&handle_);
        g726_dec_setFormat(handle_, &format);
        if (loop != 0) g726_force_loop(static_cast<g726_dec_state *>(handle_), loop);
    }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;
    ~Decoder() { g726_dec_deInit(&handle_); }

    void *handle() const { return handle_; }

    // Decodes one piece through g726_dec into a heap buffer of exactly the
    // promised size, and returns the samples it completed.
    std::vector<int16_t> decode(const uint8_t *bytes, size_t count) {
        if (count == 0) return {};
        std::vector<int16_t> out(G726_DEC_OUTPUT_BOUND(count, bits_));
        g726_dec_input in{bytes, 0, static_cast<int32_t>(count)};
        int written = -1;
        last_result_ = g726_dec(handle_, &in, out.data(), &written);
        out.resize(last_result_ == G726_DEC_OK ? static_cast<size_t>(written) : 0);
        return out;
    }
    std::vector<int16_t> decode(const std::vector<uint8_t> &bytes) {
        return decode(bytes.data(), bytes.size());
    }
    int last_result() const { return last_result_; }

  private:
    void *handle_ = nullptr;
    int bits_;
    int last_result_ = 0;
};

// The codewords of a most-significant-bit-first stream repacked least
// significant bit first (whole bytes only, as the stream has them), read
// with the library's own unpacker.
inline std::vector<uint8_t> repack_lsb_first(const std::vector<uint8_t> &msb, int bits) {
    std::vector<uint8_t> codes;
    g726_with_width(bits, [&](auto width) {
        g726_unpacker<width, false> unpacker{0, 0};
        codes.resize(unpacker.max_codes(msb.size()));
        codes.resize(unpacker.feed(msb.data(), msb.size(), codes.data()));
    });
    std::vector<uint8_t> out(codes.size());
    g726_lsb_packer packer{0, 8, out.data()};
    for (uint8_t code : codes) packer.put(code, bits);
    out.resize(static_cast<size_t>(packer.out - out.data()));
    return out;
}

// CRC-32 with the IEEE polynomial, reflected, as zlib computes it.
inline uint32_t crc32(const std::vector<uint8_t> &bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Small deterministic generator (xorshift64*), so test signals do not depend
// on the standard library's distributions.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(seed ? seed : 1) {}
    uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1DULL;
    }
    // Uniform in lo..hi inclusive.
    int64_t uniform(int64_t lo, int64_t hi) {
        return lo + static_cast<int64_t>(next() % static_cast<uint64_t>(hi - lo + 1));
    }

  private:
    uint64_t state_;
};

inline int16_t to_sample(double v) {
    if (v > 32767.0) return 32767;
    if (v < -32768.0) return -32768;
    return static_cast<int16_t>(std::lround(v));
}

// Full-band white noise of the given peak amplitude.
inline std::vector<int16_t> noise(size_t count, int amplitude, uint64_t seed) {
    Rng rng(seed);
    std::vector<int16_t> s(count);
    for (auto &v : s) v = static_cast<int16_t>(rng.uniform(-amplitude, amplitude));
    return s;
}

inline std::vector<int16_t> tone(size_t count, double hz, double amplitude) {
    std::vector<int16_t> s(count);
    for (size_t i = 0; i < count; ++i)
        s[i] = to_sample(amplitude *
                         std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 8000));
    return s;
}

// A voiced, speech-like signal: a glottal pulse train with a drifting pitch,
// through three formant resonators that move from syllable to syllable,
// under a syllabic envelope with short pauses, plus a little breath noise.
inline std::vector<int16_t> speech_like(size_t count, uint64_t seed) {
    Rng rng(seed);
    std::vector<int16_t> s(count);
    const double two_pi = 2 * std::numbers::pi;
    double phase = 0;
    double y1[3] = {}, y2[3] = {};
    double formants[3] = {700, 1200, 2500};
    const size_t syllable = 1600;  // 200 ms
    for (size_t i = 0; i < count; ++i) {
        if (i % syllable == 0) {
            formants[0] = 300 + static_cast<double>(rng.uniform(0, 600));
            formants[1] = 900 + static_cast<double>(rng.uniform(0, 1300));
            formants[2] = 2300 + static_cast<double>(rng.uniform(0, 900));
        }
        const double t = static_cast<double>(i) / 8000;
        const double pitch = 120 + 30 * std::sin(two_pi * 0.7 * t);
        phase += pitch / 8000;
        double excitation = 0;
        if (phase >= 1) {
            phase -= 1;
            excitation = 1;
        }
        excitation += 0.02 * (static_cast<double>(rng.uniform(-1000, 1000)) / 1000);
        double out = 0;
        for (int k = 0; k < 3; ++k) {
            const double r = 0.97;
            const double c = 2 * r * std::cos(two_pi * formants[k] / 8000);
            const double y = excitation + c * y1[k] - r * r * y2[k];
            y2[k] = y1[k];
            y1[k] = y;
            out += y / (k + 1);
        }
        const double pos = static_cast<double>(i % syllable) / syllable;
        const double envelope = pos < 0.8 ? std::sin(std::numbers::pi * pos / 0.8) : 0.0;
        s[i] = to_sample(900 * envelope * out);
    }
    return s;
}

// 50 samples at full positive scale, 150 at full negative scale, repeated:
// drives the 40 kbit/s predictor to its extremes.
inline std::vector<int16_t> full_scale_pulse_train(size_t count) {
    std::vector<int16_t> s(count);
    for (size_t i = 0; i < count; ++i) s[i] = (i % 200) < 50 ? int16_t{32767} : int16_t{-32768};
    return s;
}

// Signals that drive the coder through its whole range, for the differential
// tests of the encoder and the decoder.
struct NamedSignal {
    const char *name;
    std::vector<int16_t> samples;
};

inline std::vector<NamedSignal> stress_signals() {
    std::vector<NamedSignal> out;
    out.push_back({"speech", speech_like(48000, 21)});
    out.push_back({"noise full scale", noise(40000, 32767, 22)});
    out.push_back({"noise quiet", noise(20000, 3, 23)});
    out.push_back({"pulse train", full_scale_pulse_train(24000)});

    std::vector<int16_t> tones;
    for (double hz : {60.0, 440.0, 1000.0, 2600.0, 3950.0}) {
        for (int16_t v : tone(6000, hz, 20000)) tones.push_back(v);
        // A hard step after each tone triggers transition detection.
        tones.insert(tones.end(), 50, hz > 1000 ? 32767 : -32768);
    }
    out.push_back({"tones and steps", tones});

    std::vector<int16_t> squares(32000);
    for (size_t i = 0; i < squares.size(); ++i) {
        const size_t period = 2 + (i / 4000) * 7;
        squares[i] = (i % period) < period / 2 ? int16_t{32767} : int16_t{-32768};
    }
    out.push_back({"square waves", squares});

    std::vector<int16_t> sparse(20000, 0);
    Rng rng(24);
    for (size_t i = 0; i < sparse.size(); i += static_cast<size_t>(rng.uniform(1, 400))) {
        sparse[i] = static_cast<int16_t>(rng.uniform(-32768, 32767));
    }
    out.push_back({"sparse impulses", sparse});

    std::vector<int16_t> chirp(40000);
    double phase = 0;
    for (size_t i = 0; i < chirp.size(); ++i) {
        phase += (50.0 + 3900.0 * static_cast<double>(i) / 40000.0) / 8000.0;
        chirp[i] = to_sample(30000 * std::sin(2 * std::numbers::pi * phase));
    }
    out.push_back({"chirp", chirp});
    return out;
}

// The coding core driven sample by sample, without the packing, so tests can
// look at the state between samples.
struct Core {
    g726_coding_state state{};
    int32_t last_difference = 0;

    explicit Core(int bits) {
        state.codeBits = bits;
        g726_coding_reset(&state);
        state.started = 1;
    }
    uint32_t step(int16_t sample) {
        last_difference = sample / 4 - state.se;
        const uint32_t code =
            record_quantize(&state, last_difference) & ((1u << state.codeBits) - 1);
        record_adapt(&state, code);
        return code;
    }
};

}  // namespace g726_test
