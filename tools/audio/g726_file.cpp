// g726_file.cpp - G.726 streams in WAV and AU files
#include "audio/g726_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// The word after the last "key=" in a file's text, if any.
std::string value_in(const std::string &text, const std::string &key) {
    const size_t at = text.rfind(key + "=");
    if (at == std::string::npos) return "";
    const size_t start = at + key.size() + 1;
    const size_t end = text.find_first_of(" \t\r\n", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string one_of(const std::string &value, const char *a, const char *b) {
    return value == a || value == b ? value : "";
}

std::optional<uint64_t> count_in(const std::string &text) {
    const std::string value = value_in(text, "samples");
    uint64_t n = 0;
    const char *end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, n);
    if (value.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return n;
}

}  // namespace

std::string container_kind(const unsigned char *head, size_t n) {
    if (n >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        return "a WAV file";
    if (n >= 4 && (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0))
        return "a RIFF file";
    if (n >= 4 && std::memcmp(head, ".snd", 4) == 0) return "an AU file";
    return "";
}

bool file_holds_g726(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    unsigned char head[12];
    file.read(reinterpret_cast<char *>(head), sizeof head);
    const std::string kind = container_kind(head, static_cast<size_t>(file.gcount()));
    if (kind != "a WAV file" && kind != "an AU file") return false;
    file.seekg(0);
    try {
        const G726FileReader reader(file);
        return true;
    } catch (const tool::Error &) {
        return false;
    }
}

std::string coding_record(const std::string &packing, const std::string &mix) {
    return "packing=" + packing + " mix=" + mix;
}

std::string samples_record(uint64_t samples) {
    char text[32];
    std::snprintf(text, sizeof text, "samples=%010llu", static_cast<unsigned long long>(samples));
    return text;
}

std::vector<unsigned char> g726_file_header(G726Container container, int bits,
                                            const std::string &writer, const std::string &packing,
                                            const std::string &mix,
                                            std::optional<G726StreamSize> size) {
    std::string record = writer;
    record += ' ';
    record += coding_record(packing, mix);
    const auto bytes = size ? static_cast<uint32_t>(size->bytes) : 0xFFFFFFFFu;
    if (container == G726Container::wav) {
        return wav::coded_header(wav::kFormatG726, bits, 8000, bytes,
                                 size ? static_cast<uint32_t>(size->samples) : 0xFFFFFFFFu, record);
    }
    if (size) {
        record += ' ';
        record += samples_record(size->samples);
    }
    return au::header_bytes(au::g726_encoding(bits), 8000, bytes, record);
}

G726FileReader::G726FileReader(std::istream &in) : in_(in) {
    if (in_.peek() == '.') {
        const au::Header h = au::read_header(in_);
        bits_ = au::g726_bits(h.encoding);
        if (bits_ == 0)
            throw tool::Error("an AU file of " + au::encoding_name(h.encoding) +
                              ", not G.726; g726dec reads G.726");
        if (h.channels != 1)
            throw tool::Error("an AU file of G.726 with " + std::to_string(h.channels) +
                              " channels; only mono G.726 is read");
        sample_rate_ = h.sample_rate;
        take_record(h.annotation);
        samples_ = count_in(h.annotation);
        if (h.data_size) au_left_ = *h.data_size;
        return;
    }
    try {
        wav_.emplace(in_);
    } catch (const wav::FormatError &e) {
        throw tool::Error(std::string("a WAV file: ") + e.what());
    }
    const wav::Format &f = wav_->format();
    if (f.encoding != wav::Encoding::g726)
        throw tool::Error("a WAV file of " + std::to_string(f.bits_per_sample) + "-bit " +
                          wav::encoding_name(f.encoding) +
                          " audio, not G.726; encode it with g726enc");
    bits_ = f.bits_per_sample;
    sample_rate_ = f.sample_rate;
    take_record(wav_->comment());
    samples_ = wav_->fact_samples();
    note_ = f.note;
}

void G726FileReader::take_record(const std::string &text) {
    recorded_ = one_of(value_in(text, "packing"), "msb", "lsb");
    recorded_mix_ = one_of(value_in(text, "mix"), "library", "standard");
}

size_t G726FileReader::read(uint8_t *out, size_t max) {
    if (wav_) return wav_->read_bytes(out, max);
    if (au_left_) max = static_cast<size_t>(std::min<uint64_t>(max, *au_left_));
    if (max == 0) return 0;
    in_.read(reinterpret_cast<char *>(out), static_cast<std::streamsize>(max));
    const auto got = static_cast<size_t>(in_.gcount());
    if (au_left_) {
        *au_left_ -= got;
        if (got < max) truncated_ = true, au_left_ = 0;
    }
    return got;
}
