// resampler.h - sample-rate conversion to 8000 Hz with libsoxr
#pragma once

#include <cstddef>
#include <vector>

struct soxr;

// A streaming resampler at libsoxr's high quality (20-bit precision, linear
// phase). Input may arrive in blocks of any size; flush() returns the tail.
class Resampler {
  public:
    Resampler(double input_rate, double output_rate);
    Resampler(const Resampler &) = delete;
    Resampler &operator=(const Resampler &) = delete;
    ~Resampler();

    // Appends the output that the input makes available to out.
    void process(const std::vector<double> &in, std::vector<double> &out);
    // Ends the input and appends the rest of the output.
    void flush(std::vector<double> &out);

  private:
    void run(const double *in, size_t count, std::vector<double> &out);

    soxr *handle_ = nullptr;
    double ratio_;
};
