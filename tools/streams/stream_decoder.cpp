// stream_decoder.cpp - the decoder library behind a small C++ class for the
// tools
#include "streams/stream_decoder.h"

#include <algorithm>

#include "g726_dec.h"
#include "tool_error.h"

StreamDecoder::StreamDecoder(int bits, Packing packing, int skip, bool standard_mix,
                             DecodedAs output)
    : bits_(bits), g711_(output != DecodedAs::pcm16) {
    if (skip != 0) {
        realign_.emplace(Realigner{
            CodewordReader(bits, packing, skip), CodewordWriter(bits, Packing::msb), {}, {}, 0, 0});
        packing = Packing::msb;
    }
    if (g726_dec_init(&handle_) != G726_DEC_OK) throw tool::Error("out of memory");
    const int format = bits | (packing == Packing::lsb ? G726_DEC_LSB_FIRST : 0) |
                       (standard_mix ? G726_DEC_STANDARD_MIX : 0) |
                       (output == DecodedAs::alaw   ? G726_DEC_ALAW
                        : output == DecodedAs::ulaw ? G726_DEC_ULAW
                                                    : 0);
    if (g726_dec_setFormat(handle_, &format) != G726_DEC_OK) {
        g726_dec_deInit(&handle_);
        throw tool::Error("the decoder refused " + std::to_string(bits) + "-bit codewords");
    }
}

StreamDecoder::~StreamDecoder() {
    g726_dec_deInit(&handle_);
}

void StreamDecoder::decode(const uint8_t *bytes, size_t count, std::vector<int16_t> &out) {
    if (!realign_) {
        decode_bytes(bytes, count, out);
        return;
    }
    Realigner &r = *realign_;
    r.codes.clear();
    r.bytes.clear();
    r.reader.feed(bytes, count, r.codes);
    for (uint8_t code : r.codes) r.writer.put(code, r.bytes);
    r.codewords += r.codes.size();
    const size_t start = out.size();
    decode_bytes(r.bytes.data(), r.bytes.size(), out);
    r.samples += out.size() - start;
}

void StreamDecoder::finish(std::vector<int16_t> &out) {
    if (!realign_) return;
    Realigner &r = *realign_;
    r.bytes.clear();
    r.writer.flush(r.bytes);
    const size_t start = out.size();
    decode_bytes(r.bytes.data(), r.bytes.size(), out);
    // The zero bits that completed the last byte may complete a codeword
    // of their own, which is not the stream's.
    out.resize(start + static_cast<size_t>(r.codewords - r.samples));
    r.samples = r.codewords;
}

void StreamDecoder::decode_bytes(const uint8_t *bytes, size_t count, std::vector<int16_t> &out) {
    constexpr size_t kPiece = 1 << 16;  // well below G726_DEC_MAX_LENGTH
    while (count > 0) {
        const size_t n = std::min(count, kPiece);
        const size_t start = out.size();
        const g726_dec_input in{bytes, 0, static_cast<int32_t>(n)};
        int written = 0;
        if (g711_) {
            // One byte a codeword, widened into the samples' vector.
            g711_bytes_.resize(G726_DEC_OUTPUT_BOUND(n, bits_));
            if (g726_dec(handle_, &in, reinterpret_cast<int16_t *>(g711_bytes_.data()), &written) !=
                G726_DEC_OK)
                throw tool::Error("the decoder refused a piece of the stream");
            out.insert(out.end(), g711_bytes_.begin(), g711_bytes_.begin() + written);
        } else {
            out.resize(start + G726_DEC_OUTPUT_BOUND(n, bits_));
            if (g726_dec(handle_, &in, out.data() + start, &written) != G726_DEC_OK)
                throw tool::Error("the decoder refused a piece of the stream");
            out.resize(start + static_cast<size_t>(written));
        }
        bytes += n;
        count -= n;
    }
}
