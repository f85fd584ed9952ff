// options.cpp - option values shared by g726enc and g726dec
#include "cli/options.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <map>

#include "cli/cli_io.h"

namespace cli {

namespace {

bool parse_int(const std::string &text, int &value) {
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

}  // namespace

int code_bits(const std::string &rate, const std::string &bits) {
    int value = 0;
    if (!bits.empty()) {
        if (!parse_int(bits, value) || value < 2 || value > 5) {
            throw tool::Error("bits must be 2 to 5, not '" + bits + "'", tool::kExitUsage);
        }
        return value;
    }
    if (!rate.empty()) {
        if (!parse_int(rate, value) || (value != 16 && value != 24 && value != 32 && value != 40)) {
            throw tool::Error("rate must be 16, 24, 32 or 40 kbit/s, not '" + rate + "'",
                              tool::kExitUsage);
        }
        return value / 8;
    }
    return 4;
}

std::string lower_case(std::string text) {
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

Packing packing(const std::string &name) {
    if (const auto p = parse_packing(lower_case(name))) return *p;
    throw tool::Error("packing must be msb, lsb, aal2 or rfc3551, not '" + name + "'",
                      tool::kExitUsage);
}

const char *const kPackingHelp =
    "Packing orders (the same codewords, in a different bit order):\n"
    "  msb, aal2     first codeword in the most significant bits of the first byte:\n"
    "                ITU-T I.366.2 and the AAL2-G726-16/24/32/40 RTP payloads.\n"
    "  lsb, rfc3551  first codeword in the least significant bits of the first byte:\n"
    "                RFC 3551's G726-16/24/32/40 RTP payloads, which most IP cameras,\n"
    "                SIP phones and RTP peers send and expect.\n"
    "  A stream read in the wrong order decodes to noise without any error; if a\n"
    "  peer reports 'only noise', try the other order.\n";

bool standard_mix(const std::string &name) {
    const std::string value = lower_case(name);
    if (value == "standard") return true;
    if (value == "library") return false;
    throw tool::Error("mix must be library or standard, not '" + name + "'", tool::kExitUsage);
}

const char *const kMixHelp =
    "Scale-factor mixes (how the fast and slow scale factors are combined):\n"
    "  library       the whole sum shifted once, rounding down: this encoder's own\n"
    "                rule, and every stream it has written.\n"
    "  standard      the product's magnitude truncated and added with its sign, as in\n"
    "                G.726's block diagram: for streams from, or meant for, coders\n"
    "                that follow it. A stream decoded by the other rule loses a\n"
    "                fraction of a dB on most speech, and up to about 12 dB on some.\n";

namespace {

class HelpText : public CLI::FormatterBase {
  public:
    explicit HelpText(std::string text) : text_(std::move(text)) {}
    std::string make_help(const CLI::App *, std::string, CLI::AppFormatMode) const override {
        return text_;
    }

  private:
    std::string text_;
};

}  // namespace

void use_help_text(CLI::App &app, std::string text) {
    app.formatter(std::make_shared<HelpText>(std::move(text)));
}

std::string derived_name(const std::string &input, const std::string &extension) {
    const size_t slash = input.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = input.rfind('.');
    // A leading dot names a hidden file, not an extension.
    const bool has_extension = dot != std::string::npos && dot > base;
    std::string stem = has_extension ? input.substr(0, dot) : input;
    // x.g726.wav, a stream in a WAV file, is x's as much as x.g726 is.
    if (has_extension && stem.size() > base + 5 && stem.ends_with(".g726"))
        stem.resize(stem.size() - 5);
    // A name that would be the input's own (x.wav decoded to WAV) gets a mark.
    if (stem + extension == input) stem += ".decoded";
    return stem + extension;
}

namespace {

// What an output or input name is as a file, to tell two names of one
// file: its device and inode where it exists; for a name that does not
// exist yet, its directory's device and inode and its last part.
std::string file_key(const std::string &path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        return "file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    if (stat(directory_of(path).c_str(), &st) == 0)
        return "name " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + "/" +
               base_of(path);
    return "path " + path;
}

// Refuses a batch in which two runs would write one file, or a run would
// write over another's input, before any of them starts.
void check_batch(const std::vector<Job> &jobs) {
    if (jobs.size() < 2) return;
    std::map<std::string, const Job *> inputs, outputs;
    for (const Job &job : jobs) inputs.emplace(file_key(job.input), &job);
    for (const Job &job : jobs) {
        if (job.output == "-" || names_a_descriptor(job.output)) continue;
        const std::string key = file_key(job.output);
        if (const auto in = inputs.find(key); in != inputs.end() && in->second != &job)
            throw tool::Error(job.input + " would be coded to " + job.output +
                                  ", which is another input (" + in->second->input +
                                  "); nothing was written",
                              tool::kExitUsage);
        const auto [out, fresh] = outputs.emplace(key, &job);
        if (!fresh)
            throw tool::Error(out->second->input + " and " + job.input +
                                  " would both be coded to " + job.output +
                                  "; nothing was written (code them one at a time "
                                  "with -o)",
                              tool::kExitUsage);
    }
}

}  // namespace

std::vector<Job> plan_jobs(const std::vector<std::string> &names, const std::string &output_option,
                           const Naming &naming) {
    if (!output_option.empty()) {
        if (names.size() != 1)
            throw tool::Error(
                "-o names the output of one INPUT, not of " + std::to_string(names.size()),
                tool::kExitUsage);
        return {{names[0], output_option}};
    }
    if (names.size() == 2) {
        const std::string &second = names[1];
        struct stat st {};
        // A descriptor's name is an output, whatever file it is on.
        if (second == "-" || names_a_descriptor(second) || stat(second.c_str(), &st) != 0 ||
            !S_ISREG(st.st_mode) || !naming.reads_as_input(second))
            return {{names[0], second}};
    }
    std::vector<Job> jobs;
    for (const std::string &name : names) {
        if (name == "-")
            throw tool::Error("standard input needs -o NAME or an OUTPUT", tool::kExitUsage);
        jobs.push_back({name, derived_name(name, naming.extension), true});
    }
    check_batch(jobs);
    return jobs;
}

int run_jobs(const char *program, const std::vector<Job> &jobs,
             const std::function<int(const Job &)> &run_one) {
    if (jobs.size() == 1) return run_one(jobs.front());
    int status = 0;
    for (const Job &job : jobs) {
        try {
            status = std::max(status, run_one(job));
        } catch (const tool::Error &e) {
            std::fprintf(stderr, "%s: %s\n", program, e.what());
            status = std::max(status, e.exit_code());
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s: %s: %s\n", program, job.input.c_str(), e.what());
            status = std::max(status, tool::kExitFailure);
        }
    }
    return status;
}

int parse_and_run(const char *program, CLI::App &app, int argc, char **argv,
                  const std::function<int()> &run) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success &e) {
        // --help and --version: their text must reach standard output.
        errno = 0;
        const int status = app.exit(e);
        const int write_errno = errno;
        try {
            finish_standard_output(write_errno);
        } catch (const tool::Error &error) {
            std::fprintf(stderr, "%s: %s\n", program, error.what());
            return tool::kExitFailure;
        }
        return status;
    } catch (const CLI::ParseError &e) {
        std::string message = e.what();
        for (char &c : message)
            if (c == '\n') c = ' ';
        std::fprintf(stderr, "%s: %s (try '%s --help')\n", program, message.c_str(), program);
        return tool::kExitUsage;
    }
    try {
        return run();
    } catch (const tool::Error &e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return e.exit_code();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return tool::kExitFailure;
    }
}

}  // namespace cli
