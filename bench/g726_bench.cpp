// g726_bench - encoder and decoder throughput: every loop at every width on
// speech and on full-band noise, in 20 ms blocks and in single samples, on
// one and on several threads, against the plain reference model measured in
// the same process; and the per-sample quantizer and adaptation step.
//
// After the runs a summary table gives samples per second, the speed-up
// over the reference model, the number of 8 kHz channels one core encodes in
// real time, and the decoders' rates beside the encoders'.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "codec/g726_coder.h"
#include "codec/g726_loop_choice.h"
#include "codec/g726_loop_override.h"
#include "codec/g726_quantizer.h"
#include "codec/g726_state.h"
#include "g726_dec.h"
#include "g726_enc.h"
#include "rate_reporter.h"
#include "record_steps.h"
#include "reference_model.h"
#include "speech_sample.h"

namespace {

constexpr size_t kSeconds = 10;
constexpr size_t kSamples = 8000 * kSeconds;

// The bundled speech sample, repeated to ten seconds.
const std::vector<int16_t> &speech() {
    static const std::vector<int16_t> samples = repeated_speech(kSamples);
    return samples;
}

const std::vector<int16_t> &noise() {
    static const std::vector<int16_t> samples = [] {
        std::vector<int16_t> s(kSamples);
        uint32_t x = 12345;
        for (auto &v : s) {
            x = x * 1664525u + 1013904223u;
            v = static_cast<int16_t>(x >> 16);
        }
        return s;
    }();
    return samples;
}

const std::vector<int16_t> &signal(int index) {
    return index == 0 ? speech() : noise();
}

// A library handle forced onto one encoder loop.
void *make_handle(int bits, int loop) {
    void *handle = nullptr;
    g726_enc_init(&handle);
    g726_enc_setFormat(handle, &bits);
    g726_force_loop(static_cast<g726_enc_state *>(handle), loop);
    return handle;
}

// Encodes the whole signal in blocks on one handle of the given loop.
void encode_stream(int bits, int loop, const std::vector<int16_t> &s, size_t block,
                   std::vector<unsigned char> &out) {
    void *handle = make_handle(bits, loop);
    for (size_t k = 0; k + block <= s.size(); k += block) {
        const g726_enc_input in{s.data() + k, 0, static_cast<int32_t>(2 * block)};
        int count;
        g726_enc(handle, &in, out.data(), &count);
        benchmark::DoNotOptimize(out.data());
    }
    g726_enc_deInit(&handle);
}

// Loop 0 is the reference model.
void BM_Encode(benchmark::State &state, int bits, int sig, size_t block, int loop) {
    const std::vector<int16_t> &s = signal(sig);
    if (loop != 0 && !g726_loop_available(loop)) {
        state.SkipWithError("loop not available on this processor");
        return;
    }
    std::vector<unsigned char> out(G726_ENC_OUTPUT_BOUND(block, bits) + 1);
    for (auto _ : state) {
        if (loop == 0) {
            g726_reference::Coder ref(bits);
            for (size_t k = 0; k + block <= s.size(); k += block) {
                benchmark::DoNotOptimize(ref.encode(s.data() + k, block));
            }
        } else {
            encode_stream(bits, loop, s, block, out);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(s.size()));
}

// Decodes the signal's stream in pieces of the bytes of `block` samples (one
// byte for single samples); loop 0 is the reference model.
void BM_Decode(benchmark::State &state, int bits, int sig, size_t block, int loop) {
    if (loop != 0 && !g726_loop_available(loop)) {
        state.SkipWithError("loop not available on this processor");
        return;
    }
    std::vector<unsigned char> stream(G726_ENC_OUTPUT_BOUND(signal(sig).size(), bits));
    encode_stream(bits, G726_LOOP_PORTABLE, signal(sig), signal(sig).size(), stream);
    const size_t piece = std::max<size_t>(1, block * static_cast<size_t>(bits) / 8);
    std::vector<int16_t> out(G726_DEC_OUTPUT_BOUND(piece, bits));
    size_t samples = 0;
    for (auto _ : state) {
        if (loop == 0) {  // registered at 32 kbit/s only: two codewords a byte
            g726_reference::Coder ref(4);
            for (unsigned char byte : stream) {
                benchmark::DoNotOptimize(ref.decode_sample(byte >> 4));
                benchmark::DoNotOptimize(ref.decode_sample(byte & 15u));
            }
            samples += stream.size() * 2;
            continue;
        }
        void *handle = nullptr;
        g726_dec_init(&handle);
        g726_dec_setFormat(handle, &bits);
        g726_force_loop(static_cast<g726_dec_state *>(handle), loop);
        for (size_t k = 0; k + piece <= stream.size(); k += piece) {
            const g726_dec_input in{stream.data() + k, 0, static_cast<int32_t>(piece)};
            int count;
            g726_dec(handle, &in, out.data(), &count);
            benchmark::DoNotOptimize(out.data());
            samples += static_cast<size_t>(count);
        }
        g726_dec_deInit(&handle);
    }
    state.SetItemsProcessed(static_cast<int64_t>(samples));
}

const char *const kLoopNames[] = {"reference", "portable", "avx2"};

void register_coders() {
    for (int bits = 2; bits <= 5; ++bits) {
        for (int sig : {0, 1}) {
            for (int loop = 0; loop < G726_LOOP_COUNT; ++loop) {
                for (int block : {160, 1}) {
                    if (loop == 0 && block == 1) continue;  // the model has no block structure
                    const std::string tail =
                        std::string(kLoopNames[loop]) + "/" + (sig == 0 ? "speech" : "noise") +
                        "/bits:" + std::to_string(bits) + "/block:" + std::to_string(block);
                    benchmark::RegisterBenchmark(("encode/" + tail).c_str(), BM_Encode, bits, sig,
                                                 static_cast<size_t>(block), loop)
                        ->Unit(benchmark::kMillisecond);
                    // The reference decoder is timed at 32 kbit/s only.
                    if (loop == 0 && bits != 4) continue;
                    benchmark::RegisterBenchmark(("decode/" + tail).c_str(), BM_Decode, bits, sig,
                                                 static_cast<size_t>(block), loop)
                        ->Unit(benchmark::kMillisecond);
                }
            }
        }
    }
}

// One handle per thread on the best loop: the aggregate rate should grow
// with the number of threads up to the number of cores.
void BM_EncodeThreads(benchmark::State &state) {
    const std::vector<int16_t> &s = speech();
    std::vector<unsigned char> out(G726_ENC_OUTPUT_BOUND(160, 4));
    for (auto _ : state) encode_stream(4, g726_best_loop(), s, 160, out);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(s.size()));
}

void register_threads() {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    auto *b = benchmark::RegisterBenchmark("threads/speech/bits:4/block:160", BM_EncodeThreads);
    for (int t : {1, 2, 4}) {
        if (t < cores) b->Threads(t);
    }
    b->Threads(cores)->UseRealTime()->Unit(benchmark::kMillisecond);
}

// The per-sample building blocks on the state record, one codeword at a time.
void BM_Quantize(benchmark::State &state) {
    g726_coding_state st{};
    st.codeBits = static_cast<int>(state.range(0));
    g726_coding_reset(&st);
    const std::vector<int16_t> &s = noise();
    size_t k = 0;
    for (auto _ : state) {
        st.y = 544 + (s[k] & 4095);
        benchmark::DoNotOptimize(g726_test::record_quantize(&st, s[k] >> 2));
        k = (k + 1) % s.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Adapt(benchmark::State &state) {
    g726_coding_state st{};
    st.codeBits = static_cast<int>(state.range(0));
    g726_coding_reset(&st);
    const std::vector<int16_t> &s = speech();
    const uint32_t mask = (1u << st.codeBits) - 1;
    size_t k = 0;
    for (auto _ : state) {
        const uint32_t code = g726_test::record_quantize(&st, s[k] / 4 - st.se) & mask;
        g726_test::record_adapt(&st, code);
        benchmark::DoNotOptimize(st.se);
        k = (k + 1) % s.size();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Quantize)->Name("step/quantize")->DenseRange(2, 5);
BENCHMARK(BM_Adapt)->Name("step/quantize+adapt")->DenseRange(2, 5);

// Collects the rates for the summary while printing as usual.
class SummaryReporter : public RateReporter {
  public:
    void print_summary() const {
        std::printf(
            "\nsamples per second (millions), speed-up over the reference model, "
            "channels in real time per core\n");
        std::printf("%-7s %-5s %10s %18s %18s %16s %16s %14s %14s\n", "signal", "bits", "reference",
                    "portable", "avx2", "portable 1-sample", "avx2 1-sample", "decode portable",
                    "decode avx2");
        for (const char *sig : {"speech", "noise"}) {
            for (int bits = 2; bits <= 5; ++bits) {
                const std::string tail = std::string("/") + sig + "/bits:" + std::to_string(bits);
                const double ref = rate("encode/reference" + tail + "/block:160");
                std::printf("%-7s %-5d %10.2f", sig, bits, ref / 1e6);
                for (const char *loop : {"portable", "avx2"}) {
                    const double r = rate(std::string("encode/") + loop + tail + "/block:160");
                    if (r > 0 && ref > 0) {
                        std::printf(" %5.2f x%4.1f %6.0fch", r / 1e6, r / ref, r / 8000);
                    } else {
                        std::printf(" %18s", "-");
                    }
                }
                for (const char *loop : {"portable", "avx2"}) {
                    const double block = rate(std::string("encode/") + loop + tail + "/block:160");
                    const double single = rate(std::string("encode/") + loop + tail + "/block:1");
                    if (single > 0) {
                        std::printf(" %6.2f (%.2fx)", single / 1e6, block / single);
                    } else {
                        std::printf(" %16s", "-");
                    }
                }
                for (const char *loop : {"portable", "avx2"}) {
                    const double enc = rate(std::string("encode/") + loop + tail + "/block:160");
                    const double dec = rate(std::string("decode/") + loop + tail + "/block:160");
                    if (dec > 0 && enc > 0) {
                        std::printf(" %6.2f (%.2fx)", dec / 1e6, dec / enc);
                    } else {
                        std::printf(" %14s", "-");
                    }
                }
                std::printf("\n");
            }
        }
        std::printf(
            "(1-sample: rate in single-sample calls, and the cost per sample relative to "
            "160-sample blocks;\n decode: rate in 20 ms pieces, and its speed relative to "
            "encoding on the same loop)\n");
    }
};

}  // namespace

int main(int argc, char **argv) {
    register_coders();
    register_threads();
    return run_benchmarks_with_summary<SummaryReporter>(argc, argv);
}
