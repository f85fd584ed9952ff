// g726_adapt.cpp - G.726 predictor and adaptation update, one codeword at a
// time on the state record.
#include "codec/g726_adapt.h"

#include "api/g726_enc_state.h"
#include "codec/g726_kernel.h"

namespace {

template <int Bits>
void adapt_record(g726_enc_state *state, uint32_t I) {
    g726_scale sc;
    sc.load(*state);
    g726_scalar_predictor pred;
    pred.load<Bits>(*state);
    g726_adapt_step<Bits>(sc, pred, I, g726_width<Bits>::tables.dqln[I]);
    sc.store(*state);
    pred.store(*state);
}

}  // namespace

void g726_enc_adapt(g726_enc_state *state, uint32_t I) {
    switch (state->codeBits) {
        case 2:
            return adapt_record<2>(state, I & 3);
        case 3:
            return adapt_record<3>(state, I & 7);
        case 4:
            return adapt_record<4>(state, I & 15);
        case 5:
            return adapt_record<5>(state, I & 31);
        default:
            return;  // no width bound: nothing to adapt
    }
}
