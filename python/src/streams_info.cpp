// streams_info.cpp - what the package tells about streams and files: the
// detector's verdicts, and the headers of G.726 WAV and AU files
#include "streams_info.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "arguments.h"
#include "audio/g726_file.h"
#include "detect/detect.h"
#include "tool_error.h"

namespace g726py {

namespace {

py::object optional_text(const std::string &text) {
    return text.empty() ? py::object(py::none()) : py::object(py::str(text));
}

py::dict verdict_dict(const Detection &d) {
    py::list readings;
    for (const Reading &r : d.ranked) {
        py::dict reading;
        reading["bits"] = r.bits;
        reading["packing"] = packing_name(r.packing);
        reading["skip_bits"] = r.align;
        reading["score"] = r.group_score;
        reading["packing_score"] = r.packing_score;
        readings.append(reading);
    }
    py::dict v;
    v["line"] = verdict_line(d);
    v["known"] = d.known;
    v["rate_known"] = d.rate_known;
    v["clear"] = d.clear;
    v["margin"] = d.known ? d.margin : d.rate_margin;
    v["reason"] = optional_text(d.known ? std::string() : d.reason);
    v["foreign"] = optional_text(d.foreign);
    v["bytes_judged"] = d.bytes_judged;
    v["readings"] = readings;
    return v;
}

// Judges an in-memory stream as g726dec judges one it reads: on its first
// bytes, reading on while the verdict is not clear.
template <class Judge>
Detection judged(const View<uint8_t> &in, Judge &&judge) {
    std::vector<uint8_t> prefix;
    return judge_until_clear(
        prefix,
        [&](std::vector<uint8_t> &bytes, size_t limit) {
            const size_t end = std::min(limit, in.size);
            if (end > bytes.size())
                bytes.insert(bytes.end(), in.data + bytes.size(), in.data + end);
        },
        judge);
}

}  // namespace

py::dict detect(py::handle data, py::handle rate, py::handle packing) {
    const View<uint8_t> in = bytes_of(data, "data");
    std::optional<int> bits;
    if (!rate.is_none()) {
        if (!PyLong_Check(rate.ptr()) || PyBool_Check(rate.ptr()))
            throw py::type_error("rate must be None or 16, 24, 32 or 40, not " + described(rate));
        const long long kbits = rate.cast<long long>();
        if (kbits != 16 && kbits != 24 && kbits != 32 && kbits != 40)
            throw py::value_error("rate must be None or 16, 24, 32 or 40 (kbit/s), not " +
                                  std::to_string(kbits));
        bits = static_cast<int>(kbits / 8);
    }
    std::optional<Packing> order;
    if (!packing.is_none()) order = packing_of(packing);
    Detection d;
    {
        py::gil_scoped_release released;
        d = judged(in, [&](const std::vector<uint8_t> &bytes) {
            return detect_format(bytes.data(), bytes.size(), bits, order);
        });
    }
    return verdict_dict(d);
}

py::dict detect_file_packing(py::handle data, py::handle bits) {
    const View<uint8_t> in = bytes_of(data, "data");
    const int width = bits_of(bits);
    Detection d;
    {
        py::gil_scoped_release released;
        d = judged(in, [&](const std::vector<uint8_t> &bytes) {
            return detect_packing(bytes.data(), bytes.size(), width);
        });
    }
    return verdict_dict(d);
}

py::object container_of(py::handle head) {
    const View<uint8_t> in = bytes_of(head, "head");
    return optional_text(container_kind(in.data, in.size));
}

py::dict read_container(py::handle data) {
    const View<uint8_t> in = bytes_of(data, "data");
    std::istringstream file(std::string(reinterpret_cast<const char *>(in.data), in.size));
    G726FileReader reader(file);
    std::string stream;
    char piece[65536];
    while (const size_t got = reader.read(reinterpret_cast<uint8_t *>(piece), sizeof piece))
        stream.append(piece, got);
    py::dict f;
    f["container"] = std::string(reader.kind()) == "WAV" ? "wav" : "au";
    f["bits"] = reader.bits();
    f["sample_rate"] = reader.sample_rate();
    f["recorded_packing"] = optional_text(reader.recorded_packing());
    f["recorded_mix"] = optional_text(reader.recorded_mix());
    f["usual_packing"] = reader.usual_packing();
    f["samples"] = reader.recorded_samples() ? py::object(py::int_(*reader.recorded_samples()))
                                             : py::object(py::none());
    f["note"] = optional_text(reader.note());
    f["truncated"] = reader.truncated();
    f["data"] = py::bytes(stream);
    return f;
}

py::bytes file_header(const std::string &container, int bits, const std::string &writer,
                      const std::string &packing, const std::string &mix, uint64_t bytes,
                      uint64_t samples) {
    if (bytes > kMaxFileStreamBytes)
        throw py::value_error("the stream is too long for a WAV or AU file (" +
                              std::to_string(bytes) + " bytes)");
    const std::vector<unsigned char> header =
        g726_file_header(container == "wav" ? G726Container::wav : G726Container::au, bits, writer,
                         packing, mix, G726StreamSize{bytes, samples});
    return {reinterpret_cast<const char *>(header.data()), header.size()};
}

}  // namespace g726py
