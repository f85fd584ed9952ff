// arguments.h - what the Python callers pass, checked and turned into what
// the coders take
//
// Samples are int16 and bytes are bytes: an array of another type is
// refused with a TypeError that names it rather than converted, since a
// float or int32 array may be scaled in ways a silent cast would garble.
// Only plain sequences (lists, tuples) are converted, when they hold
// integers in range.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "streams/codeword_stream.h"
#include "streams/stream_decoder.h"

namespace g726py {

namespace py = pybind11;

// A view of the caller's samples or bytes, holding what keeps them alive
// (and, for a bytearray, unresizable) while the GIL is released.
template <class T>
struct View {
    py::object owner;
    std::optional<py::buffer_info> buffer;
    const T *data = nullptr;
    size_t size = 0;
};

// 1-D int16 samples: a NumPy array, array.array('h'), a memoryview of
// them, or a list or tuple of integers in -32768 .. 32767. `what` names
// the argument in messages.
View<int16_t> samples_of(py::handle obj, const char *what);
// 1-D bytes: bytes, bytearray, memoryview or a uint8 array.
View<uint8_t> bytes_of(py::handle obj, const char *what);

// A code width 2 .. 5.
int bits_of(py::handle obj);
// "msb" (or "aal2") and "lsb" (or "rfc3551").
Packing packing_of(py::handle obj);
// "library" or "standard": true for the standard's.
bool standard_mix_of(py::handle obj);
// A decoder's output: "pcm16", "alaw" or "ulaw".
DecodedAs output_of(py::handle obj);
// A non-negative integer below `limit`.
int small_int_of(py::handle obj, const char *what, int limit);

// The Python type of obj, for messages: "float64 array", "list", "bytes".
std::string described(py::handle obj);

}  // namespace g726py
