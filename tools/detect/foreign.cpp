// foreign.cpp - telling a stream that is not G.726 by what it is instead
#include "detect/foreign.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

// Below this the byte statistics of a G.726 stream wander too far (a
// quarter of a second at 8000 16-bit samples a second); no detector
// verdict is clear on less than a second of any rate either.
constexpr size_t kMinPcmBytes = 2000;
// The thresholds of the three PCM measures. G.726 of recordings stays far
// below them (tuning recordings reached 0.18 bits of entropy gap, 0.22 of
// change entropy gap, 0.14 of correlation gap); G.726 of steady synthetic
// tones and square waves, whose codewords repeat a few patterns, reached
// 0.89, 1.17 and 0.81. 16-bit PCM of tuning recordings passed at least one
// in 387 files of 390 (speech mostly above 2 bits of entropy gap; loud
// music, whose high bytes vary as much as its low ones, by correlation).
constexpr double kMinByteEntropyGap = 1.2;
constexpr double kMinChangeEntropyGap = 1.5;
constexpr double kMinCorrelationGap = 0.9;
// Either order's correlation, or share of sign bytes, this much above the
// other's tells the byte order of a stream that reads as PCM.
constexpr double kOrderGap = 0.2;
// A byte position of less entropy than this is the same byte in nearly
// every pair, and one of more than kVariedBits varies as samples do: the
// low and high bytes of 8-bit samples widened to 16 bits.
constexpr double kConstantBits = 0.1, kVariedBits = 2;
// Text: this share of its bytes text-like, at least one space or line
// break in this many bytes, and this many different bytes.
constexpr double kMinTextShare = 0.99;
constexpr size_t kMaxBytesPerBreak = 100;
constexpr int kMinTextDistinct = 16;
constexpr size_t kMinTextBytes = 16;

struct Magic {
    size_t offset;
    const char *bytes;
    size_t length;
    const char *kind;
};

// Kinds of file users hold beside their G.726 captures, each told by at
// least three fixed bytes at its start.
constexpr Magic kMagics[] = {
    {0, "OggS", 4, "an Ogg file"},
    {0, "fLaC", 4, "a FLAC file"},
    {0, "ID3", 3, "an MP3 file"},
    {0, "#!AMR", 5, "an AMR file"},
    {0, "caff", 4, "a CAF file"},
    {0, "MThd", 4, "a MIDI file"},
    {8, "AIFF", 4, "an AIFF file"},
    {8, "AIFC", 4, "an AIFF file"},
    {4, "ftyp", 4, "an MP4 file"},
    {0, "\x1f\x8b\x08", 3, "a gzip file"},
    {0, "PK\x03\x04", 4, "a zip file"},
    {0, "\x89PNG", 4, "a PNG image"},
    {0, "\xff\xd8\xff", 3, "a JPEG image"},
    {0, "%PDF", 4, "a PDF document"},
    {0, "\xd4\xc3\xb2\xa1", 4, "a pcap capture (extract the RTP payload)"},
    {0, "\xa1\xb2\xc3\xd4", 4, "a pcap capture (extract the RTP payload)"},
    {0, "\x0a\x0d\x0d\x0a", 4, "a pcapng capture (extract the RTP payload)"},
    {0,
     "\x7f"
     "ELF",
     4, "a program"},
};

std::optional<std::string> file_kind(const uint8_t *bytes, size_t size) {
    for (const Magic &m : kMagics)
        if (size >= m.offset + m.length && std::memcmp(bytes + m.offset, m.bytes, m.length) == 0)
            return m.kind;
    return std::nullopt;
}

bool is_break(uint8_t b) {
    return b == ' ' || b == '\n' || b == '\r' || b == '\t';
}

bool is_text_byte(uint8_t b) {
    return (b >= 0x20 && b < 0x7f) || is_break(b) || b == '\f';
}

// The length of the well-formed UTF-8 sequence of two bytes or more at p,
// 0 where there is none.
size_t utf8_sequence(const uint8_t *p, size_t left) {
    const uint8_t b = p[0];
    const size_t n = b >= 0xc2 && b <= 0xdf   ? 2
                     : b >= 0xe0 && b <= 0xef ? 3
                     : b >= 0xf0 && b <= 0xf4 ? 4
                                              : 0;
    if (n == 0 || n > left) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((p[i] & 0xc0) != 0x80) return 0;
    return n;
}

bool reads_as_text(const uint8_t *bytes, size_t size) {
    if (size < kMinTextBytes) return false;
    size_t text = 0, breaks = 0;
    std::array<bool, 256> seen{};
    for (size_t i = 0; i < size;) {
        seen[bytes[i]] = true;
        if (is_text_byte(bytes[i])) {
            breaks += is_break(bytes[i]);
            ++text, ++i;
        } else if (const size_t n = utf8_sequence(bytes + i, size - i)) {
            text += n, i += n;
        } else {
            ++i;
        }
    }
    int distinct = 0;
    for (bool s : seen) distinct += s;
    return static_cast<double>(text) >= kMinTextShare * static_cast<double>(size) &&
           breaks * kMaxBytesPerBreak >= size && distinct >= kMinTextDistinct;
}

// ASCII text in UTF-16: every other byte zero, the others text.
bool reads_as_utf16_text(const uint8_t *bytes, size_t size) {
    if (size < 2 * kMinTextBytes) return false;
    for (size_t zero_at : {0u, 1u}) {
        size_t fits = 0, breaks = 0;
        for (size_t i = 0; i + 1 < size; i += 2) {
            const uint8_t c = bytes[i + 1 - zero_at], z = bytes[i + zero_at];
            fits += z == 0 && is_text_byte(c);
            breaks += z == 0 && is_break(c);
        }
        const size_t pairs = size / 2;
        if (static_cast<double>(fits) >= kMinTextShare * static_cast<double>(pairs) &&
            breaks * kMaxBytesPerBreak >= pairs)
            return true;
    }
    return false;
}

double entropy_bits(const std::array<uint32_t, 256> &counts, uint32_t total) {
    double h = 0;
    for (uint32_t c : counts) {
        if (c == 0) continue;
        const double p = static_cast<double>(c) / total;
        h -= p * std::log2(p);
    }
    return h;
}

// The larger of |lag-1| and |lag-2| correlation of the samples, the mean
// taken out; 0 for a constant signal.
double sample_correlation(const uint8_t *bytes, size_t pairs, bool little_endian) {
    const auto sample = [&](size_t k) {
        const uint8_t lo = bytes[2 * k + (little_endian ? 0 : 1)];
        const uint8_t hi = bytes[2 * k + (little_endian ? 1 : 0)];
        return static_cast<double>(static_cast<int16_t>(static_cast<uint16_t>(hi << 8 | lo)));
    };
    double mean = 0;
    for (size_t k = 0; k < pairs; ++k) mean += sample(k);
    mean /= static_cast<double>(pairs);
    double energy = 0, lag1 = 0, lag2 = 0;
    double before = 0, before2 = 0;
    for (size_t k = 0; k < pairs; ++k) {
        const double x = sample(k) - mean;
        energy += x * x;
        if (k >= 1) lag1 += x * before;
        if (k >= 2) lag2 += x * before2;
        before2 = before, before = x;
    }
    if (energy <= 0) return 0;
    return std::max(std::abs(lag1), std::abs(lag2)) / energy;
}

}  // namespace

PcmMeasures pcm_measures(const uint8_t *bytes, size_t size) {
    PcmMeasures m;
    const size_t pairs = size / 2;
    if (pairs < 3) return m;
    std::array<uint32_t, 256> even{}, odd{}, even_change{}, odd_change{};
    size_t even_sign = 0, odd_sign = 0;
    for (size_t k = 0; k < pairs; ++k) {
        ++even[bytes[2 * k]], ++odd[bytes[2 * k + 1]];
        even_sign += bytes[2 * k] == 0 || bytes[2 * k] == 0xff;
        odd_sign += bytes[2 * k + 1] == 0 || bytes[2 * k + 1] == 0xff;
        if (k == 0) continue;
        ++even_change[static_cast<uint8_t>(bytes[2 * k] - bytes[2 * k - 2])];
        ++odd_change[static_cast<uint8_t>(bytes[2 * k + 1] - bytes[2 * k - 1])];
    }
    const auto total = static_cast<uint32_t>(pairs);
    const double h_even = entropy_bits(even, total), h_odd = entropy_bits(odd, total);
    m.first_byte_entropy = h_even;
    m.second_byte_entropy = h_odd;
    m.byte_entropy_gap = std::abs(h_even - h_odd);
    m.gap_says_little_endian = h_odd < h_even;  // the high byte second
    const double c_even = entropy_bits(even_change, total - 1),
                 c_odd = entropy_bits(odd_change, total - 1);
    m.change_entropy_gap = std::abs(c_even - c_odd);
    m.change_says_little_endian = c_odd < c_even;
    m.sign_bytes_le = static_cast<double>(odd_sign) / static_cast<double>(pairs);
    m.sign_bytes_be = static_cast<double>(even_sign) / static_cast<double>(pairs);
    m.correlation_le = sample_correlation(bytes, pairs, true);
    m.correlation_be = sample_correlation(bytes, pairs, false);
    return m;
}

std::optional<std::string> foreign_content(const uint8_t *bytes, size_t size) {
    if (auto kind = file_kind(bytes, size)) return kind;
    if (reads_as_text(bytes, size)) return "text";
    if (reads_as_utf16_text(bytes, size)) return "UTF-16 text";
    if (size < kMinPcmBytes) return std::nullopt;
    const PcmMeasures m = pcm_measures(bytes, size);
    const double correlation_gap = m.correlation_le - m.correlation_be;
    std::optional<bool> says_little_endian;
    if (std::abs(correlation_gap) >= kMinCorrelationGap)
        says_little_endian = correlation_gap > 0;
    else if (m.byte_entropy_gap >= kMinByteEntropyGap)
        says_little_endian = m.gap_says_little_endian;
    else if (m.change_entropy_gap >= kMinChangeEntropyGap)
        says_little_endian = m.change_says_little_endian;
    if (!says_little_endian) return std::nullopt;
    const double sign_gap = m.sign_bytes_le - m.sign_bytes_be;
    const bool widened_le =
        m.first_byte_entropy < kConstantBits && m.second_byte_entropy > kVariedBits;
    const bool widened_be =
        m.second_byte_entropy < kConstantBits && m.first_byte_entropy > kVariedBits;
    const bool little_endian = widened_le || widened_be                 ? widened_le
                               : std::abs(correlation_gap) >= kOrderGap ? correlation_gap > 0
                               : std::abs(sign_gap) >= kOrderGap        ? sign_gap > 0
                                                                        : *says_little_endian;
    return little_endian ? "16-bit little-endian PCM" : "16-bit big-endian PCM";
}
