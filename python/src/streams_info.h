// streams_info.h - what the package tells about streams and files: the
// detector's verdicts, and the headers of G.726 WAV and AU files
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

namespace g726py {

namespace py = pybind11;

// The verdict on a raw stream, as g726dec --detect gives it: a dict that
// the package's Verdict is made from.
py::dict detect(py::handle data, py::handle rate, py::handle packing);
// The packing of a file's stream whose width its header gives.
py::dict detect_file_packing(py::handle data, py::handle bits);

// "a WAV file", "a RIFF file", "an AU file", or None, from a file's first
// bytes.
py::object container_of(py::handle head);
// The header and the stream of a WAV or AU file holding G.726; ValueError
// naming what it holds otherwise.
py::dict read_container(py::handle data);
// The header of a WAV or AU file of such a stream.
py::bytes file_header(const std::string &container, int bits, const std::string &writer,
                      const std::string &packing, const std::string &mix, uint64_t bytes,
                      uint64_t samples);

}  // namespace g726py
