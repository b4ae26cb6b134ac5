// crt.h: our stand-ins for the C runtime the program was first written
// against: its `rand` generator, its path separator, and perror-style messages.
#pragma once

#include <cstddef>
#include <cstdint>

// The classic runtime generator: a 32-bit state that starts at 1 and is never
// reseeded; each draw sets state = state * 214013 + 2531011 (mod 2^32) and
// returns (state >> 16) & 0x7FFF. First draws: 41, 18467, 6334, 26500, 19169.
// It is the one source of randomness in the program.
int crt_rand();
uint32_t crt_rand_state();
void crt_rand_set_state(uint32_t state);
// Puts the generator back to its state at program start (tests only).
void crt_rand_reset();

// One draw of the same sequence from a private state: lets a run that splits
// its trials over threads give each its own position in the one sequence.
inline int crt_rand_next(uint32_t* state) {
    *state = *state * 214013u + 2531011u;
    return int((*state >> 16) & 0x7FFF);
}
// The state `draws` draws after `state`, reached in at most 32 steps (the
// sequence repeats after 2^32 draws, so `draws` counts modulo 2^32).
uint32_t crt_rand_jump(uint32_t state, uint64_t draws);
// Moves the generator on by `draws` draws at once.
void crt_rand_skip(uint64_t draws);

#ifdef _WIN32
constexpr char PATH_SEP = '\\';
#else
constexpr char PATH_SEP = '/';
#endif

// Writes "<prefix>: <description of errno>\n" to standard error, as the
// runtime's perror does, but for a prefix that ends in a colon of its own
// ("Debug file error:"), which is followed by a blank only: "Debug file error:
// <reason>". Keeps the same text (without the line end) as the last error, so
// that a front end with no visible standard error can show it.
void crt_perror(const char* prefix);
// The last text crt_perror wrote ("" when none since crt_clear_error).
const char* crt_last_error();
void crt_clear_error();
// Writes `text` and a line end to standard error and keeps it as the last
// error: for failures with no errno behind them (a path too long, say).
void crt_error(const char* text);
