// reference_model.cpp - the G.726 encoder written out step by step.
#include "reference_model.h"

#include "codec/g726_tables.h"

namespace g726_reference {

Encoder::Encoder(int bits) : bits_(bits) {
    const g726_rate_tables &t = g726_rate_table_sets[bits - 2];
    levels_ = t.levels;
    dqln_ = t.dqln;
    w_ = t.w;
    f_ = t.f;
    for (Float &v : sr_) v = {0, 0, 32};
    for (Float &v : dq_) v = {0, 0, 32};
}

int Encoder::msb16(int m) {
    if (m > 65535) m = 65535;
    if (m >> 8) return 8 + g726_bit_length_table[static_cast<size_t>(m >> 8)];
    return g726_bit_length_table[static_cast<size_t>(m)];
}

Encoder::Float Encoder::to_float(int v) {
    Float f;
    f.sign = v < 0 ? 1 : 0;
    long long m = v < 0 ? -static_cast<long long>(v) : v;
    if (m > 65535) m = 65535;
    if (m == 0) {
        f.exp = 0;
        f.mant = 32;
    } else {
        f.exp = msb16(static_cast<int>(m)) + 1;
        f.mant = static_cast<int>((m * 64) >> f.exp);
    }
    return f;
}

int Encoder::fmult(Float x, Float y) {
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

int Encoder::clamp(int v, int lo, int hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

int Encoder::quantize(int d) const {
    long long m = d < 0 ? -static_cast<long long>(d) : d;
    if (m > 65535) m = 65535;
    const int e = msb16(static_cast<int>(m));
    const int dln = (e << 7) + ((static_cast<int>(m << 7) >> e) & 127) - (y_ >> 2);
    int i = 0;
    while (levels_[i] != G726_LEVEL_SENTINEL && levels_[i] < dln) ++i;
    if (d < 0) i = ~i;
    if (bits_ != 2 && i == 0) i = 255;
    return i & ((1 << bits_) - 1);
}

int Encoder::dequantize(unsigned code) const {
    const int dql = dqln_[code] + (y_ >> 2);
    if (dql < 0) return 0;
    const int dex = (dql >> 7) & 15;
    const int dqt = 128 + (dql & 127);
    return (dqt << dex) >> 7;
}

int Encoder::adapt(unsigned code) {
    const int sgn = static_cast<int>(code >> (bits_ - 1));
    const int mag = dequantize(code);

    const int ylint = yl_ >> 15;
    const int ylfrac = (yl_ >> 10) & 31;
    const int thr = (32 + ylfrac) << ylint;
    const int tr = (td_ == 1 && mag > ((3 * thr) >> 2)) ? 1 : 0;

    const int dq = sgn ? -mag : mag;
    const int sr = se_ + dq;
    const int dqsez = sez_ + dq;

    int pk0 = 0;
    if (dqsez > 0) pk0 = 1;
    if (dqsez < 0) pk0 = -1;
    int dqs = 0;
    if (dq > 0) dqs = 1;
    if (dq < 0) dqs = -1;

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
    sr_[0] = to_float(sr);
    for (int i = 5; i > 0; --i) dq_[i] = dq_[i - 1];
    dq_[0] = to_float(dq);
    dq_[0].sign = sgn;

    td_ = a_[1] < -11776 ? 1 : 0;

    const int F = f_[code];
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

    yu_ = clamp(y_ + w_[code] + ((-y_) >> 5), 544, 5120);
    yl_ = yl_ + yu_ + ((-yl_) >> 6);

    const int al = ap_ >= 256 ? 64 : ap_ >> 2;
    y_ = (yl_ + (yu_ - (yl_ >> 6)) * al) >> 6;

    int acc = 0;
    for (int i = 0; i < 6; ++i) acc += fmult(to_float(b_[i] >> 2), dq_[i]);
    sez_ = acc >> 1;
    for (int i = 0; i < 2; ++i) acc += fmult(to_float(a_[i] >> 2), sr_[i]);
    se_ = acc >> 1;
    return sr;
}

unsigned Encoder::step(int16_t sample) {
    const int x = sample / 4;
    const unsigned code = static_cast<unsigned>(quantize(x - se_));
    adapt(code);
    return code;
}

int Encoder::decode_step(unsigned code) {
    return adapt(code);
}

std::vector<uint8_t> Encoder::encode(const int16_t *samples, size_t count) {
    std::vector<uint8_t> out;
    for (size_t k = 0; k < count; ++k) {
        acc_ = (acc_ << bits_) | step(samples[k]);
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
