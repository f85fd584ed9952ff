// g726dec - decode a G.726 stream, raw or in a WAV or AU file, to 16-bit PCM,
// A-law or mu-law, in a WAV file or raw
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>

#include "audio/g711.h"
#include "audio/g726_file.h"
#include "audio/wav.h"
#include "cli/cli_io.h"
#include "cli/options.h"
#include "detect/detect.h"
#include "g726_dec.h"
#include "streams/codeword_stream.h"
#include "streams/stream_decoder.h"

namespace {

constexpr uint32_t kRate = 8000;

struct Options {
    std::string input, output, rate, bits, packing, format = "pcm16", mix;
    std::vector<std::string> names;  // as given: INPUT [OUTPUT], or INPUT...
    std::string output_option;       // -o
    int skip_bits = 0;
    bool skip_bits_given = false;
    bool derived_output = false;  // the output's name was derived from the input's
    bool raw_input = false, no_check = false;
    bool raw = false, quiet = false, detect = false, force = false, no_clobber = false;
};

bool is_auto(const std::string &value) {
    return cli::lower_case(value) == "auto";
}

// Whether a name ends as raw G.726 streams are named: .g726, .726, .g721,
// .g723 or .adpcm, in any case.
bool has_stream_extension(const std::string &path) {
    const std::string name = cli::lower_case(path);
    for (const char *extension : {".g726", ".726", ".g721", ".g723", ".adpcm"})
        if (name.ends_with(extension)) return true;
    return false;
}

enum class SampleFormat { pcm16, alaw, ulaw };

SampleFormat sample_format(const std::string &name) {
    const std::string value = cli::lower_case(name);
    if (value == "pcm16") return SampleFormat::pcm16;
    if (value == "alaw") return SampleFormat::alaw;
    if (value == "ulaw" || value == "mulaw") return SampleFormat::ulaw;
    throw tool::Error("format must be pcm16, alaw or ulaw, not '" + name + "'", tool::kExitUsage);
}

// The extension of a derived output name.
std::string output_extension(const Options &o) {
    if (!o.raw) return ".wav";
    switch (sample_format(o.format)) {
        case SampleFormat::alaw:
            return ".al";
        case SampleFormat::ulaw:
            return ".ul";
        default:
            return ".raw";
    }
}

// The input: a raw stream, or a WAV or AU file holding one. raw_input
// takes it as a raw stream whatever its first bytes (a stream may start
// with ".snd" or "RIFF" by chance).
class StreamInput {
  public:
    StreamInput(const std::string &path, bool raw_input) : in_(path) {
        if (raw_input) return;
        if (in_.kind() == "a RIFF file")
            throw tool::Error(name() +
                              " is a RIFF file that is not WAV; g726dec reads G.726, raw or in a "
                              "WAV or AU file");
        if (in_.kind().empty()) return;
        try {
            file_.emplace(in_.stream());
        } catch (const tool::ReadError &) {
            throw;
        } catch (const tool::Error &e) {
            throw tool::Error(name() + ": " + e.what());
        }
    }

    cli::Input &input() { return in_.input(); }
    const std::string &name() const { return in_.name(); }
    // The file the stream is in, or null for a raw stream.
    const G726FileReader *file() const { return file_ ? &*file_ : nullptr; }

    // Reads up to max bytes of the stream; 0 at its end.
    size_t read(uint8_t *out, size_t max) {
        if (!file_) return in_.read(out, max);
        const size_t got = file_->read(out, max);
        in_.check();
        return got;
    }

    // Reads on to `limit` bytes in all (or the stream's end).
    void read_to(std::vector<uint8_t> &bytes, size_t limit) {
        const size_t have = bytes.size();
        bytes.resize(std::max(limit, have));
        bytes.resize(have + read(bytes.data() + have, bytes.size() - have));
    }

  private:
    cli::HeadedInput in_;
    std::optional<G726FileReader> file_;
};

// Reads on while the verdict is not clear (judge_until_clear).
template <class Judge>
Detection read_until_clear(StreamInput &in, std::vector<uint8_t> &prefix, Judge &&judge) {
    return judge_until_clear(
        prefix, [&](std::vector<uint8_t> &bytes, size_t limit) { in.read_to(bytes, limit); },
        judge);
}

// The verdict on a raw stream. A rate or packing the command line gives
// limits it; one left out beside the other's auto is assumed (32 kbit/s,
// msb, as when decoding), and must be shown.
Detection detect_raw(const Options &o, StreamInput &in, std::vector<uint8_t> &prefix, bool any_rate,
                     bool any_packing) {
    const bool rate_given = !o.rate.empty() || !o.bits.empty();
    std::optional<int> bits, assumed_bits;
    if (!any_rate) (rate_given ? bits : assumed_bits) = cli::code_bits(o.rate, o.bits);
    std::optional<Packing> packing, assumed_packing;
    if (!any_packing && o.packing.empty()) assumed_packing = Packing::msb;
    if (!any_packing && !o.packing.empty()) packing = cli::packing(o.packing);
    return read_until_clear(in, prefix, [&](const std::vector<uint8_t> &bytes) {
        const Detection d = detect_format(bytes.data(), bytes.size(), bits, packing);
        return assumed_bits || assumed_packing ? confirm_assumed(d, assumed_bits, assumed_packing)
                                               : d;
    });
}

// The width a file's header gives, checked against -r or -b.
int file_bits(const Options &o, const StreamInput &in) {
    const G726FileReader &file = *in.file();
    const bool rate_given =
        !(o.rate.empty() && o.bits.empty()) && !is_auto(o.rate) && !is_auto(o.bits);
    if (rate_given && cli::code_bits(o.rate, o.bits) != file.bits())
        throw tool::Error(in.name() + ": its " + file.kind() + " header says " +
                          std::to_string(file.bits() * 8) + " kbit/s, not " +
                          std::to_string(cli::code_bits(o.rate, o.bits) * 8) +
                          "; leave -r out, or give -r " + std::to_string(file.bits() * 8));
    return file.bits();
}

// ", packing=msb mix=library recorded", as much of it as the file records.
std::string recorded_text(const G726FileReader &file) {
    std::string record;
    if (!file.recorded_packing().empty()) record += " packing=" + file.recorded_packing();
    if (!file.recorded_mix().empty()) record += " mix=" + file.recorded_mix();
    return record.empty() ? record : "," + record + " recorded";
}

// Where the packing a file is taken to have comes from, for messages.
std::string packing_source(const G726FileReader &file) {
    return file.recorded_packing().empty()
               ? std::string("the usual order of ") + file.kind() + " files"
               : "recorded in the file";
}

Detection detect_file_packing(StreamInput &in, std::vector<uint8_t> &prefix, int bits) {
    return read_until_clear(in, prefix, [&](const std::vector<uint8_t> &bytes) {
        return detect_packing(bytes.data(), bytes.size(), bits);
    });
}

// The readings in their rank: by the rate stage's score of their width and
// offset (the better of its two packings), then by the packing stage's.
void print_ranking(const Detection &d) {
    for (const Reading &r : d.ranked) {
        std::printf(
            "%-24s score %7.3f packing %7.3f  (predictability %.3f, correlation %.3f, clipped "
            "%.1f%%, cyclic %.2f dB, seam %.3f, %zu samples)\n",
            reading_name(r).c_str(), r.group_score, r.packing_score, r.f.ll, r.f.r1,
            100 * r.f.clipped, r.f.cyclic, r.f.seam, r.samples);
    }
}

void print_verdict(const Detection &d) {
    std::printf("%s\n", verdict_line(d).c_str());
}

// A verdict made on a shorter step of the stream than was read: its
// readings are scored on that step, and more of the stream did not matter.
void print_judged(const Options &o, const StreamInput &in, const Detection &d,
                  const std::vector<uint8_t> &prefix) {
    if (!o.quiet && d.bytes_judged < prefix.size())
        std::fprintf(stderr, "g726dec: %s: clear on its first %zu bytes\n", in.name().c_str(),
                     d.bytes_judged);
}

int run_detect(const Options &o) {
    if (!o.output.empty()) throw tool::Error("--detect writes no OUTPUT", tool::kExitUsage);
    StreamInput in(o.input, o.raw_input);
    std::vector<uint8_t> prefix;
    if (const G726FileReader *file = in.file()) {
        const int bits = file_bits(o, in);
        const Detection d = detect_file_packing(in, prefix, bits);
        if (!o.quiet) {
            std::fprintf(stderr, "g726dec: %s: %s %s file of %d kbit/s G.726%s\n",
                         in.name().c_str(), std::strcmp(file->kind(), "AU") == 0 ? "an" : "a",
                         file->kind(), bits * 8, recorded_text(*file).c_str());
        }
        print_judged(o, in, d, prefix);
        print_verdict(d);
        print_ranking(d);
    } else {
        const Detection d = detect_raw(
            o, in, prefix, (o.rate.empty() && o.bits.empty()) || is_auto(o.rate) || is_auto(o.bits),
            o.packing.empty() || is_auto(o.packing));
        print_judged(o, in, d, prefix);
        print_verdict(d);
        print_ranking(d);
    }
    cli::finish_standard_output();
    return 0;
}

// The options that force a reading, for messages: "-r 32 -p lsb".
std::string forcing_options(const Reading &r) {
    return "-r " + std::to_string(r.bits * 8) + " -p " + packing_name(r.packing) +
           (r.align ? " --skip-bits " + std::to_string(r.align) : "");
}

bool is_reading(const Reading &r, int bits, Packing packing, int align) {
    return r.bits == bits && r.packing == packing && r.align == align;
}

// "not G.726: reads as ...", with what to do about it where that is plain.
std::string foreign_message(const std::string &what) {
    const bool pcm = what.find("PCM") != std::string::npos;
    const bool little = what.find("little") != std::string::npos;
    return "not G.726: reads as " + what +
           (pcm ? std::string("; nothing decoded (to encode it: g726enc --raw") +
                      (little ? "" : " --raw-format s16be") + ")"
                : std::string("; nothing decoded"));
}

// Under a rate and packing given or defaulted: the stream's first bytes
// measured, and one warning where they plainly read as something else
// (PCM, text, another reading). The stream is decoded as told all the same.
void check_told_reading(StreamInput &in, std::vector<uint8_t> &prefix, int bits, Packing packing,
                        int skip_bits) {
    in.read_to(prefix, kDetectBytes);
    const Detection d = detect_format(prefix.data(), prefix.size());
    Reading as_told{};
    as_told.bits = bits, as_told.packing = packing, as_told.align = skip_bits;
    const std::string told = reading_name(as_told);
    if (!d.foreign.empty()) {
        std::fprintf(stderr,
                     "g726dec: warning: %s: reads as %s, not G.726; decoded as %s as told (the "
                     "output will be noise)\n",
                     in.name().c_str(), d.foreign.c_str(), told.c_str());
        return;
    }
    if (!d.rate_known && d.reason == kNoCodedAudio) {
        std::fprintf(stderr,
                     "g726dec: warning: %s: %s, so it may not be G.726; decoded as %s as told\n",
                     in.name().c_str(), kNoCodedAudio, told.c_str());
        return;
    }
    if (!d.clear) return;
    const Reading &r = d.ranked.front();
    if (is_reading(r, bits, packing, skip_bits)) return;
    std::fprintf(stderr,
                 "g726dec: warning: %s: reads clearly as %s, not %s; decoded as told (give %s, "
                 "or --rate auto --packing auto)\n",
                 in.name().c_str(), reading_name(r).c_str(), told.c_str(),
                 forcing_options(r).c_str());
}

// The reading of a raw stream with --rate auto or --packing auto: the
// detector's, on a clear verdict only.
Reading detected_reading(const Options &o, StreamInput &in, std::vector<uint8_t> &prefix,
                         bool auto_rate, bool auto_packing) {
    const Detection d = detect_raw(o, in, prefix, auto_rate, auto_packing);
    if (!d.foreign.empty()) throw tool::Error(in.name() + ": " + foreign_message(d.foreign));
    if (d.outside) throw tool::Error(in.name() + ": " + d.reason);
    if (!d.clear) {
        std::string message = "cannot tell the reading of " + in.name() + " (";
        if (!d.known) {
            message += d.reason;
        } else {
            message += "best " + reading_name(d.ranked[0]) + ", then " + reading_name(d.ranked[1]) +
                       ", margin " + std::to_string(d.margin).substr(0, 5);
        }
        message += "); force one with -r and -p";
        if (d.known) {
            message += ", for example " + forcing_options(d.ranked[0]) + " or " +
                       forcing_options(d.ranked[1]);
        }
        throw tool::Error(message);
    }
    if (!o.quiet) {
        // A packing given is decoded as given where the stream does not
        // clearly show another: it was not detected.
        const bool packing_given = !auto_packing && !o.packing.empty();
        std::fprintf(stderr, "g726dec: %s: detected %s (%smargin %.3f)\n", in.name().c_str(),
                     reading_name(d.ranked.front()).c_str(),
                     packing_given ? "the packing as given; " : "", d.margin);
        // The caller's word holds, but a stream that, with every reading
        // compared, leans to another is worth a word.
        const bool limited = !auto_rate || !auto_packing;
        const Detection all = limited ? detect_format(prefix.data(), prefix.size()) : d;
        const Reading &chosen = d.ranked.front();
        if (all.known && !is_reading(all.ranked.front(), chosen.bits, chosen.packing, chosen.align))
            std::fprintf(stderr,
                         "g726dec: warning: %s: with every reading compared it leans to %s "
                         "(margin %.3f, not clear); decoded as %s as the options say (if it "
                         "sounds like noise, give %s)\n",
                         in.name().c_str(), reading_name(all.ranked.front()).c_str(), all.margin,
                         reading_name(chosen).c_str(), forcing_options(all.ranked.front()).c_str());
    }
    return d.ranked.front();
}

// The packing of a WAV or AU file without -p, or with -p auto. One that
// g726enc recorded is the writer's word, and holds: the detector can be
// confidently wrong on steady tones, so its contrary verdict only warns.
// Without a record, -p auto takes the detector's clear verdict and decodes
// nothing without one; otherwise the format's usual order is taken unless
// the data plainly reads in the other.
Packing file_packing(const Options &o, StreamInput &in, std::vector<uint8_t> &prefix, int bits,
                     bool auto_packing) {
    const G726FileReader &file = *in.file();
    const std::string &recorded = file.recorded_packing();
    const Packing expected = *parse_packing(recorded.empty() ? file.usual_packing() : recorded);
    const Detection d = detect_file_packing(in, prefix, bits);
    if (auto_packing && recorded.empty()) {
        if (!d.clear)
            throw tool::Error(
                "cannot tell the packing of " + in.name() + " (" +
                (d.known ? "margin " + std::to_string(d.margin).substr(0, 5) : d.reason) +
                "); give -p msb or -p lsb");
        if (!o.quiet)
            std::fprintf(stderr, "g726dec: %s: detected %s packing (margin %.3f)\n",
                         in.name().c_str(), packing_name(d.ranked.front().packing), d.margin);
        return d.ranked.front().packing;
    }
    const Packing other = other_packing(expected);
    const bool contrary = d.clear && d.ranked.front().packing != expected;
    if (contrary && recorded.empty()) {
        throw tool::Error(in.name() + ": reads as " + packing_name(other) + ", not " +
                          packing_name(expected) + " (" + packing_source(file) + "): give -p " +
                          packing_name(other) + " to decode it so, or -p " +
                          packing_name(expected));
    }
    if (o.quiet) return expected;
    if (contrary) {
        std::fprintf(stderr,
                     "g726dec: warning: %s: the data reads more like %s than the %s recorded in "
                     "the file; decoded as %s (if it sounds like noise, give -p %s)\n",
                     in.name().c_str(), packing_name(other), packing_name(expected),
                     packing_name(expected), packing_name(other));
    } else if (!d.clear && recorded.empty()) {
        std::fprintf(stderr,
                     "g726dec: warning: %s: the data does not show its bit order; decoded as %s, "
                     "%s (if it sounds like noise, give -p %s)\n",
                     in.name().c_str(), packing_name(expected), packing_source(file).c_str(),
                     packing_name(other));
    }
    return expected;
}

// The mix to decode with: --mix, or the one the file records, or the
// library's. A --mix that contradicts the record is obeyed, with a warning.
bool decoding_mix(const Options &o, const StreamInput &in) {
    const std::string recorded = in.file() ? in.file()->recorded_mix() : "";
    if (o.mix.empty()) return recorded == "standard";
    const bool standard = cli::standard_mix(o.mix);
    if (!o.quiet && !recorded.empty() && (recorded == "standard") != standard)
        std::fprintf(stderr,
                     "g726dec: warning: %s: the file records mix=%s; decoded with the %s mix as "
                     "--mix says\n",
                     in.name().c_str(), recorded.c_str(), standard ? "standard" : "library");
    return standard;
}

// Turns the decoder's output (16-bit samples, or G.711 bytes) into the
// output's bytes.
void append_samples(SampleFormat format, const std::vector<int16_t> &samples,
                    std::vector<uint8_t> &out) {
    if (format == SampleFormat::pcm16) {
        wav::append_le16(out, samples.data(), samples.size());
        return;
    }
    for (int16_t code : samples) out.push_back(static_cast<uint8_t>(code));
}

// The WAV header of `samples` samples of the format; unknown length for a
// stream written to a pipe.
std::vector<uint8_t> wav_header(SampleFormat format, uint32_t rate, uint64_t samples,
                                bool unknown_length) {
    if (format == SampleFormat::pcm16) {
        return unknown_length ? wav::pcm16_stream_header(rate, 1)
                              : wav::pcm16_header(rate, 1, static_cast<uint32_t>(samples));
    }
    const uint16_t tag = format == SampleFormat::alaw ? wav::kFormatAlaw : wav::kFormatMulaw;
    const auto n = static_cast<uint32_t>(samples);
    return wav::coded_header(tag, 8, rate, unknown_length ? 0xFFFFFFFFu : n, n);
}

// Holds back the samples past the count a file records, so that the
// silent samples an encoder added to complete the last byte (at most
// seven) are not written. Where more than that follow the count, the
// count is not this stream's, and every sample is written.
class PaddingTrim {
  public:
    explicit PaddingTrim(std::optional<uint64_t> samples)
        : trimming_(samples.has_value()), left_(samples.value_or(0)) {}

    // Takes the next samples of the stream and leaves those to write.
    void pass(std::vector<int16_t> &samples) {
        if (!trimming_) return;
        const size_t within = static_cast<size_t>(std::min<uint64_t>(left_, samples.size()));
        left_ -= within;
        held_.insert(held_.end(), samples.begin() + static_cast<long>(within), samples.end());
        samples.resize(within);
        if (held_.size() > kMaxPadding) {
            samples.insert(samples.end(), held_.begin(), held_.end());
            held_.clear();
            trimming_ = false;
        }
    }

  private:
    static constexpr size_t kMaxPadding = 7;
    bool trimming_;
    uint64_t left_;
    std::vector<int16_t> held_;
};

int run(const Options &o) {
    if (o.detect) return run_detect(o);
    const SampleFormat format = sample_format(o.format);
    if (!o.mix.empty()) cli::standard_mix(o.mix);
    const bool auto_rate = is_auto(o.rate) || is_auto(o.bits);
    const bool auto_packing = is_auto(o.packing);
    // Usage errors first, before the input is opened.
    int bits = auto_rate ? 0 : cli::code_bits(o.rate, o.bits);
    const bool packing_given = !o.packing.empty() && !auto_packing;
    Packing packing = packing_given ? cli::packing(o.packing) : Packing::msb;
    if (o.skip_bits_given && (auto_rate || auto_packing))
        throw tool::Error(
            "--skip-bits is what --rate auto and --packing auto find; give it with -r and -p",
            tool::kExitUsage);
    StreamInput in(o.input, o.raw_input);
    const G726FileReader *file = in.file();
    if (file) bits = file_bits(o, in);
    int skip_bits = o.skip_bits;
    if (skip_bits < 0 || (bits != 0 && skip_bits >= bits))
        throw tool::Error("--skip-bits must be 0 to " + std::to_string(std::max(bits, 2) - 1) +
                              " at " + std::to_string(std::max(bits, 2) * 8) + " kbit/s",
                          tool::kExitUsage);
    // The start of the stream is read first where a verdict needs it, and
    // then decoded with the rest.
    std::vector<uint8_t> prefix;
    if (file) {
        if (!packing_given) packing = file_packing(o, in, prefix, bits, auto_packing);
    } else if (auto_rate || auto_packing) {
        const Reading r = detected_reading(o, in, prefix, auto_rate, auto_packing);
        bits = r.bits;
        packing = r.packing;
        skip_bits = r.align;
    } else if (!o.quiet && !o.no_check) {
        check_told_reading(in, prefix, bits, packing, skip_bits);
    }
    const uint32_t rate = file ? file->sample_rate() : kRate;
    cli::Output output(o.output, in.input(), {o.derived_output, o.force, o.no_clobber});

    // A WAV header needs the sample count: written as a placeholder and
    // patched at the end when the output can seek; a pipe gets the header
    // of a stream of unknown length instead.
    const bool streaming = !o.raw && !output.seekable();
    if (!o.raw) output.write(wav_header(format, rate, 0, streaming));

    // G.711 comes from the decoder itself, with the synchronous coding
    // adjustment, so that the stream survives another encoding.
    StreamDecoder decoder(bits, packing, skip_bits, decoding_mix(o, in),
                          format == SampleFormat::alaw   ? DecodedAs::alaw
                          : format == SampleFormat::ulaw ? DecodedAs::ulaw
                                                         : DecodedAs::pcm16);
    PaddingTrim trim(file ? file->recorded_samples() : std::nullopt);
    std::vector<uint8_t> in_bytes = std::move(prefix), out_bytes;
    std::vector<int16_t> samples;
    uint64_t total_bytes = 0, total_samples = 0;
    for (bool more = true; more;) {
        if (in_bytes.empty()) {
            in_bytes.resize(8192);
            in_bytes.resize(in.read(in_bytes.data(), in_bytes.size()));
            more = !in_bytes.empty();
        }
        total_bytes += in_bytes.size();
        samples.clear();
        decoder.decode(in_bytes.data(), in_bytes.size(), samples);
        if (!more) decoder.finish(samples);
        trim.pass(samples);
        total_samples += samples.size();
        out_bytes.clear();
        append_samples(format, samples, out_bytes);
        output.write(out_bytes);
        in_bytes.clear();
    }
    if (!o.raw && !streaming) {
        const uint64_t data_bytes = total_samples * (format == SampleFormat::pcm16 ? 2 : 1);
        // The RIFF size, the headers and the data, must fit 32 bits.
        if (data_bytes + wav_header(format, rate, 0, false).size() > 0xFFFFFFFFu)
            throw tool::Error(in.name() + ": too long for a WAV file");
        if (data_bytes % 2) output.write(std::vector<uint8_t>{0});  // RIFF's pad byte
        output.patch(0, wav_header(format, rate, total_samples, false));
    }
    output.commit();

    if (!o.quiet) {
        if (file && !file->note().empty())
            std::fprintf(stderr, "g726dec: warning: %s: %s\n", in.name().c_str(),
                         file->note().c_str());
        if (file && file->truncated())
            std::fprintf(stderr, "g726dec: warning: %s: data ends before its header says\n",
                         in.name().c_str());
        if (total_bytes == 0)
            std::fprintf(stderr, "g726dec: warning: %s: empty stream; no samples decoded\n",
                         in.name().c_str());
        std::fprintf(stderr, "%s: %llu bytes, %d kbit/s, %s packing -> %s: %llu samples, %.2f s\n",
                     in.name().c_str(), static_cast<unsigned long long>(total_bytes), bits * 8,
                     packing_name(packing), output.name().c_str(),
                     static_cast<unsigned long long>(total_samples),
                     static_cast<double>(total_samples) / rate);
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    cli::guard_standard_streams();
    std::ios::sync_with_stdio(false);
    cli::install_signal_cleanup();

    Options o;
    CLI::App app{"Decodes an ITU-T G.726 ADPCM stream to 16-bit PCM, A-law or mu-law.", "g726dec"};
    app.add_option("INPUT", o.names, "INPUT OUTPUT, or INPUT... each to a name derived from it")
        ->required();
    app.add_option("-o,--output", o.output_option, "the output of the one INPUT");
    auto *rate =
        app.add_option("-r,--rate", o.rate, "16, 24, 32 or 40 kbit/s, or auto (default 32)");
    app.add_option("-b,--bits", o.bits, "2, 3, 4 or 5 bits per sample, or auto")->excludes(rate);
    app.add_option("-p,--packing", o.packing, "msb (aal2), lsb (rfc3551) or auto; default msb");
    app.add_option("--skip-bits", o.skip_bits, "bits before the first whole codeword");
    app.add_option("--mix", o.mix, "library or standard (default: as recorded, or library)");
    app.add_option("--format", o.format, "pcm16, alaw or ulaw (default pcm16)");
    app.add_flag("--detect", o.detect, "tell the rate and packing of INPUT; write no OUTPUT");
    app.add_flag("--raw", o.raw, "write raw samples instead of a WAV file");
    app.add_flag("--raw-input", o.raw_input,
                 "INPUT is a raw G.726 stream, whatever its first bytes");
    app.add_flag("--no-check", o.no_check,
                 "decode at once, without measuring what the stream reads as");
    app.add_flag("-q,--quiet", o.quiet, "print nothing but errors");
    auto *force =
        app.add_flag("-f,--force", o.force, "replace an existing OUTPUT, even a recording");
    app.add_flag("-n,--no-clobber", o.no_clobber, "never replace an existing OUTPUT")
        ->excludes(force);
    app.set_version_flag("-V,--version", "g726dec " G726_DEC_VERSION_STRING);
    cli::use_help_text(
        app,
        std::string(R"(g726dec decodes an ITU-T G.726 ADPCM stream to 16-bit PCM, A-law or mu-law.

Usage:
  g726dec [OPTIONS] INPUT [OUTPUT]   one file; OUTPUT defaults to a name derived from INPUT
  g726dec [OPTIONS] INPUT...         each INPUT to its derived name, beside it
  g726dec [OPTIONS] INPUT -o OUTPUT
  g726dec --detect [-r KBITS] [-p ORDER] INPUT
  A derived name is INPUT's with its extension (and a .g726 before it) replaced by
  .wav, or with --raw by .raw, .al or .ul; x.wav itself becomes x.decoded.wav.
  Two names are two INPUTs when the second is an existing WAV or AU file of G.726,
  or a file named .g726, .726, .g721, .g723 or .adpcm. - is standard input or
  output; standard input needs -o or an OUTPUT.
  A derived name never replaces an existing file; a name given replaces one as >
  would, but not a WAV, RIFF or AU file; -f replaces any, -n none. A batch that
  would write one file twice, or over one of its inputs, writes nothing.

Input:
  A raw G.726 stream, or a WAV file (format tag 0x0045 or 0x0064) or AU file
  (encodings 23, 25, 26) holding one. A file's header gives the rate; its packing
  is the one g726enc recorded in it, or else the format's usual one (msb for WAV,
  lsb for AU), and such a file whose data plainly reads in the other order is
  refused unless -p is given. Any other WAV, RIFF or AU file is refused.
  --raw-input           INPUT is a raw stream, even where its first bytes look
                        like a WAV or AU header

Output:
  -o, --output NAME     the output of the one INPUT
  --format FORMAT       pcm16 (16-bit PCM, the default), alaw or ulaw (G.711)
  --raw                 write raw samples (16-bit little-endian, or one byte of
                        G.711 each) instead of a WAV file
  -f, --force           replace an existing file at the output's name, whatever
                        it holds, derived or given
  -n, --no-clobber      never replace an existing file
  Output is mono at 8000 Hz (or the rate a WAV or AU header gives).

Coding:
  -r, --rate KBITS      16, 24, 32 or 40 kbit/s, or auto (default 32)
  -b, --bits BITS       2, 3, 4 or 5 bits per sample, or auto (instead of --rate)
  -p, --packing ORDER   msb (also aal2), lsb (also rfc3551) or auto; default msb
  --skip-bits N         bits before the first whole codeword of a stream cut at 24
                        or 40 kbit/s (0 .. bits - 1; default 0); --rate auto finds it
  --mix MIX             library or standard: the scale-factor mix of the coder that
                        wrote the stream (default: the one a WAV or AU file records,
                        else library)

Detection:
  --detect              tell the rate and packing of INPUT and write no output: the
                        first line of standard output is the verdict (rate=R
                        packing=P [skip-bits=N] margin=M clear|narrow; packing=unknown
                        when only the rate stands out; 'cannot tell (why)'; or
                        'not G.726: reads as WHAT'),
                        then the readings ranked by their scores;
                        -r or -p limit the verdict to their readings (a stream
                        that clearly reads as another is named so)
  With --detect, or --rate auto / --packing auto, every reading (rate, packing,
  and at 24 and 40 kbit/s the bit offset of the first whole codeword) is decoded
  and scored for how much it sounds like coded audio rather than codec noise,
  from the first 25000 bytes, read on up to a minute while the verdict is not
  clear. A stream that plainly is not G.726 (16-bit PCM, text, an Ogg file, ...)
  is named so ('not G.726: reads as ...') and never decoded by auto.
  auto decodes only on a clear verdict; otherwise it names the best
  readings and the options that force one. --rate auto alone keeps -p and
  --packing auto alone keeps -r: a stream that plainly reads otherwise is named
  and not decoded. A packing given is decoded as given where the stream does not
  show its own; a default (msb, 32 kbit/s) only where the stream clearly reads
  so. For a WAV or AU file only the two packings of the header's rate are
  scored.

  Decoding a raw stream as told (rate and packing given or defaulted), its first
  25000 bytes are measured first, and one warning names what they plainly read
  as instead (PCM, text, no G.726, or clearly another reading and its options).
  --no-check            decode at once, without that measurement

Other:
  -q, --quiet           print nothing but errors
  -V, --version         print the program name and version
  -h, --help            print this help

)") + cli::kPackingHelp +
            "\n" + cli::kMixHelp);

    return cli::parse_and_run("g726dec", app, argc, argv, [&] {
        o.skip_bits_given = app.count("--skip-bits") > 0;
        if (o.detect) {
            if (o.names.size() > 1 || !o.output_option.empty())
                throw tool::Error("--detect writes no OUTPUT", tool::kExitUsage);
            o.input = o.names.front();
            return run(o);
        }
        const cli::Naming naming{
            output_extension(o), [&](const std::string &path) {
                const std::optional<std::string> holds = cli::container_of_file(path);
                if (!holds) return false;
                return holds->empty() ? has_stream_extension(path) : file_holds_g726(path);
            }};
        return cli::run_named("g726dec", o, naming, run);
    });
}
