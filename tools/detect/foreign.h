// foreign.h - telling a stream that is not G.726 by what it is instead
//
// Any bytes decode as G.726, so a 16-bit PCM recording, a text file or an
// Ogg file handed to the decoder by mistake gives noise without an error.
// Such streams show what they are plainly enough to be named before any
// reading is scored:
//
//   a file format   by the magic number of its first bytes;
//   text            nearly every byte printable ASCII, whitespace or part of
//                   a well-formed UTF-8 sequence (or UTF-16 with its zero
//                   bytes), with words;
//   16-bit PCM      one byte of each pair far more predictable than the
//                   other, on its own or from the same byte of the sample
//                   before (a sample's high byte changes slowly, its low
//                   byte looks random), or samples that follow each other
//                   closely in one byte order and not in the other. The
//                   order: where one byte of every pair is the same (8-bit
//                   samples widened to 16), that one is the low byte; else
//                   the order in which samples follow each other more
//                   closely, or where that does not show, in which more
//                   high bytes are a quiet signal's 0x00 or 0xFF.
//
// G.726 codewords of recordings fill both bytes of a pair alike in every
// rate, packing and alignment, and read as 16-bit samples they follow each
// other no more in one order than in the other. G.726 of a steady tone or
// square wave repeats a few codeword patterns that can be lopsided: the
// PCM thresholds stand above what such streams reached (foreign.cpp; the
// evaluation is in docs/detector-foreign-streams.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// What the stream reads as when it plainly is not G.726: "16-bit
// little-endian PCM", "16-bit big-endian PCM", "text", "UTF-16 text", or a
// file kind such as "an Ogg file"; nothing when it may be G.726.
std::optional<std::string> foreign_content(const uint8_t *bytes, size_t size);

// The measures behind the PCM guard, for the evaluation.
struct PcmMeasures {
    // The entropy of the less predictable byte of each pair less that of
    // the other, in bits, for the order in which the second is the high
    // byte; the larger of the two orders.
    double byte_entropy_gap = 0;
    bool gap_says_little_endian = true;
    // The entropy of the first and the second byte of each pair, in bits.
    double first_byte_entropy = 0, second_byte_entropy = 0;
    // The same for the change of each byte from the pair before (mod 256):
    // it tells loud PCM, whose high bytes are as varied as its low ones but
    // change far less from sample to sample.
    double change_entropy_gap = 0;
    bool change_says_little_endian = true;
    // The larger of |lag-1| and |lag-2| correlation of the samples in each
    // byte order (lag 2 for interleaved stereo).
    double correlation_le = 0, correlation_be = 0;
    // The share of pairs whose second (little-endian) or first byte is
    // 0x00 or 0xFF, as the high byte of a quiet signal is.
    double sign_bytes_le = 0, sign_bytes_be = 0;
};
PcmMeasures pcm_measures(const uint8_t *bytes, size_t size);
