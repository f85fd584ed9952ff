// g726enc - encode a WAV file or raw samples to a G.726 stream, raw or in a WAV
// or AU file
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <memory>
#include <optional>

#include "audio/au.h"
#include "audio/g711.h"
#include "audio/g726_file.h"
#include "audio/quality.h"
#include "audio/resampler.h"
#include "audio/wav.h"
#include "cli/cli_io.h"
#include "cli/options.h"
#include "g726_enc.h"
#include "streams/codeword_stream.h"
#include "streams/stream_decoder.h"
#include "streams/stream_encoder.h"

namespace {

constexpr uint32_t kRate = 8000;
constexpr uint32_t kMinRate = 1000, kMaxRate = 768000;
constexpr size_t kBlockFrames = 4096;

struct Options {
    std::string input, output, rate, bits, packing = "msb", container, mix = "library";
    std::string raw_format = "s16le";
    uint32_t raw_rate = kRate;
    uint16_t raw_channels = 1;
    std::vector<std::string> names;  // as given: INPUT [OUTPUT], or INPUT...
    std::string output_option;       // -o
    bool derived_output = false;     // the output's name was derived from the input's
    bool raw = false, quiet = false, report = false, force = false, no_clobber = false;
};

// The sample layouts of raw input.
enum class RawFormat { s16le, s16be, u8, alaw, ulaw };

RawFormat raw_format(const std::string &name) {
    const std::string value = cli::lower_case(name);
    if (value == "s16le") return RawFormat::s16le;
    if (value == "s16be") return RawFormat::s16be;
    if (value == "u8") return RawFormat::u8;
    if (value == "alaw") return RawFormat::alaw;
    if (value == "ulaw" || value == "mulaw") return RawFormat::ulaw;
    throw tool::Error("raw format must be s16le, s16be, u8, alaw or ulaw, not '" + name + "'",
                      tool::kExitUsage);
}

struct RawLayout {
    RawFormat format = RawFormat::s16le;
    uint32_t rate = kRate;
    uint16_t channels = 1;
};

void check_rate(uint32_t rate) {
    // Beyond these the resampler's work and memory grow without bound
    // (1 Hz is an 8000-fold upsampling) for no recording that exists.
    if (rate < kMinRate || rate > kMaxRate) {
        throw wav::FormatError("sample rate " + std::to_string(rate) + " Hz is out of range (" +
                               std::to_string(kMinRate) + " to " + std::to_string(kMaxRate) +
                               " Hz)");
    }
}

// 16-bit samples at 8 kHz from a WAV file or raw samples of any layout,
// mixed down to one channel and resampled.
class SampleSource {
  public:
    SampleSource(std::istream &in, std::optional<RawLayout> raw) : in_(in), raw_(raw) {
        uint32_t rate;
        if (raw_) {
            rate = raw_->rate;
        } else {
            wav_.emplace(in);
            const wav::Format &f = wav_->format();
            if (f.encoding == wav::Encoding::g726)
                throw wav::FormatError("holds G.726 already; decode it with g726dec");
            rate = f.sample_rate;
        }
        check_rate(rate);
        if (rate != kRate) resampler_ = std::make_unique<Resampler>(rate, kRate);
    }

    // Appends up to about kBlockFrames samples; returns false at the end.
    bool read(std::vector<int16_t> &out) {
        if (done_) return false;
        frames_.clear();
        const size_t got = wav_ ? wav_->read(frames_, kBlockFrames) : read_raw(frames_);
        if (!resampler_) {
            append(frames_, out);
            done_ = got == 0;
            return !done_;
        }
        resampled_.clear();
        if (got == 0) {
            resampler_->flush(resampled_);
            done_ = true;
        } else {
            resampler_->process(frames_, resampled_);
        }
        append(resampled_, out);
        return true;
    }

    std::string describe() const {
        if (raw_) {
            static const char *const names[] = {"16-bit little-endian", "16-bit big-endian",
                                                "unsigned 8-bit", "A-law", "mu-law"};
            return std::string("raw ") + names[static_cast<int>(raw_->format)] + ", " +
                   std::to_string(raw_->rate) + " Hz" +
                   (resampler_ ? " \u2192 " + std::to_string(kRate) + " Hz" : "") + ", " +
                   channels_text(raw_->channels);
        }
        const wav::Format &f = wav_->format();
        return std::to_string(f.sample_rate) + " Hz" +
               (resampler_ ? " \u2192 " + std::to_string(kRate) + " Hz" : "") + ", " +
               channels_text(f.channels) + ", " + std::to_string(f.bits_per_sample) + "-bit " +
               wav::encoding_name(f.encoding);
    }
    bool truncated() const { return wav_ && wav_->truncated(); }
    bool partial_frame() const { return partial_frame_; }
    bool riff_header() const { return riff_header_; }

  private:
    static std::string channels_text(unsigned channels) {
        return std::to_string(channels) + (channels == 1 ? " channel" : " channels");
    }

    static void append(const std::vector<double> &in, std::vector<int16_t> &out) {
        for (double v : in) out.push_back(wav::to_pcm16(v));
    }

    static size_t sample_bytes(RawFormat f) {
        return f == RawFormat::s16le || f == RawFormat::s16be ? 2 : 1;
    }

    static double sample_value(RawFormat f, const uint8_t *p) {
        switch (f) {
            case RawFormat::s16le:
                return static_cast<int16_t>(p[0] | p[1] << 8) / 32768.0;
            case RawFormat::s16be:
                return static_cast<int16_t>(p[0] << 8 | p[1]) / 32768.0;
            case RawFormat::u8:
                return (p[0] - 128) / 128.0;
            case RawFormat::alaw:
                return g711::alaw_to_linear(p[0]) / 32768.0;
            case RawFormat::ulaw:
                return g711::mulaw_to_linear(p[0]) / 32768.0;
        }
        return 0;
    }

    // Frames of raw samples, mixed down; bytes of a frame that the read cut
    // are kept for the next one.
    size_t read_raw(std::vector<double> &out) {
        const size_t frame = sample_bytes(raw_->format) * raw_->channels;
        const size_t have = carry_.size();
        bytes_.swap(carry_);
        // About a megabyte at most, however many channels a frame has.
        const size_t frames_per_read =
            std::max<size_t>(1, std::min(kBlockFrames, (1u << 20) / frame));
        bytes_.resize(have + frame * frames_per_read);
        in_.read(reinterpret_cast<char *>(bytes_.data() + have),
                 static_cast<std::streamsize>(bytes_.size() - have));
        bytes_.resize(have + static_cast<size_t>(in_.gcount()));
        if (first_raw_ && !bytes_.empty()) {
            riff_header_ = bytes_.size() >= 4 && std::memcmp(bytes_.data(), "RIFF", 4) == 0;
            first_raw_ = false;
        }
        const size_t frames = bytes_.size() / frame;
        carry_.assign(bytes_.begin() + static_cast<long>(frames * frame), bytes_.end());
        if (!in_ && !carry_.empty()) {
            partial_frame_ = true;
            carry_.clear();
        }
        const size_t step = sample_bytes(raw_->format);
        for (size_t k = 0; k < frames; ++k) {
            double sum = 0;
            for (size_t c = 0; c < raw_->channels; ++c)
                sum += sample_value(raw_->format, bytes_.data() + k * frame + c * step);
            out.push_back(sum / raw_->channels);
        }
        return frames;
    }

    std::istream &in_;
    std::optional<RawLayout> raw_;
    std::optional<wav::Reader> wav_;
    std::unique_ptr<Resampler> resampler_;
    std::vector<double> frames_, resampled_;
    std::vector<uint8_t> bytes_, carry_;
    bool done_ = false, partial_frame_ = false, first_raw_ = true, riff_header_ = false;
};

// The stream encoder, with the optional quality check on the stream it
// produces.
class Encoder {
  public:
    Encoder(int bits, Packing packing, bool measure, bool standard_mix)
        : measure_(measure),
          stream_(bits, packing, standard_mix),
          decoder_(bits, packing, 0, standard_mix) {}

    // Encodes the samples; returns the bytes of the stream they complete.
    const std::vector<uint8_t> &encode(const std::vector<int16_t> &samples) {
        out_.clear();
        stream_.encode(samples.data(), samples.size(), out_);
        if (measure_) measure(samples);
        return out_;
    }

    // The bytes that complete the stream: the last byte, completed with
    // silent samples (at most seven), so that the whole input is in it.
    const std::vector<uint8_t> &finish() {
        out_.clear();
        stream_.finish(out_);
        if (measure_) measure({});
        return out_;
    }

    const QualityMeter &quality() const { return quality_; }

  private:
    // The stream's decoded samples against the input's, as they come; the
    // padding is not the input's, and is not measured.
    void measure(const std::vector<int16_t> &samples) {
        reference_.insert(reference_.end(), samples.begin(), samples.end());
        decoded_.clear();
        decoder_.decode(out_.data(), out_.size(), decoded_);
        for (int16_t decoded : decoded_) {
            if (reference_.empty()) break;
            quality_.add(reference_.front(), decoded);
            reference_.pop_front();
        }
    }

    bool measure_;
    StreamEncoder stream_;
    StreamDecoder decoder_;
    QualityMeter quality_;
    std::deque<int16_t> reference_;
    std::vector<uint8_t> out_;
    std::vector<int16_t> decoded_;
};

std::string format_db(double db) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dB", db);
    return text;
}

// The decoded stream against the 8 kHz input, in words where a figure
// would be infinite or undefined: silence has no SNR, and a signal too
// quiet for any 20 ms segment to count has no segmental SNR.
void print_report(const std::string &name, const QualityMeter &q) {
    if (!q.has_signal()) {
        std::fprintf(stderr, "%s: no signal: the input is silent, so it has no SNR\n",
                     name.c_str());
        return;
    }
    const std::string snr =
        std::isinf(q.snr_db()) ? std::string("exact (no coding noise)") : format_db(q.snr_db());
    const std::string segmental = q.has_segments() ? format_db(q.segmental_snr_db())
                                                   : std::string("none (no segment loud enough)");
    std::fprintf(stderr, "%s: SNR %s, segmental SNR %s (decoded stream against the 8 kHz input)\n",
                 name.c_str(), snr.c_str(), segmental.c_str());
}

enum class Container { raw, wav, au };

// --container, or where it is not given the output's extension: .wav, .au
// and .snd name their formats; anything else (standard output too) is raw.
Container container_of(const Options &o, const std::string &output) {
    const std::string value = cli::lower_case(o.container);
    if (value == "raw") return Container::raw;
    if (value == "wav") return Container::wav;
    if (value == "au") return Container::au;
    if (!value.empty())
        throw tool::Error("container must be raw, wav or au, not '" + o.container + "'",
                          tool::kExitUsage);
    const std::string name = cli::lower_case(output);
    if (name.ends_with(".wav")) return Container::wav;
    if (name.ends_with(".au") || name.ends_with(".snd")) return Container::au;
    return Container::raw;
}

// The header of a WAV or AU file of `bytes` bytes of the stream holding
// `samples` coded samples (both unknown when it goes to a pipe).
std::vector<uint8_t> container_header(Container c, int bits, Packing packing, bool standard_mix,
                                      uint64_t bytes, uint64_t samples, bool unknown_length) {
    return g726_file_header(
        c == Container::wav ? G726Container::wav : G726Container::au, bits,
        "g726enc " G726_ENC_VERSION_STRING, packing_name(packing),
        standard_mix ? "standard" : "library",
        unknown_length ? std::nullopt : std::optional<G726StreamSize>({bytes, samples}));
}

// The layout of raw input with --raw, its values checked before any input
// is opened; nothing for a WAV file.
std::optional<RawLayout> raw_layout(const Options &o) {
    if (!o.raw) return std::nullopt;
    if (o.raw_channels == 0)
        throw tool::Error("--raw-channels must be 1 or more", tool::kExitUsage);
    if (o.raw_rate < kMinRate || o.raw_rate > kMaxRate)
        throw tool::Error("--raw-rate must be " + std::to_string(kMinRate) + " to " +
                              std::to_string(kMaxRate) + " Hz, not " + std::to_string(o.raw_rate),
                          tool::kExitUsage);
    return RawLayout{raw_format(o.raw_format), o.raw_rate, o.raw_channels};
}

// The input's samples: a WAV file, or raw samples in the layout given.
// Other files are named for what they hold.
SampleSource open_source(cli::HeadedInput &input, std::optional<RawLayout> raw) {
    if (!raw && input.kind() == "an AU file") {
        std::optional<au::Header> h;
        try {
            h = au::read_header(input.stream());
        } catch (const tool::ReadError &) {
            throw;
        } catch (const tool::Error &e) {
            throw tool::Error(input.name() + ": " + e.what());
        }
        if (au::g726_bits(h->encoding) != 0)
            throw tool::Error(input.name() + ": holds G.726 already; decode it with g726dec");
        throw tool::Error(input.name() + ": an AU file of " + au::encoding_name(h->encoding) +
                          "; g726enc reads WAV files, or raw samples with --raw");
    }
    try {
        return SampleSource(input.stream(), raw);
    } catch (const wav::FormatError &e) {
        const std::string what = e.what();
        const bool not_wav = what.rfind("not a WAV file", 0) == 0;
        throw tool::Error(input.name() + ": " + what +
                          (not_wav ? " (for raw samples, give --raw)" : ""));
    }
}

int run(const Options &o) {
    const int bits = cli::code_bits(o.rate, o.bits);
    const Packing packing = cli::packing(o.packing);
    const bool standard_mix = cli::standard_mix(o.mix);
    const Container container = container_of(o, o.output);
    if (container == Container::au && au::g726_encoding(bits) == 0)
        throw tool::Error("AU files have no encoding for 16 kbit/s G.726; write raw or WAV",
                          tool::kExitUsage);
    const std::optional<RawLayout> raw = raw_layout(o);
    cli::HeadedInput input(o.input);
    SampleSource source = open_source(input, raw);
    cli::Output output(o.output, input.input(), {o.derived_output, o.force, o.no_clobber});

    // A header is written first and patched with the sizes at the end where
    // the output can seek; a pipe gets one of unknown length.
    const bool streaming = !output.seekable();
    if (container != Container::raw)
        output.write(container_header(container, bits, packing, standard_mix, 0, 0, streaming));

    const auto start = std::chrono::steady_clock::now();
    Encoder encoder(bits, packing, o.report, standard_mix);
    std::vector<int16_t> samples;
    size_t total = 0, bytes = 0;
    for (;;) {
        samples.clear();
        bool more;
        try {
            more = source.read(samples);
        } catch (const tool::ReadError &) {
            throw;
        } catch (const std::runtime_error &e) {
            throw tool::Error(input.name() + ": " + e.what());
        }
        input.check();
        total += samples.size();
        const std::vector<uint8_t> &out = encoder.encode(samples);
        output.write(out);
        bytes += out.size();
        if (!more) break;
    }
    const std::vector<uint8_t> &tail = encoder.finish();
    output.write(tail);
    bytes += tail.size();
    if (container != Container::raw && !streaming) {
        if (bytes > kMaxFileStreamBytes)
            throw tool::Error(input.name() + ": too long for the file");
        if (container == Container::wav && bytes % 2) output.write(std::vector<uint8_t>{0});
        output.patch(0,
                     container_header(container, bits, packing, standard_mix, bytes, total, false));
    }
    output.commit();
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The report was asked for: it is printed even with -q.
    if (o.report) print_report(input.name(), encoder.quality());
    if (o.quiet) return 0;
    if (source.truncated())
        std::fprintf(stderr, "g726enc: warning: %s: data chunk ends early\n", input.name().c_str());
    if (source.partial_frame())
        std::fprintf(stderr, "g726enc: warning: %s: incomplete last sample ignored\n",
                     input.name().c_str());
    if (source.riff_header())
        std::fprintf(
            stderr, "g726enc: warning: %s starts with a RIFF header, encoded as samples by --raw\n",
            input.name().c_str());
    if (total == 0)
        std::fprintf(stderr, "g726enc: warning: %s: no samples; the stream is empty\n",
                     input.name().c_str());
    const double seconds = static_cast<double>(total) / kRate;
    std::fprintf(
        stderr,
        "%s: %.2f s (%zu samples, %s) -> %s: %zu bytes, %d kbit/s, %s packing, %.0fx real time\n",
        input.name().c_str(), seconds, total, source.describe().c_str(), output.name().c_str(),
        bytes, bits * 8, packing_name(packing), elapsed > 0 ? seconds / elapsed : 0.0);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    cli::guard_standard_streams();
    std::ios::sync_with_stdio(false);
    cli::install_signal_cleanup();

    Options o;
    CLI::App app{"Encodes PCM to an ITU-T G.726 ADPCM stream.", "g726enc"};
    app.add_option("INPUT", o.names, "INPUT OUTPUT, or INPUT... each to a name derived from it")
        ->required();
    app.add_option("-o,--output", o.output_option, "the output of the one INPUT");
    auto *rate = app.add_option("-r,--rate", o.rate, "16, 24, 32 or 40 kbit/s (default 32)");
    app.add_option("-b,--bits", o.bits, "2, 3, 4 or 5 bits per sample")->excludes(rate);
    app.add_option("-p,--packing", o.packing, "msb (aal2) or lsb (rfc3551); default msb");
    app.add_option("--mix", o.mix, "library or standard (default library)");
    app.add_option("--container", o.container, "raw, wav or au");
    auto *raw = app.add_flag("--raw", o.raw, "input is raw samples, not a WAV file");
    app.add_option("--raw-format", o.raw_format, "s16le, s16be, u8, alaw or ulaw")->needs(raw);
    app.add_option("--raw-rate", o.raw_rate, "the raw samples' rate in Hz")->needs(raw);
    app.add_option("--raw-channels", o.raw_channels, "the raw samples' channels")->needs(raw);
    app.add_flag("-q,--quiet", o.quiet, "print nothing but errors");
    auto *force =
        app.add_flag("-f,--force", o.force, "replace an existing OUTPUT, even a recording");
    app.add_flag("-n,--no-clobber", o.no_clobber, "never replace an existing OUTPUT")
        ->excludes(force);
    app.add_flag("--report", o.report,
                 "also decode the stream and print its SNR and segmental SNR");
    app.set_version_flag("-V,--version", "g726enc " G726_ENC_VERSION_STRING);
    cli::use_help_text(
        app, std::string(
                 R"(g726enc encodes PCM to an ITU-T G.726 ADPCM stream, raw or in a WAV or AU file.

Usage:
  g726enc [OPTIONS] INPUT [OUTPUT]   one file; OUTPUT defaults to a name derived from INPUT
  g726enc [OPTIONS] INPUT...         each INPUT to its derived name, beside it
  g726enc [OPTIONS] INPUT -o OUTPUT
  A derived name is INPUT's with its extension replaced by .g726 (.g726.wav with
  --container wav, .au with --container au). Two names are two INPUTs when the
  second is an existing WAV file of audio, not of G.726 (not with --raw). - is
  standard input or output; standard input needs -o or an OUTPUT.
  A derived name never replaces an existing file; a name given replaces one as >
  would, but not a WAV, RIFF or AU file; -f replaces any, -n none. A batch that
  would write one file twice, or over one of its inputs, writes nothing.

Input:
  A WAV file may hold 8, 16, 24 or 32-bit integer, 32 or 64-bit float, A-law or
  mu-law samples (WAVE_FORMAT_EXTENSIBLE too), any number of channels (mixed down
  to mono) at 1000 to 768000 Hz (resampled to 8000 Hz with libsoxr, high quality).
  --raw                 INPUT is raw samples without a header, not a WAV file
  --raw-format FORMAT   s16le (the default), s16be, u8 (unsigned 8-bit), alaw or
                        ulaw (G.711)
  --raw-rate HZ         their sample rate, 1000 to 768000 (default 8000; resampled)
  --raw-channels N      interleaved channels, mixed down to mono (default 1)

Output:
  -o, --output NAME     the output of the one INPUT
  --container KIND      raw (no header), wav (format tag 0x0045) or au (encodings
                        23, 25, 26; not at 16 kbit/s); without it an OUTPUT named
                        *.wav is a WAV file, *.au or *.snd an AU file, anything else
                        raw. WAV and AU files record the packing, the mix and
                        the number of samples.
  -f, --force           replace an existing file at the output's name, whatever
                        it holds, derived or given
  -n, --no-clobber      never replace an existing file
  The last byte is completed with silent samples (at most seven), so that every
  input sample is in the stream.

Coding:
  -r, --rate KBITS      16, 24, 32 or 40 kbit/s (default 32)
  -b, --bits BITS       2, 3, 4 or 5 bits per sample (instead of --rate)
  -p, --packing ORDER   msb (also aal2) or lsb (also rfc3551); default msb
  --mix MIX             library (the default) or standard: the scale-factor mix of
                        the decoder the stream is meant for

Other:
  --report              also decode the stream and print its SNR and segmental SNR
                        against the 8 kHz input (printed even with -q)
  -q, --quiet           print nothing but errors
  -V, --version         print the program name and version
  -h, --help            print this help

)") + cli::kPackingHelp +
                 "\n" + cli::kMixHelp);

    return cli::parse_and_run("g726enc", app, argc, argv, [&] {
        const std::string kind = cli::lower_case(o.container);
        const cli::Naming naming{
            kind == "wav"  ? ".g726.wav"
            : kind == "au" ? ".au"
                           : ".g726",
            [&](const std::string &path) {
                const std::optional<std::string> holds = cli::container_of_file(path);
                return !o.raw && holds && *holds == "a WAV file" && !file_holds_g726(path);
            }};
        return cli::run_named("g726enc", o, naming, run);
    });
}
