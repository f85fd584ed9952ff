// options.h - option values shared by g726enc and g726dec
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "streams/codeword_stream.h"

namespace CLI {
class App;
}

namespace cli {

// The code width from --rate (kbit/s) or --bits, whichever was given
// (empty when not); 4 bits (32 kbit/s) when neither. Throws tool::Error
// with the usage exit code for a value out of range.
int code_bits(const std::string &rate, const std::string &bits);

// The name in lower case: option values are taken in any case.
std::string lower_case(std::string text);

// The packing of a name in any case; throws tool::Error with the usage exit
// code for an unknown one.
Packing packing(const std::string &name);

// Shared --help text on the two packing orders.
extern const char *const kPackingHelp;

// Whether --mix names the standard's sign-magnitude scale-factor mix
// ("standard") rather than the library's ("library"), in any case; throws
// tool::Error with the usage exit code for anything else.
bool standard_mix(const std::string &name);

// Shared --help text on the two scale-factor mixes.
extern const char *const kMixHelp;

// Makes --help print text, written by hand and grouped, instead of the
// parser's own layout.
void use_help_text(CLI::App &app, std::string text);

// One input and the output it is coded to; derived when the tool made the
// output's name from the input's (see Replacing).
struct Job {
    std::string input, output;
    bool derived = false;
};

// How a tool names its outputs: the extension of a derived output name
// (".g726", ".wav", ".raw"), and whether an existing file named second is
// of the kind the tool reads, which makes two names two inputs.
struct Naming {
    std::string extension;
    std::function<bool(const std::string &path)> reads_as_input;
};

// The name an input's output gets: in the input's directory, its last
// extension replaced (or the extension added where it has none), and a
// .g726 before it dropped too (x.g726.wav -> x.wav); where that is the
// input's own name, ".decoded" goes before the extension.
std::string derived_name(const std::string &input, const std::string &extension);

// The runs the names ask for:
//   -o NAME: one INPUT, to NAME;
//   INPUT OUTPUT: as given, when OUTPUT is "-" or a descriptor's name,
//   does not exist, is not a regular file, or is not of the kind the tool
//   reads;
//   otherwise every name an input, each to its derived name.
// The whole batch is checked before anything is written: two runs that
// would write one file, or a run whose output is an input of the batch
// (compared as files, by device and inode, and by the directory and name
// of an output that does not exist yet), are refused. Standard input needs
// -o or an OUTPUT. Throws usage errors.
std::vector<Job> plan_jobs(const std::vector<std::string> &names, const std::string &output_option,
                           const Naming &naming);

// Runs every job; with more than one, a failed one is reported on a line
// of its own and the rest still run, and the exit status is the worst.
int run_jobs(const char *program, const std::vector<Job> &jobs,
             const std::function<int(const Job &)> &run_one);

// run_jobs over the jobs a tool's options name (o.names, o.output_option),
// each run on a copy of the options with its input and output.
template <class Options>
int run_named(const char *program, const Options &o, const Naming &naming,
              int (*run)(const Options &)) {
    return run_jobs(program, plan_jobs(o.names, o.output_option, naming), [&](const Job &job) {
        Options one = o;
        one.input = job.input;
        one.output = job.output;
        one.derived_output = job.derived;
        return run(one);
    });
}

// Parses the command line and calls run, turning every failure into one
// line on standard error ("program: message") and the exit status: usage
// errors 2, the rest as the tool::Error says (1 for anything else).
int parse_and_run(const char *program, CLI::App &app, int argc, char **argv,
                  const std::function<int()> &run);

}  // namespace cli
