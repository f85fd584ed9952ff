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

uint32_t le(const Bytes &b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b.at(at + static_cast<size_t>(i));
    return v;
}

std::string text_at(const Bytes &b, size_t at, size_t n) {
    if (at + n > b.size()) return "(past the end)";
    return std::string(reinterpret_cast<const char *>(b.data()) + at, n);
}

uint32_t be32(const Bytes &b, size_t at) {
    return uint32_t{b.at(at)} << 24 | uint32_t{b.at(at + 1)} << 16 | uint32_t{b.at(at + 2)} << 8 |
           b.at(at + 3);
}

// Every field of the headers the writers write, read back by hand from the
// bytes (not with the project's readers, which would accept some wrong
// values): the sizes must add up to the file, and the rates to the width.
TEST(G726File, HeaderFieldsByHand) {
    for (int bits = 2; bits <= 5; ++bits) {
        SCOPED_TRACE(bits);
        const Bytes data = some_data(101);
        Bytes file = with_data(g726_file_header(G726Container::wav, bits, "g726enc 1.2.0", "lsb",
                                                "standard", G726StreamSize{101, 400}),
                               data);
        file.push_back(0);  // the pad byte after odd data
        EXPECT_EQ(text_at(file, 0, 4), "RIFF");
        EXPECT_EQ(le(file, 4, 4), file.size() - 8);
        EXPECT_EQ(text_at(file, 8, 8), "WAVEfmt ");
        const uint32_t fmt_size = le(file, 16, 4);
        EXPECT_EQ(fmt_size, 18u);
        EXPECT_EQ(le(file, 20, 2), 0x45u);                                // G.726
        EXPECT_EQ(le(file, 22, 2), 1u);                                   // mono
        EXPECT_EQ(le(file, 24, 4), 8000u);                                // samples a second
        EXPECT_EQ(le(file, 28, 4), 1000u * static_cast<uint32_t>(bits));  // bytes a second
        EXPECT_EQ(le(file, 32, 2), static_cast<uint32_t>(bits));          // block: 8 codewords
        EXPECT_EQ(le(file, 34, 2), static_cast<uint32_t>(bits));          // bits a sample
        EXPECT_EQ(le(file, 36, 2), 0u);                                   // no extra bytes
        size_t at = 20 + fmt_size;
        EXPECT_EQ(text_at(file, at, 4), "fact");
        EXPECT_EQ(le(file, at + 4, 4), 4u);
        EXPECT_EQ(le(file, at + 8, 4), 400u);
        at += 12;
        EXPECT_EQ(text_at(file, at, 4), "LIST");
        const uint32_t list = le(file, at + 4, 4);
        EXPECT_EQ(list % 2, 0u);
        const std::string info = text_at(file, at + 8, list);
        EXPECT_EQ(info.substr(0, 8), "INFOICMT");
        const uint32_t text = le(file, at + 16, 4);
        EXPECT_EQ(info.substr(12, text),
                  std::string("g726enc 1.2.0 packing=lsb mix=standard") + '\0');
        at += 8 + list;
        EXPECT_EQ(text_at(file, at, 4), "data");
        EXPECT_EQ(le(file, at + 4, 4), 101u);
        EXPECT_EQ(text_at(file, at + 8, 101), as_text(data));
        EXPECT_EQ(file.size(), at + 8 + 101 + 1);
    }
    for (int bits = 3; bits <= 5; ++bits) {
        SCOPED_TRACE(bits);
        const Bytes file = g726_file_header(G726Container::au, bits, "g726enc 1.2.0", "msb",
                                            "library", G726StreamSize{300, 2000});
        EXPECT_EQ(text_at(file, 0, 4), ".snd");
        const uint32_t offset = be32(file, 4);
        EXPECT_EQ(offset, file.size());
        EXPECT_EQ(offset % 8, 0u);
        EXPECT_EQ(be32(file, 8), 300u);
        EXPECT_EQ(be32(file, 12), bits == 4 ? 23u : bits == 3 ? 25u : 26u);
        EXPECT_EQ(be32(file, 16), 8000u);
        EXPECT_EQ(be32(file, 20), 1u);
        const std::string info = text_at(file, 24, file.size() - 24);
        EXPECT_EQ(info.substr(0, info.find('\0')),
                  "g726enc 1.2.0 packing=msb mix=library samples=0000002000");
    }
    // The information field ends in a NUL even when the text fills a
    // multiple of eight bytes.
    for (const std::string text : {"", "1234567", "12345678", "1234567812345678"}) {
        const Bytes h = au::header_bytes(au::kEncodingG721, 8000, 0, text);
        ASSERT_GE(h.size(), 24 + text.size() + 1) << text;
        EXPECT_EQ(h.at(24 + text.size()), 0) << text;
        EXPECT_EQ(be32(h, 4), h.size()) << text;
    }
    // The headers of decoded output: 16-bit PCM and G.711.
    const Bytes pcm = wav::pcm16_header(8000, 1, 1001);
    EXPECT_EQ(le(pcm, 4, 4), pcm.size() - 8 + 2002);
    EXPECT_EQ(le(pcm, 20, 2), 1u);
    EXPECT_EQ(le(pcm, 28, 4), 16000u);
    EXPECT_EQ(le(pcm, 32, 2), 2u);
    EXPECT_EQ(le(pcm, 34, 2), 16u);
    EXPECT_EQ(le(pcm, pcm.size() - 4, 4), 2002u);
    const Bytes alaw = wav::coded_header(wav::kFormatAlaw, 8, 8000, 1001, 1001);
    EXPECT_EQ(le(alaw, 4, 4), alaw.size() - 8 + 1002);  // and the pad byte
    EXPECT_EQ(le(alaw, 20, 2), 6u);
    EXPECT_EQ(le(alaw, 28, 4), 8000u);
    EXPECT_EQ(le(alaw, 32, 2), 1u);
    EXPECT_EQ(le(alaw, 34, 2), 8u);
    EXPECT_EQ(le(alaw, alaw.size() - 4, 4), 1001u);
}

// A LIST chunk whose first entry has an odd size: the pad byte after it
// is skipped, and the comment after it found.
TEST(G726File, CommentAfterAnOddSizedEntry) {
    Bytes h = wav::coded_header(wav::kFormatG726, 4, 8000, 8, 16);
    h.erase(h.end() - 8, h.end());  // the data chunk goes after the LIST chunk
    const std::string comment = "packing=lsb mix=standard";
    Bytes list = {'I', 'N', 'F', 'O', 'I', 'N', 'A',
                  'M', 3,   0,   0,   0,   'a', 'b',
                  0,   0,   'I', 'C', 'M', 'T', static_cast<uint8_t>(comment.size() + 1),
                  0,   0,   0};
    list.insert(list.end(), comment.begin(), comment.end());
    list.push_back(0);
    if (list.size() % 2) list.push_back(0);
    const Bytes list_header = {'L', 'I', 'S', 'T', static_cast<uint8_t>(list.size()), 0, 0, 0};
    h.insert(h.end(), list_header.begin(), list_header.end());
    h.insert(h.end(), list.begin(), list.end());
    const Bytes data_header = {'d', 'a', 't', 'a', 8, 0, 0, 0};
    h.insert(h.end(), data_header.begin(), data_header.end());
    const uint32_t riff = static_cast<uint32_t>(h.size() + 8 - 8);
    for (int i = 0; i < 4; ++i)
        h[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(riff >> (8 * i));
    std::istringstream in(as_text(with_data(h, some_data(8))));
    G726FileReader reader(in);
    EXPECT_EQ(reader.recorded_packing(), "lsb");
    EXPECT_EQ(reader.recorded_mix(), "standard");
    EXPECT_EQ(read_all(reader), some_data(8));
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
    h.erase(h.end() - 8, h.end());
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
