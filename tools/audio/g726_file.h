// g726_file.h - G.726 streams in WAV and AU files
//
// A WAV file with format tag 0x0045 or 0x0064 gives the code width as its
// bits per sample; an AU file gives it by its encoding (23: 4 bits, 25: 3,
// 26: 5). Neither format's documentation fixes the order of the codewords'
// bits in a byte, nor the scale-factor mix of the coder: a file written by
// g726enc records both, as "packing=msb mix=library" in the WAV file's INFO
// comment or the AU file's information field; for other files the tools
// take each format's usual order (msb for WAV, lsb for AU), check it
// against the data, and take the library's mix. The number of samples
// coded, which the stream's last byte may pass by up to seven silent ones,
// is the WAV file's fact chunk, and "samples=N" in an AU file's field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "audio/au.h"
#include "audio/wav.h"

// What a file's first bytes say it is: "a WAV file", "a RIFF file", "an AU
// file", or empty for anything else (a raw stream).
std::string container_kind(const unsigned char *head, size_t n);

class G726FileReader {
  public:
    // Reads the header of a WAV or AU file from the stream at its start;
    // throws tool::Error, naming what the file holds, for one that does
    // not hold mono G.726, or whose header is bad.
    explicit G726FileReader(std::istream &in);
    G726FileReader(const G726FileReader &) = delete;
    G726FileReader &operator=(const G726FileReader &) = delete;

    const char *kind() const { return wav_ ? "WAV" : "AU"; }
    int bits() const { return bits_; }
    uint32_t sample_rate() const { return sample_rate_; }
    // "msb" or "lsb" as the file records it; empty when it does not.
    const std::string &recorded_packing() const { return recorded_; }
    // "library" or "standard" as the file records it; empty when it does not.
    const std::string &recorded_mix() const { return recorded_mix_; }
    // The number of samples coded, as the header gives it, if it does.
    const std::optional<uint64_t> &recorded_samples() const { return samples_; }
    // An oddity of the header that was let pass, for a warning; empty if none.
    const std::string &note() const { return note_; }
    // The order files of this format usually have: "msb" or "lsb".
    const char *usual_packing() const { return wav_ ? "msb" : "lsb"; }

    // Reads up to max bytes of the stream; 0 at its end.
    size_t read(uint8_t *out, size_t max);
    // True when the data ended before the size its header gives.
    bool truncated() const { return wav_ ? wav_->truncated() : truncated_; }

  private:
    void take_record(const std::string &text);

    std::istream &in_;
    std::optional<wav::Reader> wav_;
    int bits_ = 0;
    uint32_t sample_rate_ = 0;
    std::string recorded_, recorded_mix_, note_;
    std::optional<uint64_t> samples_;
    std::optional<uint64_t> au_left_;  // bytes of AU data not yet read, when known
    bool truncated_ = false;
};

// Whether the regular file at path is a WAV or AU file holding mono G.726.
bool file_holds_g726(const std::string &path);

// The text a writer records its packing and mix with: "packing=msb
// mix=library".
std::string coding_record(const std::string &packing, const std::string &mix);
// The text an AU file records its sample count with: "samples=" and ten
// digits, so that the header keeps its length when the count is patched in.
std::string samples_record(uint64_t samples);

enum class G726Container { wav, au };

// The header of a WAV or AU file of an 8000 Hz G.726 stream of `bits`-bit
// codewords, recording `writer` ("g726enc 1.3.0") and the packing and mix
// (coding_record). `bytes` of the stream hold `samples` coded samples;
// nothing for a file whose length is not known when its header is written
// (one written to a pipe). A header written before the stream and then
// rewritten with the sizes keeps its length. A WAV file's data of an odd
// size is followed by a pad byte, which the size does not count.
struct G726StreamSize {
    uint64_t bytes = 0, samples = 0;
};
std::vector<unsigned char> g726_file_header(G726Container container, int bits,
                                            const std::string &writer, const std::string &packing,
                                            const std::string &mix,
                                            std::optional<G726StreamSize> size);
// The longest stream a WAV or AU file's 32-bit sizes hold.
inline constexpr uint64_t kMaxFileStreamBytes = 0xFFFFFFFFu - 1024;
