// options.h - option values shared by g726enc and g726dec
#pragma once

#include <functional>
#include <string>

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

// Parses the command line and calls run, turning every failure into one
// line on standard error ("program: message") and the exit status: usage
// errors 2, the rest as the tool::Error says (1 for anything else).
int parse_and_run(const char *program, CLI::App &app, int argc, char **argv,
                  const std::function<int()> &run);

}  // namespace cli
