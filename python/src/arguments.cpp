// arguments.cpp - what the Python callers pass, checked and turned into what
// the coders take
#include "arguments.h"

#include <string>

namespace g726py {

namespace {

// Writes the shape the way Python prints a tuple, so a 3 by 4 array gives "(3, 4)". A single
// dimension keeps the trailing comma, as in "(5,)".
std::string shape_text(const py::array &a) {
    std::string text = "(";
    for (py::ssize_t i = 0; i < a.ndim(); ++i) text += (i ? ", " : "") + std::to_string(a.shape(i));
    return text + (a.ndim() == 1 ? ",)" : ")");
}

std::string dtype_name(const py::array &a) {
    return py::str(a.dtype().attr("name")).cast<std::string>();
}

py::module_ numpy() {
    return py::module_::import("numpy");
}

// A zero-dimensional array gets its own wording, since its shape would print as an empty pair of
// parentheses. The callers below run this check first, so the later steps can take the array's
// size as its length.
void require_one_dimension(const py::array &a, const char *what, const char *items) {
    if (a.ndim() != 1)
        throw py::value_error(
            std::string(what) + " must be a 1-D array of " + items + ", not " +
            (a.ndim() == 0 ? std::string("a scalar") : "an array of shape " + shape_text(a)));
}

// The pointer is read before the array is moved into owner. From then on the view itself keeps the
// memory alive, so data is valid for as long as the View or an object moved from it exists.
template <class T>
View<T> view_of(py::array a) {
    View<T> v;
    v.size = static_cast<size_t>(a.size());
    v.data = static_cast<const T *>(a.data());
    v.owner = std::move(a);
    return v;
}

// These are the struct-module spellings of a 16-bit signed integer that matches this host's byte
// order. "<h" passes on a little-endian host and ">h" on a big-endian one; the other of the two is
// refused, because the buffer path reads the memory in place without swapping.
bool native_int16_format(const std::string &format) {
    constexpr bool little = PY_LITTLE_ENDIAN != 0;
    return format == "h" || format == "@h" || format == "=h" ||
           (little ? format == "<h" : format == ">h");
}

// A buffer's first dimension, or a ValueError naming what it holds.
void require_one_dimension(const py::buffer_info &info, const char *what, const char *items) {
    if (info.ndim != 1)
        throw py::value_error(std::string(what) + " must be a 1-D buffer of " + items + ", not " +
                              std::to_string(info.ndim) + "-D");
}

}  // namespace

// Arrays are tested first so that the message names the element type, which is usually what the
// caller got wrong: "float64 array" rather than "ndarray". A memoryview likewise reports its
// format, and everything else falls back to the type's name.
std::string described(py::handle obj) {
    if (py::isinstance<py::array>(obj))
        return dtype_name(py::reinterpret_borrow<py::array>(obj)) + " array";
    if (PyMemoryView_Check(obj.ptr()))
        return "memoryview of format '" + py::str(obj.attr("format")).cast<std::string>() + "'";
    return py::str(py::type::handle_of(obj).attr("__name__")).cast<std::string>();
}

// Tries the accepted kinds from most to least specific, and the order matters. Bytes and NumPy
// arrays also export the buffer protocol, so they have to be handled before the general buffer
// branch. Data already laid out as native int16 is viewed in place; other accepted layouts go
// through an array that the view then owns.
View<int16_t> samples_of(py::handle obj, const char *what) {
    const std::string prefix = std::string(what) + " must be int16 samples, not ";
    // Raw bytes could be 16-bit PCM or G.711, and their byte order is unknown, so they are refused
    // with a hint on how to state the type instead of being reinterpreted.
    if (PyBytes_Check(obj.ptr()) || PyByteArray_Check(obj.ptr()))
        throw py::type_error(prefix + described(obj) +
                             " (for 16-bit PCM bytes, pass numpy.frombuffer(data, dtype='<i2'))");
    if (py::isinstance<py::array>(obj)) {
        auto a = py::reinterpret_borrow<py::array>(obj);
        require_one_dimension(a, what, "int16 samples");
        // Kind and item size are compared rather than the whole dtype, so int16 in the other byte
        // order passes here and is converted below, while uint16 and int32 are refused.
        if (a.dtype().kind() != 'i' || a.itemsize() != 2) {
            std::string message = prefix + "a " + dtype_name(a) + " array";
            // The scan for NaN runs just on the way to an error. It tells the caller that scaling
            // and astype alone will not be enough.
            if (a.dtype().kind() == 'f' && numpy().attr("isnan")(a).attr("any")().cast<bool>())
                message += " holding NaN";
            throw py::type_error(message +
                                 " (convert it with .astype(numpy.int16) once it is "
                                 "scaled to -32768 .. 32767)");
        }
        // Another byte order or a strided view: one copy in this host's order.
        return view_of<int16_t>(py::array_t<int16_t, py::array::c_style | py::array::forcecast>(a));
    }
    if (PyObject_CheckBuffer(obj.ptr()) && !PyUnicode_Check(obj.ptr())) {
        View<int16_t> v;
        // The requested buffer is stored in the view, not in a local, because the export must stay
        // open while data points into it. An open export is also what stops a bytearray or
        // array.array from being resized.
        v.buffer = py::reinterpret_borrow<py::buffer>(obj).request();
        const py::buffer_info &info = *v.buffer;
        require_one_dimension(info, what, "int16 samples");
        if (info.itemsize != 2 || !native_int16_format(info.format))
            throw py::type_error(prefix + described(obj));
        // The coders read consecutive samples, so a stepped view such as m[::2], whose stride is 4
        // bytes, is gathered into a contiguous array first. The original export is released once
        // that array exists.
        if (info.strides[0] != 2)
            return view_of<int16_t>(py::array_t<int16_t, py::array::c_style | py::array::forcecast>(
                numpy().attr("asarray")(obj)));
        v.data = static_cast<const int16_t *>(info.ptr);
        v.size = static_cast<size_t>(info.shape[0]);
        v.owner = py::reinterpret_borrow<py::object>(obj);
        return v;
    }
    if (PyList_Check(obj.ptr()) || PyTuple_Check(obj.ptr())) {
        // NumPy gives an empty list a float type, which the kind check below would refuse. An
        // empty sequence is valid input, so it returns here as a view with null data and size 0.
        if (py::len(obj) == 0) return {};
        auto a = py::reinterpret_steal<py::array>(numpy().attr("asarray")(obj).release());
        require_one_dimension(a, what, "int16 samples");
        // NumPy picks one type for the whole sequence, so a single float among integers makes it
        // all float and is refused. Unsigned is let through because the range check below decides.
        const char kind = a.dtype().kind();
        if (kind != 'i' && kind != 'u')
            throw py::type_error(prefix + "a " + described(obj) + " of " +
                                 (kind == 'b'   ? std::string("booleans")
                                  : kind == 'f' ? std::string("floats")
                                                : dtype_name(a) + " values"));
        // The range is checked on the wide type, before the narrowing cast that would otherwise
        // wrap. For [0, 40000] low is 0 and high is 40000, so the message names 40000; if both
        // ends are out of range it names the low one.
        const auto low = a.attr("min")().cast<long long>();
        const auto high = a.attr("max")().cast<long long>();
        if (low < -32768 || high > 32767)
            throw py::value_error(std::string(what) + " holds " +
                                  std::to_string(low < -32768 ? low : high) +
                                  ", outside the int16 range -32768 .. 32767");
        return view_of<int16_t>(py::array_t<int16_t, py::array::c_style | py::array::forcecast>(a));
    }
    throw py::type_error(std::string(what) + " must be a 1-D array of int16 samples, not " +
                         described(obj));
}

// Follows the same order as samples_of, but plain bytes are welcome here and lists are not. Arrays
// must be unsigned 8-bit, while other buffers may also have the signed or char format, since the
// bits are read as they are.
View<uint8_t> bytes_of(py::handle obj, const char *what) {
    const std::string prefix = std::string(what) +
                               " must be bytes, bytearray, memoryview or a "
                               "uint8 array, not ";
    if (py::isinstance<py::array>(obj)) {
        auto a = py::reinterpret_borrow<py::array>(obj);
        require_one_dimension(a, what, "bytes");
        if (a.dtype().kind() != 'u' || a.itemsize() != 1)
            throw py::type_error(prefix + "a " + dtype_name(a) + " array");
        return view_of<uint8_t>(py::array_t<uint8_t, py::array::c_style | py::array::forcecast>(a));
    }
    if (PyObject_CheckBuffer(obj.ptr()) && !PyUnicode_Check(obj.ptr())) {
        View<uint8_t> v;
        v.buffer = py::reinterpret_borrow<py::buffer>(obj).request();
        const py::buffer_info &info = *v.buffer;
        require_one_dimension(info, what, "bytes");
        if (info.itemsize != 1 || (info.format != "B" && info.format != "b" && info.format != "c"))
            throw py::type_error(prefix + described(obj));
        if (info.strides[0] != 1) {
            v.buffer.reset();
            return bytes_of(py::bytes(py::reinterpret_borrow<py::object>(obj)), what);
        }
        v.data = static_cast<const uint8_t *>(info.ptr);
        v.size = static_cast<size_t>(info.shape[0]);
        v.owner = py::reinterpret_borrow<py::object>(obj);
        return v;
    }
    throw py::type_error(prefix + described(obj));
}

// The limit is exclusive: a limit of 3 accepts 0, 1 and 2. The comparison is made in long long, so
// a large value is refused before it is narrowed to int.
int small_int_of(py::handle obj, const char *what, int limit) {
    // Python's bool is a subclass of int, so True would pass PyLong_Check and be taken as 1
    // without the second test.
    if (!PyLong_Check(obj.ptr()) || PyBool_Check(obj.ptr()))
        throw py::type_error(std::string(what) + " must be an int, not " + described(obj));
    const long long value = obj.cast<long long>();
    if (value < 0 || value >= limit)
        throw py::value_error(std::string(what) + " must be 0 .. " + std::to_string(limit - 1) +
                              ", not " + std::to_string(value));
    return static_cast<int>(value);
}

int bits_of(py::handle obj) {
    if (!PyLong_Check(obj.ptr()) || PyBool_Check(obj.ptr()))
        throw py::type_error("bits must be an int (2, 3, 4 or 5), not " + described(obj));
    const long long bits = obj.cast<long long>();
    if (bits < 2 || bits > 5)
        throw py::value_error("bits must be 2, 3, 4 or 5 (16, 24, 32 or 40 kbit/s), not " +
                              std::to_string(bits));
    return static_cast<int>(bits);
}

Packing packing_of(py::handle obj) {
    if (!PyUnicode_Check(obj.ptr()))
        throw py::type_error("packing must be 'msb' or 'lsb', not " + described(obj));
    const auto name = obj.cast<std::string>();
    // An unknown name comes back as an empty optional, which becomes a ValueError; a value that is
    // not a string at all was a TypeError above.
    const std::optional<Packing> packing = parse_packing(name);
    if (!packing) throw py::value_error("packing must be 'msb' or 'lsb', not '" + name + "'");
    return *packing;
}

bool standard_mix_of(py::handle obj) {
    if (!PyUnicode_Check(obj.ptr()))
        throw py::type_error("mix must be 'library' or 'standard', not " + described(obj));
    const auto name = obj.cast<std::string>();
    if (name != "library" && name != "standard")
        throw py::value_error("mix must be 'library' or 'standard', not '" + name + "'");
    return name == "standard";
}

DecodedAs output_of(py::handle obj) {
    if (!PyUnicode_Check(obj.ptr()))
        throw py::type_error("output must be 'pcm16', 'alaw' or 'ulaw', not " + described(obj));
    const auto name = obj.cast<std::string>();
    if (name == "pcm16") return DecodedAs::pcm16;
    if (name == "alaw") return DecodedAs::alaw;
    if (name == "ulaw") return DecodedAs::ulaw;
    throw py::value_error("output must be 'pcm16', 'alaw' or 'ulaw', not '" + name + "'");
}

}  // namespace g726py
