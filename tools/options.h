// options.h - option values shared by g726enc and g726dec
#pragma once

#include <string>

#include "codeword_stream.h"

namespace cli {

// The code width from --rate (kbit/s) or --bits, whichever was given
// (empty when not); 4 bits (32 kbit/s) when neither. Throws cli::Error
// with the usage exit code for a value out of range.
int code_bits(const std::string &rate, const std::string &bits);

// Throws cli::Error with the usage exit code for an unknown name.
Packing packing(const std::string &name);

// Shared --help text on the two packing orders.
extern const char *const kPackingHelp;

}  // namespace cli
