// detect.cpp - telling the rate, packing and codeword alignment of a raw
// G.726 stream
#include "detect/detect.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <iterator>
#include <numbers>
#include <optional>

#include "codec/g726_codeword_decoder.h"
#include "codec/g726_state.h"
#include "detect/foreign.h"

namespace {

constexpr size_t kMinBytes = 250;
constexpr double kSilence = 32768.0 / 1000.0;            // -60 dBFS RMS
const double kSilenceLevel = 20 * std::log10(kSilence);  // in dB, as frame_levels gives them

// For codewords that align with bytes (16 and 32 kbit/s): how differently
// pairs of successive codewords are distributed across a byte boundary and
// inside a byte, as a chi-square distance between the two distributions of
// (sign, large or small magnitude) pairs. In a right reading all pairs are
// neighbours in time; in a wrong one the pairs inside a byte are neighbours
// in reverse and those across are several samples apart.
struct PairCounts {
    double across[16] = {}, inside[16] = {}, n_across = 0, n_inside = 0;

    // The pair of codewords n - 1 and n, of `bits` bits, `per_byte` a byte.
    void add(uint32_t previous, uint32_t code, size_t n, int bits, size_t per_byte) {
        const uint32_t half = (1u << (bits - 1)) - 1;
        auto symbol = [&](uint32_t c) {
            const uint32_t sign = c >> (bits - 1), index = c & half;
            const uint32_t magnitude = sign ? half - index : index;
            return sign * 2 + (magnitude > half / 2 ? 1 : 0);
        };
        const uint32_t pair = symbol(previous) * 4 + symbol(code);
        if (n % per_byte == 0) {
            across[pair] += 1, n_across += 1;
        } else {
            inside[pair] += 1, n_inside += 1;
        }
    }

    double seam() const {
        if (n_across == 0 || n_inside == 0) return 0;
        double distance = 0;
        for (int k = 0; k < 16; ++k) {
            const double a = across[k] / n_across, b = inside[k] / n_inside;
            if (a + b > 0) distance += (a - b) * (a - b) / (a + b);
        }
        return distance;
    }
};

// The share of a signal's energy that a 4th-order linear predictor leaves
// (Levinson's recursion on its autocorrelation r[0 .. 4]), 1 for silence.
double prediction_residual(const double (&r)[5]) {
    if (r[0] <= 0) return 1;
    double a[5] = {1, 0, 0, 0, 0}, error = r[0];
    for (int m = 1; m <= 4; ++m) {
        double acc = r[m];
        for (int k = 1; k < m; ++k) acc += a[k] * r[m - k];
        const double reflection = -acc / error;
        double previous[5];
        std::copy(a, a + 5, previous);
        for (int k = 1; k < m; ++k) a[k] = previous[k] + reflection * previous[m - k];
        a[m] = reflection;
        error *= 1 - reflection * reflection;
        if (error <= 0) return 0;
    }
    return error / r[0];
}

// The levels of a signal's 20 ms frames `first` .. `last` - 1, in dB (over
// a floor of one unit, so that digital silence counts as steady): how much
// they vary (the standard deviation) and their mean.
struct FrameLevels {
    double spread = 0, mean = 0;
    // A steady sound: above the silence level, as near-silence (an idle
    // channel, a pause) decodes to a steady low level too, but its
    // codewords, unlike a tone's, show the packing.
    bool steady() const { return spread < kMinFrameSpread && mean >= kSilenceLevel; }
};

constexpr size_t kFrame = 160;

// The level of the 20 ms frame at `at`, in dB over a floor of one unit.
double frame_level(const std::vector<int16_t> &x, size_t at) {
    double energy = 0;
    for (size_t n = at; n < at + kFrame; ++n)
        energy += static_cast<double>(x[n]) * static_cast<double>(x[n]);
    return 10 * std::log10(energy / kFrame + 1);
}

// The levels of all of a signal's whole frames.
std::vector<double> all_frame_levels(const std::vector<int16_t> &x) {
    std::vector<double> levels(x.size() / kFrame);
    for (size_t i = 0; i < levels.size(); ++i) levels[i] = frame_level(x, i * kFrame);
    return levels;
}

// frames `first` .. `last` - 1 of those levels.
FrameLevels frame_levels(const std::vector<double> &levels, size_t first, size_t last) {
    last = std::min(last, levels.size());
    if (last < first + 2) return {};
    const auto count = static_cast<double>(last - first);
    double mean = 0, square = 0;
    for (size_t i = first; i < last; ++i) mean += levels[i];
    mean /= count;
    for (size_t i = first; i < last; ++i) square += (levels[i] - mean) * (levels[i] - mean);
    return {std::sqrt(square / count), mean};
}

FrameLevels frame_levels(const std::vector<int16_t> &x, size_t first, size_t last) {
    std::vector<double> levels;
    for (size_t at = first * kFrame; at < last * kFrame && at + kFrame <= x.size(); at += kFrame)
        levels.push_back(frame_level(x, at));
    return frame_levels(levels, 0, levels.size());
}

// The frames after the first 200 ms: the decoder starts from its reset
// state, and its step size takes that long to adapt even to a steady
// signal.
constexpr size_t kStartUpFrames = 10;

// A stream's first and last 160 ms: a tone that ends just after the
// stream starts, or starts just before it ends, is too short a part of
// its block to make the block steady, but can lean it as far as a whole
// block of tone.
constexpr size_t kEdgeFrames = 8;

// Whether codewords begin with a steady sound. They are decoded twice over
// (from the reset, then on from the state the first pass adapted): the
// second pass does not start up again, and its frames after the first,
// where the two passes meet, are measured.
bool starts_steady(const std::vector<uint8_t> &codes, int bits) {
    const size_t head = (kEdgeFrames + 1) * kFrame;
    if (codes.size() < head) return false;
    std::vector<uint8_t> twice(2 * head);
    std::copy_n(codes.begin(), head, twice.begin());
    std::copy_n(codes.begin(), head, twice.begin() + static_cast<std::ptrdiff_t>(head));
    std::vector<int16_t> decoded;
    std::vector<uint8_t> bins;
    decode_reading(twice, bits, decoded, bins);
    return frame_levels(decoded, kEdgeFrames + 2, 2 * kEdgeFrames + 2).steady();
}

// A tone inside speech (a beep, a call-waiting tone) too short to make
// its half-second block steady still leans the block as a whole block of
// tone would. It is found in the stream decoded as one, in 20 ms frames:
// kToneFrames of them whose levels stay within kToneLevelRange, each with
// kTonePeakShare of its power in its three strongest neighbouring bins,
// and in which the first frame's strongest bin turns by the same phase
// from frame to frame (a stationary sinusoid delayed by one frame is the
// same sinusoid turned), the turns adding up to kToneCoherence of their
// magnitudes. Vowels also put most of their power near one harmonic, but
// their pitch drifts, and the turn with it. In the first 200 ms the
// decoder's predictor is still adapting, and turns a tone's phase as it
// does: there the turns need only kToneCoherenceAtStart. Its step size
// adapts too: a stream cut anywhere starts with the encoder adapted to
// what came before and the decoder at its reset, and a tone there decodes
// loud at first and settles over several frames, so there the levels need
// only stay within kToneLevelRangeAtStart (on the tuning speech, about
// one start in thirty-five then holds a "tone").
constexpr size_t kToneFrames = 4;
constexpr double kToneLevelRange = 2, kToneLevelRangeAtStart = 8, kTonePeakShare = 0.8;
constexpr double kToneCoherence = 0.9995, kToneCoherenceAtStart = 0.98;
// Below 200 Hz a recording's hum and DC offset stay put under speech, and
// telephony tones do not go there.
constexpr int kLowestToneBin = 4;
// The frames around a tone's that are left out with it: the decoder takes
// a frame or two to adapt to a tone's start, and a few tens of
// milliseconds of tone lean a block too.
constexpr size_t kToneMarginFrames = 3;

struct FrameSpectrum {
    std::array<std::complex<double>, kFrame / 2 + 1> bins;
    int peak = 0;           // the centre of the three neighbouring bins with the most power
    double peak_share = 0;  // their share of the frame's power
};

// The discrete Fourier transform of the n values (n divides kFrame) at
// `in`, `stride` apart, into out[0 .. n): halved while n is even
// (decimation in time), then directly (n = 5). turn[j] is
// exp(-2 pi i j / kFrame).
void transform(const std::complex<double> *in, size_t stride, size_t n, std::complex<double> *out,
               const std::array<std::complex<double>, kFrame> &turn) {
    const size_t step = kFrame / n;
    if (n % 2 == 0) {
        const size_t half = n / 2;
        transform(in, 2 * stride, half, out, turn);
        transform(in + stride, 2 * stride, half, out + half, turn);
        for (size_t k = 0; k < half; ++k) {
            const std::complex<double> even = out[k], odd = turn[step * k] * out[k + half];
            out[k] = even + odd;
            out[k + half] = even - odd;
        }
        return;
    }
    for (size_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0;
        for (size_t j = 0; j < n; ++j) sum += turn[step * (j * k % n)] * in[j * stride];
        out[k] = sum;
    }
}

FrameSpectrum frame_spectrum(const std::vector<int16_t> &x, size_t at) {
    struct Tables {
        std::array<std::complex<double>, kFrame> turn;
        std::array<double, kFrame> hann;
    };
    static const Tables tables = [] {
        Tables t;
        for (size_t n = 0; n < kFrame; ++n) {
            const double phase = 2 * std::numbers::pi * static_cast<double>(n) / kFrame;
            t.turn[n] = {std::cos(phase), -std::sin(phase)};
            t.hann[n] = 0.5 - 0.5 * std::cos(phase + std::numbers::pi / kFrame);
        }
        return t;
    }();
    std::array<std::complex<double>, kFrame> windowed, spectrum;
    for (size_t n = 0; n < kFrame; ++n) windowed[n] = tables.hann[n] * x[at + n];
    transform(windowed.data(), 1, kFrame, spectrum.data(), tables.turn);
    FrameSpectrum s;
    std::array<double, kFrame / 2 + 1> power{};
    double total = 0;
    for (size_t k = 0; k <= kFrame / 2; ++k) {
        s.bins[k] = spectrum[k];
        power[k] = std::norm(spectrum[k]);
        total += power[k];
    }
    double best = 0;
    for (size_t k = 1; k < kFrame / 2; ++k) {
        const double three = power[k - 1] + power[k] + power[k + 1];
        if (three > best) best = three, s.peak = static_cast<int>(k);
    }
    s.peak_share = total > 0 ? best / total : 0;
    return s;
}

// The first frames of a decoded signal's runs of kToneFrames 20 ms frames
// that hold a tone (above). Whether one does depends on its frames alone:
// a prefix of the signal holds the runs that end inside it.
std::vector<size_t> tone_runs(const std::vector<int16_t> &x) {
    const size_t frames = x.size() / kFrame;
    const std::vector<double> level = all_frame_levels(x);
    // Spectra are computed only for frames whose levels could be a tone's.
    std::vector<std::optional<FrameSpectrum>> spectra(frames);
    auto spectrum = [&](size_t i) -> const FrameSpectrum & {
        if (!spectra[i]) spectra[i] = frame_spectrum(x, i * kFrame);
        return *spectra[i];
    };
    std::vector<size_t> runs;
    for (size_t i = 0; i + kToneFrames <= frames; ++i) {
        const auto first = level.begin() + static_cast<std::ptrdiff_t>(i);
        const auto [low, high] = std::minmax_element(first, first + kToneFrames);
        const double level_range = i < kStartUpFrames ? kToneLevelRangeAtStart : kToneLevelRange;
        if (*low < kSilenceLevel || *high - *low > level_range) continue;
        const size_t bin = static_cast<size_t>(spectrum(i).peak);
        if (bin < kLowestToneBin) continue;
        bool dominant = true;
        for (size_t j = i; j < i + kToneFrames; ++j)
            dominant = dominant && spectrum(j).peak_share >= kTonePeakShare;
        if (!dominant) continue;
        std::complex<double> turns = 0;
        double magnitudes = 0;
        for (size_t j = i; j + 1 < i + kToneFrames; ++j) {
            const std::complex<double> turn =
                spectrum(j + 1).bins[bin] * std::conj(spectrum(j).bins[bin]);
            turns += turn;
            magnitudes += std::abs(turn);
        }
        const double coherence = i < kStartUpFrames ? kToneCoherenceAtStart : kToneCoherence;
        if (magnitudes > 0 && std::abs(turns) >= coherence * magnitudes) runs.push_back(i);
    }
    return runs;
}

// Whether each of the first `blocks` blocks holds a tone or is within
// kToneMarginFrames of one, in a signal of `frames` frames.
std::vector<bool> block_tones(const std::vector<size_t> &runs, size_t blocks, size_t frames) {
    std::vector<bool> tone(frames, false);
    for (size_t first : runs)
        if (first + kToneFrames <= frames)
            std::fill_n(tone.begin() + static_cast<std::ptrdiff_t>(first), kToneFrames, true);
    constexpr size_t frames_per_block = kBlockCodewords / kFrame;
    std::vector<bool> in_block(blocks);
    for (size_t k = 0; k < blocks; ++k) {
        const size_t first = k * frames_per_block;
        const auto from =
            tone.begin() + static_cast<std::ptrdiff_t>(first - std::min(first, kToneMarginFrames));
        const auto to =
            tone.begin() + static_cast<std::ptrdiff_t>(
                               std::min(tone.size(), first + frames_per_block + kToneMarginFrames));
        in_block[k] = std::find(from, to, true) != to;
    }
    return in_block;
}

// A reading's codewords and the signal they decode to.
struct Decoded {
    std::vector<uint8_t> codes;
    std::vector<int16_t> samples;
};

// The sums a reading's features are computed from, over its first
// codewords.
struct ReadingSums {
    explicit ReadingSums(int width)
        : bits(width),
          period(8 % width == 0 ? static_cast<size_t>(8 / width) : 8),
          per_byte(8 % width == 0 ? static_cast<size_t>(8 / width) : 1),
          diff_energy(period, 0.0),
          diff_count(period, 0.0),
          ll_phase(per_byte, 0.0) {}

    int bits;
    // Codewords per byte when they align with bytes, else per 8-code group.
    size_t period;
    size_t per_byte;
    std::vector<double> diff_energy, diff_count, ll_phase;
    double energy = 0, lag1 = 0, previous = 0, clipped = 0, ll = 0;
    PairCounts pairs;
    double autocorrelation[5] = {};
};

// The features of the first `count` codewords, from their sums and the
// levels of their decoded signal's frames.
ReadingStep step_of(const ReadingSums &s, size_t count, const std::vector<double> &levels) {
    ReadingStep step;
    step.samples = count;
    if (count < 2) return step;
    // A silent reading is measured too, but cannot win: nothing to judge by.
    step.silent = s.energy < kSilence * kSilence * static_cast<double>(count);
    double most = 0, least = INFINITY;
    for (size_t k = 0; k < s.period; ++k) {
        const double mean = s.diff_energy[k] / std::max(1.0, s.diff_count[k]);
        most = std::max(most, mean);
        least = std::min(least, mean);
    }
    const auto n = static_cast<double>(count);
    const int bits = s.bits;
    step.f.ll = (s.ll / n + bits) / bits;
    step.f.r1 = s.energy > 0 ? s.lag1 / s.energy : 0;
    step.f.clipped = s.clipped / n;
    step.f.cyclic = 10 * std::log10((most + 1) / (least + 1));
    step.f.seam = 8 % bits == 0 ? s.pairs.seam() : 0;
    const auto [low, high] = std::minmax_element(s.ll_phase.begin(), s.ll_phase.end());
    step.f.spread = (*high - *low) * static_cast<double>(s.per_byte) / n / bits;
    step.residual = prediction_residual(s.autocorrelation);
    const size_t frames = count / kFrame;
    const FrameLevels after_start = frame_levels(levels, kStartUpFrames, frames);
    step.frame_spread = after_start.spread;
    step.steady_sound = after_start.steady();
    step.ends_steady = frames >= kStartUpFrames + kEdgeFrames &&
                       frame_levels(levels, frames - kEdgeFrames, frames).steady();
    return step;
}

// A reading's features and checks, as measured over its whole stream or a
// step of it.
void take_measures(Reading &r, const ReadingStep &m) {
    r.f = m.f;
    r.samples = m.samples;
    r.silent = m.silent;
    r.residual = m.residual;
    r.frame_spread = m.frame_spread;
    r.steady_sound = m.steady_sound;
    r.ends_steady = m.ends_steady;
}

// The codewords a reading of `bits` bits, `align` skipped, finds in a
// stream's first `bytes`.
size_t codewords_in(size_t bytes, int bits, int align) {
    const size_t stream_bits = 8 * bytes, skipped = static_cast<size_t>(align);
    return stream_bits < skipped ? 0 : (stream_bits - skipped) / static_cast<size_t>(bits);
}

// A reading's features; `keep`, when given, receives its codewords and
// their decoding. With `steps`, also its features over the stream's first
// kStepBytes, 2 kStepBytes, ... bytes.
Reading measure(const uint8_t *bytes, size_t size, int bits, Packing packing, int align,
                const DetectorModel &model, Decoded *keep = nullptr, bool steps = false) {
    Decoded own;
    Decoded &kept = keep ? *keep : own;
    std::vector<uint8_t> &codes = kept.codes;
    std::vector<int16_t> &decoded = kept.samples;
    CodewordReader(bits, packing, align).feed(bytes, size, codes);
    std::vector<uint8_t> bins;
    decode_reading(codes, bits, decoded, bins);
    const std::vector<double> levels = all_frame_levels(decoded);

    Reading r{bits, packing, align, 0, 0, 0, {}, codes.size(), true};
    std::vector<size_t> step_bytes;
    if (steps)
        for (size_t at = kStepBytes; at < size; at += kStepBytes) step_bytes.push_back(at);
    size_t next_step = 0;
    auto take_steps = [&](size_t n, const ReadingSums &sums) {
        while (next_step < step_bytes.size() &&
               codewords_in(step_bytes[next_step], bits, align) <= n) {
            ReadingStep step = step_of(sums, n, levels);
            step.bytes = step_bytes[next_step++];
            r.steps.push_back(step);
        }
    };
    ReadingSums sums(bits);
    const int codes_per_bin = 1 << (2 * bits);
    const int8_t *logprob = model.logprob[bits - 2];
    uint32_t prev_code = 0;
    for (size_t n = 0; n < decoded.size(); ++n) {
        take_steps(n, sums);
        const double y = decoded[n];
        if (std::abs(y) >= 32000) ++sums.clipped;
        if (n > 0) {
            sums.energy += y * y;
            sums.lag1 += y * sums.previous;
            const size_t phase = (n - 1) % sums.period;
            sums.diff_energy[phase] += (y - sums.previous) * (y - sums.previous);
            sums.diff_count[phase] += 1;
            if (8 % bits == 0) sums.pairs.add(prev_code, codes[n], n, bits, sums.per_byte);
        }
        for (size_t k = 0; k < 5 && k <= n; ++k)
            sums.autocorrelation[k] += y * static_cast<double>(decoded[n - k]);
        sums.previous = y;
        const double lp =
            logprob[bins[n] * codes_per_bin + static_cast<int>(prev_code << bits) + codes[n]] /
            16.0;
        sums.ll += lp;
        sums.ll_phase[n % sums.per_byte] += lp;
        prev_code = codes[n];
    }
    take_steps(decoded.size(), sums);
    take_measures(r, step_of(sums, decoded.size(), levels));
    return r;
}

double weighted(const ReadingFeatures &f, const double *weights) {
    const std::array<double, kFeatureCount> x = feature_values(f);
    double s = 0;
    for (int k = 0; k < kFeatureCount; ++k) s += weights[k] * x[k];
    return s;
}

// " +2 bits" after the rate, or nothing.
std::string alignment_suffix(int align) {
    if (align == 0) return "";
    return " +" + std::to_string(align) + (align == 1 ? " bit" : " bits");
}

bool same_group(const Reading &a, const Reading &b) {
    return a.bits == b.bits && a.align == b.align;
}

// The lead a block score needs over n blocks to be clear (kBlockClear).
double block_clear(size_t n) {
    return n < 4 ? kBlockClearShort : kBlockClear;
}

// The blocks whose scores count in the packing stage of `a` against its
// other packing `b`: those in which neither order decodes to a steady
// sound, and which are not next to one that does. A steady tone repeats a
// short pattern of codewords, which read in the other order is a pattern
// just as regular, and its blocks can lean either way by more than
// speech's do: a tone after speech (a hold tone, a modem answering) would
// otherwise outvote the speech. The block in which a tone starts or ends
// is part tone, too little of it to be steady, but leans as far; at the
// stream's ends, where no steady block beside it shows it, it is known by
// a steady first or last 160 ms.
std::vector<bool> telling_blocks(const Reading &a, const Reading &b) {
    const size_t n = std::min(a.blocks(), b.blocks());
    std::vector<bool> telling(n);
    auto steady = [&](size_t k) { return a.block_steady[k] || b.block_steady[k]; };
    const std::vector<bool> tone_a = block_tones(a.tone_runs, n, a.samples / kFrame),
                            tone_b = block_tones(b.tone_runs, n, b.samples / kFrame);
    for (size_t k = 0; k < n; ++k)
        telling[k] = !steady(k) && (k == 0 || !steady(k - 1)) && (k + 1 == n || !steady(k + 1)) &&
                     !tone_a[k] && !tone_b[k];
    if (n == 0) return telling;
    if (a.block_starts_steady || b.block_starts_steady) telling.front() = false;
    if (a.block_ends_steady[n - 1] || b.block_ends_steady[n - 1]) telling.back() = false;
    return telling;
}

// A reading's packing score: the telling blocks' sum over the square root
// of the number of all blocks. A block left out adds nothing but still
// counts, as if it had scored alike in both orders: a stretch of tone is
// stream read that told nothing, and the blocks left in lead by no more
// than they would beside it. (Counted only over the blocks left in, a few
// short stretches of speech between tones would lead as if they were all
// the stream.)
double telling_score(const Reading &r, const std::vector<bool> &telling) {
    double sum = 0;
    for (size_t k = 0; k < telling.size(); ++k)
        if (telling[k]) sum += r.block_scores[k];
    return telling.empty() ? 0 : sum / std::sqrt(static_cast<double>(telling.size()));
}

// Whether `a` led `b` clearly over the first n blocks of the stream, for
// some n of two or more. Evidence read in order is a sequential test: once
// a prefix of the stream is clear, more stream (a stretch whose blocks lean
// less, or the other way) does not take the verdict back, so long as the
// whole stream still leads (kBlockNarrow), except where a steady block
// read later takes out the prefix's last block. The prefix must hold two
// telling blocks: one block that leans far, beside blocks left out, is
// half a second of evidence, whatever the stream's length.
bool some_prefix_clear(const Reading &a, const Reading &b) {
    const std::vector<bool> telling = telling_blocks(a, b);
    double lead = 0;
    size_t told = 0;
    for (size_t k = 0; k < telling.size(); ++k) {
        if (telling[k]) lead += a.block_scores[k] - b.block_scores[k], ++told;
        if (told >= 2 && lead / std::sqrt(static_cast<double>(k + 1)) >= block_clear(k + 1))
            return true;
    }
    return false;
}

}  // namespace

// A stream's packing-stage evidence grows with its length only if it is
// added up: the stage's features are averages over the stream (and a
// long stream's averages mix its loud and quiet stretches), so its lead
// does not. Each half-second block is judged on its own and the scores
// are summed; over the square root of the number of blocks, a reading's
// lead over its other packing then grows as the square root of the
// stream's length where the blocks agree, and not where they do not.
namespace {

// score_blocks, with the whole stream's codewords and decoding at hand.
void score_decoded_blocks(Reading &r, const uint8_t *bytes, size_t size, const DetectorModel &model,
                          const Decoded &whole) {
    const size_t block = kBlockCodewords * static_cast<size_t>(r.bits) / 8;
    const double *w = model.block_weights[r.bits - 2];
    r.block_scores.clear();
    r.block_steady.clear();
    r.block_ends_steady.clear();
    for (size_t at = 0; at + block <= size; at += block) {
        const Reading b = measure(bytes + at, block, r.bits, r.packing, 0, model);
        r.block_scores.push_back(weighted(b.f, w));
        r.block_steady.push_back(b.steady_sound);
        r.block_ends_steady.push_back(b.ends_steady);
    }
    r.tone_runs = tone_runs(whole.samples);
    r.block_starts_steady = !r.block_scores.empty() && starts_steady(whole.codes, r.bits);
}

}  // namespace

void score_blocks(Reading &r, const uint8_t *bytes, size_t size, const DetectorModel &model) {
    Decoded whole;
    CodewordReader(r.bits, r.packing, 0).feed(bytes, size, whole.codes);
    std::vector<uint8_t> bins;
    decode_reading(whole.codes, r.bits, whole.samples, bins);
    score_decoded_blocks(r, bytes, size, model, whole);
}

// A step's blocks are the stream's first ones: each is decoded on its own,
// and the codewords of a byte-aligned reading start at the stream's first
// bit.
Reading step_reading(const Reading &r, const ReadingStep &step) {
    Reading p{r.bits, r.packing, r.align, 0, 0, 0, {}, 0, true};
    take_measures(p, step);
    for (size_t first : r.tone_runs)
        if (first + kToneFrames <= step.samples / kFrame) p.tone_runs.push_back(first);
    if (r.blocks() == 0) return p;
    const size_t block = kBlockCodewords * static_cast<size_t>(r.bits) / 8;
    const size_t n = std::min(r.blocks(), step.bytes / block);
    const auto first = [](const auto &v, size_t count) {
        return std::decay_t<decltype(v)>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(count));
    };
    p.block_scores = first(r.block_scores, n);
    p.block_steady = first(r.block_steady, n);
    p.block_ends_steady = first(r.block_ends_steady, n);
    p.block_starts_steady = n > 0 && r.block_starts_steady;
    return p;
}

namespace {

// A reading measured, with its steps, and with its block scores where its
// codewords align with bytes (and so start at the stream's first bit).
Reading measure_whole(const uint8_t *bytes, size_t size, int bits, Packing packing, int align,
                      const DetectorModel &model) {
    if (8 % bits != 0) return measure(bytes, size, bits, packing, align, model, nullptr, true);
    Decoded whole;
    Reading r = measure(bytes, size, bits, packing, align, model, &whole, true);
    score_decoded_blocks(r, bytes, size, model, whole);
    return r;
}

// The readings of step s of the stream.
std::vector<Reading> readings_at_step(const std::vector<Reading> &all, size_t s) {
    std::vector<Reading> step;
    for (const Reading &r : all) step.push_back(step_reading(r, r.steps[s]));
    return step;
}

constexpr size_t kWholeStream = SIZE_MAX;

// The first clear verdict of `verdict` on the readings' steps, in order,
// else its verdict on the whole stream; `found` receives the step's index
// (kWholeStream for the whole). A step too short to hold a second of the
// narrowest codewords cannot be clear, and is passed over.
template <class Verdict>
Detection first_clear_step(const std::vector<Reading> &all, size_t size, Verdict &&verdict,
                           size_t *found = nullptr) {
    size_t steps = all.empty() ? 0 : all.front().steps.size();
    for (const Reading &r : all) steps = std::min(steps, r.steps.size());
    for (size_t s = 0; s < steps; ++s) {
        const size_t bytes = all.front().steps[s].bytes;
        if (8 * bytes < 2 * kClearSamples) continue;
        Detection d = verdict(readings_at_step(all, s), bytes);
        if (d.clear) {
            d.bytes_judged = bytes;
            if (found) *found = s;
            return d;
        }
    }
    Detection d = verdict(all, size);
    d.bytes_judged = size;
    if (found) *found = kWholeStream;
    return d;
}

}  // namespace

void decode_reading(const std::vector<uint8_t> &codes, int bits, std::vector<int16_t> &samples,
                    std::vector<uint8_t> &bins) {
    g726_coding_state state{};
    state.codeBits = bits;
    g726_coding_reset(&state);
    samples.resize(codes.size());
    std::vector<int32_t> scale(codes.size());
    g726_decode_codewords(&state, codes.data(), codes.size(), samples.data(), scale.data());
    bins.resize(codes.size());
    for (size_t n = 0; n < codes.size(); ++n) bins[n] = static_cast<uint8_t>(scale_bin(scale[n]));
}

int scale_bin(int32_t y) {
    return std::clamp((y - 544) * kYBins / (5121 - 544), 0, kYBins - 1);
}

std::string reading_name(const Reading &r) {
    return std::to_string(r.bits * 8) + " kbit/s " + packing_name(r.packing) +
           alignment_suffix(r.align);
}

std::vector<Reading> measure_readings(const uint8_t *bytes, size_t size, std::optional<int> bits,
                                      std::optional<Packing> packing, const DetectorModel &model) {
    std::vector<Reading> readings;
    for (int b = 2; b <= 5; ++b) {
        if (bits && *bits != b) continue;
        // Codewords that cross bytes may start at any bit of a cut stream.
        const int alignments = 8 % b == 0 ? 1 : b;
        for (Packing p : {Packing::msb, Packing::lsb}) {
            if (packing && *packing != p) continue;
            for (int align = 0; align < alignments; ++align)
                readings.push_back(measure_whole(bytes, size, b, p, align, model));
        }
    }
    return readings;
}

Detection rank_readings(std::vector<Reading> readings, size_t size, const DetectorModel &model) {
    Detection d;
    for (Reading &r : readings) r.score = weighted(r.f, model.rate_weights);
    // The rate stage: width and alignment groups, each by its better reading.
    std::stable_sort(readings.begin(), readings.end(),
                     [](const Reading &a, const Reading &b) { return a.score > b.score; });
    std::vector<Reading> ranked;
    std::vector<bool> taken(readings.size(), false);
    for (size_t i = 0; i < readings.size(); ++i) {
        if (taken[i]) continue;
        // The group's two packings, ordered by the packing stage.
        size_t other = i;
        for (size_t j = i + 1; j < readings.size(); ++j)
            if (!taken[j] && same_group(readings[i], readings[j])) other = j;
        taken[i] = taken[other] = true;
        Reading first = readings[i], second = readings[other];
        // Under a packing given, a reading may have no other packing to
        // compare with: all its blocks count.
        const std::vector<bool> telling =
            other != i ? telling_blocks(first, second) : std::vector<bool>(first.blocks(), true);
        const double *w = model.packing_weights[first.bits - 2];
        for (Reading *r : {&first, &second})
            r->packing_score = r->blocks() >= 2 ? telling_score(*r, telling) : weighted(r->f, w);
        first.group_score = second.group_score = std::max(first.score, second.score);
        double lead = INFINITY;
        if (other != i) {
            lead = first.packing_score - second.packing_score;
            if (lead < 0) std::swap(first, second), lead = -lead;
        }
        if (ranked.empty()) d.packing_margin = lead;
        ranked.push_back(first);
        if (other != i) ranked.push_back(second);
    }
    d.ranked = std::move(ranked);
    const Reading &best = d.ranked.front();
    const auto rival = std::find_if(d.ranked.begin(), d.ranked.end(),
                                    [&](const Reading &r) { return !same_group(r, best); });
    // A group scores as the better of its two readings in the rate stage.
    auto group_score = [&](std::vector<Reading>::const_iterator first) {
        const auto next = first + 1;
        return next != d.ranked.end() && same_group(*next, *first)
                   ? std::max(first->score, next->score)
                   : first->score;
    };
    d.rate_margin =
        rival == d.ranked.end() ? INFINITY : group_score(d.ranked.begin()) - group_score(rival);
    d.margin = std::min(d.rate_margin, d.packing_margin);
    const int w = best.bits - 2;
    const bool by_blocks = best.blocks() >= 2;
    const double packing_narrow = by_blocks ? kBlockNarrow : model.packing_narrow[w];
    // The reading's other packing, when it was measured.
    const Reading *partner =
        d.ranked.size() > 1 && same_group(d.ranked[1], best) ? &d.ranked[1] : nullptr;
    const bool packing_clear = !by_blocks ? d.packing_margin >= model.packing_clear[w]
                               : partner  ? some_prefix_clear(best, *partner)
                                          : d.packing_margin >= block_clear(best.blocks());
    if (size < kMinBytes) {
        d.reason = "too short";
    } else if (best.silent) {
        d.reason = "no signal";
    } else if (best.f.ll < model.min_ll) {
        d.reason = kNoCodedAudio;
    } else if (d.rate_margin < model.rate_narrow) {
        d.reason = reading_name(best) + " and " + reading_name(*rival) + " score alike";
    } else if (d.packing_margin < packing_narrow) {
        d.rate_known = true;
        d.reason = std::to_string(best.bits * 8) + " kbit/s" + alignment_suffix(best.align) +
                   ", but msb and lsb score alike";
    } else {
        d.rate_known = d.known = true;
        // A misread steady signal can outscore the right reading and still
        // decode to a noisier signal than it: then the verdict is not clear.
        // Where blocks judge the packing, the steadiness check below stands
        // in for this one. Measured over the whole stream, the residual is
        // not sequential: a louder stretch later on can make the right
        // order's signal the noisier of the two and take back a packing
        // its earlier blocks had made clear.
        const bool purer = partner == nullptr || by_blocks ||
                           best.residual <= kMaxResidualRatio * partner->residual;
        // A steady tone read at a wrong width or alignment can outscore the
        // right reading too, and then decodes to a far noisier signal than
        // the right one.
        double rival_residual = INFINITY;
        for (const Reading &r : d.ranked)
            if (!same_group(r, best) && !r.silent)
                rival_residual = std::min(rival_residual, r.residual);
        const bool purer_than_rivals = best.residual <= kMaxRivalResidualRatio * rival_residual;
        // A steady signal coded in whole codewords per byte repeats a short
        // pattern of them, and read in the other order it is a pattern
        // just as regular: its blocks agree with each other either way.
        const bool steady = partner != nullptr && 8 % best.bits == 0 &&
                            std::min(best.frame_spread, partner->frame_spread) < kMinFrameSpread;
        // Byte-aligned widths are clear only by their blocks' evidence.
        const bool judged = by_blocks || 8 % best.bits != 0;
        d.clear = d.rate_margin >= model.rate_clear && packing_clear &&
                  best.samples >= kClearSamples && best.f.r1 <= model.max_r1 && purer &&
                  purer_than_rivals && judged && !steady;
    }
    return d;
}

namespace {

// The limit a verdict was held to, for messages: "32 kbit/s lsb".
std::string limit_name(std::optional<int> bits, std::optional<Packing> packing) {
    std::string limit;
    if (bits) limit = std::to_string(*bits * 8) + " kbit/s";
    if (packing) limit += std::string(limit.empty() ? "" : " ") + packing_name(*packing);
    return limit;
}

// A verdict of no reading but `r`, which the limit excludes.
void mark_outside(Detection &d, const Reading &r, std::optional<int> bits,
                  std::optional<Packing> packing) {
    d.known = d.rate_known = d.clear = false;
    d.outside = r;
    std::string hint;
    if (bits && r.bits != *bits) hint = "-r " + std::to_string(r.bits * 8);
    if (packing && r.packing != *packing)
        hint += std::string(hint.empty() ? "" : " ") + "-p " + packing_name(r.packing);
    if (r.align) hint += " --skip-bits " + std::to_string(r.align);
    d.reason =
        "reads as " + reading_name(r) + ", not " + limit_name(bits, packing) + ": give " + hint;
}

bool has(const Reading &r, std::optional<int> bits, std::optional<Packing> packing) {
    return (!bits || r.bits == *bits) && (!packing || r.packing == *packing);
}

}  // namespace

namespace {

// limit_verdict on the readings of one step, whose unlimited verdict is
// `wide`.
Detection limit_step_verdict(const std::vector<Reading> &all, const Detection &wide, size_t size,
                             std::optional<int> bits, std::optional<Packing> packing,
                             const DetectorModel &model) {
    std::vector<Reading> limited;
    std::copy_if(all.begin(), all.end(), std::back_inserter(limited),
                 [&](const Reading &r) { return has(r, bits, packing); });
    Detection d = rank_readings(std::move(limited), size, model);
    // Without its rivals an allowed reading may stand out clearly; it is not
    // clear while a reading of another width or alignment that the limit
    // excludes scores better. One that differs only in the packing given
    // does not count: where the stream does not clearly show its packing
    // (a steady tone's), the packing given is the caller's word.
    const Reading &leader = wide.ranked.front();
    const bool excluded_leads = !has(leader, bits, packing);
    if (excluded_leads && !same_group(leader, d.ranked.front())) d.clear = false;
    // With only a packing given, the width and alignment are told as
    // without it: the other packing's readings are rivals in the rate stage
    // too, and without them a misread tone's width can seem to stand out.
    if (packing && !bits && same_group(leader, d.ranked.front())) {
        d.rate_margin = wide.rate_margin;
        d.margin = std::min(d.rate_margin, d.packing_margin);
        if (!wide.rate_known) d.known = d.rate_known = false, d.reason = wide.reason;
        if (d.rate_margin < model.rate_clear) d.clear = false;
    }
    if (excluded_leads && wide.clear) mark_outside(d, leader, bits, packing);
    return d;
}

}  // namespace

// The sequential test reads the stream's evidence, not the limit's: a
// limited verdict could be clear on a step where the stream does not yet
// show its own packing, which the packing given then stands in for, and
// where more of it would show that packing to be wrong. The limit is
// applied on the step where all readings compared are clear, or else on
// the whole stream.
Detection limit_verdict(const std::vector<Reading> &all, size_t size, std::optional<int> bits,
                        std::optional<Packing> packing, const DetectorModel &model) {
    size_t step = kWholeStream;
    Detection wide = first_clear_step(
        all, size,
        [&](const std::vector<Reading> &readings, size_t bytes) {
            return rank_readings(readings, bytes, model);
        },
        &step);
    if (!bits && !packing) return wide;
    if (step != kWholeStream) {
        Detection d = limit_step_verdict(readings_at_step(all, step), wide, wide.bytes_judged, bits,
                                         packing, model);
        if (d.clear || d.outside) {
            d.bytes_judged = wide.bytes_judged;
            return d;
        }
        wide = rank_readings(all, size, model);
    }
    Detection d = limit_step_verdict(all, wide, size, bits, packing, model);
    d.bytes_judged = size;
    return d;
}

Detection detect_format(const uint8_t *bytes, size_t size, std::optional<int> bits,
                        std::optional<Packing> packing, const DetectorModel &model) {
    if (std::optional<std::string> what = foreign_content(bytes, size)) {
        Detection d;
        d.foreign = *what;
        d.reason = "not G.726: reads as " + *what;
        d.bytes_judged = size;
        return d;
    }
    return limit_verdict(measure_readings(bytes, size, std::nullopt, std::nullopt, model), size,
                         bits, packing, model);
}

Detection confirm_assumed(Detection d, std::optional<int> bits, std::optional<Packing> packing) {
    if (d.clear && !has(d.ranked.front(), bits, packing))
        mark_outside(d, d.ranked.front(), bits, packing);
    return d;
}

Detection detect_packing(const uint8_t *bytes, size_t size, int bits, const DetectorModel &model) {
    std::vector<Reading> readings;
    for (Packing p : {Packing::msb, Packing::lsb})
        readings.push_back(measure_whole(bytes, size, bits, p, 0, model));
    return first_clear_step(readings, size, [&](std::vector<Reading> step, size_t step_bytes) {
        return rank_readings(std::move(step), step_bytes, model);
    });
}

std::string verdict_line(const Detection &d) {
    if (!d.foreign.empty()) return "not G.726: reads as " + d.foreign;
    if (!d.rate_known) return "cannot tell (" + d.reason + ")";
    const Reading &best = d.ranked.front();
    const std::string skip =
        best.align ? " skip-bits=" + std::to_string(best.align) : std::string();
    char margin[32];
    std::snprintf(margin, sizeof margin, "%.3f", d.known ? d.margin : d.rate_margin);
    return "rate=" + std::to_string(best.bits * 8) +
           " packing=" + (d.known ? packing_name(best.packing) : "unknown") + skip +
           " margin=" + margin + (d.known && d.clear ? " clear" : " narrow");
}
