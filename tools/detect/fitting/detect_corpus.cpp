// detect_corpus - fits the stream detector on a corpus of recordings and
// measures it on another (make_corpus.py builds both parts).
//
//     detect_corpus fit TUNING_DIR MODEL.cpp     fit the model, write it as C++
//     detect_corpus evaluate DIR [DIR ...]       the accuracy table of the built-in model
//
// A directory holds 8000 Hz mono 16-bit WAV clips under speech/ and other/,
// named SOURCE-N.wav. Each clip is encoded at every width, repacked in both
// orders, and cut into pieces of 0.5, 1, 2 and 5 s, from the start and from
// two odd byte offsets (which put the first whole codeword at other bit
// offsets at 24 and 40 kbit/s); the detector is asked about every piece.
// Synthetic stress signals (tones, bursts, steps, pulses, noise) join each
// part, with different seeds: six sets for tuning, one for evaluation.
//
// Fitting: the codeword model counts (scale-factor bin, previous codeword,
// codeword) over the tuning streams read rightly; the weights come from a
// pairwise logistic regression (the right reading of a piece against each
// wrong one); the clear margin is set above every margin by which a wrong
// reading led on a tuning piece, and the narrow margin so that at most one
// tuning piece in 200 gets a wrong verdict at all.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "audio/wav.h"
#include "detect/detect.h"
#include "g726_enc.h"
#include "streams/codeword_stream.h"

namespace fs = std::filesystem;

namespace {

struct Clip {
    std::string source, kind;  // kind: speech or other
    std::vector<int16_t> samples;
};

std::vector<Clip> load_clips(const std::string &dir) {
    std::vector<Clip> clips;
    std::vector<fs::path> paths;
    for (const auto &e : fs::recursive_directory_iterator(dir))
        if (e.path().extension() == ".wav") paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    for (const fs::path &p : paths) {
        std::ifstream in(p, std::ios::binary);
        wav::Reader reader(in);
        Clip c;
        const std::string stem = p.stem().string();
        c.source = stem.substr(0, stem.rfind('-'));
        c.kind = p.parent_path().filename().string();
        for (double v : reader.read_all()) c.samples.push_back(wav::to_pcm16(v));
        clips.push_back(std::move(c));
    }
    return clips;
}

// Signals no recording has, which a detector must not mistake: a steady low
// sine, silence with short bursts, DC steps, a sparse pulse train, noise.
std::vector<Clip> synthetic_clips(uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<Clip> clips;
    auto add = [&](std::vector<int16_t> s) {
        static const char *const names[] = {"synthetic-tone", "synthetic-bursts", "synthetic-steps",
                                            "synthetic-pulses", "synthetic-noise"};
        clips.push_back({names[clips.size()], "other", std::move(s)});
    };
    const size_t n = 6 * 8000;
    {
        std::vector<int16_t> s(n);
        const double f = 150 + 300 * u(rng), a = 200 + 2000 * u(rng);
        for (size_t i = 0; i < n; ++i)
            s[i] = static_cast<int16_t>(a * std::sin(2 * M_PI * f * static_cast<double>(i) / 8000));
        add(s);
    }
    {
        std::vector<int16_t> s(n, 0);
        for (size_t start = 4000; start + 400 < n; start += 8000) {
            const double f = 300 + 2000 * u(rng);
            for (size_t i = 0; i < 400; ++i)
                s[start + i] = static_cast<int16_t>(
                    8000 * std::sin(2 * M_PI * f * static_cast<double>(i) / 8000));
        }
        add(s);
    }
    {
        std::vector<int16_t> s(n);
        int16_t level = 0;
        for (size_t i = 0; i < n; ++i) {
            if (i % 4000 == 0) level = static_cast<int16_t>(20000 * u(rng) - 10000);
            s[i] = level;
        }
        add(s);
    }
    {
        std::vector<int16_t> s(n, 0);
        const size_t gap = 40 + static_cast<size_t>(200 * u(rng));
        for (size_t i = 0; i < n; i += gap) s[i] = 20000;
        add(s);
    }
    {
        std::vector<int16_t> s(n);
        std::normal_distribution<double> g(0, 3000 * u(rng) + 300);
        for (size_t i = 0; i < n; ++i)
            s[i] = static_cast<int16_t>(std::clamp(g(rng), -32768.0, 32767.0));
        add(s);
    }
    return clips;
}

int16_t saturate(double v) {
    return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

// A signal made louder (clipped at full scale) or quieter.
std::vector<int16_t> scaled(const std::vector<int16_t> &samples, double gain) {
    std::vector<int16_t> out(samples.size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = saturate(gain * samples[i]);
    return out;
}

// Telephony signals, 8 s each, for the evaluation only: sines of six
// frequencies at four levels, DTMF digits, V.21 FSK, DPSK on 1200 Hz, the
// 2100 Hz answer tone with phase reversals, an exponential sweep, a DC
// level, level steps, a square wave and near-silence.
std::vector<Clip> telephony_signals() {
    std::vector<Clip> out;
    const size_t n = 8 * 8000;
    auto add = [&](const std::string &name, auto f) {
        std::vector<int16_t> s(n);
        for (size_t i = 0; i < n; ++i) s[i] = saturate(f(static_cast<double>(i) / 8000, i));
        out.push_back({name, "telephony", std::move(s)});
    };
    for (double f : {250.0, 600.0, 1200.0, 2000.0, 3000.0, 3300.0})
        for (double a : {150.0, 1000.0, 8000.0, 25000.0})
            add("sine", [=](double t, size_t) { return a * std::sin(2 * M_PI * f * t + 0.3); });
    const double low[] = {697, 770, 852, 941}, high[] = {1209, 1336, 1477, 1633};
    add("dtmf", [&](double t, size_t) {
        const int k = static_cast<int>(t / 0.14);
        if (t - k * 0.14 > 0.08) return 0.0;
        return 3000 *
               (std::sin(2 * M_PI * low[(k / 3) % 4] * t) + std::sin(2 * M_PI * high[k % 4] * t));
    });
    std::mt19937 rng(5);
    std::vector<int> bits(20000);
    for (int &b : bits) b = static_cast<int>(rng() & 1);
    double phase = 0;
    add("fsk", [&](double, size_t i) {
        phase += 2 * M_PI * (bits[i * 300 / 8000] ? 980 : 1180) / 8000;
        return 12000 * std::sin(phase);
    });
    add("dpsk", [&](double t, size_t i) {
        double shift = 0;
        for (size_t k = 0; k <= (i * 600 / 8000) % 97; ++k) shift += bits[k + 100] * M_PI / 2;
        return 6000 * std::sin(2 * M_PI * 1200 * t + shift);
    });
    add("answer tone", [](double t, size_t) {
        return 2000 * std::sin(2 * M_PI * 2100 * t + (static_cast<int>(t / 0.45) % 2) * M_PI);
    });
    add("sweep", [](double t, size_t) {
        return 5000 * std::sin(2 * M_PI * 300 * (std::pow(10.0, t / 8) - 1) * 8 / std::log(10.0));
    });
    add("dc", [](double, size_t) { return -2000.0; });
    add("steps", [](double t, size_t) { return static_cast<int>(t * 2) % 2 ? 12000.0 : -500.0; });
    add("square",
        [](double t, size_t) { return std::sin(2 * M_PI * 300 * t) >= 0 ? 16000.0 : -16000.0; });
    std::normal_distribution<double> noise(0, 3);
    add("near-silence", [&](double, size_t) { return noise(rng); });
    return out;
}

std::vector<uint8_t> encode(const std::vector<int16_t> &samples, int bits, Packing packing) {
    void *enc = nullptr;
    g726_enc_init(&enc);
    g726_enc_setFormat(enc, &bits);
    std::vector<uint8_t> out(G726_ENC_OUTPUT_BOUND(samples.size(), bits));
    const g726_enc_input in{samples.data(), 0, static_cast<int32_t>(2 * samples.size())};
    int count = 0;
    g726_enc(enc, &in, out.data(), &count);
    g726_enc_deInit(&enc);
    out.resize(static_cast<size_t>(count));
    return repack(out, bits, packing);
}

struct Piece {
    std::string source, kind;
    int bits, align;
    Packing packing;
    double seconds;
    bool from_start;
    std::vector<uint8_t> bytes;
};

const double kLengths[] = {0.5, 1, 2, 5};

// Every piece of every clip: each width and packing, each length, from the
// start and from two odd byte offsets.
template <class F>
void for_each_piece(const std::vector<Clip> &clips, F &&f) {
    for (const Clip &c : clips) {
        for (int bits = 2; bits <= 5; ++bits) {
            for (Packing p : {Packing::msb, Packing::lsb}) {
                const std::vector<uint8_t> stream = encode(c.samples, bits, p);
                const size_t per_second = 1000 * static_cast<size_t>(bits);
                for (double seconds : kLengths) {
                    const auto length =
                        static_cast<size_t>(seconds * static_cast<double>(per_second));
                    for (size_t offset : {size_t{0}, per_second / 2 + 1, per_second + 2}) {
                        if (offset + length > stream.size()) continue;
                        Piece piece{c.source,
                                    c.kind,
                                    bits,
                                    0,
                                    p,
                                    seconds,
                                    offset == 0,
                                    std::vector<uint8_t>(
                                        stream.begin() + static_cast<long>(offset),
                                        stream.begin() + static_cast<long>(offset + length))};
                        piece.align = cut_alignment(bits, offset);
                        f(piece);
                    }
                }
            }
        }
    }
}

bool is_truth(const Reading &r, const Piece &p) {
    return r.bits == p.bits && r.packing == p.packing && r.align == p.align;
}

std::vector<double> features_of(const Reading &r) {
    const std::array<double, kFeatureCount> x = feature_values(r.f);
    return {x.begin(), x.end()};
}

// The codeword model from the tuning streams, read rightly.
std::vector<std::vector<int8_t>> fit_codeword_model(const std::vector<Clip> &clips) {
    std::vector<std::vector<int8_t>> tables;
    for (int bits = 2; bits <= 5; ++bits) {
        const int codes = 1 << bits;
        std::vector<double> count(static_cast<size_t>(kYBins * codes * codes), 0.5);
        for (const Clip &c : clips) {
            const std::vector<uint8_t> stream = encode(c.samples, bits, Packing::msb);
            std::vector<uint8_t> words;
            CodewordReader(bits, Packing::msb).feed(stream.data(), stream.size(), words);
            std::vector<int16_t> samples;
            std::vector<uint8_t> bins;
            decode_reading(words, bits, samples, bins);
            uint32_t prev = 0;
            for (size_t n = 0; n < words.size(); ++n) {
                count[static_cast<size_t>(bins[n] * codes * codes) + (prev << bits) + words[n]] +=
                    1;
                prev = words[n];
            }
        }
        std::vector<int8_t> table(count.size());
        for (size_t row = 0; row < count.size(); row += static_cast<size_t>(codes)) {
            double total = 0;
            for (int k = 0; k < codes; ++k) total += count[row + static_cast<size_t>(k)];
            for (int k = 0; k < codes; ++k) {
                const double lp = std::log2(count[row + static_cast<size_t>(k)] / total);
                table[row + static_cast<size_t>(k)] =
                    static_cast<int8_t>(std::clamp(std::lround(16 * lp), -127L, 0L));
            }
        }
        tables.push_back(std::move(table));
    }
    return tables;
}

struct Sample {
    std::vector<double> x;  // the right reading's features minus a wrong one's
};

// Pairwise logistic regression without intercept: P(right beats wrong) =
// sigmoid(w . (f_right - f_wrong)), fitted by gradient descent on
// standardised differences, with a little L2 to keep the weights finite
// where the pairs separate.
std::vector<double> fit_weights(const std::vector<Sample> &pairs) {
    const size_t k = kFeatureCount;
    std::vector<double> scale(k, 0);
    for (const Sample &s : pairs)
        for (size_t j = 0; j < k; ++j) scale[j] += s.x[j] * s.x[j];
    for (double &v : scale) v = std::sqrt(v / static_cast<double>(pairs.size())) + 1e-9;
    std::vector<double> w(k, 0);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        std::vector<double> grad(k, 0);
        for (const Sample &s : pairs) {
            double z = 0;
            for (size_t j = 0; j < k; ++j) z += w[j] * s.x[j] / scale[j];
            // d/dw of log(1 + exp(-z)).
            const double g = -1 / (1 + std::exp(z));
            for (size_t j = 0; j < k; ++j) grad[j] += g * s.x[j] / scale[j];
        }
        for (size_t j = 0; j < k; ++j)
            w[j] -= 0.5 * (grad[j] / static_cast<double>(pairs.size()) + 1e-4 * w[j]);
    }
    for (size_t j = 0; j < k; ++j) w[j] /= scale[j];
    return w;
}

// Half-second blocks of the tuning material, each read in its right
// packing against the other, for the block weights (16 and 32 kbit/s):
// speech as recorded, louder (clipped at full scale) and quieter (down to
// the quantizer's smallest steps), the other sounds and the synthetic
// signals as they are. A source's clips are joined, and its blocks taken
// from several starting offsets.
std::vector<Sample> block_pairs(const std::vector<Clip> &clips, int bits,
                                const DetectorModel &model) {
    std::map<std::string, std::vector<int16_t>> sources;
    for (const Clip &c : clips) {
        std::vector<int16_t> &s = sources[c.kind + ":" + c.source];
        s.insert(s.end(), c.samples.begin(), c.samples.end());
    }
    const size_t block = kBlockCodewords * static_cast<size_t>(bits) / 8;
    std::mt19937 rng(17);
    std::vector<Sample> pairs;
    for (const auto &[name, samples] : sources) {
        const bool speech = name.rfind("speech:", 0) == 0;
        for (double gain : {1.0, 3.0, 8.0, 0.1, 0.03, 0.01}) {
            if (!speech && gain != 1) continue;
            const std::vector<int16_t> louder_or_quieter = scaled(samples, gain);
            for (Packing p : {Packing::msb, Packing::lsb}) {
                const std::vector<uint8_t> stream = encode(louder_or_quieter, bits, p);
                for (int start = 0; start < 4; ++start) {
                    for (size_t at = rng() % block; at + block <= stream.size(); at += block) {
                        const Detection d = detect_packing(stream.data() + at, block, bits, model);
                        const auto right =
                            std::find_if(d.ranked.begin(), d.ranked.end(),
                                         [&](const Reading &r) { return r.packing == p; });
                        const auto wrong =
                            std::find_if(d.ranked.begin(), d.ranked.end(),
                                         [&](const Reading &r) { return r.packing != p; });
                        if (right->silent) continue;
                        const std::vector<double> a = features_of(*right), b = features_of(*wrong);
                        Sample s{std::vector<double>(kFeatureCount)};
                        for (size_t j = 0; j < a.size(); ++j) s.x[j] = a[j] - b[j];
                        pairs.push_back(std::move(s));
                    }
                }
            }
        }
    }
    return pairs;
}

struct Model {
    std::vector<std::vector<int8_t>> tables;
    DetectorModel detector{};
    void bind() {
        for (int b = 0; b < 4; ++b) detector.logprob[b] = tables[static_cast<size_t>(b)].data();
    }
};

// The verdict on a piece: right or wrong reading, known or clear.
struct Outcome {
    bool known, rate_known, clear, right, rate_right;
    double rate_margin, packing_margin, best_ll, best_r1;
    size_t samples;
};

Outcome outcome(const Detection &d, const Piece &p) {
    const Reading &best = d.ranked.front();
    return {d.known,
            d.rate_known,
            d.clear,
            is_truth(best, p),
            best.bits == p.bits && best.align == p.align,
            d.rate_margin,
            d.packing_margin,
            best.f.ll,
            best.f.r1,
            best.samples};
}

Outcome judge(const Piece &p, const DetectorModel &m) {
    return outcome(detect_format(p.bytes.data(), p.bytes.size(), std::nullopt, std::nullopt, m), p);
}

// The margin that no wrong winner reached, with half as much again to spare
// (the tuning corpus cannot hold every sound), and the one
// below which at most one verdict in 200 would be wrong.
void margins_from(std::vector<double> wrong_long, std::vector<double> wrong_all, size_t pieces,
                  double &clear, double &narrow) {
    std::sort(wrong_long.rbegin(), wrong_long.rend());
    std::sort(wrong_all.rbegin(), wrong_all.rend());
    clear = 1.5 * (wrong_long.empty() ? 0 : wrong_long.front()) + 1e-3;
    const size_t allowed = pieces / 200;
    narrow = (wrong_all.size() > allowed ? wrong_all[allowed] : 0) + 1e-6;
    narrow = std::min(narrow, clear);
}

std::string number(double v) {
    if (std::isinf(v)) return v > 0 ? "INFINITY" : "-INFINITY";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

std::string list(const double *v, int n) {
    std::string text = "{";
    for (int j = 0; j < n; ++j) text += (j ? ", " : "") + number(v[j]);
    return text + "}";
}

void write_model(const Model &model, const std::string &path) {
    std::ofstream out(path);
    const DetectorModel &m = model.detector;
    out << "// detect_model.cpp - the stream detector's fitted constants. Generated by\n"
           "// \"detect_corpus fit\" (tools/detect/fitting/) from the tuning corpus;\n"
           "// do not edit by hand.\n"
           "// clang-format off\n"
           "#include \"detect/detect.h\"\n\n#include <cmath>\n\nnamespace {\n\n";
    for (int b = 0; b < 4; ++b) {
        out << "// round(16 * log2 P(codeword | scale bin, previous codeword)), " << (b + 2)
            << " bits\nconst int8_t kLogProb" << (b + 2) << "[] = {";
        const std::vector<int8_t> &t = model.tables[static_cast<size_t>(b)];
        for (size_t i = 0; i < t.size(); ++i)
            out << (i % 24 == 0 ? "\n    " : " ") << int{t[i]} << ",";
        out << "\n};\n\n";
    }
    out << "}  // namespace\n\nconst DetectorModel kDetectorModel = {\n"
           "    {kLogProb2, kLogProb3, kLogProb4, kLogProb5},\n"
        << "    " << list(m.rate_weights, kFeatureCount) << ",\n    {";
    for (int b = 0; b < 4; ++b)
        out << (b ? ",\n     " : "") << list(m.packing_weights[b], kFeatureCount);
    out << "},\n    {";
    for (int b = 0; b < 4; ++b)
        out << (b ? ",\n     " : "") << list(m.block_weights[b], kFeatureCount);
    out << "},\n    " << number(m.rate_clear) << ",\n    " << number(m.rate_narrow) << ",\n    "
        << list(m.packing_clear, 4) << ",\n    " << list(m.packing_narrow, 4) << ",\n    "
        << number(m.min_ll) << ",\n    " << number(m.max_r1) << ",\n};\n";
}

int fit(const std::string &dir, const std::string &out_path) {
    std::vector<Clip> clips = load_clips(dir);
    for (uint32_t seed : {1, 3, 5, 7, 9, 11})
        for (Clip &c : synthetic_clips(seed)) clips.push_back(std::move(c));
    Model model;
    model.tables = fit_codeword_model(clips);
    model.bind();

    // Every piece's readings, measured once.
    struct Measured {
        Piece piece;
        std::vector<Reading> readings;
    };
    std::vector<Measured> measured;
    std::vector<Sample> rate_pairs;
    std::vector<Sample> packing_pairs[4];
    for_each_piece(clips, [&](const Piece &p) {
        std::vector<Reading> readings = measure_readings(
            p.bytes.data(), p.bytes.size(), std::nullopt, std::nullopt, model.detector);
        const auto truth = std::find_if(readings.begin(), readings.end(),
                                        [&](const Reading &r) { return is_truth(r, p); });
        if (truth != readings.end()) {
            const std::vector<double> right = features_of(*truth);
            for (const Reading &r : readings) {
                if (&r == &*truth) continue;
                const std::vector<double> wrong = features_of(r);
                Sample s{std::vector<double>(kFeatureCount)};
                for (size_t j = 0; j < right.size(); ++j) s.x[j] = right[j] - wrong[j];
                if (r.bits == p.bits && r.align == p.align) {
                    packing_pairs[p.bits - 2].push_back(std::move(s));
                } else {
                    rate_pairs.push_back(std::move(s));
                }
            }
        }
        measured.push_back({p, std::move(readings)});
    });
    DetectorModel &m = model.detector;
    const std::vector<double> rate_w = fit_weights(rate_pairs);
    std::copy(rate_w.begin(), rate_w.end(), m.rate_weights);
    for (int b = 0; b < 4; ++b) {
        const std::vector<double> w = fit_weights(packing_pairs[b]);
        std::copy(w.begin(), w.end(), m.packing_weights[b]);
    }
    for (int bits : {2, 4}) {
        const std::vector<double> w = fit_weights(block_pairs(clips, bits, m));
        std::copy(w.begin(), w.end(), m.block_weights[bits - 2]);
    }
    // The pieces were measured before there were block weights.
    for (Measured &x : measured)
        for (Reading &r : x.readings)
            if (8 % r.bits == 0) score_blocks(r, x.piece.bytes.data(), x.piece.bytes.size(), m);

    // Margins: ranked with no thresholds, then set from the wrong winners.
    m.rate_clear = m.rate_narrow = 0;
    for (int b = 0; b < 4; ++b) m.packing_clear[b] = m.packing_narrow[b] = 0;
    m.min_ll = -INFINITY;
    m.max_r1 = INFINITY;
    std::vector<double> rate_long, rate_all, pack_long[4], pack_all[4];
    size_t pieces_at[4] = {};
    for (const Measured &x : measured) {
        const Detection d = rank_readings(x.readings, x.piece.bytes.size(), m);
        if (d.ranked.front().silent) continue;  // never a verdict
        const Outcome o = outcome(d, x.piece);
        const bool long_enough = o.samples >= kClearSamples;
        const bool by_blocks = d.ranked.front().blocks() >= 2;
        if (!by_blocks) ++pieces_at[x.piece.bits - 2];
        if (!o.rate_right) {
            rate_all.push_back(o.rate_margin);
            if (long_enough) rate_long.push_back(o.rate_margin);
        } else if (!o.right && !by_blocks) {
            // A packing judged by blocks has margins of its own (kBlockClear).
            pack_all[x.piece.bits - 2].push_back(o.packing_margin);
            if (long_enough) pack_long[x.piece.bits - 2].push_back(o.packing_margin);
        }
    }
    margins_from(rate_long, rate_all, measured.size(), m.rate_clear, m.rate_narrow);
    for (int b = 0; b < 4; ++b)
        margins_from(pack_long[b], pack_all[b], pieces_at[b], m.packing_clear[b],
                     m.packing_narrow[b]);
    // Any verdict's reading predicts its codewords at least as well as the
    // least predictable right reading of tuning speech; a clear one's lag-1
    // correlation is at most halfway from tuning speech's highest (a second
    // or more) to 1: nearer 1 the signal is DC or a slow drift.
    double least = INFINITY, most_r1 = 0;
    for (const Measured &x : measured) {
        if (x.piece.kind != "speech") continue;
        for (const Reading &r : x.readings) {
            if (!is_truth(r, x.piece) || r.silent) continue;
            least = std::min(least, r.f.ll);
            if (r.samples >= kClearSamples) most_r1 = std::max(most_r1, r.f.r1);
        }
    }
    m.min_ll = std::min(0.0, least);
    m.max_r1 = (1 + most_r1) / 2;

    std::printf(
        "%zu tuning pieces; rate weights %s; clear %.4f, narrow %.4f; least ll %.3f, r1 at most "
        "%.4f\n",
        measured.size(), list(m.rate_weights, kFeatureCount).c_str(), m.rate_clear, m.rate_narrow,
        m.min_ll, m.max_r1);
    for (int b = 0; b < 4; ++b)
        std::printf("%d kbit/s packing weights %s; clear %.4f, narrow %.4f\n", 8 * (b + 2),
                    list(m.packing_weights[b], kFeatureCount).c_str(), m.packing_clear[b],
                    m.packing_narrow[b]);
    for (int bits : {2, 4})
        std::printf("%d kbit/s block weights %s\n", 8 * bits,
                    list(m.block_weights[bits - 2], kFeatureCount).c_str());
    write_model(model, out_path);
    return 0;
}

struct Tally {
    int right_clear = 0, right_narrow = 0, undecided = 0, wrong_narrow = 0, wrong_clear = 0;
    int total() const {
        return right_clear + right_narrow + undecided + wrong_narrow + wrong_clear;
    }
    void add(const Outcome &o) {
        if (!o.known)
            ++undecided;
        else if (o.right)
            ++(o.clear ? right_clear : right_narrow);
        else
            ++(o.clear ? wrong_clear : wrong_narrow);
    }
};

double percent(int n, int total) {
    return total ? 100.0 * n / total : 0;
}

std::vector<int16_t> joined_speech(const std::vector<Clip> &clips) {
    std::vector<int16_t> joined;
    for (const Clip &c : clips)
        if (c.kind == "speech") joined.insert(joined.end(), c.samples.begin(), c.samples.end());
    return joined;
}

// Pieces of the joined speech, `length` samples each and `step` apart,
// from the start again where one would run past the end: speech from a
// different place for each signal a table puts beside it.
class SpeechPieces {
  public:
    SpeechPieces(const std::vector<int16_t> &joined, size_t length, size_t step)
        : joined_(joined), length_(length), step_(step) {}
    std::vector<int16_t> next() {
        if (from_ + length_ > joined_.size()) from_ = 0;
        const auto place = joined_.begin() + static_cast<std::ptrdiff_t>(from_);
        from_ += step_;
        return {place, place + static_cast<std::ptrdiff_t>(length_)};
    }

  private:
    const std::vector<int16_t> &joined_;
    size_t length_, step_, from_ = 0;
};

// Windows taken anywhere: of the speech clips joined (as they are,
// amplified 3 and 8 times with clipping at full scale, and at 0.03 times),
// at random byte offsets, and of the telephony signals, alone and after
// speech, at three offsets, at every rate and packing. Each window is also judged under four
// limits: its own width, its own packing, another width and the other packing. Prints a table;
// returns the count of wrong clear verdicts, limited or not.
int windows_anywhere(const std::vector<Clip> &clips) {
    const std::vector<int16_t> joined = joined_speech(clips);
    struct Material {
        std::string name;
        std::vector<std::vector<int16_t>> signals;
        bool random_offsets;
    };
    std::vector<Material> materials;
    for (double gain : {1.0, 3.0, 8.0, 0.03}) {
        char name[64];
        std::snprintf(name, sizeof name, gain == 1 ? "speech" : "speech x %g", gain);
        materials.push_back({name, {scaled(joined, gain)}, true});
    }
    Material telephony{"telephony signals", {}, false};
    // A call's tones often follow its speech: 2 s of speech (from a
    // different place for each signal), then 5 s of the signal.
    Material after_speech{"speech, then telephony signals", {}, false};
    SpeechPieces pieces(joined, 16000, 24000);
    for (const Clip &c : telephony_signals()) {
        telephony.signals.push_back(c.samples);
        if (joined.size() < 16000) continue;
        std::vector<int16_t> s = pieces.next();
        s.insert(s.end(), c.samples.begin(), c.samples.begin() + 40000);
        after_speech.signals.push_back(std::move(s));
    }
    materials.push_back(std::move(telephony));
    if (!after_speech.signals.empty()) materials.push_back(std::move(after_speech));

    std::printf(
        "\nWindows anywhere (speech: 40 a rate and packing at random byte offsets; telephony "
        "signals, alone and after 2 s of speech: offsets 0, 1237 and 5003 bytes)\n\n");
    std::printf(
        "| material | window | windows | right, clear | wrong, clear | 32 kbit/s packing clear "
        "and right | limited: wrong, clear | wrong limit: named |\n"
        "|---|---|---|---|---|---|---|---|\n");
    std::mt19937 rng(20);
    int wrong_clear = 0;
    for (const Material &m : materials) {
        for (double seconds : {1.0, 2.0, 5.0, 20.0}) {
            if (!m.random_offsets && seconds > 5) continue;
            int n = 0, right = 0, wrong = 0, n32 = 0, right32 = 0;
            int limited_wrong = 0, wrong_limits = 0, named_outside = 0;
            for (const std::vector<int16_t> &signal : m.signals)
                for (int bits = 2; bits <= 5; ++bits)
                    for (Packing p : {Packing::msb, Packing::lsb}) {
                        const std::vector<uint8_t> stream = encode(signal, bits, p);
                        const auto length = static_cast<size_t>(seconds * 1000 * bits);
                        if (length > stream.size()) continue;
                        std::vector<size_t> offsets = {0, 1237, 5003};
                        if (m.random_offsets) {
                            offsets.clear();
                            std::uniform_int_distribution<size_t> at(0, stream.size() - length);
                            for (int k = 0; k < 40; ++k) offsets.push_back(at(rng));
                        }
                        for (size_t offset : offsets) {
                            if (offset + length > stream.size()) continue;
                            const std::vector<Reading> readings =
                                measure_readings(stream.data() + offset, length);
                            const int align = cut_alignment(bits, offset);
                            auto rate_right = [&](const Reading &r) {
                                return r.bits == bits && r.align == align;
                            };
                            auto is_right = [&](const Reading &r) {
                                return rate_right(r) && r.packing == p;
                            };
                            const Detection d = limit_verdict(readings, length);
                            ++n;
                            right += d.clear && is_right(d.ranked.front());
                            wrong += d.clear && !is_right(d.ranked.front());
                            if (bits == 4) ++n32, right32 += d.clear && is_right(d.ranked.front());
                            // Limits: the right width or packing, and a
                            // wrong one (-r of another width, -p of the
                            // other order). Under a packing given, what
                            // must be right is the width and alignment.
                            const Packing other = other_packing(p);
                            const int other_bits = bits == 4 ? 3 : 4;
                            const Detection at_width = limit_verdict(readings, length, bits);
                            const Detection at_order =
                                limit_verdict(readings, length, std::nullopt, p);
                            const Detection wrong_width =
                                limit_verdict(readings, length, other_bits);
                            const Detection wrong_order =
                                limit_verdict(readings, length, std::nullopt, other);
                            limited_wrong += at_width.clear && !is_right(at_width.ranked.front());
                            limited_wrong += at_order.clear && !rate_right(at_order.ranked.front());
                            limited_wrong += wrong_width.clear;
                            limited_wrong +=
                                wrong_order.clear && !rate_right(wrong_order.ranked.front());
                            for (const Detection *w : {&wrong_width, &wrong_order}) {
                                ++wrong_limits;
                                named_outside += w->outside && is_right(*w->outside);
                            }
                        }
                    }
            wrong_clear += wrong + limited_wrong;
            std::printf("| %s | %.0f s | %d | %.1f %% | %d | %.1f %% | %d | %.1f %% |\n",
                        m.name.c_str(), seconds, n, percent(right, n), wrong, percent(right32, n32),
                        limited_wrong, percent(named_outside, wrong_limits));
        }
    }
    std::printf("\n");
    // More of the same stream: windows growing from one offset, read as
    // g726dec reads on. A verdict right and clear at some length should
    // stay so at every longer one.
    std::printf(
        "Growing windows (30 offsets per rate and packing; 1, 2, 3, 5, "
        "10 and 20 s from each):\n\n| material | windows | ever right and clear | lost "
        "later |\n|---|---|---|---|\n");
    for (const Material &m : materials) {
        if (!m.random_offsets) continue;
        int chains = 0, ever = 0, lost = 0;
        for (int bits = 2; bits <= 5; ++bits)
            for (Packing p : {Packing::msb, Packing::lsb}) {
                const std::vector<uint8_t> stream = encode(m.signals.front(), bits, p);
                const auto longest = static_cast<size_t>(20 * 1000 * bits);
                if (stream.size() < longest) continue;
                std::uniform_int_distribution<size_t> at(0, stream.size() - longest);
                for (int k = 0; k < 30; ++k) {
                    const size_t offset = at(rng);
                    const int align = cut_alignment(bits, offset);
                    bool was = false, lost_here = false;
                    for (double seconds : {1.0, 2.0, 3.0, 5.0, 10.0, 20.0}) {
                        const Detection d = detect_format(
                            stream.data() + offset, static_cast<size_t>(seconds * 1000 * bits));
                        const Reading &b = d.ranked.front();
                        const bool right =
                            d.clear && b.bits == bits && b.align == align && b.packing == p;
                        lost_here = lost_here || (was && !right);
                        was = was || right;
                    }
                    ++chains, ever += was, lost += lost_here;
                }
            }
        std::printf("| %s | %d | %.1f %% | %d |\n", m.name.c_str(), chains, percent(ever, chains),
                    lost);
    }
    std::printf("\n");
    return wrong_clear;
}

// Verdicts on windows of streams of known reading, counted.
struct WindowTally {
    int n = 0, right = 0, wrong = 0;
    // The window of `seconds` of `stream` (of `bits`-bit codewords in
    // packing `p`) from `start` seconds on, cut one byte in; none if it
    // does not fit.
    void judge(const std::vector<uint8_t> &stream, int bits, Packing p, double start,
               double seconds) {
        const auto offset = static_cast<size_t>(start * 1000 * bits) + 1;
        const auto length = static_cast<size_t>(seconds * 1000 * bits);
        if (start < 0 || offset + length > stream.size()) return;
        const Detection d = detect_format(stream.data() + offset, length);
        const Reading &b = d.ranked.front();
        const bool is_right =
            b.bits == bits && b.align == cut_alignment(bits, offset) && b.packing == p;
        ++n;
        right += d.clear && is_right;
        wrong += d.clear && !is_right;
    }
};

// Windows next to a change between speech and a telephony signal: 2 s of
// speech (from a different place for each signal), then 5 s of the
// signal, and the other way round; windows of 1 and 2 s that end (speech
// first) or start (signal first) every 50 ms from half a second before the
// change to half a second after it, cut one byte in, at every rate and
// packing. Prints a table; returns the count of wrong clear verdicts.
int windows_at_changes(const std::vector<Clip> &clips) {
    const std::vector<int16_t> joined = joined_speech(clips);
    if (joined.size() < 16000) return 0;
    std::printf(
        "Windows at a change (a window's end after speech, or its start before it, every "
        "50 ms from 0.5 s before the change to 0.5 s after it):\n\n| material | window | "
        "windows | right, clear | wrong, clear |\n|---|---|---|---|---|\n");
    int wrong_clear = 0;
    for (bool speech_first : {true, false}) {
        for (double seconds : {1.0, 2.0}) {
            WindowTally tally;
            SpeechPieces pieces(joined, 16000, 24000);
            for (const Clip &c : telephony_signals()) {
                const std::vector<int16_t> speech = pieces.next();
                const std::vector<int16_t> signal(c.samples.begin(), c.samples.begin() + 40000);
                std::vector<int16_t> s = speech_first ? speech : signal;
                const std::vector<int16_t> &second = speech_first ? signal : speech;
                s.insert(s.end(), second.begin(), second.end());
                const double change = speech_first ? 2 : 5;
                for (int bits = 2; bits <= 5; ++bits) {
                    for (Packing p : {Packing::msb, Packing::lsb}) {
                        const std::vector<uint8_t> stream = encode(s, bits, p);
                        for (int step = -10; step <= 10; ++step) {
                            const double edge = change + 0.05 * step;
                            tally.judge(stream, bits, p, speech_first ? edge - seconds : edge,
                                        seconds);
                        }
                    }
                }
            }
            wrong_clear += tally.wrong;
            std::printf("| %s | %.0f s | %d | %.1f %% | %d |\n",
                        speech_first ? "speech, then a signal" : "a signal, then speech", seconds,
                        tally.n, percent(tally.right, tally.n), tally.wrong);
        }
    }
    std::printf("\n");
    return wrong_clear;
}

// Windows of speech with a beep inside (a call-waiting tone, a recorder's
// prompt): 10 s of speech from a different place for each beep, a sine of
// 440 Hz to 3 kHz at three levels, 0.1 to 0.5 s long, 5 s in; windows of
// 1, 2 and 5 s in which it starts 0, 1/8, ... 7/8 of the way through, cut
// one byte in, at every rate and packing. Prints a table; returns the
// count of wrong clear verdicts.
int windows_with_a_beep(const std::vector<Clip> &clips) {
    const std::vector<int16_t> joined = joined_speech(clips);
    if (joined.size() < 80000) return 0;
    std::printf(
        "Windows with a beep inside (speech, a sine of 0.1-0.5 s, 5 s in; windows in which it "
        "starts 0, 1/8 .. 7/8 of the way through):\n\n| window | windows | right, clear | "
        "wrong, clear |\n|---|---|---|---|\n");
    int wrong_clear = 0;
    for (double seconds : {1.0, 2.0, 5.0}) {
        WindowTally tally;
        SpeechPieces pieces(joined, 80000, 37000);
        for (double hz : {440.0, 1000.0, 2000.0, 3000.0}) {
            for (double level : {2000.0, 8000.0, 25000.0}) {
                for (double beep : {0.1, 0.2, 0.3, 0.5}) {
                    std::vector<int16_t> s = pieces.next();
                    for (size_t i = 0; i < static_cast<size_t>(beep * 8000); ++i)
                        s[40000 + i] = saturate(
                            level * std::sin(2 * M_PI * hz * static_cast<double>(i) / 8000));
                    for (int bits = 2; bits <= 5; ++bits) {
                        for (Packing p : {Packing::msb, Packing::lsb}) {
                            const std::vector<uint8_t> stream = encode(s, bits, p);
                            for (int eighth = 0; eighth < 8; ++eighth)
                                tally.judge(stream, bits, p, 5 - seconds * eighth / 8, seconds);
                        }
                    }
                }
            }
        }
        wrong_clear += tally.wrong;
        std::printf("| %.0f s | %d | %.1f %% | %d |\n", seconds, tally.n,
                    percent(tally.right, tally.n), tally.wrong);
    }
    std::printf("\n");
    return wrong_clear;
}

int evaluate(const std::vector<std::string> &dirs) {
    std::vector<Clip> clips;
    for (const std::string &d : dirs)
        for (Clip &c : load_clips(d)) clips.push_back(std::move(c));
    for (Clip &c : synthetic_clips(2)) clips.push_back(std::move(c));
    std::map<std::pair<std::string, double>, Tally> table;
    int speech_rate_right = 0, speech_rate_total = 0;
    std::map<int, std::pair<int, int>> reading_2s;    // bits: right, total
    std::map<double, std::pair<int, int>> packing32;  // seconds: clear and right, total
    std::vector<std::string> wrong_clear;
    for_each_piece(clips, [&](const Piece &p) {
        const Outcome o = judge(p, kDetectorModel);
        table[{p.kind, p.seconds}].add(o);
        if (o.clear && !o.right) {
            char detail[160];
            std::snprintf(
                detail, sizeof detail,
                " %.1f s%s: margins rate %.3f packing %.3f, ll %.3f, r1 %.4f, %s the rate",
                p.seconds, p.from_start ? "" : " (cut)", o.rate_margin, o.packing_margin, o.best_ll,
                o.best_r1, o.rate_right ? "right" : "wrong");
            wrong_clear.push_back(p.source + " " + std::to_string(p.bits * 8) + " kbit/s " +
                                  packing_name(p.packing) + detail);
        }
        if (p.kind != "speech") return;
        if (p.seconds >= 1) {
            ++speech_rate_total;
            speech_rate_right += o.rate_known && o.rate_right;
        }
        if (p.seconds == 2 && p.bits != 4) {
            reading_2s[p.bits].second += 1;
            reading_2s[p.bits].first += o.known && o.right;
        }
        if (p.bits == 4) {
            packing32[p.seconds].second += 1;
            packing32[p.seconds].first += o.clear && o.right;
        }
    });
    // Long 32 kbit/s pieces: the speech clips joined, cut into 20 s.
    {
        const std::vector<int16_t> joined = joined_speech(clips);
        for (Packing p : {Packing::msb, Packing::lsb}) {
            const std::vector<uint8_t> stream = encode(joined, 4, p);
            for (size_t start = 0; start + 80000 <= stream.size(); start += 80000) {
                Piece piece{
                    "joined",
                    "speech",
                    4,
                    0,
                    p,
                    20,
                    start == 0,
                    std::vector<uint8_t>(stream.begin() + static_cast<long>(start),
                                         stream.begin() + static_cast<long>(start + 80000))};
                const Outcome o = judge(piece, kDetectorModel);
                packing32[20].second += 1;
                packing32[20].first += o.clear && o.right;
                if (o.clear && !o.right) wrong_clear.push_back("joined speech 20 s");
            }
        }
    }

    const int anywhere_wrong_clear =
        windows_anywhere(clips) + windows_at_changes(clips) + windows_with_a_beep(clips);

    std::printf(
        "| material | piece | pieces | right, clear | right, narrow | cannot tell | wrong | of "
        "which clear |\n");
    std::printf(
        "|----------|-------|--------|--------------|---------------|-------------|-------|--------"
        "--------|\n");
    int all = 0, wrong = 0;
    for (const auto &[key, t] : table) {
        const int n = t.total();
        all += n;
        wrong += t.wrong_narrow + t.wrong_clear;
        std::printf("| %s | %.1f s | %d | %.1f %% | %.1f %% | %.1f %% | %.1f %% | %d |\n",
                    key.first.c_str(), key.second, n, percent(t.right_clear, n),
                    percent(t.right_narrow, n), percent(t.undecided, n),
                    percent(t.wrong_narrow + t.wrong_clear, n), t.wrong_clear);
    }
    std::printf("\nwrong verdicts in all: %d of %d (%.2f %%); wrong and clear: %zu\n", wrong, all,
                percent(wrong, all), wrong_clear.size());
    std::printf("speech of 1 s or more, rate and alignment named rightly: %.1f %% of %d\n",
                percent(speech_rate_right, speech_rate_total), speech_rate_total);
    for (const auto &[bits, rt] : reading_2s)
        std::printf("2 s speech at %d kbit/s, reading named rightly: %.1f %% of %d\n", bits * 8,
                    percent(rt.first, rt.second), rt.second);
    for (const auto &[seconds, rt] : packing32)
        std::printf("32 kbit/s speech, %.1f s: clear and right %.1f %% of %d\n", seconds,
                    percent(rt.first, rt.second), rt.second);
    for (const std::string &w : wrong_clear) std::printf("WRONG AND CLEAR: %s\n", w.c_str());
    return wrong_clear.empty() && anywhere_wrong_clear == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "fit") return fit(args[1], args[2]);
    if (args.size() >= 2 && args[0] == "evaluate")
        return evaluate(std::vector<std::string>(args.begin() + 1, args.end()));
    std::fprintf(stderr,
                 "usage: detect_corpus fit TUNING_DIR MODEL.cpp\n"
                 "       detect_corpus evaluate DIR [DIR ...]\n");
    return 2;
}
