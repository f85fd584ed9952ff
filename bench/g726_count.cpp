// g726_count - encodes ten seconds of the bundled speech sample with one
// encoder loop; run under valgrind --tool=callgrind (count_instructions.sh)
// to count instructions per sample, a measure that does not depend on
// what else the machine is doing.
//
//     g726_count reference|scalar|avx2 BITS
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "api/g726_enc_state.h"
#include "codec/g726_paths.h"
#include "g726_enc.h"
#include "reference_model.h"
#include "speech_sample.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: g726_count reference|scalar|avx2 BITS\n");
        return 2;
    }
    int bits = std::atoi(argv[2]);
    const std::vector<int16_t> s = repeated_speech(80000);

    size_t bytes = 0;
    if (std::strcmp(argv[1], "reference") == 0) {
        g726_reference::Encoder ref(bits);
        for (size_t k = 0; k < s.size(); k += 160) bytes += ref.encode(s.data() + k, 160).size();
    } else {
        const int path = std::strcmp(argv[1], "avx2") == 0 ? G726_PATH_AVX2 : G726_PATH_SCALAR;
        if (!g726_path_available(path)) {
            std::fprintf(stderr, "g726_count: %s is not available here\n", argv[1]);
            return 1;
        }
        void *handle = nullptr;
        g726_enc_init(&handle);
        g726_enc_setFormat(handle, &bits);
        unsigned char out[100];
        int count;
        const g726_enc_input first{s.data(), 0, 1};  // the reset, no sample
        g726_enc(handle, &first, out, &count);
        static_cast<g726_enc_state *>(handle)->path = path;
        for (size_t k = 0; k < s.size(); k += 160) {
            const g726_enc_input in{s.data() + k, 0, 320};
            g726_enc(handle, &in, out, &count);
            bytes += static_cast<size_t>(count);
        }
        g726_enc_deInit(&handle);
    }
    std::printf("%zu samples, %zu bytes\n", s.size(), bytes);
    return 0;
}
