// Telling the rate, packing and alignment of unlabelled streams: real
// speech and sounds, tones, music-like notes and noise, encoded at every
// rate, in both bit orders, cut anywhere. Nothing may be told wrong and
// clear; the rate of a second or more of speech must be told.
#include "detect/detect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <tuple>

#include "audio/wav.h"
#include "streams/codeword_stream.h"
#include "test_support.h"
#include "tool_test_support.h"

namespace {

std::vector<int16_t> clip(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    wav::Reader reader(in);
    std::vector<int16_t> s;
    for (double v : reader.read_all()) s.push_back(wav::to_pcm16(v));
    return s;
}

std::vector<int16_t> bundled_speech() {
    const std::vector<int16_t> once = clip(EXAMPLE_WAV);
    std::vector<int16_t> s;
    for (int repeat = 0; repeat < 3; ++repeat) s.insert(s.end(), once.begin(), once.end());
    return s;  // 7.6 s, for the longer cuts
}

std::vector<int16_t> notes() {
    std::vector<int16_t> s(48000);
    const double pitches[] = {196, 247, 294, 523, 466, 415};
    for (size_t i = 0; i < s.size(); ++i) {
        const double f0 = pitches[(i / 4000) % 6], t = static_cast<double>(i) / 8000;
        double v = 0;
        for (int h = 1; h <= 6; ++h) v += std::sin(2 * M_PI * f0 * h * t) / h;
        s[i] =
            g726_test::to_sample(6000 * std::exp(-3.0 * static_cast<double>(i % 4000) / 8000) * v);
    }
    return s;
}

std::vector<uint8_t> stream(int bits, Packing packing, const std::vector<int16_t> &s) {
    return repack(g726_test::encode_one_block(bits, s), bits, packing);
}

// Silence with a short tone burst every second.
std::vector<int16_t> bursts() {
    std::vector<int16_t> s(28000, 0);
    for (size_t start = 4000; start + 400 < s.size(); start += 8000) {
        for (size_t i = 0; i < 400; ++i)
            s[start + i] = g726_test::to_sample(
                8000 * std::sin(2 * M_PI * 1200 * static_cast<double>(i) / 8000));
    }
    return s;
}

// A level that jumps every half second.
std::vector<int16_t> dc_steps() {
    const int16_t levels[] = {3000, -7000, 9000, 500, -2000, 6000, -9000};
    std::vector<int16_t> s(28000);
    for (size_t i = 0; i < s.size(); ++i) s[i] = levels[(i / 4000) % 7];
    return s;
}

// Signals a gateway carries besides speech, 3.5 s each: `f(t, n)` at
// sample n, t = n / 8000 s.
template <class F>
std::vector<int16_t> generated(F &&f) {
    std::vector<int16_t> s(28000);
    for (size_t n = 0; n < s.size(); ++n)
        s[n] = g726_test::to_sample(f(static_cast<double>(n) / 8000, n));
    return s;
}

std::vector<int16_t> dtmf() {
    const double low[] = {697, 770, 852, 941}, high[] = {1209, 1336, 1477, 1633};
    return generated([&](double t, size_t) {
        const int k = static_cast<int>(t / 0.12);
        if (t - k * 0.12 > 0.07) return 0.0;
        return 4000 *
               (std::sin(2 * M_PI * low[k % 4] * t) + std::sin(2 * M_PI * high[k / 4 % 4] * t));
    });
}

// Binary FSK at 300 baud (V.21's low channel) and four-phase PSK at 600
// baud on 1800 Hz, both on pseudo-random bits.
std::vector<int16_t> fsk() {
    double phase = 0;
    return generated([&](double, size_t n) {
        const size_t bit = n * 300 / 8000;
        phase += 2 * M_PI * ((bit * 2654435761u >> 7) & 1 ? 980 : 1180) / 8000;
        return 9000 * std::sin(phase);
    });
}

std::vector<int16_t> psk() {
    return generated([](double t, size_t n) {
        const size_t symbol = n * 600 / 8000;
        const auto quarter_turns = static_cast<double>((symbol * 40503u >> 5) & 3);
        return 7000 * std::sin(2 * M_PI * 1800 * t + M_PI / 2 * quarter_turns);
    });
}

// The 2100 Hz answer tone, its phase reversed every 450 ms.
std::vector<int16_t> answer_tone() {
    return generated([](double t, size_t) {
        return 5000 * std::sin(2 * M_PI * 2100 * t + M_PI * (static_cast<int>(t / 0.45) % 2));
    });
}

std::vector<int16_t> sweep() {
    return generated(
        [](double t, size_t) { return 6000 * std::sin(2 * M_PI * (250 * t + 200 * t * t)); });
}

std::vector<int16_t> scaled(std::vector<int16_t> s, double gain) {
    for (int16_t &v : s) v = g726_test::to_sample(gain * v);
    return s;
}

// `count` samples of `s` from sample `from` on.
std::vector<int16_t> slice(const std::vector<int16_t> &s, size_t from, size_t count) {
    return {s.begin() + static_cast<std::ptrdiff_t>(from),
            s.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

std::vector<int16_t> then(std::vector<int16_t> first, const std::vector<int16_t> &second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// `s` with `part` in place of its samples from `at` on.
std::vector<int16_t> overwritten(std::vector<int16_t> s, size_t at,
                                 const std::vector<int16_t> &part) {
    std::copy(part.begin(), part.end(), s.begin() + static_cast<std::ptrdiff_t>(at));
    return s;
}

// A full-scale click every 97 samples.
std::vector<int16_t> pulse_train() {
    std::vector<int16_t> s(28000, 0);
    for (size_t i = 0; i < s.size(); i += 97) s[i] = 20000;
    return s;
}

// The committed part of the evaluation corpus (tests/data/detect: real
// speech and notification sounds), the bundled speech and synthetic
// signals, at every rate and packing, in pieces of 0.5 to 2 s from the
// start and cut at odd bytes: no verdict may be wrong and clear, and on a
// second or more of speech the rate and alignment must be named rightly.
TEST(Detect, NoWrongClearVerdict) {
    if (tool_test::under_valgrind())
        GTEST_SKIP() << "thousands of decodes: too slow under valgrind";
    struct Material {
        std::string name;
        bool speech;
        std::vector<int16_t> samples;
        // Tones and modem signals may be read wrongly, if never clearly.
        bool telephony = false;
    };
    const std::string data = DETECT_DATA;
    const std::vector<Material> materials = {
        {"ktuberling-it", true, clip(data + "/speech/ktuberling-it.wav")},
        {"sip-tester", true, clip(data + "/speech/sip-tester.wav")},
        {"voice.wav", true, bundled_speech()},
        {"gajim", false, clip(data + "/other/gajim.wav")},
        {"bzflag", false, clip(data + "/other/bzflag.wav")},
        {"notes", false, notes()},
        {"tone", false, g726_test::tone(28000, 440, 9000)},
        {"low sine", false, g726_test::tone(28000, 150, 1500)},
        {"noise", false, g726_test::noise(28000, 6000, 43)},
        {"bursts", false, bursts()},
        {"DC steps", false, dc_steps()},
        {"pulses", false, pulse_train()},
        {"speech x8, clipped", true, scaled(bundled_speech(), 8)},
        {"speech x0.03", false, scaled(bundled_speech(), 0.03)},
        {"DTMF", false, dtmf(), true},
        {"FSK", false, fsk(), true},
        {"PSK", false, psk(), true},
        {"answer tone", false, answer_tone(), true},
        {"sweep", false, sweep(), true},
        {"sine 1 kHz", false, g726_test::tone(28000, 1000, 3000), true},
        // At 24 and 40 kbit/s, read at 16 kbit/s in either order, nearly
        // as well as at its own width.
        {"quiet sine 3.3 kHz", false,
         generated([](double t, size_t) { return 150 * std::sin(2 * M_PI * 3300 * t); }), true},
        {"sine clipped", false,
         generated([](double t, size_t) { return 40000 * std::sin(2 * M_PI * 200 * t); }), true},
        {"square", false, generated([](double t, size_t) {
             return std::sin(2 * M_PI * 500 * t) < 0 ? -8000.0 : 8000.0;
         }),
         true},
        {"DC", false, generated([](double, size_t) { return -3000.0; }), true},
        // A tone after speech (a hold tone, a modem answering) reads as
        // regularly in either order: it must not outvote the speech.
        {"speech, then 1 kHz", false,
         then(slice(bundled_speech(), 0, 12000), g726_test::tone(16000, 1000, 2000)), true},
        {"speech, then 400 Hz", false,
         then(slice(bundled_speech(), 0, 12000), g726_test::tone(16000, 400, 12000)), true},
        // Windows that start 0.2 s before a tone ends, or end 0.2 s after
        // one starts (from the second byte on): too little tone for a
        // steady block, enough to outvote the speech beside it.
        {"3 kHz, then speech", false,
         then(g726_test::tone(6400, 3000, 4000), slice(bundled_speech(), 8000, 40000)), true},
        {"speech, then 2 kHz", false,
         then(slice(clip(data + "/speech/ktuberling-it.wav"), 8000, 10400),
              g726_test::tone(16000, 2000, 4000)),
         true},
        // A beep inside speech, 0.75 s in: split between two half-second
        // blocks, it leaves neither steady, and both lean as far as tone.
        {"speech with a beep", false,
         overwritten(bundled_speech(), 6000, g726_test::tone(4000, 3000, 8000)), true},
        // A beep where a stream is cut (1 s in, at the third offset): the
        // decoder starts from its reset, the encoder had adapted to the
        // speech before, and the beep decodes loud at first, then settles.
        {"speech cut at a beep", false,
         overwritten(clip(data + "/speech/sip-tester.wav"), 8000, g726_test::tone(800, 2000, 8000)),
         true},
        {"near-silence", false, g726_test::noise(28000, 4, 7), true},
    };
    // Half a second is never clear, and may well be read wrongly; what
    // decoding waits for is a second or more.
    int pieces = 0, clear = 0, wrong = 0, long_pieces = 0, long_wrong = 0;
    for (const Material &m : materials) {
        for (int bits = 2; bits <= 5; ++bits) {
            for (Packing packing : {Packing::msb, Packing::lsb}) {
                const std::vector<uint8_t> whole = stream(bits, packing, m.samples);
                const size_t per_second = 1000 * static_cast<size_t>(bits);
                for (double seconds : {0.5, 1.0, 2.0}) {
                    const auto length =
                        static_cast<size_t>(seconds * static_cast<double>(per_second));
                    for (size_t offset : {size_t{0}, per_second / 2 + 1, per_second + 2}) {
                        ASSERT_LE(offset + length, whole.size()) << m.name;
                        const std::vector<Reading> readings =
                            measure_readings(whole.data() + offset, length);
                        const Detection d = limit_verdict(readings, length);
                        const int align = cut_alignment(bits, offset);
                        const Reading &best = d.ranked.front();
                        auto rate_right_in = [&](const Detection &v) {
                            return v.ranked.front().bits == bits && v.ranked.front().align == align;
                        };
                        const bool rate_right = rate_right_in(d);
                        const bool right = rate_right && best.packing == packing;
                        const std::string what = m.name + ", " + std::to_string(seconds) +
                                                 " s at " + std::to_string(bits * 8) + " kbit/s " +
                                                 packing_name(packing) + " from byte " +
                                                 std::to_string(offset);
                        ++pieces;
                        clear += d.clear;
                        wrong += d.known && !right;
                        if (seconds >= 1 && !m.telephony)
                            ++long_pieces, long_wrong += d.known && !right;
                        EXPECT_FALSE(d.clear && !right)
                            << what << " told clearly as " << reading_name(best);
                        // Limits (-r, -p): a stream of another width is never
                        // clearly one of the given width; within the right
                        // width, or at either given packing, what the limit
                        // leaves open is never told clearly and wrongly. (A
                        // packing given is the caller's word: where the
                        // stream does not show its packing, the verdict is
                        // the given one.)
                        const int other_bits = bits == 4 ? 3 : 4;
                        const Packing other = other_packing(packing);
                        EXPECT_FALSE(limit_verdict(readings, length, other_bits).clear)
                            << what << " told clearly at " << other_bits * 8 << " kbit/s";
                        const Detection at_width = limit_verdict(readings, length, bits);
                        EXPECT_FALSE(at_width.clear &&
                                     !(rate_right_in(at_width) &&
                                       at_width.ranked.front().packing == packing))
                            << what << " told clearly, at its width, as "
                            << reading_name(at_width.ranked.front());
                        for (Packing given : {packing, other}) {
                            const Detection v =
                                limit_verdict(readings, length, std::nullopt, given);
                            EXPECT_FALSE(v.clear && !rate_right_in(v))
                                << what << " told clearly, as " << packing_name(given) << ", as "
                                << reading_name(v.ranked.front());
                        }
                        if (m.speech && seconds >= 1) {
                            EXPECT_TRUE(d.rate_known && rate_right)
                                << what << ": " << (d.rate_known ? reading_name(best) : d.reason);
                        }
                    }
                }
            }
        }
    }
    std::printf("%d pieces: %d clear, %d named wrongly (none of them clear)\n", pieces, clear,
                wrong);
    EXPECT_LE(long_wrong, long_pieces / 50);
}

// A stream cut at any byte: at 24 and 40 kbit/s the first whole codeword
// starts at any bit of the first byte, and the detector finds which.
TEST(Detect, CutStreamsAreAligned) {
    const std::vector<int16_t> speech = bundled_speech();
    for (int bits : {3, 5}) {
        for (Packing packing : {Packing::msb, Packing::lsb}) {
            const std::vector<uint8_t> whole = stream(bits, packing, speech);
            for (size_t offset = 1000; offset < 1000 + static_cast<size_t>(bits); ++offset) {
                const Detection d =
                    detect_format(whole.data() + offset, 2000 * static_cast<size_t>(bits));
                ASSERT_TRUE(d.known) << bits << " " << offset << ": " << d.reason;
                EXPECT_EQ(d.ranked.front().align, cut_alignment(bits, offset))
                    << bits << " bits, cut at byte " << offset;
                EXPECT_EQ(d.ranked.front().bits, bits);
                EXPECT_EQ(d.ranked.front().packing, packing);
            }
        }
    }
}

// A second of a 24 or 40 kbit/s stream cut inside a codeword loses one or
// two codewords to the cut, and is still long enough for a clear verdict.
TEST(Detect, ASecondCutInsideACodewordIsLongEnough) {
    const std::vector<int16_t> speech = bundled_speech();
    for (int bits : {3, 5}) {
        const std::vector<uint8_t> whole = stream(bits, Packing::msb, speech);
        const size_t second = 1000 * static_cast<size_t>(bits);
        for (size_t offset = 1001; offset < 1000 + static_cast<size_t>(bits); ++offset) {
            const Detection d = detect_format(whole.data() + offset, second, bits, Packing::msb);
            size_t fewest = SIZE_MAX;
            for (const Reading &r : d.ranked) fewest = std::min(fewest, r.samples);
            EXPECT_LT(fewest, 8000u) << bits << " " << offset;
            EXPECT_GE(fewest, kClearSamples) << bits << " " << offset;
        }
    }
}

TEST(Detect, SilenceAndTinyInputsAreUndecided) {
    const std::vector<uint8_t> silence(8000, 0xFF);  // all-ones codewords at 24, 32 and 40 kbit/s
    EXPECT_FALSE(detect_format(silence.data(), silence.size()).known);
    const std::vector<uint8_t> zeros(8000, 0x00);
    EXPECT_FALSE(detect_format(zeros.data(), zeros.size()).known);
    const std::vector<uint8_t> tiny = stream(4, Packing::lsb, g726_test::speech_like(400, 3));
    const Detection d = detect_format(tiny.data(), tiny.size());
    EXPECT_FALSE(d.known);
    EXPECT_EQ(d.reason, "too short");
    EXPECT_EQ(d.ranked.size(), 20u);  // 24 and 40 kbit/s at every alignment
}

TEST(Detect, GivenRateLeavesOnlyThePacking) {
    const std::vector<uint8_t> bytes = stream(2, Packing::lsb, g726_test::speech_like(16000, 44));
    const Detection d = detect_format(bytes.data(), bytes.size(), 2);
    ASSERT_TRUE(d.known) << d.reason;
    EXPECT_EQ(d.ranked.size(), 2u);
    EXPECT_EQ(d.ranked.front().packing, Packing::lsb);
}

// A width or packing given limits the verdict, not what is measured: a
// stream that clearly reads as something else gets no verdict, but that
// reading and the option that would decode it.
TEST(Detect, ARestrictionIsCheckedAgainstEveryReading) {
    const std::vector<int16_t> speech = bundled_speech();
    for (int bits : {2, 3, 4, 5}) {
        for (Packing packing : {Packing::msb, Packing::lsb}) {
            const std::vector<uint8_t> bytes = stream(bits, packing, speech);
            const Packing other = other_packing(packing);
            const int other_bits = bits == 4 ? 3 : 4;
            SCOPED_TRACE(std::to_string(bits) + " " + packing_name(packing));
            const Detection right = detect_format(bytes.data(), bytes.size(), bits, packing);
            EXPECT_FALSE(right.outside);
            const Detection wrong_rate = detect_format(bytes.data(), bytes.size(), other_bits);
            const Detection wrong_order =
                detect_format(bytes.data(), bytes.size(), std::nullopt, other);
            for (const Detection *d : {&wrong_rate, &wrong_order}) {
                EXPECT_FALSE(d->clear);
                ASSERT_TRUE(d->outside) << d->reason;
                EXPECT_EQ(d->outside->bits, bits);
                EXPECT_EQ(d->outside->packing, packing);
            }
            const std::string as = "reads as " + std::to_string(bits * 8) + " kbit/s " +
                                   packing_name(packing) + ", not ";
            EXPECT_EQ(wrong_rate.reason.rfind(as + std::to_string(other_bits * 8) +
                                                  " kbit/s: give -r " + std::to_string(bits * 8),
                                              0),
                      0u)
                << wrong_rate.reason;
            EXPECT_EQ(wrong_order.reason,
                      as + packing_name(other) + ": give -p " + packing_name(packing));
        }
    }
}

// Evidence read in order is a sequential test: once a step of the stream
// is clear, more of it does not take the verdict back. Here two seconds of
// speech are followed by quiet speech in the other order, whose blocks
// lean against them until the whole stream, judged as one, reads the other
// way.
TEST(Detect, MoreStreamKeepsAClearVerdict) {
    const std::vector<int16_t> speech = bundled_speech();
    const std::vector<int16_t> start(speech.begin(), speech.begin() + 16000);
    for (Packing packing : {Packing::msb, Packing::lsb}) {
        SCOPED_TRACE(packing_name(packing));
        std::vector<uint8_t> bytes = stream(4, packing, start);
        const std::vector<uint8_t> tail = stream(4, other_packing(packing), scaled(speech, 0.01));
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        size_t judged = 0;
        for (size_t size = 4000; size <= bytes.size(); size += 2000) {
            const Detection d = detect_format(bytes.data(), size);
            if (judged == 0 && !d.clear) continue;
            if (judged == 0) judged = d.bytes_judged;
            EXPECT_TRUE(d.clear) << size << " bytes";
            EXPECT_EQ(d.ranked.front().packing, packing) << size << " bytes";
            EXPECT_EQ(d.bytes_judged, judged) << size << " bytes";
        }
        EXPECT_GT(judged, 0u);
        EXPECT_LE(judged, 16000u);  // within the speech in its own order
        const Detection whole = rank_readings(measure_readings(bytes.data(), bytes.size()),
                                              bytes.size(), kDetectorModel);
        EXPECT_NE(whole.ranked.front().packing, packing);
    }
}

// A stream's steps are measured as the stream cut there would be, blocks,
// tones and edges included: the sequential verdict is the cut stream's.
TEST(Detect, StepsMeasureAsTheStreamCutThere) {
    const auto measured = [](const Reading &r) {
        return std::tuple(r.samples, r.silent, r.residual, r.frame_spread, r.steady_sound,
                          r.ends_steady, r.block_starts_steady);
    };
    const std::vector<int16_t> speech =
        overwritten(slice(bundled_speech(), 0, 24000), 9000, g726_test::tone(2000, 1000, 8000));
    const std::vector<int16_t> signal = then(speech, g726_test::tone(8000, 2000, 8000));
    for (int bits : {2, 3, 4, 5}) {
        SCOPED_TRACE(bits);
        const std::vector<uint8_t> whole = stream(bits, Packing::lsb, signal);
        const size_t size = whole.size() - 1;
        const std::vector<Reading> all = measure_readings(whole.data() + 1, size);
        for (const Reading &r : all) ASSERT_EQ(r.steps.size(), (size - 1) / kStepBytes);
        bool tone_seen = false, end_seen = false;
        for (size_t s = 0; s < all.front().steps.size(); s += 3) {
            const size_t cut = all.front().steps[s].bytes;
            const std::vector<Reading> alone = measure_readings(whole.data() + 1, cut);
            ASSERT_EQ(alone.size(), all.size());
            for (size_t i = 0; i < all.size(); ++i) {
                SCOPED_TRACE(reading_name(all[i]) + " at " + std::to_string(cut));
                const Reading a = step_reading(all[i], all[i].steps[s]), &b = alone[i];
                EXPECT_EQ(feature_values(a.f), feature_values(b.f));
                EXPECT_EQ(measured(a), measured(b));
                EXPECT_EQ(a.block_scores, b.block_scores);
                EXPECT_EQ(a.block_steady, b.block_steady);
                EXPECT_EQ(a.block_ends_steady, b.block_ends_steady);
                EXPECT_EQ(a.tone_runs, b.tone_runs);
                tone_seen = tone_seen || !a.tone_runs.empty();
                end_seen = end_seen || a.ends_steady;
            }
        }
        // The fixture has what the steps must cut right: a beep (looked
        // for where codewords align with bytes), a tone at the end.
        EXPECT_EQ(tone_seen, 8 % bits == 0);
        EXPECT_TRUE(end_seen);
    }
}

// A steady tone at 32 kbit/s reads as regularly in either order. With
// --rate auto, a packing given is decoded as given; the default (msb) is
// only assumed, and a stream that does not show it is not decoded.
TEST(Detect, AGivenPackingIsDecodedAsGivenAndADefaultOnlyWhenShown) {
    tool_test::ScratchDir dir;
    const std::vector<int16_t> tone = g726_test::tone(32000, 300, 8000);
    for (Packing packing : {Packing::msb, Packing::lsb}) {
        SCOPED_TRACE(packing_name(packing));
        const std::string g726 = (dir / "tone.g726").string(), out = (dir / "out.wav").string(),
                          told = (dir / "told.wav").string();
        tool_test::write_file(g726, stream(4, packing, tone));
        const tool_test::RunResult v = tool_test::run({G726DEC_PATH, "--detect", g726});
        const std::string verdict(v.out.begin(), v.out.end());
        ASSERT_EQ(verdict.find(" clear\n"), std::string::npos) << verdict;

        std::filesystem::remove(out);
        const tool_test::RunResult assumed =
            tool_test::run({G726DEC_PATH, "-f", "--rate", "auto", g726, out});
        EXPECT_EQ(assumed.exit_code, 1) << assumed.err;
        EXPECT_NE(assumed.err.find("cannot tell"), std::string::npos) << assumed.err;
        EXPECT_FALSE(std::filesystem::exists(out));

        const tool_test::RunResult given = tool_test::run(
            {G726DEC_PATH, "-f", "--rate", "auto", "-p", packing_name(packing), g726, out});
        ASSERT_EQ(given.exit_code, 0) << given.err;
        EXPECT_NE(given.err.find("detected 32 kbit/s " + std::string(packing_name(packing)) +
                                 " (the packing as given"),
                  std::string::npos)
            << given.err;
        ASSERT_EQ(
            tool_test::run({G726DEC_PATH, "-f", "-q", "-p", packing_name(packing), g726, told})
                .exit_code,
            0);
        EXPECT_EQ(tool_test::read_file(out), tool_test::read_file(told));
    }
}

// What a user runs: every reading of the bundled sample, told from the file
// and from standard input, and decoded with --rate auto --packing auto.
TEST(Detect, CommandLine) {
    tool_test::ScratchDir dir;
    for (int rate : {16, 24, 32, 40}) {
        for (const char *packing : {"msb", "lsb"}) {
            const std::string g726 = (dir / "s.g726").string();
            ASSERT_EQ(tool_test::run({G726ENC_PATH, "-q", "-r", std::to_string(rate), "-p", packing,
                                      EXAMPLE_WAV, g726})
                          .exit_code,
                      0);
            const tool_test::RunResult r = tool_test::run({G726DEC_PATH, "--detect", "-"}, g726);
            ASSERT_EQ(r.exit_code, 0) << r.err;
            const std::string out(r.out.begin(), r.out.end());
            const std::string expected =
                "rate=" + std::to_string(rate) + " packing=" + packing + " ";
            EXPECT_EQ(out.substr(0, expected.size()), expected) << out;
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 21)
                << out;  // the verdict and 20 readings

            // Decoded only on a clear verdict; a narrow one names the
            // options that force a reading and writes nothing.
            const std::string guessed = (dir / "guessed.wav").string(),
                              told = (dir / "told.wav").string();
            std::filesystem::remove(guessed);
            const tool_test::RunResult a = tool_test::run(
                {G726DEC_PATH, "-f", "--rate", "auto", "--packing", "auto", g726, guessed});
            if (out.find(" clear\n") == std::string::npos) {
                EXPECT_EQ(a.exit_code, 1) << out;
                EXPECT_NE(a.err.find("-r " + std::to_string(rate) + " -p " + packing),
                          std::string::npos)
                    << a.err;
                EXPECT_FALSE(std::filesystem::exists(guessed));
                continue;
            }
            ASSERT_EQ(a.exit_code, 0) << a.err;
            EXPECT_NE(a.err.find("detected " + std::to_string(rate) + " kbit/s " + packing),
                      std::string::npos)
                << a.err;
            ASSERT_EQ(tool_test::run({G726DEC_PATH, "-f", "-q", "-r", std::to_string(rate), "-p",
                                      packing, g726, told})
                          .exit_code,
                      0);
            EXPECT_EQ(tool_test::read_file(guessed), tool_test::read_file(told));

            // Either option alone: the other stays at its default (msb, or
            // 32 kbit/s), and what the default rules out is not tried.
            if (std::string(packing) == "msb") {
                const tool_test::RunResult rate_only =
                    tool_test::run({G726DEC_PATH, "-f", "-q", "--rate", "auto", g726, guessed});
                EXPECT_NE(rate_only.exit_code, 2) << rate_only.err;
                EXPECT_EQ(rate_only.err.find("packing must be"), std::string::npos)
                    << rate_only.err;
                if (rate_only.exit_code == 0) {
                    EXPECT_EQ(tool_test::read_file(guessed), tool_test::read_file(told));
                }
            }
            // An option left at its default that the stream plainly
            // contradicts: nothing decoded, and the option that would.
            const bool default_rate = rate == 32, default_packing = std::string(packing) == "msb";
            if (default_rate && default_packing) continue;
            std::filesystem::remove(guessed);
            const tool_test::RunResult limited = tool_test::run(
                {G726DEC_PATH, "-f", default_rate ? "--rate" : "--packing", "auto", g726, guessed});
            EXPECT_EQ(limited.exit_code, 1) << limited.err;
            EXPECT_NE(limited.err.find(default_rate ? "-p " + std::string(packing)
                                                    : "give -r " + std::to_string(rate)),
                      std::string::npos)
                << limited.err;
            EXPECT_FALSE(std::filesystem::exists(guessed));
        }
    }
    // Where the rate stands out and the packing does not, the verdict says
    // packing=unknown (a second of the sample at 32 kbit/s, lsb, from
    // 0.625 s on: its two half-second blocks lean apart).
    {
        const std::string g726 = (dir / "lsb.g726").string();
        ASSERT_EQ(tool_test::run({G726ENC_PATH, "-q", "-p", "lsb", EXAMPLE_WAV, g726}).exit_code,
                  0);
        const std::vector<uint8_t> whole = tool_test::read_file(g726);
        ASSERT_GE(whole.size(), 6500u);
        const std::vector<uint8_t> piece(whole.begin() + 2500, whole.begin() + 6500);
        tool_test::write_file(dir / "piece.g726", piece);
        const tool_test::RunResult r =
            tool_test::run({G726DEC_PATH, "--detect", (dir / "piece.g726").string()});
        const std::string out(r.out.begin(), r.out.end());
        EXPECT_EQ(out.rfind("rate=32 packing=unknown margin=", 0), 0u) << out;
        EXPECT_NE(out.find(" narrow\n"), std::string::npos) << out;
    }
    // A stream cut inside a codeword group: auto finds the alignment and
    // decodes what --skip-bits decodes by hand; --detect -r tries that
    // rate's readings only.
    const std::string cut = (dir / "cut.g726").string(), whole = (dir / "whole.g726").string();
    ASSERT_EQ(tool_test::run({G726ENC_PATH, "-q", "-r", "24", EXAMPLE_WAV, whole}).exit_code, 0);
    const std::vector<uint8_t> bytes = tool_test::read_file(whole);
    tool_test::write_file(cut, std::vector<uint8_t>(bytes.begin() + 1001, bytes.end()));
    const int skip = cut_alignment(3, 1001);
    const tool_test::RunResult found = tool_test::run(
        {G726DEC_PATH, "-f", "-r", "auto", "-p", "auto", cut, (dir / "found.wav").string()});
    ASSERT_EQ(found.exit_code, 0) << found.err;
    EXPECT_NE(found.err.find("detected 24 kbit/s msb +" + std::to_string(skip) + " bits"),
              std::string::npos)
        << found.err;
    ASSERT_EQ(tool_test::run({G726DEC_PATH, "-f", "-q", "-r", "24", "--skip-bits",
                              std::to_string(skip), cut, (dir / "by-hand.wav").string()})
                  .exit_code,
              0);
    EXPECT_EQ(tool_test::read_file(dir / "found.wav"), tool_test::read_file(dir / "by-hand.wav"));
    // Every whole codeword after the skipped bits, to the last.
    EXPECT_EQ(tool_test::read_file(dir / "by-hand.wav").size(),
              44 + 2 * ((8 * (bytes.size() - 1001) - static_cast<size_t>(skip)) / 3));
    const tool_test::RunResult limited =
        tool_test::run({G726DEC_PATH, "--detect", "-r", "24", cut});
    EXPECT_EQ(std::count(limited.out.begin(), limited.out.end(), '\n'), 7);  // 2 packings x 3
    EXPECT_EQ(
        tool_test::run({G726DEC_PATH, "-f", "-r", "24", "--skip-bits", "3", cut, "-"}).exit_code,
        2);

    // Undecidable input: a clear error and no output.
    const std::string silent = (dir / "silent.g726").string(), out = (dir / "out.wav").string();
    tool_test::write_file(silent, std::vector<uint8_t>(4000, 0xFF));
    const tool_test::RunResult r =
        tool_test::run({G726DEC_PATH, "-f", "-r", "auto", "-p", "auto", silent, out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("cannot tell the reading"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    const tool_test::RunResult v = tool_test::run({G726DEC_PATH, "--detect", silent});
    EXPECT_EQ(std::string(v.out.begin(), v.out.end()).substr(0, 11), "cannot tell");
}

}  // namespace

namespace {

// Bytes that are not G.726, as users hand them over by mistake.
struct Foreign {
    const char *name;
    std::vector<uint8_t> bytes;
    const char *reads_as;  // in --detect's verdict; null where it cannot tell
};

std::vector<uint8_t> pcm_bytes(const std::vector<int16_t> &s, bool big_endian) {
    std::vector<uint8_t> out;
    for (int16_t v : s) {
        const auto u = static_cast<uint16_t>(v);
        out.push_back(static_cast<uint8_t>(big_endian ? u >> 8 : u));
        out.push_back(static_cast<uint8_t>(big_endian ? u : u >> 8));
    }
    return out;
}

std::vector<Foreign> foreign_inputs() {
    std::vector<Foreign> cases;
    const std::string data = DETECT_DATA;
    for (const char *file : {"/speech/ktuberling-it.wav", "/speech/sip-tester.wav",
                             "/other/bzflag.wav", "/other/gajim.wav"}) {
        const std::vector<int16_t> s = clip(data + file);
        cases.push_back({file, pcm_bytes(s, false), "16-bit little-endian PCM"});
        cases.push_back({file, pcm_bytes(s, true), "16-bit big-endian PCM"});
    }
    // A WAV file's samples without its header, and the header itself left on
    // as a raw stream whose first bytes are not looked at.
    std::vector<uint8_t> wav = tool_test::read_file(EXAMPLE_WAV);
    cases.push_back({"voice.wav without its header",
                     {wav.begin() + 44, wav.end()},
                     "16-bit little-endian PCM"});
    const std::vector<uint8_t> text = tool_test::read_file(data + "/README.md");
    cases.push_back({"text", text, "text"});
    std::vector<uint8_t> utf16;
    for (uint8_t c : text) utf16.insert(utf16.end(), {c < 0x80 ? c : uint8_t{'?'}, 0});
    cases.push_back({"UTF-16 text", utf16, "UTF-16 text"});
    std::vector<uint8_t> ogg = {'O', 'g', 'g', 'S'};
    ogg.resize(30000, 0x5A);
    cases.push_back({"an Ogg file", ogg, "an Ogg file"});
    uint32_t seed = 12345;
    std::vector<uint8_t> random(40000);
    for (uint8_t &b : random) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    cases.push_back({"random bytes", random, nullptr});
    cases.push_back({"zero bytes", std::vector<uint8_t>(40000, 0), nullptr});
    return cases;
}

}  // namespace

// Streams that are not G.726 are never clear: --detect names what they read
// as (or cannot tell), the auto modes decode nothing, and decoding as told
// warns where the stream plainly is something else; -q and --no-check keep
// it quiet.
TEST(Detect, NotG726IsNeverClear) {
    tool_test::ScratchDir dir;
    const std::string in = (dir / "in.g726").string(), out = (dir / "out.wav").string();
    for (const Foreign &c : foreign_inputs()) {
        SCOPED_TRACE(c.name);
        tool_test::write_file(in, c.bytes);
        const tool_test::RunResult v = tool_test::run({G726DEC_PATH, "--detect", "-q", in});
        const std::string verdict(v.out.begin(), v.out.end());
        EXPECT_EQ(v.exit_code, 0) << v.err;
        EXPECT_EQ(verdict.find(" clear\n"), std::string::npos) << verdict;
        if (c.reads_as) {
            EXPECT_EQ(verdict.substr(0, verdict.find('\n')),
                      std::string("not G.726: reads as ") + c.reads_as);
        }

        for (const std::vector<std::string> &mode :
             {std::vector<std::string>{"--rate", "auto", "--packing", "auto"},
              std::vector<std::string>{"--rate", "auto"},
              std::vector<std::string>{"--packing", "auto"}}) {
            std::filesystem::remove(out);
            std::vector<std::string> args{G726DEC_PATH};
            args.insert(args.end(), mode.begin(), mode.end());
            args.insert(args.end(), {in, out});
            const tool_test::RunResult a = tool_test::run(args);
            EXPECT_EQ(a.exit_code, 1) << tool_test::command_line(args) << a.err;
            EXPECT_FALSE(std::filesystem::exists(out)) << tool_test::command_line(args);
            if (c.reads_as) {
                EXPECT_NE(a.err.find("not G.726"), std::string::npos) << a.err;
            }
        }

        std::filesystem::remove(out);
        const tool_test::RunResult told = tool_test::run({G726DEC_PATH, in, out});
        EXPECT_EQ(told.exit_code, 0) << told.err;
        const bool warned = told.err.find("warning") != std::string::npos;
        const bool plainly_foreign =
            c.reads_as || std::string(c.name) == "random bytes";  // no reading is coded audio
        EXPECT_EQ(warned, plainly_foreign) << told.err;
        for (const char *quiet : {"-q", "--no-check"}) {
            const tool_test::RunResult r = tool_test::run({G726DEC_PATH, "-f", quiet, in, out});
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_EQ(r.err.find("warning"), std::string::npos) << quiet << ": " << r.err;
        }
    }
}

// A stream decoded with the defaults that clearly reads otherwise (a
// camera's 16 kbit/s lsb capture) is decoded as told, with the options
// that fit; one that reads as told gets no word.
TEST(Detect, DecodingAsToldWarnsOfAClearOtherReading) {
    tool_test::ScratchDir dir;
    const std::string in = (dir / "in.g726").string(), out = (dir / "out.wav").string();
    const std::vector<int16_t> speech = bundled_speech();
    tool_test::write_file(in, stream(2, Packing::lsb, speech));
    const tool_test::RunResult r = tool_test::run({G726DEC_PATH, in, out});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("reads clearly as 16 kbit/s lsb, not 32 kbit/s msb; decoded as told "
                         "(give -r 16 -p lsb"),
              std::string::npos)
        << r.err;
    const tool_test::RunResult right =
        tool_test::run({G726DEC_PATH, "-f", "-r", "16", "-p", "lsb", in, out});
    EXPECT_EQ(right.exit_code, 0) << right.err;
    EXPECT_EQ(right.err.find("warning"), std::string::npos) << right.err;

    // --rate auto beside a packing given: 1.25 s of that stream leans to
    // lsb without a clear verdict, so it is decoded as msb, with a word.
    std::vector<uint8_t> cut = stream(2, Packing::lsb, speech);
    cut.resize(2500);
    tool_test::write_file(in, cut);
    const tool_test::RunResult leaning =
        tool_test::run({G726DEC_PATH, "-f", "--rate", "auto", "-p", "msb", in, out});
    EXPECT_EQ(leaning.exit_code, 0) << leaning.err;
    EXPECT_NE(leaning.err.find("it leans to 16 kbit/s lsb"), std::string::npos) << leaning.err;
}
