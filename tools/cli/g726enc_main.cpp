// g726enc - encode a WAV (or raw 16-bit) file to a raw G.726 stream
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

#include "audio/quality.h"
#include "audio/resampler.h"
#include "audio/wav.h"
#include "cli/cli_io.h"
#include "cli/options.h"
#include "g726_enc.h"
#include "streams/codeword_stream.h"
#include "streams/stream_decoder.h"

namespace {

constexpr uint32_t kRate = 8000;
constexpr uint32_t kMinRate = 1000, kMaxRate = 768000;
constexpr size_t kBlockFrames = 4096;

struct Options {
    std::string input, output, rate, bits, packing = "msb";
    std::vector<std::string> names;  // as given: INPUT [OUTPUT], or INPUT...
    std::string output_option;       // -o
    bool raw = false, quiet = false, report = false, force = false, no_clobber = false;
};

// 16-bit samples at 8 kHz from a WAV file (mixed down, resampled) or from
// raw little-endian 16-bit mono.
class SampleSource {
  public:
    SampleSource(std::istream &in, bool raw) : in_(in) {
        if (raw) return;
        wav_.emplace(in);
        const wav::Format &f = wav_->format();
        // Beyond these the resampler's work and memory grow without bound
        // (1 Hz is an 8000-fold upsampling) for no recording that exists.
        if (f.sample_rate < kMinRate || f.sample_rate > kMaxRate) {
            throw wav::FormatError("sample rate " + std::to_string(f.sample_rate) +
                                   " Hz is out of range (" + std::to_string(kMinRate) + " to " +
                                   std::to_string(kMaxRate) + " Hz)");
        }
        if (f.sample_rate != kRate) resampler_ = std::make_unique<Resampler>(f.sample_rate, kRate);
    }

    // Appends up to about kBlockFrames samples; returns false at the end.
    bool read(std::vector<int16_t> &out) {
        if (!wav_) return read_raw(out);
        if (done_) return false;
        frames_.clear();
        const size_t got = wav_->read(frames_, kBlockFrames);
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
        if (!wav_) return "raw 16-bit";
        const wav::Format &f = wav_->format();
        static const char *const names[] = {"PCM", "float", "A-law", "mu-law"};
        std::string text =
            std::to_string(f.sample_rate) + " Hz" +
            (resampler_ ? " \u2192 " + std::to_string(kRate) + " Hz" : "") + ", " +
            std::to_string(f.channels) + (f.channels == 1 ? " channel, " : " channels, ") +
            std::to_string(f.bits_per_sample) + "-bit " + names[static_cast<int>(f.encoding)];
        return text;
    }
    bool truncated() const { return wav_ && wav_->truncated(); }
    bool odd_byte() const { return odd_byte_; }
    bool riff_header() const { return riff_header_; }

  private:
    static void append(const std::vector<double> &in, std::vector<int16_t> &out) {
        for (double v : in) out.push_back(wav::to_pcm16(v));
    }

    bool read_raw(std::vector<int16_t> &out) {
        bytes_.resize(2 * kBlockFrames + 1);
        size_t have = carry_ ? 1 : 0;
        if (carry_) bytes_[0] = *carry_;
        carry_.reset();
        in_.read(reinterpret_cast<char *>(bytes_.data() + have),
                 static_cast<std::streamsize>(2 * kBlockFrames - have));
        have += static_cast<size_t>(in_.gcount());
        if (have == 0) return false;
        if (first_raw_) {
            riff_header_ = have >= 4 && std::memcmp(bytes_.data(), "RIFF", 4) == 0;
            first_raw_ = false;
        }
        if (have % 2) {
            if (in_) {
                carry_ = bytes_[have - 1];
            } else {
                odd_byte_ = true;
            }
        }
        for (size_t i = 0; i + 1 < have; i += 2) {
            out.push_back(static_cast<int16_t>(bytes_[i] | bytes_[i + 1] << 8));
        }
        return true;
    }

    std::istream &in_;
    std::optional<wav::Reader> wav_;
    std::unique_ptr<Resampler> resampler_;
    std::vector<double> frames_, resampled_;
    std::vector<uint8_t> bytes_;
    std::optional<uint8_t> carry_;
    bool done_ = false, odd_byte_ = false, first_raw_ = true, riff_header_ = false;
};

// The library's encoder, with the repacking and the optional quality check
// on the stream it produces.
class Encoder {
  public:
    Encoder(int bits, Packing packing, bool measure)
        : bits_(bits),
          packing_(packing),
          measure_(measure),
          split_(bits, Packing::msb),
          repack_(bits, packing),
          decoder_(bits, Packing::msb) {
        if (g726_enc_init(&handle_) != G726_ENC_OK) throw tool::Error("out of memory");
        if (g726_enc_setFormat(handle_, &bits_) != G726_ENC_OK) {
            g726_enc_deInit(&handle_);
            throw tool::Error("the encoder refused " + std::to_string(bits_) + "-bit codewords");
        }
    }
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;
    ~Encoder() { g726_enc_deInit(&handle_); }

    // Encodes the samples; returns the bytes of the stream they complete.
    const std::vector<uint8_t> &encode(const std::vector<int16_t> &samples, bool original = true) {
        out_.clear();
        if (samples.empty()) return out_;
        if (samples.size() > 0x3FFFFFFF) throw tool::Error("block too large");
        lib_out_.resize(G726_ENC_OUTPUT_BOUND(samples.size(), bits_));
        const g726_enc_input in{samples.data(), 0, static_cast<int32_t>(2 * samples.size())};
        int count = 0;
        if (g726_enc(handle_, &in, lib_out_.data(), &count) != G726_ENC_OK) {
            throw tool::Error("encoder failed");
        }
        lib_out_.resize(static_cast<size_t>(count));
        total_samples_ += samples.size();
        if (measure_ && original)
            reference_.insert(reference_.end(), samples.begin(), samples.end());
        if (packing_ == Packing::msb && !measure_) return lib_out_;

        if (measure_) {
            decoded_.clear();
            decoder_.decode(lib_out_.data(), lib_out_.size(), decoded_);
            for (int16_t decoded : decoded_) {
                if (reference_.empty()) break;
                quality_.add(reference_.front(), decoded);
                reference_.pop_front();
            }
        }
        if (packing_ == Packing::msb) return lib_out_;
        codes_.clear();
        split_.feed(lib_out_.data(), lib_out_.size(), codes_);
        for (uint8_t code : codes_) repack_.put(code, out_);
        return out_;
    }

    // Silent samples that complete the last byte, so that the whole input
    // is in the stream: at most seven.
    std::vector<int16_t> padding() const {
        size_t n = 0;
        while ((total_samples_ + n) * static_cast<size_t>(bits_) % 8 != 0) ++n;
        return std::vector<int16_t>(n, 0);
    }

    const QualityMeter &quality() const { return quality_; }

  private:
    int bits_;
    Packing packing_;
    bool measure_;
    void *handle_ = nullptr;
    CodewordReader split_;
    CodewordWriter repack_;
    StreamDecoder decoder_;
    QualityMeter quality_;
    std::deque<int16_t> reference_;
    std::vector<uint8_t> lib_out_, out_, codes_;
    std::vector<int16_t> decoded_;
    size_t total_samples_ = 0;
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

int run(const Options &o) {
    const int bits = cli::code_bits(o.rate, o.bits);
    const Packing packing = cli::packing(o.packing);
    cli::Input input(o.input);
    std::optional<SampleSource> source;
    try {
        source.emplace(input.stream(), o.raw);
    } catch (const wav::FormatError &e) {
        const std::string what = e.what();
        const bool not_wav = what.rfind("not a WAV file", 0) == 0;
        throw tool::Error(input.name() + ": " + what +
                          (not_wav ? " (for raw 16-bit samples, give --raw)" : ""));
    }
    cli::Output output(o.output, input, {false, o.force, o.no_clobber});

    const auto start = std::chrono::steady_clock::now();
    Encoder encoder(bits, packing, o.report);
    std::vector<int16_t> samples;
    size_t total = 0, bytes = 0;
    for (;;) {
        samples.clear();
        bool more;
        try {
            more = source->read(samples);
        } catch (const std::runtime_error &e) {
            throw tool::Error(input.name() + ": " + e.what());
        }
        if (input.stream().bad())
            throw tool::Error("cannot read " + input.name() + ": " + cli::errno_text());
        total += samples.size();
        const std::vector<uint8_t> &out = encoder.encode(samples);
        output.write(out);
        bytes += out.size();
        if (!more) break;
    }
    const std::vector<uint8_t> &tail = encoder.encode(encoder.padding(), false);
    output.write(tail);
    bytes += tail.size();
    output.commit();
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The report was asked for: it is printed even with -q.
    if (o.report) print_report(input.name(), encoder.quality());
    if (o.quiet) return 0;
    if (source->truncated())
        std::fprintf(stderr, "g726enc: warning: %s: data chunk ends early\n", input.name().c_str());
    if (source->odd_byte())
        std::fprintf(stderr, "g726enc: warning: %s: odd last byte ignored\n", input.name().c_str());
    if (source->riff_header())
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
        input.name().c_str(), seconds, total, source->describe().c_str(), output.name().c_str(),
        bytes, bits * 8, packing_name(packing), elapsed > 0 ? seconds / elapsed : 0.0);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    cli::guard_standard_streams();
    std::ios::sync_with_stdio(false);
    cli::install_signal_cleanup();

    Options o;
    CLI::App app{"Encodes 16-bit PCM to a raw ITU-T G.726 ADPCM stream.", "g726enc"};
    app.add_option("INPUT", o.names,
                   "INPUT OUTPUT, or INPUT... each to INPUT's name with .g726 beside it.\n"
                   "INPUT: a WAV file, or raw 16-bit with --raw; - for standard input.\n"
                   "OUTPUT: the raw G.726 stream; - for standard output. Two names are\n"
                   "two INPUTs when the second is an existing WAV file (not with --raw)")
        ->required();
    app.add_option("-o,--output", o.output_option, "the output of the one INPUT");
    auto *rate = app.add_option("-r,--rate", o.rate, "16, 24, 32 or 40 kbit/s (default 32)");
    app.add_option("-b,--bits", o.bits, "2, 3, 4 or 5 bits per sample")->excludes(rate);
    app.add_option("-p,--packing", o.packing, "msb (aal2) or lsb (rfc3551); default msb");
    app.add_flag("--raw", o.raw, "input is raw signed 16-bit little-endian mono at 8000 Hz");
    app.add_flag("-q,--quiet", o.quiet, "print nothing but errors");
    auto *force = app.add_flag("-f,--force", o.force,
                               "replace an existing OUTPUT even if it holds a WAV or AU file");
    app.add_flag("-n,--no-clobber", o.no_clobber, "never replace an existing OUTPUT")
        ->excludes(force);
    app.add_flag("--report", o.report,
                 "also decode the stream and print its SNR and segmental SNR");
    app.set_version_flag("-V,--version", "g726enc " G726_ENC_VERSION_STRING);
    cli::use_help_text(app,
                       std::string(R"(g726enc encodes 16-bit PCM to a raw ITU-T G.726 ADPCM stream.

Usage:
  g726enc [OPTIONS] INPUT [OUTPUT]   one file; OUTPUT defaults to INPUT's name with .g726
  g726enc [OPTIONS] INPUT...         each INPUT to its name with .g726, beside it
  g726enc [OPTIONS] INPUT -o OUTPUT
  Two names are two INPUTs when the second is an existing WAV file (not with --raw).
  - is standard input or output; standard input needs -o or an OUTPUT.

Input:
  --raw                 INPUT is raw signed 16-bit little-endian mono at 8000 Hz,
                        not a WAV file
  A WAV file may hold 8, 16, 24 or 32-bit integer, 32 or 64-bit float, A-law or
  mu-law samples (WAVE_FORMAT_EXTENSIBLE too), any number of channels (mixed down
  to mono) at 1000 to 768000 Hz (resampled to 8000 Hz with libsoxr, high quality).

Output:
  -o, --output NAME     the output of the one INPUT
  -f, --force           replace an existing OUTPUT even if it holds a WAV or AU file
  -n, --no-clobber      never replace an existing OUTPUT
  The stream has no header. The last byte is completed with silent samples
  (at most seven), so that every input sample is in it.

Coding:
  -r, --rate KBITS      16, 24, 32 or 40 kbit/s (default 32)
  -b, --bits BITS       2, 3, 4 or 5 bits per sample (instead of --rate)
  -p, --packing ORDER   msb (also aal2) or lsb (also rfc3551); default msb

Other:
  --report              also decode the stream and print its SNR and segmental SNR
                        against the 8 kHz input (printed even with -q)
  -q, --quiet           print nothing but errors
  -V, --version         print the program name and version
  -h, --help            print this help

)") + cli::kPackingHelp);

    return cli::parse_and_run("g726enc", app, argc, argv, [&] {
        const cli::Naming naming{".g726", [&](const std::string &path) {
                                     const std::optional<std::string> holds =
                                         cli::container_of_file(path);
                                     return !o.raw && holds && !holds->empty();
                                 }};
        return cli::run_named("g726enc", o, naming, run);
    });
}
