// coders.h - the coders as Python sees them: one-shot functions, streaming
// encoder and decoder objects, and groups of channels
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "streams/stream_decoder.h"
#include "streams/stream_encoder.h"

namespace g726py {

namespace py = pybind11;

// Calls that code at least this many samples or bytes let other Python
// threads run meanwhile; shorter ones are over before the hand-over would be.
inline constexpr size_t kReleaseGilFrom = 4096;

// One coder object is one stream: a second thread calling it while a call
// runs (the GIL released) is refused instead of racing on the stream.
class InUse {
  public:
    class Guard {
      public:
        Guard(InUse &owner, const char *kind);
        ~Guard() { owner_.busy_.store(false, std::memory_order_release); }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;

      private:
        InUse &owner_;
    };

  private:
    std::atomic<bool> busy_{false};
};

// The stream behind an Encoder or Decoder object: gone once closed, ended
// once flushed; a call on it then names why it is refused.
template <class Stream>
class OpenStream {
  public:
    explicit OpenStream(const char *kind) : kind_(kind) {}
    template <class... Args>
    void open(Args &&...args) {
        stream_.emplace(std::forward<Args>(args)...);
    }
    Stream &get(const char *call) {
        if (!stream_) throw py::value_error(std::string(call) + " on a closed " + kind_);
        if (ended_)
            throw py::value_error(std::string(call) +
                                  " after flush(): the stream has ended (a new " + kind_ +
                                  " starts a new one)");
        return *stream_;
    }
    void end() { ended_ = true; }
    void close() { stream_.reset(); }
    bool closed() const { return !stream_; }

  private:
    const char *kind_;
    std::optional<Stream> stream_;
    bool ended_ = false;
};

py::bytes encode(py::handle samples, py::handle bits, py::handle packing, py::handle mix);
py::object decode(py::handle data, py::handle bits, py::handle packing, py::handle mix,
                  py::handle skip_bits, py::handle output);

class Encoder {
  public:
    Encoder(py::handle bits, py::handle packing, py::handle mix);
    py::bytes encode(py::handle block);
    py::bytes flush();
    void close();
    int bits() const { return bits_; }
    const char *packing() const;
    const char *mix() const { return standard_mix_ ? "standard" : "library"; }
    uint64_t samples() const { return samples_; }
    bool closed() const { return stream_.closed(); }

  private:
    int bits_;
    Packing packing_;
    bool standard_mix_;
    OpenStream<StreamEncoder> stream_{"Encoder"};
    uint64_t samples_ = 0;
    std::vector<uint8_t> out_;
    InUse in_use_;
};

class Decoder {
  public:
    Decoder(py::handle bits, py::handle packing, py::handle mix, py::handle skip_bits,
            py::handle output);
    py::object decode(py::handle block);
    py::object flush();
    void close();
    int bits() const { return bits_; }
    const char *packing() const;
    const char *mix() const { return standard_mix_ ? "standard" : "library"; }
    int skip_bits() const { return skip_bits_; }
    const char *output() const;
    bool closed() const { return stream_.closed(); }

  private:
    int bits_;
    Packing packing_;
    bool standard_mix_;
    int skip_bits_;
    DecodedAs output_;
    OpenStream<StreamDecoder> stream_{"Decoder"};
    InUse in_use_;
};

class Group {
  public:
    Group(py::handle channels, py::handle bits, bool decode, py::handle packing, py::handle mix);
    ~Group();
    Group(const Group &) = delete;
    Group &operator=(const Group &) = delete;

    py::object code(py::handle frame, py::handle restart, int channels_axis, bool return_counts);
    void close();
    int channels() const { return channels_; }
    int bits() const { return bits_; }
    bool decoding() const { return decode_; }
    const char *packing() const;
    const char *mix() const { return standard_mix_ ? "standard" : "library"; }
    bool closed() const { return handle_ == nullptr; }

  private:
    std::vector<unsigned char> restart_flags(py::handle restart) const;

    int channels_, bits_;
    bool decode_;
    Packing packing_;
    bool standard_mix_;
    void *handle_ = nullptr;
    // Per channel: the bits its stream has left unfinished (an encoder's
    // part of a byte, a decoder's part of a codeword), from which the
    // counts of a call follow before it is made; and restarts asked for
    // with an empty frame, made with the next.
    std::vector<uint8_t> pending_bits_, restart_pending_;
    std::vector<const void *> in_;
    std::vector<void *> out_;
    std::vector<int> counts_;
    InUse in_use_;
};

}  // namespace g726py
