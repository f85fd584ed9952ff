// G.726 in WAV and AU files: what the writers put in the headers reads back
// (width, rate, recorded packing, the data byte for byte, unknown lengths),
// short data gives what is there, and bad headers one message each.
#include "audio/g726_file.h"

#include <gtest/gtest.h>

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
        for (const char *packing : {"msb", "lsb"}) {
            const Bytes data = some_data(101);  // odd: the WAV writer's pad byte follows
            const uint32_t size = c.unknown_length ? 0xFFFFFFFFu : 101u;
            const std::string record = "g726enc " + packing_record(packing);
            Bytes file =
                std::string(c.kind) == "WAV"
                    ? with_data(wav::coded_header(wav::kFormatG726, c.bits, 8000, size,
                                                  101 * 8 / static_cast<uint32_t>(c.bits), record),
                                data)
                    : with_data(au::header_bytes(au::g726_encoding(c.bits), 8000, size, record),
                                data);
            if (std::string(c.kind) == "WAV" && !c.unknown_length) file.push_back(0);
            std::istringstream in(as_text(file));
            G726FileReader reader(in);
            SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.bits) + " " + packing);
            EXPECT_STREQ(reader.kind(), c.kind);
            EXPECT_EQ(reader.bits(), c.bits);
            EXPECT_EQ(reader.sample_rate(), 8000u);
            EXPECT_EQ(reader.recorded_packing(), packing);
            EXPECT_EQ(read_all(reader), data);
            EXPECT_FALSE(reader.truncated());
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
        {"align 0", g726_wav(0x64, 1, 0, 4), "block align 0 does not hold whole 4-bit codewords"},
        {"align 1 at 3 bits", g726_wav(0x45, 1, 1, 3), "block align 1 does not hold whole 3-bit"},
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
