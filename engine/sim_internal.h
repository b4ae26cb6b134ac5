// sim_internal.h: what the engine's files share among themselves and nothing
// outside the engine sees: the steps of a trial that the fast path replays,
// the run log's lines, and the fast path's entry.
#pragma once

#include <cstdint>

#include "Simulation.h"

struct ModeState;
class YearCollector;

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

// One trial as run_sim plays it, also handing each year's estates to `sink`
// as trial t's (RoundSink or ReplaySink; a replay's sink writes no run log).
template <class Sink>
void play_trial(float estates[3], float* avg_ror, Sink& sink, uint32_t t);

// The run's trials the fast way as fast_trials plays them, in the collector's
// rounds, feeding its sinks. False, with nothing touched, when this plan
// needs the plain path. Should memory for the figures run out, the trials
// are still all played (results and generator as fast_trials leaves them)
// and *lost is set.
bool fast_trials_years(uint32_t n, YearCollector& collector, bool* lost);
// The same the year-by-year way (always taken; the run log as run_sims writes it).
void trials_years(uint32_t n, YearCollector& collector, bool* lost);
// The collector's replays from generator state `first_state`, the fast way
// where the plan allows, else year by year (the generator and the run log
// are left as they were). Throws std::bad_alloc when memory runs out.
void replays_years(uint32_t n, uint32_t first_state, YearCollector& collector);
// Plays trials [0, n) again from generator state `first_state` into the
// collector's replay sinks, the fast way; false when the plan is too long
// for it (nothing played).
bool fast_replay_years(uint32_t n, uint32_t first_state, YearCollector& collector);

// The run of run_sims, and with a collector also its per-year figures'
// trials and replays (see run_sims_years).
int run_sims_collecting(bool fast_allowed, YearCollector* collector);
