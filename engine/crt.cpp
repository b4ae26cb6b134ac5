// crt.cpp: the runtime stand-ins: rand generator and perror-style messages.
#include "crt.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
uint32_t rand_state = 1;    // the runtime's state at program start
char last_error[512] = "";  // the last message written to standard error
}

int crt_rand() {
    rand_state = rand_state * 214013u + 2531011u;
    return int((rand_state >> 16) & 0x7FFF);
}

uint32_t crt_rand_state() { return rand_state; }
void crt_rand_set_state(uint32_t state) { rand_state = state; }
void crt_rand_reset() { rand_state = 1; }

void crt_perror(const char* prefix) {
    const char* why = std::strerror(errno);  // read errno before anything can change it
    std::snprintf(last_error, sizeof last_error, "%s: %s", prefix, why);
    std::fprintf(stderr, "%s\n", last_error);
}

void crt_error(const char* text) {
    std::snprintf(last_error, sizeof last_error, "%s", text);
    std::fprintf(stderr, "%s\n", last_error);
}

const char* crt_last_error() { return last_error; }
void crt_clear_error() { last_error[0] = '\0'; }
