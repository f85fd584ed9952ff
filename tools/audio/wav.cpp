// wav.cpp - RIFF/WAVE reading and writing for the command-line tools
#include "audio/wav.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/g711.h"

namespace wav {

namespace {

constexpr uint16_t kFormatPcm = 0x0001;
constexpr uint16_t kFormatFloat = 0x0003;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kUnknownSize = 0xFFFFFFFF;  // written by streaming producers
constexpr size_t kMaxReadBytes = size_t{1} << 20;

// The fixed tail of WAVE_FORMAT_EXTENSIBLE sub-format GUIDs
// (xxxxxxxx-0000-0010-8000-00AA00389B71); the first two bytes are the tag.
constexpr std::array<unsigned char, 14> kSubformatTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t le16(const unsigned char *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t le32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void put16(std::vector<unsigned char> &out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void put32(std::vector<unsigned char> &out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void put_tag(std::vector<unsigned char> &out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(tag[i]));
}

std::string hex4(uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", v);
    return text;
}

std::string format_name(uint16_t tag) {
    switch (tag) {
        case 0x0002:
            return " (Microsoft ADPCM)";
        case 0x0011:
            return " (IMA ADPCM)";
        case 0x0031:
            return " (GSM 6.10)";
        case 0x0040:
            return " (G.721 ADPCM)";
        case 0x0014:
            return " (G.723 ADPCM)";
        case 0x0050:
            return " (MPEG)";
        case 0x0055:
            return " (MPEG layer 3)";
        default:
            return "";
    }
}

constexpr uint32_t kMaxListBytes = 4096;  // a larger LIST chunk is skipped unread

// The text of the ICMT (comment) entry of a LIST chunk of type INFO.
std::string info_comment(const unsigned char *p, uint32_t size) {
    if (size < 4 || std::memcmp(p, "INFO", 4) != 0) return "";
    for (uint32_t at = 4; at + 8 <= size;) {
        const uint32_t length = le32(p + at + 4);
        if (length > size - at - 8) break;
        if (std::memcmp(p + at, "ICMT", 4) == 0) {
            const char *text = reinterpret_cast<const char *>(p + at + 8);
            return std::string(text, strnlen(text, length));
        }
        at += 8 + length + (length & 1u);
    }
    return "";
}

// Chunks that follow a data chunk in files whose writer left its size 0:
// a header of one of these right after such a chunk shows it is empty.
bool is_known_chunk_id(const unsigned char *id) {
    static const char *const kIds[] = {"LIST", "fact", "cue ", "smpl", "inst", "id3 ", "ID3 ",
                                       "bext", "junk", "JUNK", "PAD ", "plst", "labl", "note",
                                       "ltxt", "iXML", "axml", "umid", "DISP", "afsp", "data",
                                       "fmt ", "cart", "PEAK", "acid", "strc", "_PMX", "FLLR"};
    for (const char *known : kIds)
        if (std::memcmp(id, known, 4) == 0) return true;
    return false;
}

// G.726 gives the code width as bits per sample. A block should hold whole
// codewords, so that blocks can be cut apart: eight codewords take `bits`
// bytes, and a block of 1 byte suits only the widths that divide 8. The
// stream itself is continuous, so a block align that breaks this is odd,
// not wrong: it is read, with a note.
Format parse_g726_fmt(Format f) {
    const unsigned bits = f.bits_per_sample;
    if (bits < 2 || bits > 5)
        throw FormatError("bad fmt chunk: G.726 with " + std::to_string(bits) +
                          " bits per sample (2 to 5)");
    if (f.channels != 1)
        throw FormatError("G.726 with " + std::to_string(f.channels) +
                          " channels; only mono G.726 is read");
    if (f.block_align == 0 || f.block_align * 8u % bits != 0)
        f.note = "block align " + std::to_string(f.block_align) + " does not hold whole " +
                 std::to_string(bits) + "-bit codewords; read as one continuous stream";
    f.encoding = Encoding::g726;
    return f;
}

Format parse_fmt(const unsigned char *p, uint32_t size) {
    if (size < 16) throw FormatError("bad fmt chunk: " + std::to_string(size) + " bytes");
    uint16_t tag = le16(p);
    Format f;
    f.channels = le16(p + 2);
    f.sample_rate = le32(p + 4);
    f.block_align = le16(p + 12);
    f.bits_per_sample = le16(p + 14);
    if (tag == kFormatExtensible) {
        if (size < 40) throw FormatError("bad fmt chunk: extensible format without sub-format");
        if (!std::equal(kSubformatTail.begin(), kSubformatTail.end(), p + 26)) {
            throw FormatError(
                "unsupported WAV encoding: extensible sub-format is not a WAVE format tag");
        }
        tag = le16(p + 24);
    }
    if (f.channels == 0) throw FormatError("bad fmt chunk: no channels");
    if (f.sample_rate == 0) throw FormatError("bad fmt chunk: sample rate 0");
    f.tag = tag;
    if (tag == kFormatG726 || tag == kFormatG726Alt) return parse_g726_fmt(f);

    const unsigned bytes = (f.bits_per_sample + 7u) / 8u;
    switch (tag) {
        case kFormatPcm:
            f.encoding = Encoding::pcm_int;
            if (bytes < 1 || bytes > 4) {
                throw FormatError("unsupported WAV encoding: " + std::to_string(f.bits_per_sample) +
                                  "-bit integer PCM");
            }
            break;
        case kFormatFloat:
            f.encoding = Encoding::pcm_float;
            if (f.bits_per_sample != 32 && f.bits_per_sample != 64) {
                throw FormatError("unsupported WAV encoding: " + std::to_string(f.bits_per_sample) +
                                  "-bit float");
            }
            break;
        case kFormatAlaw:
        case kFormatMulaw:
            f.encoding = tag == kFormatAlaw ? Encoding::alaw : Encoding::mulaw;
            if (f.bits_per_sample != 8) {
                throw FormatError("unsupported WAV encoding: " + std::to_string(f.bits_per_sample) +
                                  "-bit G.711");
            }
            break;
        default:
            throw FormatError("unsupported WAV encoding: format tag " + hex4(tag) +
                              format_name(tag));
    }
    f.bits_per_sample = static_cast<uint16_t>(bytes * 8);
    if (f.block_align != f.channels * bytes) {
        throw FormatError("bad fmt chunk: block align " + std::to_string(f.block_align) + " for " +
                          std::to_string(f.channels) + " channels of " + std::to_string(bytes) +
                          " bytes");
    }
    return f;
}

double sample_value(const Format &f, const unsigned char *p) {
    switch (f.encoding) {
        case Encoding::pcm_int:
            switch (f.bits_per_sample) {
                case 8:
                    return (p[0] - 128) / 128.0;  // 8-bit PCM is unsigned
                case 16:
                    return static_cast<int16_t>(le16(p)) / 32768.0;
                case 24: {
                    const uint32_t raw = p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16;
                    return (static_cast<int32_t>(raw << 8) >> 8) / 8388608.0;  // sign from bit 23
                }
                default:
                    return static_cast<int32_t>(le32(p)) / 2147483648.0;
            }
        case Encoding::pcm_float: {
            double v;
            if (f.bits_per_sample == 32) {
                const uint32_t bits = le32(p);
                float x;
                std::memcpy(&x, &bits, sizeof x);
                v = x;
            } else {
                const uint64_t bits = le32(p) | static_cast<uint64_t>(le32(p + 4)) << 32;
                std::memcpy(&v, &bits, sizeof v);
            }
            return std::isnan(v) ? 0.0 : std::clamp(v, -1.0, 1.0);
        }
        case Encoding::alaw:
            return g711::alaw_to_linear(p[0]) / 32768.0;
        case Encoding::mulaw:
            return g711::mulaw_to_linear(p[0]) / 32768.0;
        case Encoding::g726:
            break;
    }
    return 0.0;
}

}  // namespace

Reader::Reader(std::istream &in) : in_(in) {
    unsigned char riff[12];
    if (!read_exactly(riff, sizeof riff)) throw FormatError("not a WAV file");
    if (std::memcmp(riff, "RF64", 4) == 0 && std::memcmp(riff + 8, "WAVE", 4) == 0) {
        throw FormatError("unsupported WAV variant: RF64");
    }
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
        throw FormatError("not a WAV file");
    }
    riff_end_ = uint64_t{le32(riff + 4)} + 8;
    bool have_format = false;
    for (;;) {
        unsigned char header[8];
        if (!read_exactly(header, sizeof header)) {
            throw FormatError(have_format ? "no data chunk" : "not a WAV file: no fmt chunk");
        }
        const uint32_t size = le32(header + 4);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (size > 4096) throw FormatError("bad fmt chunk: " + std::to_string(size) + " bytes");
            std::vector<unsigned char> body(size + (size & 1u));
            if (!read_exactly(body.data(), body.size())) throw FormatError("truncated fmt chunk");
            format_ = parse_fmt(body.data(), size);
            have_format = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!have_format) throw FormatError("data chunk before fmt chunk");
            if (start_data(size)) return;
            // An empty data chunk: the samples are in a later one, if any.
            if (!next_data_chunk()) {
                ended_ = true;
                return;
            }
            return;
        } else if (std::memcmp(header, "fact", 4) == 0 && size >= 4 && size <= 64) {
            std::vector<unsigned char> body(size + (size & 1u));
            if (!read_exactly(body.data(), body.size())) throw FormatError("truncated WAV file");
            if (const uint32_t n = le32(body.data()); n != kUnknownSize) fact_samples_ = n;
        } else if (std::memcmp(header, "LIST", 4) == 0 && size <= kMaxListBytes) {
            std::vector<unsigned char> body(size + (size & 1u));
            if (!read_exactly(body.data(), body.size())) throw FormatError("truncated WAV file");
            comment_ = info_comment(body.data(), size);
        } else if (!skip(uint64_t{size} + (size & 1u))) {
            throw FormatError("truncated WAV file");
        }
    }
}

size_t Reader::pull(unsigned char *p, size_t n) {
    size_t done = std::min(n, lookahead_.size());
    std::copy_n(lookahead_.begin(), done, p);
    lookahead_.erase(lookahead_.begin(), lookahead_.begin() + static_cast<long>(done));
    if (done < n) {
        in_.read(reinterpret_cast<char *>(p + done), static_cast<std::streamsize>(n - done));
        done += static_cast<size_t>(in_.gcount());
    }
    offset_ += done;
    return done;
}

bool Reader::read_exactly(unsigned char *p, size_t n) {
    return pull(p, n) == n;
}

// Skips n bytes of a stream that may not be seekable.
bool Reader::skip(uint64_t n) {
    unsigned char scratch[4096];
    while (n > 0) {
        const auto step = static_cast<size_t>(std::min<uint64_t>(n, sizeof scratch));
        if (pull(scratch, step) != step) return false;
        n -= step;
    }
    return true;
}

// A data chunk's size bounds its samples. Recorders that do not know the
// length when they write the header, and pipes, give it as 0xFFFFFFFF or 0:
// the samples then run to the end of the RIFF chunk, where its size claims
// more than the header, or else to the end of the file. A size of 0 right
// before another chunk's header is an empty chunk. False for an empty one.
bool Reader::start_data(uint32_t size) {
    pad_after_data_ = (size & 1u) != 0;
    if (size != 0 && size != kUnknownSize) {
        size_unknown_ = false;
        data_left_ = size;
        return true;
    }
    if (size == 0) {
        unsigned char next[8];
        const size_t got = pull(next, sizeof next);
        offset_ -= got;
        lookahead_.insert(lookahead_.begin(), next, next + got);
        if (got == 0 || (got == sizeof next && is_known_chunk_id(next))) {
            data_left_ = 0;
            size_unknown_ = false;
            return false;
        }
    }
    if (riff_end_ != uint64_t{kUnknownSize} + 8 && riff_end_ > offset_) {
        size_unknown_ = false;
        data_left_ = riff_end_ - offset_;
        pad_after_data_ = false;
    } else {
        size_unknown_ = true;
        data_left_ = kUnknownSize;
    }
    return true;
}

// After a data chunk: the rest of it (less than a frame) and its pad byte,
// then the chunks up to the next data chunk, whose samples follow on those
// of the last. Chunks other than data, a second fmt chunk among them, are
// skipped. False at the end of the file.
bool Reader::next_data_chunk() {
    if (!skip(data_left_ + (pad_after_data_ ? 1 : 0))) return false;
    data_left_ = 0;
    for (;;) {
        unsigned char header[8];
        if (!read_exactly(header, sizeof header)) return false;
        const uint32_t size = le32(header + 4);
        if (std::memcmp(header, "data", 4) == 0) {
            if (start_data(size)) return true;
            continue;
        }
        if (!skip(uint64_t{size} + (size & 1u))) return false;
    }
}

size_t Reader::read(std::vector<double> &out, size_t max_frames) {
    if (format_.encoding == Encoding::g726)
        throw FormatError("holds G.726 already; decode it with g726dec");
    const size_t frame_bytes = format_.block_align;
    // At most about a megabyte at a time (a frame is under 64 KB), whatever
    // the header claims: memory follows what is read.
    const size_t frames_per_read = std::max<size_t>(1, kMaxReadBytes / frame_bytes);
    uint64_t want = uint64_t{std::min(max_frames, frames_per_read)} * frame_bytes;
    if (!size_unknown_) {
        while (!ended_ && data_left_ < frame_bytes) {
            if (!next_data_chunk()) ended_ = true;
        }
        if (ended_) return 0;
        want = std::min(want, data_left_);
    }
    want -= want % frame_bytes;
    if (want == 0) return 0;

    buffer_.resize(static_cast<size_t>(want));
    const size_t got = pull(buffer_.data(), buffer_.size());
    if (got < want) {
        if (!size_unknown_) truncated_ = true;
        data_left_ = 0;
        size_unknown_ = false;
        ended_ = true;
    } else if (!size_unknown_) {
        data_left_ -= got;
    }

    const size_t frames = got / frame_bytes;
    const size_t bytes = format_.bits_per_sample / 8u;
    for (size_t k = 0; k < frames; ++k) {
        const unsigned char *frame = buffer_.data() + k * frame_bytes;
        double sum = 0;
        for (unsigned c = 0; c < format_.channels; ++c)
            sum += sample_value(format_, frame + c * bytes);
        out.push_back(sum / format_.channels);
    }
    return frames;
}

size_t Reader::read_bytes(uint8_t *out, size_t max) {
    size_t done = 0;
    while (done < max && !ended_) {
        if (!size_unknown_ && data_left_ == 0) {
            if (!next_data_chunk()) ended_ = true;
            continue;
        }
        const size_t want = size_unknown_
                                ? max - done
                                : static_cast<size_t>(std::min<uint64_t>(max - done, data_left_));
        const size_t got = pull(out + done, want);
        done += got;
        if (got < want) {
            if (!size_unknown_) truncated_ = true;
            ended_ = true;
        } else if (!size_unknown_) {
            data_left_ -= got;
        }
    }
    return done;
}

std::vector<double> Reader::read_all() {
    std::vector<double> out;
    while (read(out, 4096) > 0) {
    }
    return out;
}

const char *encoding_name(Encoding e) {
    static const char *const names[] = {"PCM", "float", "A-law", "mu-law", "G.726"};
    return names[static_cast<int>(e)];
}

int16_t to_pcm16(double v) {
    return static_cast<int16_t>(std::clamp(std::lround(v * 32768.0), -32768L, 32767L));
}

namespace {

std::vector<unsigned char> pcm16_header_sized(uint32_t sample_rate, uint16_t channels,
                                              uint32_t riff_size, uint32_t data_size) {
    std::vector<unsigned char> h;
    put_tag(h, "RIFF");
    put32(h, riff_size);
    put_tag(h, "WAVE");
    put_tag(h, "fmt ");
    put32(h, 16);
    put16(h, kFormatPcm);
    put16(h, channels);
    put32(h, sample_rate);
    put32(h, sample_rate * channels * 2u);
    put16(h, channels * 2u);
    put16(h, 16);
    put_tag(h, "data");
    put32(h, data_size);
    return h;
}

}  // namespace

std::vector<unsigned char> coded_header(uint16_t tag, int bits, uint32_t sample_rate,
                                        uint32_t data_bytes, uint32_t samples,
                                        const std::string &comment) {
    const bool g726 = tag == kFormatG726 || tag == kFormatG726Alt;
    const bool unknown = data_bytes == kUnknownSize;
    const auto code_bits = static_cast<uint32_t>(bits);
    // WAVEFORMATEX with no extra bytes, then a fact chunk, which formats
    // other than PCM carry: the number of samples.
    std::vector<unsigned char> h;
    put_tag(h, "RIFF");
    // The comment as a LIST chunk of type INFO with one ICMT entry, NUL
    // terminated and padded to an even size.
    std::vector<unsigned char> list;
    if (!comment.empty()) {
        const auto text = static_cast<uint32_t>(comment.size() + 1);
        put_tag(list, "LIST");
        put32(list, 4 + 8 + text + (text & 1u));
        put_tag(list, "INFO");
        put_tag(list, "ICMT");
        put32(list, text);
        list.insert(list.end(), comment.begin(), comment.end());
        list.resize(list.size() + 1 + (text & 1u), 0);
    }
    const auto list_bytes = static_cast<uint32_t>(list.size());
    put32(h,
          unknown ? kUnknownSize : 4 + 26 + 12 + list_bytes + 8 + data_bytes + (data_bytes & 1u));
    put_tag(h, "WAVE");
    put_tag(h, "fmt ");
    put32(h, 18);
    put16(h, tag);
    put16(h, 1);
    put32(h, sample_rate);
    put32(h, g726 ? sample_rate * code_bits / 8 : sample_rate);
    put16(h, g726 ? code_bits : 1);
    put16(h, g726 ? code_bits : 8);
    put16(h, 0);
    put_tag(h, "fact");
    put32(h, 4);
    put32(h, unknown ? kUnknownSize : samples);
    h.insert(h.end(), list.begin(), list.end());
    put_tag(h, "data");
    put32(h, data_bytes);
    return h;
}

std::vector<unsigned char> pcm16_header(uint32_t sample_rate, uint16_t channels, uint32_t frames) {
    const uint64_t data = uint64_t{frames} * channels * 2;
    const auto data32 = static_cast<uint32_t>(std::min<uint64_t>(data, 0xFFFFFFFFu - 36));
    return pcm16_header_sized(sample_rate, channels, 36 + data32, data32);
}

std::vector<unsigned char> pcm16_stream_header(uint32_t sample_rate, uint16_t channels) {
    return pcm16_header_sized(sample_rate, channels, kUnknownSize, kUnknownSize);
}

void append_le16(std::vector<unsigned char> &out, const int16_t *samples, size_t count) {
    for (size_t i = 0; i < count; ++i) put16(out, static_cast<uint16_t>(samples[i]));
}

void write_pcm16(std::ostream &out, uint32_t sample_rate, const std::vector<int16_t> &samples) {
    std::vector<unsigned char> bytes =
        pcm16_header(sample_rate, 1, static_cast<uint32_t>(samples.size()));
    append_le16(bytes, samples.data(), samples.size());
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace wav
