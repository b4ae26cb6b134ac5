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

#ifdef _WIN32
constexpr char PATH_SEP = '\\';
#else
constexpr char PATH_SEP = '/';
#endif

// Writes "<prefix>: <description of errno>\n" to standard error, as the
// runtime's perror does, and keeps the same text (without the line end) as the
// last error, so that a front end with no visible standard error can show it.
void crt_perror(const char* prefix);
// The last text crt_perror wrote ("" when none since crt_clear_error).
const char* crt_last_error();
void crt_clear_error();
// Writes `text` and a line end to standard error and keeps it as the last
// error: for failures with no errno behind them (a path too long, say).
void crt_error(const char* text);
