// fuzz_input.h - reads choices and data out of a fuzzer's input bytes
//
// Choices (integers, flags) come from the end of the input and data blocks
// from its front, so that mutating one rarely shifts the other. Past the
// end every read yields zeros. A small stand-in for libFuzzer's
// FuzzedDataProvider that also builds with GCC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

class FuzzInput {
  public:
    FuzzInput(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    size_t remaining_bytes() const { return size_; }

    // A value in lo..hi (inclusive), from as few trailing bytes as the range needs.
    template <typename T>
    T ConsumeIntegralInRange(T lo, T hi) {
        static_assert(std::is_integral_v<T>);
        using U = std::make_unsigned_t<T>;
        const uint64_t range = static_cast<uint64_t>(static_cast<U>(hi) - static_cast<U>(lo));
        uint64_t value = 0;
        for (uint64_t span = range; span > 0 && size_ > 0; span >>= 8) {
            value = (value << 8) | data_[--size_];
        }
        if (range != std::numeric_limits<uint64_t>::max()) value %= range + 1;
        return static_cast<T>(static_cast<U>(static_cast<uint64_t>(static_cast<U>(lo)) + value));
    }

    template <typename T>
    T ConsumeIntegral() {
        return ConsumeIntegralInRange(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    }

    bool ConsumeBool() { return ConsumeIntegralInRange<uint8_t>(0, 1) == 1; }

    // Up to n bytes from the front.
    std::vector<uint8_t> ConsumeBytes(size_t n) {
        if (n > size_) n = size_;
        std::vector<uint8_t> out(data_, data_ + n);
        data_ += n;
        size_ -= n;
        return out;
    }

    std::vector<uint8_t> ConsumeRemainingBytes() { return ConsumeBytes(size_); }

  private:
    const uint8_t *data_;
    size_t size_;
};
