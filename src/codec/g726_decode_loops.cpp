// g726_decode_loops.cpp - the portable decoder loops of each code width and
// packing
#include "codec/g726_coder.h"
#include "codec/g726_loop_choice.h"

namespace {

template <int Bits, bool LsbFirst>
int32_t decode_portable(g726_dec_state *state, const unsigned char *bytes, int32_t n,
                        unsigned char *out) {
    return g726_decode_loop<Bits, LsbFirst, g726_scalar_predictor>(state, bytes, n, out);
}

}  // namespace

const g726_decode_fn g726_portable_decoders[2][4] = {
    {decode_portable<2, false>, decode_portable<3, false>, decode_portable<4, false>,
     decode_portable<5, false>},
    {decode_portable<2, true>, decode_portable<3, true>, decode_portable<4, true>,
     decode_portable<5, true>},
};
