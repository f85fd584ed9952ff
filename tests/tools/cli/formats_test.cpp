// g726enc and g726dec with G.726 in WAV and AU files, G.711 output, raw
// input of every layout and the standard's scale-factor mix: what one tool
// writes the other reads back, equal to the raw stream's decoding.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/g711.h"
#include "codec/g726_g711.h"
#include "g726_dec.h"
#include "g726_enc.h"
#include "g726_mc.h"
#include "tool_test_support.h"

namespace {

using tool_test::read_file;
using tool_test::run;
using tool_test::RunResult;
using tool_test::ScratchDir;
using tool_test::write_file;
using Bytes = std::vector<uint8_t>;

const std::string kEnc = G726ENC_PATH;
const std::string kDec = G726DEC_PATH;
const std::string kVoice = EXAMPLE_WAV;

void expect_ok(const std::vector<std::string> &args) {
    const RunResult r = run(args);
    ASSERT_EQ(r.exit_code, 0) << tool_test::command_line(args) << "\n" << r.err;
}

void expect_error(const std::vector<std::string> &args, const std::string &message) {
    const RunResult r = run(args);
    const std::string line = tool_test::command_line(args);
    EXPECT_EQ(r.exit_code, 1) << line << "\n" << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << line << "\n" << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << line << "\n" << r.err;
}

// Every file g726enc writes: a container, a rate and a packing (AU has no
// encoding for 16 kbit/s).
struct FileCase {
    std::string container;
    int rate;
    std::string packing;
};

std::vector<FileCase> file_cases() {
    std::vector<FileCase> cases;
    for (const char *container : {"wav", "au"})
        for (int rate : {16, 24, 32, 40})
            for (const char *packing : {"msb", "lsb"})
                if (!(container[0] == 'a' && rate == 16))
                    cases.push_back({container, rate, packing});
    return cases;
}

// Encodes the WAV file `in` raw and into x.wav or x.au, as the case says,
// and checks that g726dec reads the file back without options as it decodes
// the raw stream with -r and -p. Returns the file's name.
// `in` is a 16-bit mono WAV file with the plain 44-byte header: the file
// decodes to its number of samples, the raw stream to as many and the
// padding of its last byte.
std::string check_reads_back(const ScratchDir &dir, const std::string &in, const FileCase &c) {
    const std::string raw = (dir / "x.g726").string(), expected = (dir / "expected.raw").string(),
                      got = (dir / "got.raw").string(), r = std::to_string(c.rate);
    const std::string file = (dir / ("x." + c.container)).string();
    expect_ok({kEnc, "-q", "-f", "-r", r, "-p", c.packing, in, raw});
    expect_ok({kDec, "-q", "-f", "--raw", "-r", r, "-p", c.packing, raw, expected});
    expect_ok({kEnc, "-q", "-f", "-r", r, "-p", c.packing, in, file});  // the container by name
    expect_ok({kDec, "-q", "-f", "--raw", file, got});
    Bytes want = read_file(expected);
    want.resize(read_file(in).size() - 44);
    EXPECT_EQ(read_file(got), want);
    return file;
}

// Every container, width and packing g726enc writes, read back by g726dec
// without options, decodes to what the raw stream decodes to.
TEST(Formats, ContainersRoundTripInEveryPacking) {
    ScratchDir dir;
    const std::string raw = (dir / "x.g726").string(), expected = (dir / "expected.raw").string(),
                      got = (dir / "got.raw").string();
    for (const FileCase &c : file_cases()) {
        SCOPED_TRACE(c.container + " " + std::to_string(c.rate) + " " + c.packing);
        const std::string file = check_reads_back(dir, kVoice, c);
        // The stream is the file's last bytes, but for a WAV file's pad byte.
        const Bytes whole = read_file(file), stream = read_file(raw);
        const bool wav = c.container == "wav";
        const long pad = wav ? static_cast<long>(stream.size() % 2) : 0;
        EXPECT_EQ(Bytes(whole.end() - static_cast<long>(stream.size()) - pad, whole.end() - pad),
                  stream);
        expect_ok({kEnc, "-q", "-f", "--container", c.container, "-r", std::to_string(c.rate), "-p",
                   c.packing, kVoice, (dir / "named").string()});
        EXPECT_EQ(read_file(dir / "named"), whole);
        // Format tag 0x0064, as other recorders write G.726, reads alike.
        if (wav) {
            Bytes tagged = whole;
            tagged[20] = 0x64;
            write_file(dir / "tagged.wav", tagged);
            const std::string untagged = (dir / "untagged.raw").string();
            expect_ok({kDec, "-q", "-f", "--raw", file, untagged});
            expect_ok({kDec, "-q", "-f", "--raw", (dir / "tagged.wav").string(), got});
            EXPECT_EQ(read_file(got), read_file(untagged));
        }
    }
    // Through a pipe, with the header of a stream of unknown length.
    const RunResult piped = run(
        {"/bin/sh", "-c",
         kEnc + " -q --container wav -p lsb " + kVoice + " - | " + kDec + " -q -f --raw - " + got});
    ASSERT_EQ(piped.exit_code, 0) << piped.err;
    expect_ok({kEnc, "-q", "-f", "-p", "lsb", kVoice, raw});
    expect_ok({kDec, "-q", "-f", "--raw", "-p", "lsb", raw, expected});
    EXPECT_EQ(read_file(got), read_file(expected));
}

// Every file g726enc writes comes back as written: the mix recorded beside
// the packing decides the decoding, and exactly the input's samples come
// out, without the silent ones that complete the last byte.
TEST(Formats, FilesComeBackAsWritten) {
    ScratchDir dir;
    std::vector<double> tone;
    for (int k = 0; k < 8003; ++k) tone.push_back(0.4 * std::sin(k * 0.05) * std::sin(k * 0.0007));
    const std::string in = (dir / "in.wav").string(), raw = (dir / "x.g726").string(),
                      expected = (dir / "expected.raw").string(), got = (dir / "got.raw").string();
    write_file(in, tool_test::build_wav({1, 1, 8000, 16}, tone));
    for (const FileCase &c : file_cases())
        for (const char *mix : {"library", "standard"}) {
            SCOPED_TRACE(c.container + " " + std::to_string(c.rate) + " " + c.packing + " " + mix);
            const std::string r = std::to_string(c.rate);
            const std::string file = (dir / ("x." + c.container)).string();
            expect_ok({kEnc, "-q", "-f", "-r", r, "-p", c.packing, "--mix", mix, in, raw});
            expect_ok(
                {kDec, "-q", "-f", "--raw", "-r", r, "-p", c.packing, "--mix", mix, raw, expected});
            expect_ok({kEnc, "-q", "-f", "-r", r, "-p", c.packing, "--mix", mix, in, file});
            expect_ok({kDec, "-q", "-f", "--raw", file, got});
            Bytes want = read_file(expected);
            ASSERT_GE(want.size(), tone.size() * 2);
            want.resize(tone.size() * 2);
            EXPECT_EQ(read_file(got), want);
            // Through a pipe the count is not known when the header is
            // written: every codeword is decoded, the padding too.
            const RunResult piped =
                run({"/bin/sh", "-c",
                     kEnc + " -q -r " + r + " -p " + c.packing + " --mix " + mix + " --container " +
                         c.container + " " + in + " - | " + kDec + " -q -f --raw - " + got});
            ASSERT_EQ(piped.exit_code, 0) << piped.err;
            EXPECT_EQ(read_file(got), read_file(expected));
        }
    // A decoder told the other mix obeys, and says the file records one.
    expect_ok({kEnc, "-q", "-f", "--mix", "standard", in, (dir / "s.wav").string()});
    const RunResult told = run({kDec, "-f", "--mix", "library", (dir / "s.wav").string(), got});
    EXPECT_EQ(told.exit_code, 0) << told.err;
    EXPECT_NE(told.err.find("records mix=standard"), std::string::npos) << told.err;
}

// Signals the detector can misjudge (steady tones, a full-scale square wave,
// silence): the packing g726enc records still decides, so every file reads
// back as the raw stream does.
TEST(Formats, RecordedPackingHoldsOnAnySignal) {
    ScratchDir dir;
    const std::vector<std::pair<const char *, double (*)(int)>> signals = {
        {"1 kHz", [](int k) { return 0.5 * std::sin(k * 2 * M_PI / 8); }},
        {"DTMF", [](int k) { return 0.25 * (std::sin(k * 0.5474) + std::sin(k * 0.9499)); }},
        {"square", [](int k) { return (k / 20) % 2 ? 1.0 : -1.0; }},
        {"silence", [](int) { return 0.0; }}};
    const std::string in = (dir / "in.wav").string();
    for (const auto &[name, signal] : signals) {
        std::vector<double> samples;
        for (int k = 0; k < 24000; ++k) samples.push_back(signal(k));
        write_file(in, tool_test::build_wav({1, 1, 8000, 16}, samples));
        for (const FileCase &c : file_cases()) {
            SCOPED_TRACE(std::string(name) + " " + c.container + " " + std::to_string(c.rate) +
                         " " + c.packing);
            check_reads_back(dir, in, c);
        }
    }
}

// Derived names: x.wav encodes to x.g726.wav with --container wav; a G.726
// file named second is an input of g726dec, and x.wav decodes to
// x.decoded.wav, never over itself. A derived name never replaces the
// recording the stream came from: x.au would decode to x.wav.
TEST(Formats, DerivedNamesOfFiles) {
    ScratchDir dir;
    std::filesystem::copy_file(kVoice, dir / "x.wav");
    expect_ok({kEnc, "-q", "--container", "wav", (dir / "x.wav").string()});
    expect_ok({kEnc, "-q", "--container", "au", (dir / "x.wav").string()});
    ASSERT_TRUE(std::filesystem::exists(dir / "x.g726.wav"));
    ASSERT_TRUE(std::filesystem::exists(dir / "x.au"));
    std::filesystem::rename(dir / "x.g726.wav", dir / "y.wav");
    const RunResult r = run({kDec, "-q", (dir / "x.au").string(), (dir / "y.wav").string()});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("x.wav: exists; not replaced by a name derived from"), std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(dir / "x.wav"), read_file(kVoice));
    // Both hold the same stream: y.wav decoded beside itself, x.au with -f
    // over the recording.
    expect_ok({kDec, "-q", "-f", (dir / "x.au").string()});
    EXPECT_NE(read_file(dir / "x.wav"), read_file(kVoice));
    EXPECT_EQ(read_file(dir / "y.decoded.wav"), read_file(dir / "x.wav"));
}

TEST(Formats, ContainerRefusals) {
    ScratchDir dir;
    const std::string wav = (dir / "x.wav").string(), out = (dir / "out.wav").string();
    expect_ok({kEnc, "-q", "-p", "lsb", kVoice, wav});
    // Without the record of its packing, the data's plain lsb order wins
    // over the usual msb of WAV files only when -p says so.
    Bytes file = read_file(wav);
    const std::string record = "packing=lsb";
    const auto at = std::search(file.begin(), file.end(), record.begin(), record.end());
    ASSERT_NE(at, file.end());
    std::fill(at, at + static_cast<long>(record.size()), 'x');
    const std::string unmarked = (dir / "unmarked.wav").string();
    write_file(unmarked, file);
    expect_error({kDec, unmarked, out},
                 "reads as lsb, not msb (the usual order of WAV files): give -p lsb");
    EXPECT_FALSE(std::filesystem::exists(out));
    expect_ok({kDec, "-q", "-p", "lsb", unmarked, out});
    // -p auto takes the data's clear verdict.
    const std::string detected = (dir / "detected.wav").string();
    const RunResult by_verdict = run({kDec, "-p", "auto", unmarked, detected});
    EXPECT_EQ(by_verdict.exit_code, 0) << by_verdict.err;
    EXPECT_NE(by_verdict.err.find("detected lsb packing"), std::string::npos) << by_verdict.err;
    EXPECT_EQ(read_file(detected), read_file(out));
    expect_error({kDec, "-r", "24", wav, (dir / "o2.wav").string()},
                 "its WAV header says 32 kbit/s, not 24");
    expect_ok({kDec, "-q", "-r", "auto", wav, (dir / "o3.wav").string()});

    // Data shorter than the header says: a warning and what is there.
    Bytes cut = read_file(wav);
    cut.resize(cut.size() / 2);
    write_file(dir / "cut.wav", cut);
    const RunResult short_run =
        run({kDec, "-p", "lsb", (dir / "cut.wav").string(), (dir / "cut-out.wav").string()});
    EXPECT_EQ(short_run.exit_code, 0) << short_run.err;
    EXPECT_NE(short_run.err.find("warning: " + (dir / "cut.wav").string() +
                                 ": data ends before its header says"),
              std::string::npos)
        << short_run.err;

    // Other files are named for what they hold.
    const std::string riff = (dir / "x.avi").string(), au_pcm = (dir / "pcm.au").string();
    write_file(riff, {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '});
    write_file(au_pcm, {'.', 's', 'n', 'd', 0, 0, 0,    24,   0, 0, 0, 0,
                        0,   0,   0,   3,   0, 0, 0x1F, 0x40, 0, 0, 0, 1});
    expect_error({kDec, riff, out}, "is a RIFF file that is not WAV");
    expect_error({kDec, au_pcm, out}, "an AU file of 16-bit linear PCM, not G.726");
    expect_error({kEnc, au_pcm, (dir / "o.g726").string()},
                 "an AU file of 16-bit linear PCM; g726enc reads WAV files");
    expect_error({kEnc, wav, (dir / "o.g726").string()},
                 "holds G.726 already; decode it with g726dec");
    const RunResult au16 = run({kEnc, "-r", "16", kVoice, (dir / "x16.au").string()});
    EXPECT_EQ(au16.exit_code, 2);
    EXPECT_NE(au16.err.find("AU files have no encoding for 16 kbit/s"), std::string::npos);
}

// A-law and mu-law out, in WAV files (tags 6 and 7) and raw: each sample
// of the 16-bit decoding, compressed; and g726enc reads both back.
TEST(Formats, G711Output) {
    ScratchDir dir;
    const std::string stream = (dir / "x.g726").string(), pcm = (dir / "x.wav").string();
    expect_ok({kEnc, "-q", kVoice, stream});
    expect_ok({kDec, "-q", "--raw", stream, (dir / "x.raw").string()});
    const Bytes raw16 = read_file(dir / "x.raw");
    for (const char *law : {"alaw", "ulaw"}) {
        const bool a = law[0] == 'a';
        Bytes expected;
        for (size_t i = 0; i + 1 < raw16.size(); i += 2) {
            const auto s = static_cast<int16_t>(raw16[i] | raw16[i + 1] << 8);
            expected.push_back(a ? g711::linear_to_alaw(s) : g711::linear_to_mulaw(s));
        }
        const std::string raw_out = (dir / (std::string(law) + ".raw")).string();
        const std::string wav_out = (dir / (std::string(law) + ".wav")).string();
        expect_ok({kDec, "-q", "--raw", "--format", law, stream, raw_out});
        // The decoder's own G.711, with the synchronous coding adjustment:
        // the compressed 16-bit sample, or one G.711 step from it.
        const Bytes g711 = read_file(raw_out);
        ASSERT_EQ(g711.size(), expected.size());
        size_t adjusted = 0;
        for (size_t k = 0; k < g711.size(); ++k) {
            if (g711[k] == expected[k]) continue;
            ++adjusted;
            const uint8_t up = a ? g726_g711_step<g726_law::alaw>(expected[k], true)
                                 : g726_g711_step<g726_law::ulaw>(expected[k], true);
            const uint8_t down = a ? g726_g711_step<g726_law::alaw>(expected[k], false)
                                   : g726_g711_step<g726_law::ulaw>(expected[k], false);
            ASSERT_TRUE(g711[k] == up || g711[k] == down) << k;
        }
        EXPECT_GT(adjusted, 0u);
        expected = g711;
        expect_ok({kDec, "-q", "--format", law, stream, wav_out});
        const Bytes wav = read_file(wav_out);
        EXPECT_EQ(wav[20], a ? 6 : 7);
        EXPECT_EQ(Bytes(wav.end() - static_cast<long>(expected.size()), wav.end()), expected);
        // An odd number of samples gets RIFF's pad byte after them.
        const std::string odd_out = (dir / (std::string(law) + "-odd.wav")).string();
        expect_ok({kDec, "-q", "--format", law, "-b", "3", stream, odd_out});
        const Bytes odd = read_file(odd_out);
        ASSERT_EQ(read_file(stream).size() * 8 / 3 % 2, 1u);
        EXPECT_EQ(odd.back(), 0);
        EXPECT_EQ(odd.size() % 2, 0u);
        // The raw G.711 and the WAV file encode alike.
        expect_ok({kEnc, "-q", "--raw", "--raw-format", law, raw_out, (dir / "r.g726").string()});
        expect_ok({kEnc, "-q", wav_out, (dir / "w.g726").string()});
        EXPECT_EQ(read_file(dir / "r.g726"), read_file(dir / "w.g726"));
    }
}

// Raw input of each layout encodes as the WAV file of the same samples does.
TEST(Formats, RawInputOfEveryLayout) {
    ScratchDir dir;
    std::vector<double> stereo;
    for (int k = 0; k < 16000; ++k) {
        stereo.push_back(0.4 * std::sin(k * 0.07));
        stereo.push_back(0.3 * std::sin(k * 0.011 + 1));
    }
    struct Case {
        const char *format;
        tool_test::WavLayout layout;
    };
    const Case cases[] = {{"s16le", {1, 2, 16000, 16}},
                          {"s16be", {1, 1, 8000, 16}},
                          {"u8", {1, 2, 8000, 8}},
                          {"alaw", {6, 1, 11025, 8}},
                          {"ulaw", {7, 2, 8000, 8}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        const Bytes wav = tool_test::build_wav(c.layout, stereo);
        Bytes raw(wav.end() - static_cast<long>(stereo.size() * c.layout.bits / 8), wav.end());
        if (std::string(c.format) == "s16be")
            for (size_t i = 0; i + 1 < raw.size(); i += 2) std::swap(raw[i], raw[i + 1]);
        write_file(dir / "in.wav", wav);
        write_file(dir / "in.raw", raw);
        expect_ok({kEnc, "-q", "-f", (dir / "in.wav").string(), (dir / "w.g726").string()});
        expect_ok({kEnc, "-q", "-f", "--raw", "--raw-format", c.format, "--raw-rate",
                   std::to_string(c.layout.rate), "--raw-channels",
                   std::to_string(c.layout.channels), (dir / "in.raw").string(),
                   (dir / "r.g726").string()});
        EXPECT_EQ(read_file(dir / "r.g726"), read_file(dir / "w.g726"));
    }
    const RunResult bad = run({kEnc, "--raw", "--raw-format", "s24", kVoice, "-o", "-"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.err.find("raw format must be s16le, s16be, u8, alaw or ulaw"), std::string::npos);
}

// --mix standard: g726enc writes what the core's encoder with that mix
// writes, and g726dec decodes it as the decoder library with the flag does.
TEST(Formats, StandardMix) {
    ScratchDir dir;
    const std::string in = (dir / "in.raw").string(), stream = (dir / "x.g726").string(),
                      out = (dir / "out.raw").string();
    std::vector<int16_t> samples;
    Bytes raw;
    for (int k = 0; k < 8000; ++k) {
        samples.push_back(static_cast<int16_t>(12000 * std::sin(k * 0.05) * std::sin(k * 0.0007)));
        raw.push_back(static_cast<uint8_t>(samples.back()));
        raw.push_back(static_cast<uint8_t>(samples.back() >> 8));
    }
    write_file(in, raw);
    for (int bits : {2, 3, 4, 5}) {
        SCOPED_TRACE(bits);
        // The group library is the one with the standard's mix when encoding.
        void *group = nullptr;
        ASSERT_EQ(g726_mc_init(&group, 1), G726_MC_OK);
        const int mc_format = bits | G726_MC_STANDARD_MIX;
        ASSERT_EQ(g726_mc_setFormat(group, &mc_format), G726_MC_OK);
        Bytes expected(G726_MC_ENCODE_BOUND(samples.size(), bits));
        const void *in_ptr = samples.data();
        void *out_ptr = expected.data();
        int written = 0;
        const g726_mc_frame frame{&in_ptr,  nullptr, &out_ptr,
                                  &written, nullptr, static_cast<int32_t>(samples.size())};
        ASSERT_EQ(g726_mc(group, &frame), G726_MC_OK);
        g726_mc_deInit(&group);
        expected.resize(static_cast<size_t>(written));
        expect_ok({kEnc, "-q", "-f", "--raw", "--mix", "standard", "-b", std::to_string(bits), in,
                   stream});
        EXPECT_EQ(read_file(stream), expected);

        void *dec = nullptr;
        ASSERT_EQ(g726_dec_init(&dec), G726_DEC_OK);
        const int format = bits | G726_DEC_STANDARD_MIX;
        ASSERT_EQ(g726_dec_setFormat(dec, &format), G726_DEC_OK);
        std::vector<int16_t> decoded(G726_DEC_OUTPUT_BOUND(expected.size(), bits));
        const g726_dec_input input{expected.data(), 0, static_cast<int32_t>(expected.size())};
        int count = 0;
        ASSERT_EQ(g726_dec(dec, &input, decoded.data(), &count), G726_DEC_OK);
        g726_dec_deInit(&dec);
        Bytes decoded_bytes;
        for (int i = 0; i < count; ++i) {
            decoded_bytes.push_back(static_cast<uint8_t>(decoded[static_cast<size_t>(i)]));
            decoded_bytes.push_back(static_cast<uint8_t>(decoded[static_cast<size_t>(i)] >> 8));
        }
        expect_ok({kDec, "-q", "-f", "--raw", "--mix", "standard", "-b", std::to_string(bits),
                   stream, out});
        EXPECT_EQ(read_file(out), decoded_bytes);
        expect_ok({kDec, "-q", "-f", "--raw", "-b", std::to_string(bits), stream, out});
        EXPECT_NE(read_file(out), decoded_bytes);
    }
}

}  // namespace
