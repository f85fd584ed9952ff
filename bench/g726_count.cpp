// g726_count - encodes (or decodes) ten seconds of the bundled speech sample
// with one loop; run under valgrind --tool=callgrind (count_instructions.sh)
// to count instructions per sample, a measure that does not depend on what
// else the machine is doing.
//
//     g726_count reference|portable|avx2 BITS [decode|single]
//
// single encodes in calls of one sample instead of 160.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "codec/g726_loop_choice.h"
#include "codec/g726_loop_override.h"
#include "codec/g726_state.h"
#include "g726_dec.h"
#include "g726_enc.h"
#include "reference_model.h"
#include "speech_sample.h"

int main(int argc, char **argv) {
    const char *mode = argc == 4 ? argv[3] : "";
    if (argc < 3 || argc > 4 ||
        (argc == 4 && std::strcmp(mode, "decode") != 0 && std::strcmp(mode, "single") != 0)) {
        std::fprintf(stderr, "usage: g726_count reference|portable|avx2 BITS [decode|single]\n");
        return 2;
    }
    int bits = std::atoi(argv[2]);
    const bool decode = std::strcmp(mode, "decode") == 0;
    const size_t block = std::strcmp(mode, "single") == 0 ? 1 : 160;
    const std::vector<int16_t> s = repeated_speech(80000);

    size_t bytes = 0;
    if (std::strcmp(argv[1], "reference") == 0) {
        g726_reference::Coder ref(bits);
        for (size_t k = 0; k < s.size(); k += 160) bytes += ref.encode(s.data() + k, 160).size();
        std::printf("%zu samples, %zu bytes\n", s.size(), bytes);
        return 0;
    }
    const int loop = std::strcmp(argv[1], "avx2") == 0 ? G726_LOOP_AVX2 : G726_LOOP_PORTABLE;
    if (!g726_loop_available(loop)) {
        std::fprintf(stderr, "g726_count: %s is not available here\n", argv[1]);
        return 1;
    }
    void *handle = nullptr;
    g726_enc_init(&handle);
    g726_enc_setFormat(handle, &bits);
    g726_force_loop(static_cast<g726_enc_state *>(handle), loop);
    std::vector<unsigned char> stream(G726_ENC_OUTPUT_BOUND(s.size(), bits));
    for (size_t k = 0; k < s.size(); k += block) {
        const g726_enc_input in{s.data() + k, 0, static_cast<int32_t>(2 * block)};
        int count;
        g726_enc(handle, &in, stream.data() + bytes, &count);
        bytes += static_cast<size_t>(count);
    }
    g726_enc_deInit(&handle);
    if (decode) {
        g726_dec_init(&handle);
        g726_dec_setFormat(handle, &bits);
        g726_force_loop(static_cast<g726_dec_state *>(handle), loop);
        std::vector<int16_t> out(G726_DEC_OUTPUT_BOUND(20 * bits, bits));
        size_t samples = 0;
        for (size_t k = 0; k + 20 * static_cast<size_t>(bits) <= bytes;
             k += 20 * static_cast<size_t>(bits)) {
            const g726_dec_input in{stream.data() + k, 0, 20 * bits};  // 160 samples
            int count;
            g726_dec(handle, &in, out.data(), &count);
            samples += static_cast<size_t>(count);
        }
        g726_dec_deInit(&handle);
        std::printf("%zu bytes, %zu samples\n", bytes, samples);
        return 0;
    }
    std::printf("%zu samples, %zu bytes\n", s.size(), bytes);
    return 0;
}
