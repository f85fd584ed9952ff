// fuzz_containers - the tools' readers of WAV and AU headers on any bytes:
// a G.726 file's reader and the WAV sample reader must either refuse the
// input with a tool::Error or read it, never more data than the input
// holds, in reads of any size; memory follows the data, not the header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "audio/g726_file.h"
#include "audio/wav.h"
#include "fuzz_input.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput choices(data, size);
    const size_t step = choices.ConsumeIntegralInRange<size_t>(1, 5000);
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    try {
        std::istringstream in(bytes);
        G726FileReader reader(in);
        check(reader.bits() >= 2 && reader.bits() <= 5 && reader.sample_rate() > 0);
        std::vector<uint8_t> buffer(step);
        size_t total = 0;
        for (size_t got; (got = reader.read(buffer.data(), buffer.size())) > 0;) {
            check(got <= step);
            total += got;
        }
        check(total <= size);
    } catch (const tool::Error &) {
    }
    try {
        std::istringstream in(bytes);
        wav::Reader reader(in);
        std::vector<double> samples;
        while (reader.read(samples, step) > 0) check(samples.size() <= size);
        for (double v : samples) check(v >= -1.0 && v <= 1.0);
    } catch (const tool::Error &) {
    }
    return 0;
}
