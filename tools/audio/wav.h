// wav.h - RIFF/WAVE reading and writing for the command-line tools
//
// The reader takes integer PCM of 8, 16, 24 or 32 bits, IEEE float of 32 or
// 64 bits and G.711 A-law and mu-law, plain or in WAVE_FORMAT_EXTENSIBLE,
// with any number of channels and any sample rate; and mono G.726 (format
// tags 0x0045 and 0x0064), whose codewords it hands over as bytes. It skips chunks it does
// not know, honours RIFF's pad byte after odd-sized chunks and reads from
// any stream, seekable or not. The writer produces 16-bit PCM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tool_error.h"

namespace wav {

// A file that cannot be read as a WAV file, with a message for the user.
class FormatError : public tool::Error {
  public:
    using tool::Error::Error;
};

enum class Encoding { pcm_int, pcm_float, alaw, mulaw, g726 };

// "PCM", "float", "A-law", "mu-law", "G.726": for messages.
const char *encoding_name(Encoding e);

// Format tags of the codecs the tools write or name.
inline constexpr uint16_t kFormatAlaw = 0x0006;
inline constexpr uint16_t kFormatMulaw = 0x0007;
inline constexpr uint16_t kFormatG726 = 0x0045;     // registered as Sharp's G.726
inline constexpr uint16_t kFormatG726Alt = 0x0064;  // registered as APICOM's G.726

struct Format {
    Encoding encoding = Encoding::pcm_int;
    uint16_t channels = 0;
    uint32_t sample_rate = 0;
    uint16_t bits_per_sample = 0;  // container size: 8, 16, 24, 32 or 64; G.726: 2 .. 5
    uint16_t block_align = 0;      // bytes per frame (G.726: per block of codewords)
    uint16_t tag = 0;              // the format tag (of the sub-format when extensible)
    std::string note;              // an oddity of the header that the reader let pass
};

// Streams the sample frames of a WAV file as doubles in -1 .. 1, the
// channels mixed down to one by averaging. The samples of every data chunk
// are read, in order.
class Reader {
  public:
    // Reads the header up to the start of the sample data; throws
    // FormatError when the stream is not a WAV file this reader handles.
    explicit Reader(std::istream &in);

    const Format &format() const { return format_; }

    // Appends up to max_frames mixed-down frames to out; returns how many
    // it appended, 0 at the end of the data. Not for G.726.
    size_t read(std::vector<double> &out, size_t max_frames);
    // Reads up to max bytes of the data as they stand (G.726 codewords);
    // returns how many, 0 at the end of the data.
    size_t read_bytes(uint8_t *out, size_t max);
    // The rest of the data, mixed down.
    std::vector<double> read_all();

    // True when the data chunk ended before its declared size (a cut-off
    // file). Streamed files that declare an unknown size do not count.
    bool truncated() const { return truncated_; }
    // The comment (ICMT) of a LIST INFO chunk before the data, if any.
    const std::string &comment() const { return comment_; }
    // The sample count of a fact chunk before the data, if any.
    const std::optional<uint32_t> &fact_samples() const { return fact_samples_; }

  private:
    bool start_data(uint32_t size);
    bool next_data_chunk();
    size_t pull(unsigned char *p, size_t n);
    bool read_exactly(unsigned char *p, size_t n);
    bool skip(uint64_t n);

    std::istream &in_;
    std::vector<unsigned char> lookahead_;  // bytes read ahead, handed out first
    uint64_t offset_ = 0;                   // bytes of the file read so far
    uint64_t riff_end_ = 0;                 // where the RIFF chunk says the file ends
    std::optional<uint32_t> fact_samples_;
    Format format_;
    uint64_t data_left_ = 0;  // bytes of the current data chunk not yet read
    bool size_unknown_ = false;
    bool pad_after_data_ = false;
    bool ended_ = false;
    bool truncated_ = false;
    std::vector<unsigned char> buffer_;
    std::string comment_;
};

// A sample in -1 .. 1 as 16-bit PCM, rounded and clipped; exact for values
// that came from 16-bit samples.
int16_t to_pcm16(double v);

// The most 16-bit mono frames a WAV file holds: the RIFF size, 36 bytes of
// header and two bytes a frame, must fit 32 bits.
inline constexpr uint32_t kMaxPcm16Frames = (0xFFFFFFFFu - 36) / 2;

// The header of a mono file of `data_bytes` bytes of G.711 (tag 6 or 7,
// 8 bits a sample) or G.726 (tag 0x0045, `bits` 2..5 a codeword, blocks of
// eight codewords, with a fact chunk of `samples`), and the comment, if
// any, in a LIST chunk of type INFO. `data_bytes` of 0xFFFFFFFF writes the
// header of a stream of unknown length. The writer adds a pad byte after
// data of odd size.
std::vector<unsigned char> coded_header(uint16_t tag, int bits, uint32_t sample_rate,
                                        uint32_t data_bytes, uint32_t samples,
                                        const std::string &comment = "");

// The 44-byte header of a 16-bit PCM file with `frames` frames.
std::vector<unsigned char> pcm16_header(uint32_t sample_rate, uint16_t channels, uint32_t frames);

// The header of a 16-bit PCM file whose length is not known when it is
// written (to a pipe): the RIFF and data sizes are 0xFFFFFFFF, which
// streaming producers write and readers take as "up to the end".
std::vector<unsigned char> pcm16_stream_header(uint32_t sample_rate, uint16_t channels);

// Writes 16-bit mono PCM samples as a complete WAV file.
void write_pcm16(std::ostream &out, uint32_t sample_rate, const std::vector<int16_t> &samples);

// Little-endian bytes of 16-bit samples, whatever the host's byte order.
void append_le16(std::vector<unsigned char> &out, const int16_t *samples, size_t count);

}  // namespace wav
