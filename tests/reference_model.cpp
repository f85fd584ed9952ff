// reference_model.cpp - the G.726 coder written out step by step.
#include "reference_model.h"

#include <climits>

namespace g726_reference {

namespace {

// The bit-length table: entry x is the index of the highest set bit of x.
struct BitLength {
    unsigned char entry[256];
    BitLength() {
        entry[0] = 0;
        for (int x = 1; x < 256; ++x) {
            int n = 0;
            while ((x >> (n + 1)) != 0) ++n;
            entry[x] = static_cast<unsigned char>(n);
        }
    }
};
// The four table sets, as the standard lists them (the reconstruction
// tables' minus infinity as -32768).
const Tables kTables[4] = {
    {{260, INT32_MAX}, {116, 365, 365, 116}, {-22, 439, 439, -22}, {0, 7, 7, 0}},
    {{7, 217, 330, INT32_MAX},
     {-32768, 135, 273, 373, 373, 273, 135, -32768},
     {-4, 30, 137, 582, 582, 137, 30, -4},
     {0, 1, 2, 7, 7, 2, 1, 0}},
    {{-125, 79, 177, 245, 299, 348, 399, INT32_MAX},
     {-32768, 4, 135, 213, 273, 323, 373, 425, 425, 373, 323, 273, 213, 135, 4, -32768},
     {-12, 18, 41, 64, 112, 198, 355, 1122, 1122, 355, 198, 112, 64, 41, 18, -12},
     {0, 0, 0, 1, 1, 1, 3, 7, 7, 3, 1, 1, 1, 0, 0, 0}},
    {{-122, -16, 67, 138, 197, 249, 297, 338, 377, 412, 444, 474, 501, 527, 552, INT32_MAX},
     {-32768, -66, 28,  104, 169, 224, 274, 318, 358, 395, 429, 459, 488, 514, 539, 566,
      566,    539, 514, 488, 459, 429, 395, 358, 318, 274, 224, 169, 104, 28,  -66, -32768},
     {14,  14,  24,  39,  40,  41,  58,  100, 141, 179, 219, 280, 358, 440, 529, 696,
      696, 529, 440, 358, 280, 219, 179, 141, 100, 58,  41,  40,  39,  24,  14,  14},
     {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 3, 4, 5, 6, 6,
      6, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
};

}  // namespace

const Tables &tables(int bits) {
    return kTables[bits - 2];
}

int msb16(int m) {
    static const BitLength bit_length;
    if (m > 65535) m = 65535;
    if (m >> 8) return 8 + bit_length.entry[m >> 8];
    return bit_length.entry[m];
}

Float float_from_int(int v) {
    Float f;
    f.sign = v < 0 ? 1 : 0;
    long long m = v < 0 ? -static_cast<long long>(v) : v;
    if (m > 65535) m = 65535;  // the library's choice for larger magnitudes
    if (m == 0) {
        f.exp = 0;
        f.mant = 32;
    } else {
        f.exp = msb16(static_cast<int>(m)) + 1;
        f.mant = static_cast<int>((m * 64) >> f.exp);
    }
    return f;
}

int fmult(Float x, Float y) {
    const int e = x.exp + y.exp;
    const int p = (x.mant * y.mant + 48) >> 4;
    int r;
    if (e > 19)
        r = p << (e - 19);
    else
        r = p >> (19 - e);
    if (x.sign != y.sign) r = -r;
    return static_cast<int16_t>(r);
}

int sign(int v) {
    return v < 0 ? -1 : 1;
}

int clamp(int v, int lo, int hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

Coder::Coder(int bits, bool standard_mix, bool lsb_first)
    : bits_(bits), standard_mix_(standard_mix), lsb_first_(lsb_first), t_(tables(bits)) {
    for (Float &v : sr_) v = {0, 0, 32};
    for (Float &v : dq_) v = {0, 0, 32};
}

int Coder::quantize(int d) const {
    long long m = d < 0 ? -static_cast<long long>(d) : d;
    if (m > 65535) m = 65535;
    const int e = msb16(static_cast<int>(m));
    const int dln = (e << 7) + ((static_cast<int>(m << 7) >> e) & 127) - (y_ >> 2);
    int i = 0;
    while (t_.levels[static_cast<size_t>(i)] != INT32_MAX &&
           t_.levels[static_cast<size_t>(i)] < dln)
        ++i;
    if (d < 0) i = ~i;
    if (bits_ != 2 && i == 0) i = 255;
    return i & ((1 << bits_) - 1);
}

int Coder::dequantize(unsigned code) const {
    const int dql = t_.dqln[code] + (y_ >> 2);
    if (dql < 0) return 0;
    const int dex = (dql >> 7) & 15;
    const int dqt = 128 + (dql & 127);
    return (dqt << dex) >> 7;
}

int Coder::adapt(unsigned code) {
    const int sgn = static_cast<int>(code >> (bits_ - 1));
    const int mag = dequantize(code);

    const int ylint = yl_ >> 15;
    const int ylfrac = (yl_ >> 10) & 31;
    const int thr = (32 + ylfrac) << ylint;
    const int tr = (td_ == 1 && mag > ((3 * thr) >> 2)) ? 1 : 0;

    const int dq = sgn ? -mag : mag;
    const int sr = se_ + dq;
    const int dqsez = sez_ + dq;

    const int pk0 = dqsez == 0 ? 0 : sign(dqsez);
    const int dqs = dq == 0 ? 0 : sign(dq);

    if (tr) {
        a_[0] = a_[1] = 0;
        for (int &b : b_) b = 0;
    } else {
        const int fa1 = clamp((-(a_[0] * pk_[0] * pk0)) >> 5, -256, 255);
        a_[1] = clamp(a_[1] + 128 * pk0 * pk_[1] + fa1 - (a_[1] >> 7), -12288, 12288);
        a_[0] = clamp(a_[0] + 192 * pk0 * pk_[0] - (a_[0] >> 8), a_[1] - 15360, 15360 - a_[1]);
        const int leak = bits_ == 5 ? 9 : 8;
        for (int i = 0; i < 6; ++i) {
            const int si = dq_[i].sign == 0 ? 1 : -1;
            b_[i] = b_[i] + 128 * dqs * si - (b_[i] >> leak);
        }
    }

    pk_[1] = pk_[0];
    pk_[0] = pk0 == 0 ? 1 : pk0;

    sr_[1] = sr_[0];
    sr_[0] = float_from_int(sr);
    for (int i = 5; i > 0; --i) dq_[i] = dq_[i - 1];
    dq_[0] = float_from_int(dq);
    dq_[0].sign = sgn;

    td_ = a_[1] < -11776 ? 1 : 0;

    const int F = t_.f[code];
    dms_ = dms_ + (F << 4) + ((-dms_) >> 5);
    dml_ = dml_ + (F << 4) + ((-dml_) >> 7);

    if (tr) {
        ap_ = 256;
    } else {
        ap_ = ap_ + ((-ap_) >> 4);
        int spread = 4 * dms_ - dml_;
        if (spread < 0) spread = -spread;
        if (y_ < 1536 || td_ == 1 || spread >= (dml_ >> 3)) ap_ += 32;
    }

    yu_ = clamp(y_ + t_.w[code] + ((-y_) >> 5), 544, 5120);
    yl_ = yl_ + yu_ + ((-yl_) >> 6);

    const int al = ap_ >= 256 ? 64 : ap_ >> 2;
    if (standard_mix_) {
        const int dif = yu_ - (yl_ >> 6);
        const int product = ((dif < 0 ? -dif : dif) * al) >> 6;
        y_ = (yl_ >> 6) + (dif < 0 ? -product : product);
    } else {
        y_ = (yl_ + (yu_ - (yl_ >> 6)) * al) >> 6;
    }

    int acc = 0;
    for (int i = 0; i < 6; ++i) acc += fmult(float_from_int(b_[i] >> 2), dq_[i]);
    sez_ = acc >> 1;
    for (int i = 0; i < 2; ++i) acc += fmult(float_from_int(a_[i] >> 2), sr_[i]);
    se_ = acc >> 1;
    sr_value_ = sr;
    return sr;
}

unsigned Coder::step(int16_t sample) {
    const int x = sample / 4;
    const unsigned code = static_cast<unsigned>(quantize(x - se_));
    adapt(code);
    return code;
}

int Coder::decode_step(unsigned code) {
    return adapt(code);
}

int16_t Coder::decode_sample(unsigned code) {
    return static_cast<int16_t>(clamp(4 * adapt(code), -32768, 32767));
}

std::vector<uint8_t> Coder::encode(const int16_t *samples, size_t count) {
    std::vector<uint8_t> out;
    for (size_t k = 0; k < count; ++k) {
        const unsigned code = step(samples[k]);
        if (lsb_first_) {
            acc_ |= code << pending_;
            pending_ += bits_;
            if (pending_ >= 8) {
                out.push_back(static_cast<uint8_t>(acc_));
                acc_ >>= 8;
                pending_ -= 8;
            }
            continue;
        }
        acc_ = (acc_ << bits_) | code;
        pending_ += bits_;
        if (pending_ >= 8) {
            pending_ -= 8;
            out.push_back(static_cast<uint8_t>(acc_ >> pending_));
            acc_ &= (1u << pending_) - 1;
        }
    }
    return out;
}

}  // namespace g726_reference
