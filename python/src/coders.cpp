// coders.cpp - the coders as Python sees them
#include "coders.h"

#include <algorithm>
#include <memory>
#include <string>

#include "arguments.h"
#include "g726_mc.h"

namespace g726py {

namespace {

// The samples of a vector as a NumPy array that owns them, without a copy.
py::array owned_array(std::vector<int16_t> &&samples) {
    // The vector moves to the heap so that its storage outlives this call. The capsule becomes the
    // array's base object, and its destructor deletes the vector when the last array or view using
    // it is gone.
    auto *owned = new std::vector<int16_t>(std::move(samples));
    py::capsule release(owned, [](void *p) { delete static_cast<std::vector<int16_t> *>(p); });
    return py::array_t<int16_t>(static_cast<py::ssize_t>(owned->size()), owned->data(), release);
}

py::bytes bytes_from(const std::vector<uint8_t> &bytes) {
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

// Runs f with the GIL released when the call is long enough to be worth it.
template <class F>
void coding(size_t size, F &&f) {
    // Releasing and retaking the GIL has a cost that a short block would not earn back. Since f
    // may run without the GIL, it must not touch Python objects; callers convert their arguments
    // to raw pointers first and build the results afterwards. The scoped release takes the GIL
    // back even if f throws.
    if (size < kReleaseGilFrom) {
        f();
        return;
    }
    py::gil_scoped_release released;
    f();
}

}  // namespace

// The exchange sets the flag and reads its old value in one step, so of two threads arriving
// together just one gets through. The loser gets a ValueError instead of waiting. As its
// constructor throws, its destructor does not run, and the flag stays set for the thread that
// holds it.
InUse::Guard::Guard(InUse &owner, const char *kind) : owner_(owner) {
    if (owner.busy_.exchange(true, std::memory_order_acquire))
        throw py::value_error(std::string("this ") + kind +
                              " is in a call on another thread; a stream is coded by one thread at "
                              "a time (give each thread its own " +
                              kind + ")");
}

// One-shot coding: the stream is local, so nothing carries over between calls and no InUse guard
// is needed. Both encode and finish append to the same vector, which puts the closing bytes after
// the rest.
py::bytes encode(py::handle samples, py::handle bits, py::handle packing, py::handle mix) {
    const View<int16_t> in = samples_of(samples, "pcm");
    StreamEncoder stream(bits_of(bits), packing_of(packing), standard_mix_of(mix));
    std::vector<uint8_t> out;
    coding(in.size, [&] {
        stream.encode(in.data, in.size, out);
        stream.finish(out);
    });
    return bytes_from(out);
}

// 16-bit samples as an int16 array; G.711, one byte an element, as bytes.
py::object decoded(DecodedAs output, std::vector<int16_t> &&out) {
    if (output == DecodedAs::pcm16) return owned_array(std::move(out));
    // In the G.711 formats each int16 element carries one 8-bit code, so narrowing keeps the whole
    // code: 213 becomes the single byte 0xD5.
    std::string bytes(out.size(), '\0');
    std::transform(out.begin(), out.end(), bytes.begin(),
                   [](int16_t code) { return static_cast<char>(static_cast<uint8_t>(code)); });
    return py::bytes(bytes);
}

py::object decode(py::handle data, py::handle bits, py::handle packing, py::handle mix,
                  py::handle skip_bits, py::handle output) {
    // The width is needed first because it bounds skip_bits: at 3 bits a code, 0, 1 or 2 bits may
    // be skipped.
    const int width = bits_of(bits);
    const View<uint8_t> in = bytes_of(data, "data");
    const DecodedAs as = output_of(output);
    StreamDecoder stream(width, packing_of(packing), small_int_of(skip_bits, "skip_bits", width),
                         standard_mix_of(mix), as);
    std::vector<int16_t> out;
    coding(in.size, [&] {
        stream.decode(in.data, in.size, out);
        stream.finish(out);
    });
    return decoded(as, std::move(out));
}

Encoder::Encoder(py::handle bits, py::handle packing, py::handle mix)
    : bits_(bits_of(bits)), packing_(packing_of(packing)), standard_mix_(standard_mix_of(mix)) {
    stream_.open(bits_, packing_, standard_mix_);
}

const char *Encoder::packing() const {
    return packing_name(packing_);
}

// The guard comes before the stream is fetched and before out_ is cleared, because a call on
// another thread may be coding into out_ with the GIL released. out_ is a member so that its
// capacity is reused from block to block; the caller receives a copy.
py::bytes Encoder::encode(py::handle block) {
    InUse::Guard guard(in_use_, "Encoder");
    StreamEncoder &s = stream_.get("encode()");
    const View<int16_t> in = samples_of(block, "block");
    out_.clear();
    coding(in.size, [&] { s.encode(in.data, in.size, out_); });
    // Counted after coding, so a block that is refused or fails leaves the total unchanged.
    samples_ += in.size;
    return bytes_from(out_);
}

// The guard is needed even though this method keeps the GIL, since an encode() on another thread
// may have released it. The stream is ended after finish has written its last output, and not
// before.
py::bytes Encoder::flush() {
    InUse::Guard guard(in_use_, "Encoder");
    StreamEncoder &s = stream_.get("flush()");
    out_.clear();
    s.finish(out_);
    stream_.end();
    return bytes_from(out_);
}

void Encoder::close() {
    InUse::Guard guard(in_use_, "Encoder");
    stream_.close();
}

// skip_bits_ is checked against bits_, so bits_ has to be initialised first. Members are
// initialised in the order the class declares them, not the order of this list, so the
// declarations must keep bits_ ahead of skip_bits_.
Decoder::Decoder(py::handle bits, py::handle packing, py::handle mix, py::handle skip_bits,
                 py::handle output)
    : bits_(bits_of(bits)),
      packing_(packing_of(packing)),
      standard_mix_(standard_mix_of(mix)),
      skip_bits_(small_int_of(skip_bits, "skip_bits", bits_)),
      output_(output_of(output)) {
    stream_.open(bits_, packing_, skip_bits_, standard_mix_, output_);
}

const char *Decoder::output() const {
    return output_ == DecodedAs::alaw ? "alaw" : output_ == DecodedAs::ulaw ? "ulaw" : "pcm16";
}

const char *Decoder::packing() const {
    return packing_name(packing_);
}

py::object Decoder::decode(py::handle block) {
    InUse::Guard guard(in_use_, "Decoder");
    StreamDecoder &s = stream_.get("decode()");
    const View<uint8_t> in = bytes_of(block, "block");
    // The vector is local, unlike the encoder's out_, because for pcm16 its storage is handed over
    // to the returned array and could not be reused.
    std::vector<int16_t> out;
    coding(in.size, [&] { s.decode(in.data, in.size, out); });
    return decoded(output_, std::move(out));
}

py::object Decoder::flush() {
    InUse::Guard guard(in_use_, "Decoder");
    StreamDecoder &s = stream_.get("flush()");
    std::vector<int16_t> out;
    s.finish(out);
    stream_.end();
    return decoded(output_, std::move(out));
}

void Decoder::close() {
    InUse::Guard guard(in_use_, "Decoder");
    stream_.close();
}

// The limit passed for channels is one above the maximum because small_int_of excludes its limit.
// Zero passes that check and is refused separately.
Group::Group(py::handle channels, py::handle bits, bool decode, py::handle packing, py::handle mix)
    : channels_(small_int_of(channels, "channels", G726_MC_MAX_CHANNELS + 1)),
      bits_(bits_of(bits)),
      decode_(decode),
      packing_(packing_of(packing)),
      standard_mix_(standard_mix_of(mix)) {
    if (channels_ < 1) throw py::value_error("channels must be 1 .. 65536, not 0");
    if (g726_mc_init(&handle_, channels_) != G726_MC_OK) throw std::bad_alloc();
    // The width sits in the low bits and the options are added as flags, each absent by default: 4
    // bits, encoding, msb first and the library's mix give plain 4.
    const int format = bits_ | (decode_ ? G726_MC_DECODE : 0) |
                       (packing_ == Packing::lsb ? G726_MC_LSB_FIRST : 0) |
                       (standard_mix_ ? G726_MC_STANDARD_MIX : 0);
    if (g726_mc_setFormat(handle_, &format) != G726_MC_OK) {
        // A constructor that throws never gets its destructor run, so the handle has to be
        // released by hand here.
        g726_mc_deInit(&handle_);
        throw py::value_error("the group library refused the format");
    }
    const auto n = static_cast<size_t>(channels_);
    // pending_bits_ holds the bits each channel has left over from earlier calls, and
    // restart_pending_ the restarts asked for but not yet applied. The three tables below are
    // sized once and refilled by code().
    pending_bits_.assign(n, 0);
    restart_pending_.assign(n, 0);
    in_.resize(n);
    out_.resize(n);
    counts_.resize(n);
}

Group::~Group() {
    if (handle_) g726_mc_deInit(&handle_);
}

const char *Group::packing() const {
    return packing_name(packing_);
}

// The guard keeps the handle from being freed under a code() call that is running with the GIL
// released.
void Group::close() {
    InUse::Guard guard(in_use_, "Group");
    if (handle_) g726_mc_deInit(&handle_);
}

// Turns None, or a sequence of bools or integers, into one 0 or 1 per channel: [0, 2, 1] becomes
// 0, 1, 1. The length is checked before the loop, which indexes the array by channel without
// bounds checks.
std::vector<unsigned char> Group::restart_flags(py::handle restart) const {
    std::vector<unsigned char> flags(static_cast<size_t>(channels_), 0);
    if (restart.is_none()) return flags;
    auto a = py::reinterpret_steal<py::array>(
        py::module_::import("numpy").attr("asarray")(restart).release());
    const char kind = a.dtype().kind();
    if (a.ndim() != 1 || (kind != 'b' && kind != 'i' && kind != 'u'))
        throw py::type_error("restart must be None or one flag (bool or int) per channel, not " +
                             described(restart));
    if (a.shape(0) != channels_)
        throw py::value_error("restart has " + std::to_string(a.shape(0)) + " flags for " +
                              std::to_string(channels_) + " channels");
    const auto set = py::array_t<bool, py::array::c_style | py::array::forcecast>(a);
    for (size_t c = 0; c < flags.size(); ++c) flags[c] = set.data()[c] ? 1 : 0;
    return flags;
}

// Checks the frame and the flags, predicts each channel's output count, allocates the result to
// fit, then runs the library and updates the carried bits. The argument checks and the
// uneven-length refusal come before any stream state changes, so after one of those errors the
// same frame can be passed again, with its restart flags.
py::object Group::code(py::handle frame, py::handle restart, int channels_axis,
                       bool return_counts) {
    InUse::Guard guard(in_use_, "Group");
    if (!handle_) throw py::value_error("code() on a closed Group");
    if (channels_axis != 0 && channels_axis != 1)
        throw py::value_error(
            "channels_axis must be 0 (a row per channel) or 1 (a column per "
            "channel), not " +
            std::to_string(channels_axis));
    const char *items = decode_ ? "bytes (uint8)" : "int16 samples";
    py::array a;
    if (py::isinstance<py::array>(frame)) {
        a = py::reinterpret_borrow<py::array>(frame);
    } else if (PyList_Check(frame.ptr()) || PyTuple_Check(frame.ptr())) {
        a = py::reinterpret_steal<py::array>(
            py::module_::import("numpy").attr("asarray")(frame).release());
        const char kind = a.dtype().kind();
        if (kind == 'i' || kind == 'u') {
            // NumPy's min and max raise an error on an empty array, so an empty frame uses 0 for
            // both.
            const auto low = a.size() ? a.attr("min")().cast<long long>() : 0;
            const auto high = a.size() ? a.attr("max")().cast<long long>() : 0;
            if (low < (decode_ ? 0 : -32768) || high > (decode_ ? 255 : 32767))
                throw py::value_error(std::string("frame holds values outside the range of ") +
                                      items);
            // The range was checked above, so this cast cannot wrap. Lists of floats or bools are
            // not converted, and fail the type check below.
            a = a.attr("astype")(decode_ ? "uint8" : "int16");
        }
    } else {
        throw py::type_error(std::string("frame must be a 2-D array of ") + items + ", not " +
                             described(frame));
    }
    const bool right_type = decode_ ? a.dtype().kind() == 'u' && a.itemsize() == 1
                                    : a.dtype().kind() == 'i' && a.itemsize() == 2;
    if (!right_type)
        throw py::type_error(std::string("frame must be ") + items + ", not a " + described(a) +
                             " (this group " + (decode_ ? "decodes" : "encodes") + ")");
    if (a.ndim() != 2)
        throw py::value_error("frame must be 2-D (channels x samples or samples x channels), not " +
                              std::to_string(a.ndim()) + "-D");
    // channels_axis may be changed to 0 further down when the frame is copied, so the caller's
    // choice is kept for orienting the result.
    const int requested_axis = channels_axis;
    const int other_axis = 1 - channels_axis;
    if (a.shape(channels_axis) != channels_)
        throw py::value_error("frame has " + std::to_string(a.shape(channels_axis)) + " " +
                              (channels_axis == 0 ? "rows" : "columns") + " for a group of " +
                              std::to_string(channels_) +
                              " channels (channels_axis=" + std::to_string(channels_axis) + ")");
    const py::ssize_t length = a.shape(other_axis);
    // This bound also makes the later cast of length to int32_t sound.
    if (length > G726_MC_MAX_LENGTH)
        throw py::value_error("frame is longer than a group codes in one call (" +
                              std::to_string(G726_MC_MAX_LENGTH) + "); pass it in pieces");
    std::vector<unsigned char> restarts = restart_flags(restart);

    // The counts this call gives, from what each channel has left
    // unfinished; channels that differ need return_counts.
    const auto n = static_cast<size_t>(channels_);
    // Encoding takes in one code of bits_ bits per sample and gives out 8-bit bytes; decoding
    // takes in bytes and gives out one sample per code.
    const uint64_t in_bits = static_cast<uint64_t>(length) * (decode_ ? 8 : bits_);
    const uint64_t unit = decode_ ? static_cast<uint64_t>(bits_) : 8;
    std::vector<int> expected(n);
    int longest = 0;
    for (size_t c = 0; c < n; ++c) {
        // A channel that restarts, now or from an earlier empty call, drops its leftover bits.
        // Encoding 3 samples at 3 bits makes 9 bits: one byte out, 1 bit held. Five more samples
        // make 15 + 1 = 16 bits, so 2 bytes; with a restart the 15 bits would give just 1.
        const uint64_t held = restarts[c] || restart_pending_[c] ? 0 : pending_bits_[c];
        expected[c] = static_cast<int>((held + in_bits) / unit);
        longest = std::max(longest, expected[c]);
    }
    // Checked before anything is coded, because the caller could not tell padding from output
    // without the counts.
    const bool uneven =
        std::any_of(expected.begin(), expected.end(), [&](int e) { return e != longest; });
    if (uneven && !return_counts)
        throw py::value_error(
            "the channels' outputs differ in length this call, since their streams restarted at "
            "different points of a byte; pass return_counts=True for the counts (shorter rows "
            "are padded with zeros)");

    py::array out = decode_ ? py::array(py::array_t<int16_t>({channels_, longest}))
                            : py::array(py::array_t<uint8_t>({channels_, longest}));
    // A new NumPy array is not cleared, and rows shorter than the longest are not filled by the
    // library, so their tails are zeroed here.
    if (longest > 0) std::fill_n(static_cast<char *>(out.mutable_data()), out.nbytes(), 0);
    if (length == 0) {
        // An empty frame does not reach the library. Its restart flags are remembered and merged
        // into those of the next frame that has data.
        for (size_t c = 0; c < n; ++c) restart_pending_[c] |= restarts[c];
    } else {
        // The caller's memory as it lies: rows of one channel each (planar),
        // or rows of one sample of every channel (interleaved); anything
        // else is copied into the first.
        const auto item = a.itemsize();
        // The strides decide, not the axis alone. For 2 channels of 160 int16 samples, a 2 by 160
        // C-ordered array has strides (320, 2) and is planar; a 160 by 2 one with channels_axis=1
        // has strides (4, 2) and is interleaved. A Fortran-ordered array with channels_axis=1 also
        // counts as planar.
        const bool planar = a.strides(other_axis) == item;
        const bool interleaved = !planar && a.strides(channels_axis) == item &&
                                 a.strides(other_axis) == item * channels_;
        if (!planar && !interleaved) {
            // The copy is made with one channel per row, transposing first when channels were
            // columns. Assigning it to a keeps the new memory alive through the library call.
            a = channels_axis == 0
                    ? py::array(py::module_::import("numpy").attr("ascontiguousarray")(a))
                    : py::array(
                          py::module_::import("numpy").attr("ascontiguousarray")(a.attr("T")));
            channels_axis = 0;
        }
        const bool use_planar = planar || !interleaved;
        const auto *base = static_cast<const char *>(a.data());
        const py::ssize_t channel_stride = a.strides(use_planar ? channels_axis : 0);
        if (use_planar)
            for (size_t c = 0; c < n; ++c)
                in_[c] = base + static_cast<py::ssize_t>(c) * channel_stride;
        // Output is written one channel per row whatever the input layout, with room for the
        // longest count in each row.
        auto *out_base = static_cast<char *>(out.mutable_data());
        for (size_t c = 0; c < n; ++c)
            out_[c] = out_base + static_cast<py::ssize_t>(c) * out.strides(0);
        for (size_t c = 0; c < n; ++c) restarts[c] |= restart_pending_[c];
        const bool any_restart =
            std::any_of(restarts.begin(), restarts.end(), [](unsigned char r) { return r != 0; });
        // Exactly one of the first two pointers is set, which tells the library the layout. The
        // restart table is left null when no channel restarts.
        const g726_mc_frame f{use_planar ? in_.data() : nullptr,
                              use_planar ? nullptr : base,
                              out_.data(),
                              counts_.data(),
                              any_restart ? restarts.data() : nullptr,
                              static_cast<int32_t>(length)};
        int result = G726_MC_OK;
        // The size that decides on releasing the GIL is the total over all channels, so many
        // channels with short frames count as a long call. The result is captured and turned into
        // an exception after the GIL is held again.
        coding(n * static_cast<size_t>(length), [&] { result = g726_mc(handle_, &f); });
        if (result != G726_MC_OK)
            throw py::value_error("the group library refused the frame (" + std::to_string(result) +
                                  ")");
        for (size_t c = 0; c < n; ++c) {
            // The output array and the carried bits both rest on the prediction, so a mismatch
            // means the bookkeeping here no longer agrees with the library's streams.
            if (counts_[c] != expected[c])
                throw std::logic_error("a channel's count is not the one its bits foretold");
            const uint64_t held = restarts[c] ? 0 : pending_bits_[c];
            // The remainder of the division that gave the count: 9 bits in units of 8 leave 1. It
            // is at most 7, so it fits a uint8_t. The restart has now been applied and its pending
            // flag is cleared.
            pending_bits_[c] = static_cast<uint8_t>((held + in_bits) % unit);
            restart_pending_[c] = 0;
        }
    }
    // The transpose is a view, so a caller who passed channels as columns gets them back as
    // columns without a second copy.
    py::object result = requested_axis == 0 ? py::object(out) : out.attr("T");
    if (!return_counts) return result;
    py::array_t<int> counts(static_cast<py::ssize_t>(n));
    // Taken from expected rather than counts_, because the library does not fill counts_ for an
    // empty frame.
    std::copy(expected.begin(), expected.end(), counts.mutable_data());
    return py::make_tuple(result, counts);
}

}  // namespace g726py
