// g726dec - decode a raw G.726 stream to a WAV (or raw 16-bit) file
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli_io.h"
#include "codeword_stream.h"
#include "detect.h"
#include "g726_enc.h"
#include "options.h"
#include "stream_decoder.h"
#include "wav.h"

namespace {

constexpr uint32_t kRate = 8000;

struct Options {
    std::string input, output, rate, bits, packing;
    bool raw = false, quiet = false, detect = false;
};

// The margin between the best and the next reading's score from which a
// verdict is clear; below it the detector names its best but decodes nothing.
constexpr double kClearMargin = 0.15;
// A RIFF/WAVE header is 12 bytes.
constexpr size_t kRiffBytes = 12;

bool is_auto(const std::string &value) {
    return cli::lower_case(value) == "auto";
}

// Up to `limit` bytes from the start of the input.
std::vector<uint8_t> read_prefix(cli::Input &input, size_t limit) {
    std::vector<uint8_t> bytes(limit);
    input.stream().read(reinterpret_cast<char *>(bytes.data()),
                        static_cast<std::streamsize>(limit));
    bytes.resize(static_cast<size_t>(input.stream().gcount()));
    if (input.stream().bad())
        throw cli::Error("cannot read " + input.name() + ": " + cli::errno_text());
    if (bytes.size() >= kRiffBytes && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
        std::memcmp(bytes.data() + 8, "WAVE", 4) == 0) {
        throw cli::Error(input.name() + " is a WAV file; g726dec reads raw G.726");
    }
    return bytes;
}

// The readings to try: all of them, or those of the rate or packing the
// command line fixes.
Detection detect(const Options &o, const std::vector<uint8_t> &prefix, bool any_rate,
                 bool any_packing) {
    return detect_format(
        prefix.data(), prefix.size(),
        any_rate ? std::nullopt : std::optional<int>(cli::code_bits(o.rate, o.bits)),
        any_packing ? std::nullopt : std::optional<Packing>(cli::packing(o.packing)));
}

bool clear(const Detection &d) {
    return d.known && d.margin >= kClearMargin;
}

void print_ranking(const Detection &d) {
    for (const Reading &r : d.ranked) {
        std::printf(
            "%-16s score %6.3f  (correlation %.3f, clipped %.1f%%, cyclic %.2f dB, seam %.3f, %zu "
            "samples)\n",
            reading_name(r).c_str(), r.score, r.r1, 100 * r.clipped, r.cyclic, r.seam, r.samples);
    }
}

int run_detect(const Options &o) {
    if (!o.output.empty()) throw cli::Error("--detect writes no OUTPUT", cli::kExitUsage);
    cli::Input input(o.input);
    const std::vector<uint8_t> prefix = read_prefix(input, kDetectBytes);
    const Detection d =
        detect(o, prefix, (o.rate.empty() && o.bits.empty()) || is_auto(o.rate) || is_auto(o.bits),
               o.packing.empty() || is_auto(o.packing));
    if (d.known) {
        const Reading &best = d.ranked.front();
        std::printf("rate=%d packing=%s margin=%.3f %s\n", best.bits * 8,
                    packing_name(best.packing), d.margin, clear(d) ? "clear" : "narrow");
    } else {
        std::printf("cannot tell (%s)\n", d.reason.c_str());
    }
    print_ranking(d);
    return 0;
}

// The options that force a reading, for messages: "-r 32 -p lsb".
std::string forcing_options(const Reading &r) {
    return "-r " + std::to_string(r.bits * 8) + " -p " + packing_name(r.packing);
}

int run(const Options &o) {
    if (o.detect) return run_detect(o);
    if (o.output.empty()) throw cli::Error("OUTPUT is required", cli::kExitUsage);
    const bool auto_rate = is_auto(o.rate) || is_auto(o.bits);
    const bool auto_packing = is_auto(o.packing);
    int bits = auto_rate ? 0 : cli::code_bits(o.rate, o.bits);
    Packing packing = auto_packing || o.packing.empty() ? Packing::msb : cli::packing(o.packing);
    cli::Input input(o.input);

    // The start of the stream is read first, to refuse a WAV file and for
    // detection, and then decoded with the rest.
    std::vector<uint8_t> prefix =
        read_prefix(input, auto_rate || auto_packing ? kDetectBytes : kRiffBytes);
    if (auto_rate || auto_packing) {
        const Detection d = detect(o, prefix, auto_rate, auto_packing);
        if (!clear(d)) {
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
            throw cli::Error(message);
        }
        bits = d.ranked.front().bits;
        packing = d.ranked.front().packing;
        if (!o.quiet) {
            std::fprintf(stderr, "g726dec: %s: detected %s (margin %.3f)\n", input.name().c_str(),
                         reading_name(d.ranked.front()).c_str(), d.margin);
        }
    }
    cli::Output output(o.output, input);

    // A WAV header needs the sample count: written as a placeholder and
    // patched at the end when the output can seek; a pipe gets the header
    // of a stream of unknown length instead.
    const bool streaming = !o.raw && !output.seekable();
    if (!o.raw) {
        output.write(streaming ? wav::pcm16_stream_header(kRate, 1)
                               : wav::pcm16_header(kRate, 1, 0));
    }

    StreamDecoder decoder(bits, packing);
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
                throw cli::Error("cannot read " + input.name() + ": " + cli::errno_text());
        }
        first = false;
        total_bytes += got;
        samples.clear();
        decoder.decode(in_bytes.data(), got, samples);
        total_samples += samples.size();
        out_bytes.clear();
        wav::append_le16(out_bytes, samples.data(), samples.size());
        output.write(out_bytes);
    }
    if (!o.raw && !streaming) {
        if (total_samples > 0x7FFFFFF0u)
            throw cli::Error(input.name() + ": too long for a WAV file");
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
    std::ios::sync_with_stdio(false);
    cli::install_signal_cleanup();

    Options o;
    CLI::App app{"Decodes a raw ITU-T G.726 ADPCM stream to 16-bit PCM.", "g726dec"};
    app.add_option("INPUT", o.input, "raw G.726 stream; - for standard input")->required();
    app.add_option("OUTPUT", o.output, "16-bit mono 8000 Hz WAV file; - for standard output");
    auto *rate =
        app.add_option("-r,--rate", o.rate, "16, 24, 32 or 40 kbit/s, or auto (default 32)");
    app.add_option("-b,--bits", o.bits, "2, 3, 4 or 5 bits per sample, or auto")->excludes(rate);
    app.add_option("-p,--packing", o.packing, "msb (aal2), lsb (rfc3551) or auto; default msb");
    app.add_flag("--detect", o.detect,
                 "tell the rate and packing of INPUT: the first line of standard output is the\n"
                 "verdict (rate=R packing=P margin=M clear|narrow, or 'cannot tell (why)'),\n"
                 "then the eight readings ranked with their scores");
    app.add_flag("--raw", o.raw, "write raw signed 16-bit little-endian samples instead of WAV");
    app.add_flag("-q,--quiet", o.quiet, "print nothing but errors");
    app.set_version_flag("-V,--version", G726_ENC_VERSION_STRING);
    app.footer(std::string(cli::kPackingHelp) +
               "\nWith --detect, or --rate auto / --packing auto, every reading is decoded and\n"
               "scored for how much it sounds like band-limited audio rather than codec noise\n"
               "(from the first 25000 bytes: 5 s at 40 kbit/s). A second of speech is enough;\n"
               "silence, noise and very short streams can leave it undecided.\n");

    return cli::parse_and_run("g726dec", app, argc, argv, [&] { return run(o); });
}
