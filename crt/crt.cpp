// crt.cpp: the runtime stand-ins: rand generator and perror-style messages.
#include "crt.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
uint32_t rand_state = 1;    // the runtime's state at program start
char last_error[512] = "";  // the last message written to standard error
}  // namespace

int crt_rand() { return crt_rand_next(&rand_state); }

uint32_t crt_rand_jump(uint32_t state, uint64_t draws) {
    // A draw is the map x -> a*x + c. Compose the maps for 1, 2, 4, ... draws
    // by squaring, and apply those that make up `draws`.
    uint32_t a = 214013u, c = 2531011u;
    for (uint32_t n = uint32_t(draws); n != 0; n >>= 1) {
        if (n & 1u) state = a * state + c;
        c = a * c + c;  // the map twice: a*(a*x + c) + c
        a = a * a;
    }
    return state;
}

void crt_rand_skip(uint64_t draws) { rand_state = crt_rand_jump(rand_state, draws); }

uint32_t crt_rand_state() { return rand_state; }
void crt_rand_set_state(uint32_t state) { rand_state = state; }
void crt_rand_reset() { rand_state = 1; }

void crt_perror(const char* prefix) {
    const char* why = std::strerror(errno);  // read errno before anything can change it
    // The fixed prefixes end in a colon already ("Debug file error:").
    const size_t n = std::strlen(prefix);
    std::snprintf(last_error, sizeof last_error, n > 0 && prefix[n - 1] == ':' ? "%s %s" : "%s: %s", prefix, why);
    std::fprintf(stderr, "%s\n", last_error);
}

void crt_error(const char* text) {
    std::snprintf(last_error, sizeof last_error, "%s", text);
    std::fprintf(stderr, "%s\n", last_error);
}

const char* crt_last_error() { return last_error; }
void crt_clear_error() { last_error[0] = '\0'; }
