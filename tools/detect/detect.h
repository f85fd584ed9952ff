// detect.h - telling the rate, packing and codeword alignment of a raw
// G.726 stream
//
// A raw stream carries no header, and read with the wrong width, bit order
// or alignment it still decodes, to noise. Each reading is tried: the four
// widths, both packings, and for 24 and 40 kbit/s, whose codewords cross
// byte boundaries, every bit offset of the first whole codeword (a stream
// cut at any byte starts at one of them). Each reading is decoded and
// measured:
//
//   ll       how predictable its codewords are, in bits saved per stream
//            bit, under a model of correctly read streams: the probability
//            of each codeword given the previous one and the decoder's scale
//            factor. A right reading follows the model; a wrong one is
//            close to random codewords.
//   r1       the lag-1 correlation of the decoded signal: band-limited audio
//            is dominated by low frequencies, misread streams are not;
//   clipped  the fraction of decoded samples at full scale;
//   cyclic   how much the energy of the signal's first difference depends on
//            the sample's place in a byte (or 8-codeword group): a wrong
//            bit order leaves a seam at byte boundaries;
//   seam     the same in the codewords (16 and 32 kbit/s): successive pairs
//            across a byte boundary against inside a byte.
//
//   spread   how much ll differs between the codewords' places in a byte
//            (16 and 32 kbit/s): a wrong bit order reverses the pairs inside
//            a byte but not across.
//
// Two stages decide. The rate stage scores each reading with one weighted
// sum of these and compares the best of each width and alignment; the
// packing stage compares the two orders of the winning width and alignment
// with weights of that width. All weights come from pairwise logistic
// regression on a tuning corpus of real recordings (see fitting/):
// the right reading should outscore each wrong one. Each stage's verdict is
// "clear" only when its lead is at least a margin that no tuning piece of a
// second or more reached with a wrong winner, "narrow" below that, and
// undecided below a smaller margin. At 16 and 32 kbit/s, from a second of
// stream on, the packing stage's scores are sums over half-second blocks
// (kBlockCodewords) with weights of their own, fitted on blocks of tuning
// speech at several levels, so that its lead grows with the stream and
// holds on clipped and quiet speech; blocks of a steady sound, and those
// next to them, are left out, as are blocks that hold a tone (a beep
// inside speech) in the stream decoded as one. Any verdict
// needs a reading whose codewords are at least as predictable as rightly
// read speech's; a clear one also a second of stream, a decoded signal that
// is not mostly DC or a slow drift, not far noisier than any other
// reading's, and at 24 and 40 kbit/s no noisier than its other packing's
// (kMaxResidualRatio); at 16 and 32 kbit/s, a signal that is not steady in
// either order (kMinFrameSpread). The stream is judged step by step, on
// its first kStepBytes, 2 kStepBytes, ... bytes, and the first clear
// verdict stands: more stream never takes it back.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "streams/codeword_stream.h"

// The detector first looks at this much of a stream (5 s at 40 kbit/s),
// and callers read on, up to kDetectMaxBytes, while the verdict is not clear.
inline constexpr size_t kDetectBytes = 25000;
inline constexpr size_t kDetectMaxBytes = 300000;  // a minute at 40 kbit/s

struct ReadingFeatures {
    double ll = 0, r1 = 0, clipped = 0, cyclic = 0, seam = 0, spread = 0;
};
inline constexpr int kFeatureCount = 6;

// The features in the order of the model's weights.
inline std::array<double, kFeatureCount> feature_values(const ReadingFeatures &f) {
    return {f.ll, f.r1, f.clipped, f.cyclic, f.seam, f.spread};
}

// What a reading measures over a stream's first `bytes` alone: the
// features, counts and checks of Reading below, as if the stream ended
// there.
struct ReadingStep {
    size_t bytes = 0;
    ReadingFeatures f;
    size_t samples = 0;
    bool silent = true;
    double residual = 1, frame_spread = 0;
    bool steady_sound = false, ends_steady = false;
};

// The verdict is made on the stream read in steps of this many bytes
// (a quarter of a second at 16 kbit/s, a tenth at 40), and is the first
// clear one (detect_format).
inline constexpr size_t kStepBytes = 500;

struct Reading {
    int bits;
    Packing packing;
    int align;             // bits skipped before the first codeword, 0 .. bits - 1
    double score;          // the rate stage's
    double group_score;    // the better score of the reading and its other packing
    double packing_score;  // the packing stage's, with the weights of its width
    ReadingFeatures f;
    size_t samples;
    bool silent;
    // The share of the decoded signal's energy a 4th-order linear predictor
    // leaves: not a fitted feature, but a check of the packing (below).
    double residual = 1;
    // 16 and 32 kbit/s: the packing stage's score of each of the stream's
    // whole half-second blocks, each decoded from the coding reset, in
    // stream order (kBlockCodewords); the packing score sums them.
    std::vector<double> block_scores = {};
    // Whether each block, decoded on its own, is a steady sound (below): a
    // block in which either order is one says nothing about the packing,
    // nor do the blocks next to it, and their scores are left out of the
    // sums.
    std::vector<bool> block_steady = {};
    // Whether the first block starts with 160 ms of a steady sound, and
    // whether each block ends with them: a first or last block that does
    // holds the end or the start of a tone and is left out too.
    bool block_starts_steady = false;
    std::vector<bool> block_ends_steady = {};
    // The first frames of the 80 ms runs of tone found in the stream
    // decoded as one (20 ms frames): a block that holds one, or is within
    // 60 ms of one, in either order, is left out, but not the blocks next
    // to it.
    std::vector<size_t> tone_runs = {};
    size_t blocks() const { return block_scores.size(); }
    // The standard deviation of the decoded signal's 20 ms frame levels,
    // in dB, after the first 200 ms: small for a steady tone or level
    // (kMinFrameSpread).
    double frame_spread = 0;
    // A steady sound: frame levels that vary by less than kMinFrameSpread,
    // at a mean level above -60 dBFS.
    bool steady_sound = false;
    // ... over the reading's last 160 ms.
    bool ends_steady = false;
    // The same over each of the stream's first kStepBytes, 2 kStepBytes,
    // ... bytes short of its whole length (measure_readings).
    std::vector<ReadingStep> steps = {};
};

// Half a second of codewords: the blocks whose packing scores add up.
inline constexpr size_t kBlockCodewords = 4000;
// With two blocks or more, the packing of 16 and 32 kbit/s streams is
// decided by the block scores (and only then clear): clear when the first
// n blocks, for some n, two of them telling (a second of the stream that
// is not left out as a steady sound's or a tone's), lead by kBlockClear
// from four blocks (2 s) on, or by kBlockClearShort with two or three, and
// the whole stream leads by kBlockNarrow; known at kBlockNarrow. With
// blocks fitted on one half of the tuning sources, the other half's speech
// (at every level) led the wrong way by up to 6.2 over two blocks and 2.1
// over four. A right reading's
// decoded signal is no less predictable than any reading's of another
// width or alignment by more than kMaxRivalResidualRatio, and at 24 and
// 40 kbit/s than its other packing's by more than kMaxResidualRatio, or
// the verdict is not clear (rightly read tuning speech came within 4.6
// times of its best rival, steady tones within 13 times).
inline constexpr double kBlockClear = 4, kBlockClearShort = 7, kBlockNarrow = 1;
inline constexpr double kMaxResidualRatio = 2.5, kMaxRivalResidualRatio = 30;
// At 16 and 32 kbit/s, a packing is not clear when either order decodes to
// a signal whose 20 ms frame levels (after the decoder's first 200 ms)
// vary by less than this (dB, standard deviation): rightly read tuning
// speech, down to 40 dB below its recorded level, varied by 2.92 dB or more
// in both orders, and every wrong clear verdict left on tuning tones had
// an order below 1.8.
inline constexpr double kMinFrameSpread = 2;

// The fitted parts of the detector. Scale factors are binned into kYBins;
// logprob[bits - 2] holds, for each bin, previous codeword and codeword,
// round(16 * log2 P(codeword | bin, previous)).
inline constexpr int kYBins = 8;
struct DetectorModel {
    const int8_t *logprob[4];
    double rate_weights[kFeatureCount];        // ll, r1, clipped, cyclic, seam, spread
    double packing_weights[4][kFeatureCount];  // per width
    // The packing score of a half-second block (16 and 32 kbit/s), fitted
    // on blocks of the tuning material at several levels: the weights of
    // a whole stream's averages are not those of a block's.
    double block_weights[4][kFeatureCount];
    double rate_clear, rate_narrow;  // the rate stage's margins
    double packing_clear[4], packing_narrow[4];
    double min_ll;  // any verdict's reading is at least this predictable
    double max_r1;  // ... and its decoded signal not dominated by DC and the lowest frequencies
};
extern const DetectorModel kDetectorModel;

// A clear verdict needs at least this many codewords: a second, less the
// codewords a stream cut inside a group of eight loses at either end
// (a second of 24 or 40 kbit/s cut inside a codeword holds 7998).
inline constexpr size_t kClearSamples = 8000 - 8;

// The reason of a verdict on a stream none of whose readings is as
// predictable as rightly read audio: random bytes, not G.726 coded noise.
inline constexpr const char *kNoCodedAudio = "no reading decodes to anything like coded audio";

struct Detection {
    bool known = false;           // a reading stands out in both stages
    bool rate_known = false;      // the width and alignment stand out
    bool clear = false;           // ... both by their clear margins: safe to decode with
    std::vector<Reading> ranked;  // best first: its other packing next, then the rest
    double rate_margin = 0, packing_margin = 0;
    double margin = 0;   // the smaller of the two
    std::string reason;  // why not, when !known
    // The stream's first bytes the verdict was made on: the shortest step
    // (kStepBytes) whose verdict is clear, or the whole stream.
    size_t bytes_judged = 0;
    // With a width or packing given: the reading the stream clearly has
    // when all readings are compared, when the restriction excludes it.
    // The verdict is then not known, and reason says so.
    std::optional<Reading> outside;
    // What the stream plainly reads as instead of G.726 (foreign.h), when
    // it does: then no reading is measured, and the verdict is not known.
    std::string foreign;
};

// The readings of a stream and their features, unranked; a width or
// packing given limits the readings tried to those that have it.
std::vector<Reading> measure_readings(const uint8_t *bytes, size_t size,
                                      std::optional<int> bits = std::nullopt,
                                      std::optional<Packing> packing = std::nullopt,
                                      const DetectorModel &model = kDetectorModel);

// Scores and ranks the readings, and gives the verdict. A width or packing
// given limits what the verdict may be, not what is measured: every
// reading is compared, and a stream that clearly reads as one outside the
// limit gets no verdict but that one in `outside`. With only a packing
// given, the width and alignment are judged over all readings, as without
// it, and the packing given stands where the stream does not clearly show
// the other (a steady tone's, at 16 and 32 kbit/s).
//
// Evidence read in order is a sequential test: the stream is judged on its
// first kStepBytes, 2 kStepBytes, ... bytes, and the first verdict that is
// clear (or that names a reading outside the limit) is the stream's, as if
// it had ended there; where none is, the whole stream's verdict. More of a
// stream then never takes a clear verdict back (a clipped stretch, or a
// tone after speech, cannot undo what the speech before it showed), and a
// stream is clear no later than the shortest step of it that would be.
Detection detect_format(const uint8_t *bytes, size_t size, std::optional<int> bits = std::nullopt,
                        std::optional<Packing> packing = std::nullopt,
                        const DetectorModel &model = kDetectorModel);
// detect_format's verdict on readings already measured (all of them, by
// measure_readings without limits): one measurement, several limits.
Detection limit_verdict(const std::vector<Reading> &all, size_t size,
                        std::optional<int> bits = std::nullopt,
                        std::optional<Packing> packing = std::nullopt,
                        const DetectorModel &model = kDetectorModel);

// How far a stream is read for its verdict: its first kDetectBytes, then
// four times as many, and so on up to kDetectMaxBytes, while the verdict is
// neither clear nor outside a limit; the last verdict stands.
// read_to(prefix, limit) reads the stream on to `limit` bytes in all (fewer
// at its end) and judge(prefix) gives the verdict on what was read.
template <class ReadTo, class Judge>
Detection judge_until_clear(std::vector<uint8_t> &prefix, ReadTo &&read_to, Judge &&judge) {
    for (size_t limit = kDetectBytes;; limit = std::min(4 * limit, kDetectMaxBytes)) {
        read_to(prefix, limit);
        Detection d = judge(prefix);
        if (d.clear || d.outside || prefix.size() < limit || limit == kDetectMaxBytes) return d;
    }
}

// A width or packing that is only assumed (a command line's default beside
// an auto option), not given: unlike a limit, it must be shown. `d` is the
// verdict on all readings; it stays clear only when its reading has the
// assumed width and packing, and one that clearly has another becomes
// `outside`, as under a limit. A verdict that is not clear stays so: an
// assumption fills in nothing the stream does not show (a steady tone's
// packing, say).
Detection confirm_assumed(Detection d, std::optional<int> bits, std::optional<Packing> packing);
Detection rank_readings(std::vector<Reading> readings, size_t size, const DetectorModel &model);

// The packing of a stream whose width is known and whose first byte starts
// a codeword (the data of a WAV or AU file): its two packings, ranked and
// judged by the packing stage alone, step by step as detect_format.
Detection detect_packing(const uint8_t *bytes, size_t size, int bits,
                         const DetectorModel &model = kDetectorModel);

// A reading as measured on one of its steps alone: the stream's first
// step.bytes, with the blocks that fit in them.
Reading step_reading(const Reading &r, const ReadingStep &step);

// Sets a byte-aligned reading's block scores and steadiness from the stream
// it was measured on.
void score_blocks(Reading &r, const uint8_t *bytes, size_t size,
                  const DetectorModel &model = kDetectorModel);

// Decodes a reading's codewords from the coding reset, as the decoder
// library does, with the scale-factor bin each codeword was decoded with.
void decode_reading(const std::vector<uint8_t> &codes, int bits, std::vector<int16_t> &samples,
                    std::vector<uint8_t> &bins);

// The scale factor's bin for the model: y is 544 .. 5120.
int scale_bin(int32_t y);

// The bits before the first whole codeword of a stream of `bits`-bit
// codewords cut `cut` bytes after a codeword boundary: a Reading's align.
inline int cut_alignment(int bits, size_t cut) {
    return static_cast<int>((static_cast<size_t>(bits) - (8 * cut) % static_cast<size_t>(bits)) %
                            static_cast<size_t>(bits));
}

// "32 kbit/s lsb", "24 kbit/s msb +2 bits"
std::string reading_name(const Reading &r);

// The verdict in one line: "rate=R packing=P [skip-bits=N] margin=M
// clear|narrow"; where the rate stands out but the packing does not,
// packing=unknown with the rate's margin; else "cannot tell (why)", or
// "not G.726: reads as ..." for a stream that plainly is something else.
std::string verdict_line(const Detection &d);
