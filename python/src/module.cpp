// module.cpp - the g726 package's compiled part, g726._g726
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "coders.h"
#include "g726_enc.h"
#include "streams_info.h"
#include "tool_error.h"

namespace py = pybind11;
using namespace py::literals;

namespace {

template <class T>
void as_context_manager(py::class_<T> &cls) {
    cls.def("__enter__", [](py::object self) { return self; });
    cls.def(
        "__exit__",
        [](T &self, py::handle, py::handle, py::handle) {
            self.close();
            return false;
        },
        "close() on leaving a with block.");
}

}  // namespace

PYBIND11_MODULE(_g726, m) {
    m.doc() = "The compiled part of the g726 package; use the package, not this module.";
    m.attr("__version__") = G726_ENC_VERSION_STRING;

    // A bad file or stream is the caller's value; running out of memory is
    // MemoryError, as pybind11 maps std::bad_alloc.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const tool::Error &e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        }
    });

    m.def("encode", &g726py::encode, "pcm"_a, "bits"_a = 4, py::kw_only(), "packing"_a = "msb",
          "mix"_a = "library",
          R"(Encodes 1-D int16 samples (8000 a second) to a whole G.726 stream.

bits per codeword: 2 (16 kbit/s) .. 5 (40 kbit/s); packing 'msb' or 'lsb'
first; the 'library' or the 'standard' scale-factor mix. pcm is a NumPy
int16 array (read without a copy when contiguous), array.array('h'), a
memoryview of int16, or a list or tuple of integers in -32768 .. 32767;
anything else raises TypeError or ValueError naming it. The last byte is
completed with silent samples (at most seven), as g726enc does.)");
    m.def("decode", &g726py::decode, "data"_a, "bits"_a, py::kw_only(), "packing"_a = "msb",
          "mix"_a = "library", "skip_bits"_a = 0, "output"_a = "pcm16",
          R"(Decodes a whole G.726 stream to a 1-D int16 array.

data is bytes, bytearray, memoryview or a 1-D uint8 array. skip_bits
(0 .. bits - 1) are the bits before the first whole codeword of a stream
cut inside one, as Verdict.skip_bits tells. output='alaw' or 'ulaw' gives
G.711 bytes instead, one a sample, compressed with G.726's synchronous
coding adjustment: a stream encoded from G.711, decoded so and encoded
again, gives back the same codewords.)");

    py::class_<g726py::Encoder> encoder(m, "Encoder",
                                        R"(A G.726 encoder for one stream, fed block by block.

Encoder(bits=4, *, packing="msb", mix="library"). encode(block) returns the
bytes the block completes; the bits of an unfinished byte wait for the next
block, as with the C library's handle. flush() completes the last byte with
silent samples and ends the stream. Usable as a context manager.)");
    encoder.def(py::init<py::handle, py::handle, py::handle>(), "bits"_a = 4, py::kw_only(),
                "packing"_a = "msb", "mix"_a = "library");
    encoder.def("encode", &g726py::Encoder::encode, "block"_a,
                "Encodes 1-D int16 samples; returns the bytes of the stream they complete.");
    encoder.def("flush", &g726py::Encoder::flush,
                "Completes the last byte with silent samples (at most seven) and returns it, "
                "if bits were waiting; the stream ends.");
    encoder.def("close", &g726py::Encoder::close,
                "Releases the encoder; bits of an unfinished byte are discarded.");
    encoder.def_property_readonly("bits", &g726py::Encoder::bits);
    encoder.def_property_readonly("packing", &g726py::Encoder::packing);
    encoder.def_property_readonly("mix", &g726py::Encoder::mix);
    encoder.def_property_readonly("samples", &g726py::Encoder::samples,
                                  "Samples encoded so far (the padding of flush() not counted).");
    encoder.def_property_readonly("closed", &g726py::Encoder::closed);
    as_context_manager(encoder);

    py::class_<g726py::Decoder> decoder(m, "Decoder",
                                        R"(A G.726 decoder for one stream, fed block by block.

Decoder(bits, *, packing="msb", mix="library", skip_bits=0, output="pcm16").
decode(block) returns the int16 samples (or, with output "alaw" or "ulaw",
the G.711 bytes) of the codewords the block completes; the bits of
an unfinished codeword wait for the next block, as with the C library's
handle. flush() returns what a stream read with skip_bits still holds, and
ends the stream. Usable as a context manager.)");
    decoder.def(py::init<py::handle, py::handle, py::handle, py::handle, py::handle>(), "bits"_a,
                py::kw_only(), "packing"_a = "msb", "mix"_a = "library", "skip_bits"_a = 0,
                "output"_a = "pcm16");
    decoder.def("decode", &g726py::Decoder::decode, "block"_a,
                "Decodes bytes; returns the int16 samples of the codewords they complete.");
    decoder.def("flush", &g726py::Decoder::flush,
                "Returns the samples of whole codewords still held (with skip_bits only) and "
                "ends the stream.");
    decoder.def("close", &g726py::Decoder::close,
                "Releases the decoder; bits of an unfinished codeword are discarded.");
    decoder.def_property_readonly("bits", &g726py::Decoder::bits);
    decoder.def_property_readonly("packing", &g726py::Decoder::packing);
    decoder.def_property_readonly("mix", &g726py::Decoder::mix);
    decoder.def_property_readonly("skip_bits", &g726py::Decoder::skip_bits);
    decoder.def_property_readonly("output", &g726py::Decoder::output);
    decoder.def_property_readonly("closed", &g726py::Decoder::closed);
    as_context_manager(decoder);

    py::class_<g726py::Group> group(m, "Group",
                                    R"(A group of channels coded together, a frame of each per call.

Group(channels, bits, decode=False, *, packing="msb", mix="library"), with
the many-channel library: the same bytes and samples as an Encoder or
Decoder per channel, several times faster per channel. Each channel is a
stream of its own; every packing and mix, both directions.

code(frame, restart=None, *, channels_axis=0, return_counts=False) codes a
2-D frame: int16 samples to encode, uint8 bytes to decode; a row per channel
(channels_axis=0) or a column per channel (channels_axis=1), the result laid
out the same way. restart holds a flag per channel: a flagged channel's
stream ends before this frame and a new one starts with it. Channels give
outputs of different lengths only when they restarted at different points
of a byte (frames whose length is not a multiple of 8 samples, or of the
code width in bytes); such a call needs return_counts=True, and then returns
(result, counts) with the shorter rows padded with zeros. Usable as a
context manager.)");
    group.def(py::init<py::handle, py::handle, bool, py::handle, py::handle>(), "channels"_a,
              "bits"_a, "decode"_a = false, py::kw_only(), "packing"_a = "msb",
              "mix"_a = "library");
    group.def("code", &g726py::Group::code, "frame"_a, "restart"_a = py::none(), py::kw_only(),
              "channels_axis"_a = 0, "return_counts"_a = false,
              "Codes one frame of every channel (see the class).");
    group.def("close", &g726py::Group::close, "Releases the group.");
    group.def_property_readonly("channels", &g726py::Group::channels);
    group.def_property_readonly("bits", &g726py::Group::bits);
    group.def_property_readonly("decoding", &g726py::Group::decoding);
    group.def_property_readonly("packing", &g726py::Group::packing);
    group.def_property_readonly("mix", &g726py::Group::mix);
    group.def_property_readonly("closed", &g726py::Group::closed);
    as_context_manager(group);

    m.def("_detect", &g726py::detect, "data"_a, "rate"_a, "packing"_a);
    m.def("_detect_file_packing", &g726py::detect_file_packing, "data"_a, "bits"_a);
    m.def("_container_of", &g726py::container_of, "head"_a);
    m.def("_read_container", &g726py::read_container, "data"_a);
    m.def("_file_header", &g726py::file_header, "container"_a, "bits"_a, "writer"_a, "packing"_a,
          "mix"_a, "bytes"_a, "samples"_a);
}
