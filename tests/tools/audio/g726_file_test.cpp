// G.726 in WAV and AU files: what the writers put in the headers reads back
// (width, rate, recorded packing, the data byte for byte, unknown lengths),
// short data gives what is there, and bad headers one message each.
#include "audio/g726_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "audio/au.h"
#include "audio/wav.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes with_data(std::vector<unsigned char> header, const Bytes &data) {
    header.insert(header.end(), data.begin(), data.end());
    return header;
}

Bytes read_all(G726FileReader &reader) {
    Bytes out, chunk(7);  // small reads cross chunk and buffer edges
    for (size_t got; (got = reader.read(chunk.data(), chunk.size())) > 0;)
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<long>(got));
    return out;
}

std::string as_text(const Bytes &bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes some_data(size_t n) {
    Bytes data(n);
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
    return data;
}

TEST(G726File, WhatTheWritersWriteReadsBack) {
    struct Case {
        const char *kind;
        int bits;
        bool unknown_length;
    };
    const Case cases[] = {{"WAV", 2, false}, {"WAV", 3, false}, {"WAV", 4, true}, {"WAV", 5, false},
                          {"AU", 3, false},  {"AU", 4, false},  {"AU", 5, true}};
    for (const Case &c : cases) {
        for (const auto &[packing, mix] :
             {std::pair{"msb", "library"}, std::pair{"lsb", "standard"}}) {
            const Bytes data = some_data(101);  // odd: the WAV writer's pad byte follows
            const uint32_t size = c.unknown_length ? 0xFFFFFFFFu : 101u;
            const uint32_t samples = 101 * 8 / static_cast<uint32_t>(c.bits) - 3;  // padded
            std::string record = coding_record(packing, mix);
            record.insert(0, "g726enc ");
            const bool is_wav = std::string(c.kind) == "WAV";
            if (!is_wav && !c.unknown_length) {
                record += ' ';
                record += samples_record(samples);
            }
            Bytes file =
                is_wav
                    ? with_data(wav::coded_header(wav::kFormatG726, c.bits, 8000, size,
                                                  c.unknown_length ? 0xFFFFFFFFu : samples, record),
                                data)
                    : with_data(au::header_bytes(au::g726_encoding(c.bits), 8000, size, record),
                                data);
            if (is_wav && !c.unknown_length) file.push_back(0);
            std::istringstream in(as_text(file));
            G726FileReader reader(in);
            SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.bits) + " " + packing);
            EXPECT_STREQ(reader.kind(), c.kind);
            EXPECT_EQ(reader.bits(), c.bits);
            EXPECT_EQ(reader.sample_rate(), 8000u);
            EXPECT_EQ(reader.recorded_packing(), packing);
            EXPECT_EQ(reader.recorded_mix(), mix);
            if (c.unknown_length) {
                EXPECT_FALSE(reader.recorded_samples());
            } else {
                EXPECT_EQ(reader.recorded_samples(), std::optional<uint64_t>(samples));
            }
            EXPECT_EQ(read_all(reader), data);
            EXPECT_FALSE(reader.truncated());
            EXPECT_EQ(reader.note(), "");
        }
    }
}

// Files from elsewhere: tag 0x0064, no recorded packing, a chunk after the
// data, or a header that promises more data than there is.
TEST(G726File, OtherWritersFiles) {
    Bytes wav = with_data(wav::coded_header(wav::kFormatG726Alt, 3, 8000, 30, 80), some_data(30));
    for (const char *tail : {"LIST", "junk"}) {
        Bytes file = wav;
        file.insert(file.end(), tail, tail + 4);
        file.insert(file.end(), {4, 0, 0, 0, 'a', 'b', 'c', 'd'});
        std::istringstream in(as_text(file));
        G726FileReader reader(in);
        EXPECT_EQ(reader.bits(), 3);
        EXPECT_EQ(reader.recorded_packing(), "");
        EXPECT_STREQ(reader.usual_packing(), "msb");
        EXPECT_EQ(read_all(reader), some_data(30));
    }
    Bytes cut = with_data(wav::coded_header(wav::kFormatG726, 4, 8000, 1000, 2000), some_data(40));
    std::istringstream in(as_text(cut));
    G726FileReader wav_reader(in);
    EXPECT_EQ(read_all(wav_reader), some_data(40));
    EXPECT_TRUE(wav_reader.truncated());

    Bytes au = with_data(au::header_bytes(au::kEncodingG721, 16000, 1000, "recorded by a camera"),
                         some_data(40));
    std::istringstream au_in(as_text(au));
    G726FileReader au_reader(au_in);
    EXPECT_EQ(au_reader.sample_rate(), 16000u);
    EXPECT_EQ(au_reader.recorded_packing(), "");
    EXPECT_STREQ(au_reader.usual_packing(), "lsb");
    EXPECT_EQ(read_all(au_reader), some_data(40));
    EXPECT_TRUE(au_reader.truncated());
}

// A WAV file of G.726 with its fmt fields set: tag, channels, block align,
// bits per sample.
Bytes g726_wav(uint16_t tag, uint16_t channels, uint16_t align, uint16_t bits) {
    Bytes h = wav::coded_header(wav::kFormatG726, 4, 8000, 8, 16);
    h[20] = static_cast<uint8_t>(tag), h[21] = static_cast<uint8_t>(tag >> 8);
    h[22] = static_cast<uint8_t>(channels);
    h[32] = static_cast<uint8_t>(align), h[33] = static_cast<uint8_t>(align >> 8);
    h[34] = static_cast<uint8_t>(bits);
    return with_data(h, some_data(8));
}

Bytes au_file(uint32_t offset, uint32_t encoding, uint32_t rate, uint32_t channels, size_t length) {
    Bytes h = au::header_bytes(encoding, rate, 8, "");
    for (int i = 0; i < 4; ++i) {
        h[4 + i] = static_cast<uint8_t>(offset >> (24 - 8 * i));
        h[20 + i] = static_cast<uint8_t>(channels >> (24 - 8 * i));
    }
    h.resize(std::min(h.size(), length));
    return h;
}

Bytes without_data_chunk() {
    Bytes h = wav::coded_header(wav::kFormatG726, 4, 8000, 8, 16);
    h.resize(h.size() - 8);
    return h;
}

// Headers that are odd but not wrong, and sizes that contradict each
// other: what each file holds is read, no more and no less.
TEST(G726File, HeaderOddities) {
    // A block align that does not hold whole codewords: the stream is
    // continuous, so it is read, with a note.
    for (const auto &[align, bits] : {std::pair{1, 3}, std::pair{1, 5}, std::pair{0, 4}}) {
        std::istringstream in(
            as_text(g726_wav(0x45, 1, static_cast<uint16_t>(align), static_cast<uint16_t>(bits))));
        G726FileReader reader(in);
        EXPECT_EQ(reader.bits(), bits);
        std::string says = "block align ";
        says += std::to_string(align);
        says += " does not hold whole";
        EXPECT_NE(reader.note().find(says), std::string::npos) << reader.note();
        EXPECT_EQ(read_all(reader), some_data(8));
    }
    const Bytes list = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
    // RIFF size right, data size 0 (a recorder that never went back).
    const auto with_sizes = [](uint32_t riff, uint32_t data_size, const Bytes &after) {
        Bytes h = wav::coded_header(wav::kFormatG726, 4, 8000, 0, 0);
        const size_t at = h.size() - 4;
        for (int i = 0; i < 4; ++i) {
            h[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
            h[at + i] = static_cast<uint8_t>(data_size >> (8 * i));
        }
        h.insert(h.end(), after.begin(), after.end());
        return h;
    };
    const uint32_t header = static_cast<uint32_t>(wav::coded_header(0x45, 4, 8000, 0, 0).size());
    const Bytes audio = some_data(40);
    Bytes audio_then_junk = audio;
    audio_then_junk.insert(audio_then_junk.end(), 20, 0xAA);
    struct Case {
        const char *name;
        Bytes file;
        Bytes data;
    };
    const Case cases[] = {
        // An empty data chunk, then a LIST chunk: nothing to decode.
        {"0, then LIST", with_sizes(header - 8 + 12, 0, list), {}},
        // Size 0 and samples after it: they run to the RIFF chunk's end,
        // and bytes past it are not audio.
        {"0, RIFF bounds", with_sizes(header - 8 + 40, 0, audio_then_junk), audio},
        {"unknown, RIFF bounds", with_sizes(header - 8 + 40, 0xFFFFFFFFu, audio_then_junk), audio},
        // A RIFF size that claims nothing past the header is a placeholder.
        {"0, RIFF placeholder", with_sizes(header - 8, 0, audio), audio},
        {"both unknown", with_sizes(0xFFFFFFFFu, 0xFFFFFFFFu, audio), audio},
    };
    for (const Case &c : cases) {
        std::istringstream in(as_text(c.file));
        G726FileReader reader(in);
        EXPECT_EQ(read_all(reader), c.data) << c.name;
    }
}

TEST(G726File, BadHeadersAreNamed) {
    struct Case {
        const char *name;
        Bytes file;
        const char *message;
    };
    const Case cases[] = {
        {"0 bits", g726_wav(0x45, 1, 4, 0), "G.726 with 0 bits per sample (2 to 5)"},
        {"8 bits", g726_wav(0x45, 1, 4, 8), "G.726 with 8 bits per sample"},
        {"stereo", g726_wav(0x45, 2, 4, 4), "G.726 with 2 channels; only mono"},
        {"6 bits", g726_wav(0x45, 1, 6, 6), "G.726 with 6 bits per sample"},
        {"1 bit", g726_wav(0x45, 1, 1, 1), "G.726 with 1 bits per sample"},
        {"other codec", g726_wav(0x02, 1, 4, 4), "format tag 0x0002 (Microsoft ADPCM)"},
        {"PCM", wav::pcm16_header(8000, 1, 4), "a WAV file of 16-bit PCM audio, not G.726"},
        {"no data chunk", without_data_chunk(), "no data chunk"},
        {"AU cut short", au_file(24, 23, 8000, 1, 20), "truncated AU header"},
        {"AU offset 12", au_file(12, 23, 8000, 1, 32), "data offset 12 (at least 24)"},
        {"AU offset past the end", au_file(0xFFFFFF00u, 23, 8000, 1, 32),
         "data offset 4294967040 is past the end of the file"},
        {"AU rate 0", au_file(32, 23, 0, 1, 32), "sample rate 0"},
        {"AU channels 0", au_file(32, 23, 8000, 0, 32), "no channels"},
        {"AU stereo", au_file(32, 25, 8000, 2, 32), "G.726 with 2 channels"},
        {"AU PCM", au_file(32, 3, 8000, 1, 32), "an AU file of 16-bit linear PCM, not G.726"},
        {"AU G.722", au_file(32, 24, 8000, 1, 32), "G.722, not G.726"},
    };
    for (const Case &c : cases) {
        std::istringstream in(as_text(c.file));
        try {
            G726FileReader reader(in);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const tool::Error &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

}  // namespace
