// resampler.cpp - sample-rate conversion to 8000 Hz with libsoxr
#include "audio/resampler.h"

#include <soxr.h>

#include <string>

#include "tool_error.h"

Resampler::Resampler(double input_rate, double output_rate) : ratio_(output_rate / input_rate) {
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    handle_ = soxr_create(input_rate, output_rate, 1, &error, &io, &quality, nullptr);
    if (error != nullptr) throw tool::Error(std::string("resampler: ") + error);
}

Resampler::~Resampler() {
    soxr_delete(handle_);
}

void Resampler::run(const double *in, size_t count, std::vector<double> &out) {
    // With in == nullptr soxr drains its filter; loop until it has no more.
    for (;;) {
        const size_t room = static_cast<size_t>(static_cast<double>(count) * ratio_) + 1024;
        const size_t start = out.size();
        out.resize(start + room);
        size_t used = 0, made = 0;
        const soxr_error_t error =
            soxr_process(handle_, in, count, in ? &used : nullptr, out.data() + start, room, &made);
        out.resize(start + made);
        if (error != nullptr) throw tool::Error(std::string("resampler: ") + error);
        if (in != nullptr) {
            in += used;
            count -= used;
            if (count == 0 && made < room) return;
        } else if (made == 0) {
            return;
        }
    }
}

void Resampler::process(const std::vector<double> &in, std::vector<double> &out) {
    if (!in.empty()) run(in.data(), in.size(), out);
}

void Resampler::flush(std::vector<double> &out) {
    run(nullptr, 0, out);
}
