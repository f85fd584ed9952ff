// g726_group_bench - the many-channel library against a handle per channel:
// groups of 64 and 1024 channels, each channel its own stretch of the
// bundled speech sample, coded in 20 ms frames (160 samples, or their bytes)
// as a media gateway's tick hands them over, planar and interleaved, on each
// lane kernel, at every code width.
//
// After the runs a summary table gives samples per second, the speed-up of
// each group form over a handle per channel on the single-stream loop of the
// same kind (the portable lanes against the portable loop, the AVX2 lanes
// against the AVX2 loop, which is what the library dispatches to on AVX2
// processors), and the number of 8 kHz channels one core codes in real
// time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "api/g726_mc_group.h"
#include "codec/g726_loop_choice.h"
#include "codec/g726_loop_override.h"
#include "codec/g726_state.h"
#include "g726_dec.h"
#include "g726_enc.h"
#include "g726_mc.h"
#include "rate_reporter.h"
#include "speech_sample.h"

namespace {

constexpr int32_t kFrame = 160;  // samples of 20 ms
constexpr int32_t kFrames = 50;  // one second a run
constexpr size_t kSpeech = 80000;

enum Form { kHandles, kPlanar, kInterleaved };
const char *const kFormNames[] = {"handles", "planar", "interleaved"};
const char *const kKernelNames[] = {"", "portable", "avx2", "avx512"};

// One second of every channel: planar (channel-major) and interleaved
// samples, and each channel's stream at the given width.
struct Material {
    int32_t channels;
    int bits;
    std::vector<int16_t> planar;                    // channels x kFrames x kFrame
    std::vector<int16_t> interleaved;               // kFrames x kFrame x channels
    std::vector<unsigned char> stream;              // channels x kFrames x frame_bytes
    std::vector<unsigned char> interleaved_stream;  // kFrames x frame_bytes x channels
    int32_t frame_bytes;                            // kFrame * bits / 8

    Material(int32_t n, int b) : channels(n), bits(b), frame_bytes(kFrame * b / 8) {
        static const std::vector<int16_t> speech = repeated_speech(kSpeech);
        const size_t per_channel = static_cast<size_t>(kFrames) * kFrame;
        planar.resize(per_channel * static_cast<size_t>(n));
        interleaved.resize(planar.size());
        for (size_t c = 0; c < static_cast<size_t>(n); ++c) {
            const size_t start = (c * 1237) % (kSpeech - per_channel);
            for (size_t k = 0; k < per_channel; ++k) {
                planar[c * per_channel + k] = speech[start + k];
                interleaved[k * static_cast<size_t>(n) + c] = speech[start + k];
            }
        }
        const size_t bytes = static_cast<size_t>(kFrames) * static_cast<size_t>(frame_bytes);
        stream.resize(bytes * static_cast<size_t>(n));
        for (size_t c = 0; c < static_cast<size_t>(n); ++c) {
            void *enc = nullptr;
            g726_enc_init(&enc);
            g726_enc_setFormat(enc, &bits);
            const g726_enc_input in{planar.data() + c * per_channel, 0,
                                    static_cast<int32_t>(2 * per_channel)};
            int count;
            g726_enc(enc, &in, stream.data() + c * bytes, &count);
            g726_enc_deInit(&enc);
        }
        // The bytes as a multiplexer hands them over: a row of one byte of
        // every channel after the other.
        interleaved_stream.resize(stream.size());
        for (size_t c = 0; c < static_cast<size_t>(n); ++c)
            for (size_t k = 0; k < bytes; ++k)
                interleaved_stream[k * static_cast<size_t>(n) + c] = stream[c * bytes + k];
    }

    const int16_t *samples(int32_t c, int32_t frame) const {
        return planar.data() +
               (static_cast<size_t>(c) * kFrames + static_cast<size_t>(frame)) * kFrame;
    }
    const unsigned char *bytes(int32_t c, int32_t frame) const {
        return stream.data() + (static_cast<size_t>(c) * kFrames + static_cast<size_t>(frame)) *
                                   static_cast<size_t>(frame_bytes);
    }
};

const Material &material(int32_t channels, int bits) {
    static std::map<std::pair<int32_t, int>, Material> cache;
    auto it = cache.find({channels, bits});
    if (it == cache.end())
        it = cache.emplace(std::pair{channels, bits}, Material(channels, bits)).first;
    return it->second;
}

// A handle per channel on one single-stream loop, one frame each call.
void run_handles(benchmark::State &state, const Material &m, bool decode, int32_t loop) {
    std::vector<void *> handles(static_cast<size_t>(m.channels));
    int bits = m.bits;
    for (void *&h : handles) {
        if (decode) {
            g726_dec_init(&h);
            g726_dec_setFormat(h, &bits);
            g726_force_loop(static_cast<g726_dec_state *>(h), loop);
        } else {
            g726_enc_init(&h);
            g726_enc_setFormat(h, &bits);
            g726_force_loop(static_cast<g726_enc_state *>(h), loop);
        }
    }
    std::vector<unsigned char> bytes(G726_ENC_OUTPUT_BOUND(kFrame, 5));
    std::vector<int16_t> samples(G726_DEC_OUTPUT_BOUND(kFrame, 2));
    for (auto _ : state) {
        for (int32_t f = 0; f < kFrames; ++f) {
            for (int32_t c = 0; c < m.channels; ++c) {
                int count;
                if (decode) {
                    const g726_dec_input in{m.bytes(c, f), 0, m.frame_bytes};
                    g726_dec(handles[static_cast<size_t>(c)], &in, samples.data(), &count);
                } else {
                    const g726_enc_input in{m.samples(c, f), 0, 2 * kFrame};
                    g726_enc(handles[static_cast<size_t>(c)], &in, bytes.data(), &count);
                }
                benchmark::DoNotOptimize(count);
            }
        }
    }
    for (void *&h : handles) decode ? g726_dec_deInit(&h) : g726_enc_deInit(&h);
}

// A group on one lane kernel, one frame of every channel each call.
void run_group(benchmark::State &state, const Material &m, bool decode, Form form, int32_t kernel,
               int flags) {
    void *group = nullptr;
    int format = m.bits | (decode ? G726_MC_DECODE : 0) | flags;
    g726_mc_init(&group, m.channels);
    g726_mc_setFormat(group, &format);
    g726_force_lane_kernel(static_cast<g726_mc_group *>(group), kernel);
    const auto n = static_cast<size_t>(m.channels);
    std::vector<unsigned char> bytes(n * G726_MC_ENCODE_BOUND(kFrame, 5));
    std::vector<int16_t> samples(n * G726_MC_DECODE_BOUND(kFrame, 2));
    std::vector<const void *> in(n);
    std::vector<void *> out(n);
    std::vector<int> count(n);
    for (size_t c = 0; c < n; ++c) {
        out[c] = decode ? static_cast<void *>(samples.data() + c * G726_MC_DECODE_BOUND(kFrame, 2))
                        : static_cast<void *>(bytes.data() + c * G726_MC_ENCODE_BOUND(kFrame, 5));
    }
    g726_mc_frame frame{nullptr,      nullptr, out.data(),
                        count.data(), nullptr, decode ? m.frame_bytes : kFrame};
    for (auto _ : state) {
        for (int32_t f = 0; f < kFrames; ++f) {
            if (form == kPlanar) {
                for (int32_t c = 0; c < m.channels; ++c)
                    in[static_cast<size_t>(c)] = decode
                                                     ? static_cast<const void *>(m.bytes(c, f))
                                                     : static_cast<const void *>(m.samples(c, f));
                frame.in = in.data();
            } else if (decode) {
                frame.interleaved = m.interleaved_stream.data() +
                                    static_cast<size_t>(f) * static_cast<size_t>(m.frame_bytes) * n;
            } else {
                frame.interleaved = m.interleaved.data() + static_cast<size_t>(f) * kFrame * n;
            }
            benchmark::DoNotOptimize(g726_mc(group, &frame));
        }
        benchmark::ClobberMemory();
    }
    g726_mc_deInit(&group);
}

// Handles run on a single-stream loop (g726_loop), groups on a lane
// kernel (g726_lane_kernel).
void BM_Channels(benchmark::State &state, bool decode, int32_t channels, int bits, Form form,
                 int32_t loop_or_kernel, int flags) {
    const bool available = form == kHandles ? g726_loop_available(loop_or_kernel)
                                            : g726_lane_kernel_available(loop_or_kernel);
    if (!available) {
        state.SkipWithError("not available on this processor");
        return;
    }
    const Material &m = material(channels, bits);
    if (form == kHandles)
        run_handles(state, m, decode, loop_or_kernel);
    else
        run_group(state, m, decode, form, loop_or_kernel, flags);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames * kFrame * channels);
}

// The packing and mix cells: a group's format flags beside the plain one.
constexpr int kFlagCells[] = {0, G726_MC_LSB_FIRST, G726_MC_STANDARD_MIX,
                              G726_MC_LSB_FIRST | G726_MC_STANDARD_MIX};
std::string flags_name(int flags) {
    if (flags == 0) return "";
    std::string name = (flags & G726_MC_LSB_FIRST) ? "/lsb" : "";
    return name + ((flags & G726_MC_STANDARD_MIX) ? "/standard-mix" : "");
}

std::string name_of(bool decode, int32_t channels, int bits, Form form, int32_t loop_or_kernel,
                    int flags = 0) {
    return std::string(decode ? "decode" : "encode") + "/channels:" + std::to_string(channels) +
           "/bits:" + std::to_string(bits) + "/" + kFormNames[form] + "/" +
           kKernelNames[loop_or_kernel] + flags_name(flags);
}

constexpr int32_t kKernels[] = {G726_LANES_PORTABLE, G726_LANES_AVX2, G726_LANES_AVX512};

// The single-stream loop a kernel is measured against: the portable loop
// for the portable kernel, the loop the libraries dispatch to on x86-64
// processors with AVX2 for the others.
int32_t baseline_loop(int32_t kernel) {
    return kernel == G726_LANES_PORTABLE ? G726_LOOP_PORTABLE : G726_LOOP_AVX2;
}

void register_all() {
    for (bool decode : {false, true})
        for (int32_t channels : {64, 1024})
            for (int bits = 2; bits <= 5; ++bits) {
                auto add = [&](Form form, int32_t loop_or_kernel, int flags) {
                    benchmark::RegisterBenchmark(
                        name_of(decode, channels, bits, form, loop_or_kernel, flags).c_str(),
                        BM_Channels, decode, channels, bits, form, loop_or_kernel, flags)
                        ->Unit(benchmark::kMillisecond);
                };
                for (int32_t loop : {G726_LOOP_PORTABLE, G726_LOOP_AVX2}) add(kHandles, loop, 0);
                for (int32_t kernel : kKernels) {
                    add(kPlanar, kernel, 0);
                    add(kInterleaved, kernel, 0);
                    // The other packing and mix, beside the plain cell.
                    if (channels == 1024 && bits == 4)
                        for (int flags : kFlagCells)
                            if (flags != 0) add(kPlanar, kernel, flags);
                }
            }
}

class SummaryReporter : public RateReporter {
  public:
    void print_summary() const {
        std::printf(
            "\nmillions of channel-samples per second; for the groups, the speed-up over a "
            "handle per channel (portable kernel: on the portable loop; the others: on the AVX2 "
            "loop), and channels in real time per core\n");
        std::printf("%-6s %-8s %-4s %9s %9s", "", "channels", "bits", "h-port", "h-avx2");
        for (int32_t kernel : kKernels)
            for (Form form : {kPlanar, kInterleaved})
                std::printf(" %24s",
                            (std::string(kKernelNames[kernel]) + " " + kFormNames[form]).c_str());
        std::printf("\n");
        for (bool decode : {false, true})
            for (int32_t channels : {64, 1024})
                for (int bits = 2; bits <= 5; ++bits) {
                    std::printf("%-6s %-8d %-4d", decode ? "decode" : "encode", channels, bits);
                    for (int32_t loop : {G726_LOOP_PORTABLE, G726_LOOP_AVX2})
                        std::printf(" %9.1f",
                                    rate(name_of(decode, channels, bits, kHandles, loop)) / 1e6);
                    for (int32_t kernel : kKernels) {
                        const double handles =
                            rate(name_of(decode, channels, bits, kHandles, baseline_loop(kernel)));
                        for (Form form : {kPlanar, kInterleaved}) {
                            const double r = rate(name_of(decode, channels, bits, form, kernel));
                            if (r > 0 && handles > 0)
                                std::printf(" %7.1f x%5.2f %6.0fch", r / 1e6, r / handles,
                                            r / 8000);
                            else
                                std::printf(" %24s", "-");
                        }
                    }
                    std::printf("\n");
                }
        std::printf(
            "\n1024 channels, 32 kbit/s, planar: millions of channel-samples per second in "
            "each packing and mix, and as a share of the msb, library-mix cell\n");
        std::printf("%-6s %-9s", "", "kernel");
        for (int flags : kFlagCells)
            std::printf(" %20s", flags == 0 ? "msb library" : flags_name(flags).c_str() + 1);
        std::printf("\n");
        for (bool decode : {false, true})
            for (int32_t kernel : kKernels) {
                std::printf("%-6s %-9s", decode ? "decode" : "encode", kKernelNames[kernel]);
                const double plain = rate(name_of(decode, 1024, 4, kPlanar, kernel));
                for (int flags : kFlagCells) {
                    const double r = rate(name_of(decode, 1024, 4, kPlanar, kernel, flags));
                    if (r > 0 && plain > 0)
                        std::printf(" %11.1f (%5.1f%%)", r / 1e6, 100 * r / plain);
                    else
                        std::printf(" %20s", "-");
                }
                std::printf("\n");
            }
    }
};

}  // namespace

int main(int argc, char **argv) {
    register_all();
    return run_benchmarks_with_summary<SummaryReporter>(argc, argv);
}
