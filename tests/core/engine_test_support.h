// engine_test_support.h: helpers shared by the engine's tests.
#pragma once

#include <cstdint>

#include "crt.h"
#include "params.h"

// The generator state from which the next crt_rand() returns r (0..32767):
// the state before the draw is (next - c) / a modulo 2^32, a being odd.
inline uint32_t state_before_draw(int r) {
    const uint32_t a = 214013u, c = 2531011u;
    uint32_t inv = a;  // Newton's iteration for the inverse of a modulo 2^32
    for (int i = 0; i < 5; ++i) inv *= 2u - a * inv;
    const uint32_t next = uint32_t(r) << 16;
    return (next - c) * inv;
}

// Makes the next draw return r.
inline void next_draw_is(int r) { crt_rand_set_state(state_before_draw(r)); }

// The default plan with nothing logged: tests change what they need.
inline void reset_plan() {
    init_params();
    params.logs = false;
    params.debug = false;
}
