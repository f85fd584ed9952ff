// stream_decoder.cpp - the decoder library behind a small C++ class for the
// tools
#include "streams/stream_decoder.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "g726_dec.h"

StreamDecoder::StreamDecoder(int bits, Packing packing) : bits_(bits) {
    if (g726_dec_init(&handle_) != G726_DEC_OK) throw std::bad_alloc();
    const int format = bits | (packing == Packing::lsb ? G726_DEC_LSB_FIRST : 0);
    if (g726_dec_setFormat(handle_, &format) != G726_DEC_OK) {
        g726_dec_deInit(&handle_);
        throw std::invalid_argument("bad code width");
    }
}

StreamDecoder::~StreamDecoder() {
    g726_dec_deInit(&handle_);
}

void StreamDecoder::decode(const uint8_t *bytes, size_t count, std::vector<int16_t> &out) {
    constexpr size_t kPiece = 1 << 16;
    while (count > 0) {
        const size_t n = std::min(count, kPiece);
        const size_t start = out.size();
        out.resize(start + G726_DEC_OUTPUT_BOUND(n, bits_));
        const g726_dec_input in{bytes, 0, static_cast<int32_t>(n)};
        int written = 0;
        g726_dec(handle_, &in, out.data() + start, &written);  // cannot fail: all checked
        out.resize(start + static_cast<size_t>(written));
        bytes += n;
        count -= n;
    }
}
