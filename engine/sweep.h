// sweep.h: runs of many variations of one plan, every one from the same
// point of the random sequence, so that they differ only by their values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "params.h"

// The largest number of plans one sweep runs.
constexpr size_t SWEEP_MAX_POINTS = 10000;

// Runs each of the `count` plans from the generator's current state (the
// state the next run would start from) and counts each mode's successes into
// successes[3 * i + m] (m = 0, 1, 2) and the trials into trials[i]: each
// plan's counts are exactly those of a single run of it (run_sims) started at
// that state, with the returns file read for the plan (plan_returns) when its
// model takes one (history's trials are the file's whole periods). The runs
// take the fast path; the plans are shared over the machine's cores, each on
// one thread, or, when there are fewer plans than cores or the plans take
// their rates from different tables (a bootstrap's block length swept), each
// plan's trials are.
// A sweep changes nothing: `params`, `results`, `num_results`, `summaries`,
// the batch grid and the generator are as before, and no file is written
// (logs and debug are ignored). Reports its progress through the callback of
// progress.h, each plan weighing as its trial-years.
// Returns
//   0 done: successes[0 .. 3 * count) and trials[0 .. count) hold the counts;
//   1 not run: count is 0 or above SWEEP_MAX_POINTS, a plan has no trial
//     (num_sims 0, or a returns file shorter than a history plan), an end_age
//     below its start_age, more than 4096 years or rates that cannot be
//     worked out, or there is no memory for the runs; the reason (naming the
//     plan's index from 0) goes to standard error and crt_last_error;
//   2 cancelled (sims_request_stop); the outputs are not to be used.
int sweep_runs(const SimParams* plans, size_t count, uint32_t* successes, uint32_t* trials);

// The same with the strategy modes: each plan's successes of its `nmodes`
// modes (0..2, then the strategies of plans[0], which every plan shares) in
// successes[nmodes * i + m]. nmodes is 3 (exactly sweep_runs) or 3 plus the
// count of plans[0]'s strategies; plans with strategies play year by year,
// one plan after another on the calling thread, the counts of modes 0..2
// the same as the fast path's. Returns as sweep_runs, also 1 for an nmodes
// other than those or a plan whose strategies differ from plans[0]'s.
int sweep_runs_modes(const SimParams* plans, size_t count, int nmodes, uint32_t* successes, uint32_t* trials);
