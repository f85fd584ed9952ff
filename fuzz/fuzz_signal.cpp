// fuzz_signal - arbitrary sample data at every width, encoded in one block
// and again cut into blocks of fuzzer-chosen sizes, on every encoder loop the
// processor runs and on a handle left to choose its own, and by the plain
// reference model: all must give the same bytes. Every buffer is a heap block of exactly the size
// given to or promised by the library.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/g726_loop_choice.h"
#include "codec/g726_loop_override.h"
#include "codec/g726_state.h"
#include "fuzz_input.h"
#include "g726_enc.h"
#include "reference_model.h"

namespace {

std::vector<uint8_t> encode(int bits, int loop, const std::vector<int16_t> &s,
                            const std::vector<size_t> &blocks) {
    void *handle = nullptr;
    g726_enc_init(&handle);
    g726_enc_setFormat(handle, &bits);
    if (loop != G726_LOOP_UNCHOSEN) g726_force_loop(static_cast<g726_enc_state *>(handle), loop);
    std::vector<uint8_t> stream;
    size_t pos = 0;
    for (size_t n : blocks) {
        // Exactly the samples of this block, and exactly the promised output.
        auto *in = static_cast<int16_t *>(std::malloc(n * sizeof(int16_t)));
        std::memcpy(in, s.data() + pos, n * sizeof(int16_t));
        const size_t bound = G726_ENC_OUTPUT_BOUND(n, bits);
        auto *out = static_cast<unsigned char *>(std::malloc(bound));
        const g726_enc_input input{in, 0, static_cast<int32_t>(2 * n)};
        int count = -1;
        if (g726_enc(handle, &input, out, &count) != G726_ENC_OK || count < 0 ||
            static_cast<size_t>(count) > bound) {
            std::abort();
        }
        stream.insert(stream.end(), out, out + count);
        std::free(out);
        std::free(in);
        pos += n;
    }
    g726_enc_deInit(&handle);
    return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in(data, size);
    const int bits = in.ConsumeIntegralInRange(2, 5);
    uint32_t split_seed = in.ConsumeIntegral<uint32_t>();
    const std::vector<uint8_t> bytes = in.ConsumeRemainingBytes();
    if (bytes.size() < 2) return 0;
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * sizeof(int16_t));

    g726_reference::Coder ref(bits);
    const std::vector<uint8_t> expected = ref.encode(s);

    const std::vector<size_t> one_block = {s.size()};
    std::vector<size_t> split;
    for (size_t pos = 0; pos < s.size();) {
        split_seed = split_seed * 1103515245u + 12345u;
        const size_t n = std::min<size_t>(s.size() - pos, 1 + (split_seed >> 16) % 97);
        split.push_back(n);
        pos += n;
    }
    for (int loop = 0; loop < G726_LOOP_COUNT; ++loop) {
        if (loop != G726_LOOP_UNCHOSEN && !g726_loop_available(loop)) continue;
        if (encode(bits, loop, s, one_block) != expected ||
            encode(bits, loop, s, split) != expected) {
            std::fprintf(stderr, "mismatch at width %d on loop %d\n", bits, loop);
            std::abort();
        }
    }
    return 0;
}
