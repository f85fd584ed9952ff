// g726dec - decode a raw G.726 stream to a WAV (or raw 16-bit) file
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <iostream>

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
    std::string input, output, rate, bits, packing;
    std::vector<std::string> names;  // as given: INPUT [OUTPUT], or INPUT...
    std::string output_option;       // -o
    int skip_bits = 0;
    bool raw = false, quiet = false, detect = false, force = false, no_clobber = false;
};

// A RIFF/WAVE header is 12 bytes.
constexpr size_t kRiffBytes = 12;

bool is_auto(const std::string &value) {
    return cli::lower_case(value) == "auto";
}

// Reads the start of the input on to `limit` bytes (or its end); refuses a
// WAV file.
void read_prefix(cli::Input &input, std::vector<uint8_t> &bytes, size_t limit) {
    const size_t have = bytes.size();
    bytes.resize(limit);
    input.stream().read(reinterpret_cast<char *>(bytes.data() + have),
                        static_cast<std::streamsize>(limit - have));
    bytes.resize(have + static_cast<size_t>(input.stream().gcount()));
    if (input.stream().bad())
        throw tool::Error("cannot read " + input.name() + ": " + cli::errno_text());
    if (bytes.size() >= kRiffBytes && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
        std::memcmp(bytes.data() + 8, "WAVE", 4) == 0) {
        throw tool::Error(input.name() + " is a WAV file; g726dec reads raw G.726");
    }
}

// The readings to try: all of them, or those of the rate or packing the
// command line fixes. The start of the stream is read on, up to a minute at
// 40 kbit/s, while the verdict is not clear.
Detection detect(const Options &o, cli::Input &input, std::vector<uint8_t> &prefix, bool any_rate,
                 bool any_packing) {
    const std::optional<int> bits =
        any_rate ? std::nullopt : std::optional<int>(cli::code_bits(o.rate, o.bits));
    // A packing left at its default is msb, as when decoding.
    const std::optional<Packing> packing =
        any_packing
            ? std::nullopt
            : std::optional<Packing>(o.packing.empty() ? Packing::msb : cli::packing(o.packing));
    for (size_t limit = kDetectBytes;; limit = std::min(4 * limit, kDetectMaxBytes)) {
        read_prefix(input, prefix, limit);
        const Detection d = detect_format(prefix.data(), prefix.size(), bits, packing);
        if (d.clear || prefix.size() < limit || limit == kDetectMaxBytes) return d;
    }
}

void print_ranking(const Detection &d) {
    for (const Reading &r : d.ranked) {
        std::printf(
            "%-24s score %7.3f  (predictability %.3f, correlation %.3f, clipped %.1f%%, cyclic "
            "%.2f dB, seam %.3f, %zu samples)\n",
            reading_name(r).c_str(), r.score, r.f.ll, r.f.r1, 100 * r.f.clipped, r.f.cyclic,
            r.f.seam, r.samples);
    }
}

int run_detect(const Options &o) {
    if (!o.output.empty()) throw tool::Error("--detect writes no OUTPUT", tool::kExitUsage);
    cli::Input input(o.input);
    std::vector<uint8_t> prefix;
    const Detection d = detect(
        o, input, prefix, (o.rate.empty() && o.bits.empty()) || is_auto(o.rate) || is_auto(o.bits),
        o.packing.empty() || is_auto(o.packing));
    if (d.known) {
        const Reading &best = d.ranked.front();
        const std::string skip =
            best.align ? " skip-bits=" + std::to_string(best.align) : std::string();
        std::printf("rate=%d packing=%s%s margin=%.3f %s\n", best.bits * 8,
                    packing_name(best.packing), skip.c_str(), d.margin,
                    d.clear ? "clear" : "narrow");
    } else {
        std::printf("cannot tell (%s)\n", d.reason.c_str());
    }
    print_ranking(d);
    cli::finish_standard_output();
    return 0;
}

// The options that force a reading, for messages: "-r 32 -p lsb".
std::string forcing_options(const Reading &r) {
    return "-r " + std::to_string(r.bits * 8) + " -p " + packing_name(r.packing) +
           (r.align ? " --skip-bits " + std::to_string(r.align) : "");
}

int run(const Options &o) {
    if (o.detect) return run_detect(o);
    const bool auto_rate = is_auto(o.rate) || is_auto(o.bits);
    const bool auto_packing = is_auto(o.packing);
    int bits = auto_rate ? 0 : cli::code_bits(o.rate, o.bits);
    Packing packing = auto_packing || o.packing.empty() ? Packing::msb : cli::packing(o.packing);
    cli::Input input(o.input);

    int skip_bits = o.skip_bits;
    if (skip_bits < 0 || (!auto_rate && skip_bits >= bits))
        throw tool::Error("--skip-bits must be 0 to " + std::to_string(bits - 1) + " at " +
                              std::to_string(bits * 8) + " kbit/s",
                          tool::kExitUsage);
    // The start of the stream is read first, to refuse a WAV file and for
    // detection, and then decoded with the rest.
    std::vector<uint8_t> prefix;
    if (!auto_rate && !auto_packing) read_prefix(input, prefix, kRiffBytes);
    if (auto_rate || auto_packing) {
        const Detection d = detect(o, input, prefix, auto_rate, auto_packing);
        if (!d.clear) {
            std::string message = "cannot tell the reading of " + input.name() + " (";
            if (!d.known) {
                message += d.reason;
            } else {
                message += "best " + reading_name(d.ranked[0]) + ", then " +
                           reading_name(d.ranked[1]) + ", margin " +
                           std::to_string(d.margin).substr(0, 5);
            }
            message += "); force one with -r and -p";
            if (d.known) {
                message += ", for example " + forcing_options(d.ranked[0]) + " or " +
                           forcing_options(d.ranked[1]);
            }
            throw tool::Error(message);
        }
        bits = d.ranked.front().bits;
        packing = d.ranked.front().packing;
        skip_bits = d.ranked.front().align;
        if (!o.quiet) {
            std::fprintf(stderr, "g726dec: %s: detected %s (margin %.3f)\n", input.name().c_str(),
                         reading_name(d.ranked.front()).c_str(), d.margin);
        }
    }
    cli::Output output(o.output, input, {!o.raw, o.force, o.no_clobber});

    // A WAV header needs the sample count: written as a placeholder and
    // patched at the end when the output can seek; a pipe gets the header
    // of a stream of unknown length instead.
    const bool streaming = !o.raw && !output.seekable();
    if (!o.raw) {
        output.write(streaming ? wav::pcm16_stream_header(kRate, 1)
                               : wav::pcm16_header(kRate, 1, 0));
    }

    StreamDecoder decoder(bits, packing, skip_bits);
    std::vector<uint8_t> in_bytes, out_bytes;
    std::vector<int16_t> samples;
    uint64_t total_bytes = 0, total_samples = 0;
    bool first = true;
    while (first || input.stream()) {
        size_t got;
        if (first) {
            in_bytes.swap(prefix);
            got = in_bytes.size();
        } else {
            in_bytes.resize(8192);
            input.stream().read(reinterpret_cast<char *>(in_bytes.data()),
                                static_cast<std::streamsize>(in_bytes.size()));
            got = static_cast<size_t>(input.stream().gcount());
            if (input.stream().bad())
                throw tool::Error("cannot read " + input.name() + ": " + cli::errno_text());
        }
        first = false;
        total_bytes += got;
        samples.clear();
        decoder.decode(in_bytes.data(), got, samples);
        if (!input.stream()) decoder.finish(samples);
        total_samples += samples.size();
        out_bytes.clear();
        wav::append_le16(out_bytes, samples.data(), samples.size());
        output.write(out_bytes);
    }
    if (!o.raw && !streaming) {
        if (total_samples > wav::kMaxPcm16Frames)
            throw tool::Error(input.name() + ": too long for a WAV file");
        output.patch(0, wav::pcm16_header(kRate, 1, static_cast<uint32_t>(total_samples)));
    }
    output.commit();

    if (!o.quiet) {
        if (total_bytes == 0)
            std::fprintf(stderr, "g726dec: warning: %s: empty stream; no samples decoded\n",
                         input.name().c_str());
        std::fprintf(stderr, "%s: %llu bytes, %d kbit/s, %s packing -> %s: %llu samples, %.2f s\n",
                     input.name().c_str(), static_cast<unsigned long long>(total_bytes), bits * 8,
                     packing_name(packing), output.name().c_str(),
                     static_cast<unsigned long long>(total_samples),
                     static_cast<double>(total_samples) / kRate);
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    cli::guard_standard_streams();
    std::ios::sync_with_stdio(false);
    cli::install_signal_cleanup();

    Options o;
    CLI::App app{"Decodes a raw ITU-T G.726 ADPCM stream to 16-bit PCM.", "g726dec"};
    app.add_option("INPUT", o.names,
                   "INPUT OUTPUT, or INPUT... each to INPUT's name with .wav (.raw with\n"
                   "--raw) beside it. INPUT: a raw G.726 stream; - for standard input.\n"
                   "OUTPUT: a 16-bit mono 8000 Hz WAV file; - for standard output. Two\n"
                   "names are two INPUTs when the second is an existing file that is not\n"
                   "a WAV file (not with --raw)")
        ->required();
    app.add_option("-o,--output", o.output_option, "the output of the one INPUT");
    auto *rate =
        app.add_option("-r,--rate", o.rate, "16, 24, 32 or 40 kbit/s, or auto (default 32)");
    app.add_option("-b,--bits", o.bits, "2, 3, 4 or 5 bits per sample, or auto")->excludes(rate);
    app.add_option("-p,--packing", o.packing, "msb (aal2), lsb (rfc3551) or auto; default msb");
    app.add_option("--skip-bits", o.skip_bits,
                   "bits before the first whole codeword of a stream cut at 24 or 40 kbit/s\n"
                   "(0 .. bits - 1; default 0); --rate auto finds it");
    app.add_flag("--detect", o.detect,
                 "tell the rate and packing of INPUT, and write no OUTPUT: the first line of\n"
                 "standard output is the verdict (rate=R packing=P [skip-bits=N] margin=M\n"
                 "clear|narrow, or 'cannot tell (why)'), then the readings ranked with their\n"
                 "scores; -r or -p limit the readings tried");
    app.add_flag("--raw", o.raw, "write raw signed 16-bit little-endian samples instead of WAV");
    app.add_flag("-q,--quiet", o.quiet, "print nothing but errors");
    auto *force = app.add_flag(
        "-f,--force", o.force,
        "replace an existing OUTPUT even if it holds another kind of file (WAV or not)");
    app.add_flag("-n,--no-clobber", o.no_clobber, "never replace an existing OUTPUT")
        ->excludes(force);
    app.set_version_flag("-V,--version", "g726dec " G726_DEC_VERSION_STRING);
    cli::use_help_text(app,
                       std::string(R"(g726dec decodes a raw ITU-T G.726 ADPCM stream to 16-bit PCM.

Usage:
  g726dec [OPTIONS] INPUT [OUTPUT]   one file; OUTPUT defaults to INPUT's name with .wav
  g726dec [OPTIONS] INPUT...         each INPUT to its name with .wav (.raw with --raw)
  g726dec [OPTIONS] INPUT -o OUTPUT
  g726dec --detect [-r KBITS] [-p ORDER] INPUT
  Two names are two INPUTs when the second is an existing file that is not a WAV
  file (not with --raw). - is standard input or output; standard input needs -o or
  an OUTPUT.

Input:
  A raw G.726 stream, without a header; a WAV file is refused.

Output:
  -o, --output NAME     the output of the one INPUT
  --raw                 write raw signed 16-bit little-endian samples instead of WAV
  -f, --force           replace an existing OUTPUT of another kind (a file that is
                        not a WAV file, or with --raw one that is)
  -n, --no-clobber      never replace an existing OUTPUT
  Output is 16-bit mono at 8000 Hz.

Coding:
  -r, --rate KBITS      16, 24, 32 or 40 kbit/s, or auto (default 32)
  -b, --bits BITS       2, 3, 4 or 5 bits per sample, or auto (instead of --rate)
  -p, --packing ORDER   msb (also aal2), lsb (also rfc3551) or auto; default msb
  --skip-bits N         bits before the first whole codeword of a stream cut at 24
                        or 40 kbit/s (0 .. bits - 1; default 0); --rate auto finds it

Detection:
  --detect              tell the rate and packing of INPUT and write no output: the
                        first line of standard output is the verdict (rate=R
                        packing=P [skip-bits=N] margin=M clear|narrow, or 'cannot
                        tell (why)'), then the readings ranked with their scores;
                        -r or -p limit the readings tried
  With --detect, or --rate auto / --packing auto, every reading (rate, packing,
  and at 24 and 40 kbit/s the bit offset of the first whole codeword) is decoded
  and scored for how much it sounds like coded audio rather than codec noise,
  from the first 25000 bytes, read on up to a minute while the verdict is not
  clear. auto decodes only on a clear verdict; otherwise it names the best
  readings and the options that force one.

Other:
  -q, --quiet           print nothing but errors
  -V, --version         print the program name and version
  -h, --help            print this help

)") + cli::kPackingHelp);

    return cli::parse_and_run("g726dec", app, argc, argv, [&] {
        if (o.detect) {
            if (o.names.size() > 1 || !o.output_option.empty())
                throw tool::Error("--detect writes no OUTPUT", tool::kExitUsage);
            o.input = o.names.front();
            return run(o);
        }
        const cli::Naming naming{o.raw ? ".raw" : ".wav", [&](const std::string &path) {
                                     const std::optional<std::string> holds =
                                         cli::container_of_file(path);
                                     return !o.raw && holds && holds->empty();
                                 }};
        return cli::run_named("g726dec", o, naming, run);
    });
}
