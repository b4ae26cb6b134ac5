// sim_internal.h: what the engine's files share among themselves and nothing
// outside the engine sees: the steps of a trial that the fast path replays,
// the run log's lines, and the fast path's entry.
#pragma once

#include <cstdint>

#include "Simulation.h"

struct ModeState;

// The phase switch at the start of a year, and social security's start.
void switch_phase(YearState* s);
void start_soc_sec(YearState* s);
// The rate of return of a draw r (0..32767) in a phase: r = 0 gives
// avg + range, r = 32767 gives avg - range.
float rate_of_return(float avg, float range, int r);

// The run log's heading and one simulated year's line, written to `flog`.
void write_log_header();
void write_log_year(const YearState* s, const ModeState mode[3]);

// Fills results[0 .. n) the fast way and moves the generator on past the
// run's draws. False, with nothing touched, when this plan needs the plain path.
bool fast_trials(uint32_t n);
