// g726dec - decode a raw G.726 stream to a WAV (or raw 16-bit) file
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "cli_io.h"
#include "codeword_stream.h"
#include "g726_decoder.h"
#include "g726_enc.h"
#include "options.h"
#include "wav.h"

namespace {

constexpr uint32_t kRate = 8000;

struct Options {
    std::string input, output, rate, bits, packing = "msb";
    bool raw = false, quiet = false;
};

int run(const Options &o) {
    const int bits = cli::code_bits(o.rate, o.bits);
    const Packing packing = cli::packing(o.packing);
    cli::Input input(o.input);
    cli::Output output(o.output, o.input);

    // A WAV header needs the sample count: written as a placeholder and
    // patched at the end when the output can seek, otherwise the samples
    // are held until the end.
    const bool hold = !o.raw && !output.seekable();
    if (!o.raw && !hold) output.write(wav::pcm16_header(kRate, 1, 0));

    CodewordReader reader(bits, packing);
    G726Decoder decoder(bits);
    std::vector<uint8_t> in_bytes(8192), codes, out_bytes, held;
    std::vector<int16_t> samples;
    uint64_t total_bytes = 0, total_samples = 0;
    while (input.stream()) {
        input.stream().read(reinterpret_cast<char *>(in_bytes.data()),
                            static_cast<std::streamsize>(in_bytes.size()));
        const auto got = static_cast<size_t>(input.stream().gcount());
        if (input.stream().bad())
            throw cli::Error("cannot read " + input.name() + ": " + cli::errno_text());
        total_bytes += got;
        codes.clear();
        reader.feed(in_bytes.data(), got, codes);
        samples.clear();
        for (uint8_t code : codes) samples.push_back(decoder.decode(code));
        total_samples += samples.size();
        out_bytes.clear();
        wav::append_le16(out_bytes, samples.data(), samples.size());
        if (hold) {
            held.insert(held.end(), out_bytes.begin(), out_bytes.end());
        } else {
            output.write(out_bytes);
        }
    }
    if (!o.raw) {
        if (total_samples > 0x7FFFFFF0u)
            throw cli::Error(input.name() + ": too long for a WAV file");
        const std::vector<uint8_t> header =
            wav::pcm16_header(kRate, 1, static_cast<uint32_t>(total_samples));
        if (hold) {
            output.write(header);
            output.write(held);
        } else {
            output.patch(0, header);
        }
    }
    output.commit();

    if (!o.quiet) {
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
    app.add_option("OUTPUT", o.output, "16-bit mono 8000 Hz WAV file; - for standard output")
        ->required();
    auto *rate = app.add_option("-r,--rate", o.rate, "16, 24, 32 or 40 kbit/s (default 32)");
    app.add_option("-b,--bits", o.bits, "2, 3, 4 or 5 bits per sample")->excludes(rate);
    app.add_option("-p,--packing", o.packing, "msb (aal2) or lsb (rfc3551); default msb");
    app.add_flag("--raw", o.raw, "write raw signed 16-bit little-endian samples instead of WAV");
    app.add_flag("-q,--quiet", o.quiet, "print nothing but errors");
    app.set_version_flag("--version", G726_ENC_VERSION_STRING);
    app.footer(cli::kPackingHelp);

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        std::fprintf(stderr, "g726dec: %s\nTry 'g726dec --help' for more information.\n", e.what());
        return cli::kExitUsage;
    }
    try {
        return run(o);
    } catch (const cli::Error &e) {
        std::fprintf(stderr, "g726dec: %s\n", e.what());
        return e.exit_code();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "g726dec: %s\n", e.what());
        return cli::kExitIoError;
    }
}
