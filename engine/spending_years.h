// spending_years.h: how much each spending mode spent in each year of a run
// with strategy modes: the 10, 50 and 90 % spending over its trials.
#pragma once

#include <cstdint>
#include <vector>

#include "Simulation.h"

// The places of the spending quantiles, in percent: 10, 50, 90.
constexpr int NSPEND_QUANT = 3;
extern const int spending_quantile_percent[NSPEND_QUANT];

// One simulated year: per mode (0..2, then the plan's strategies; `nmodes` of
// them), the spending at index floor(n * q) of the year's spending of the n
// trials sorted ascending (-0 before +0), q = 10, 50, 90 %. A mode's spending
// in a year is what it spent: modes 0..2 the sum of their three categories'
// spending, added in double and rounded to float; a strategy mode its S.
struct YearSpending {
    int nmodes;
    float quantile[NMODES_MAX][NSPEND_QUANT];
};

// Plays the trials of a run of `params` again from generator state
// `first_state` (the state its run started from), year by year on the calling
// thread, as the run played them, and fills `out` with one element per
// simulated year. The run's figures, `params` and the generator are as
// before afterwards. Memory: four bytes per trial, year and mode.
// Returns
//   0 done;
//   1 not done: the plan has no strategy modes (the spending of every year is
//     followed only beside them), it cannot be run (as run_sims refuses it),
//     or there is no memory for the spending of every trial and year; the
//     reason goes to standard error and crt_last_error;
//   2 cancelled (sims_request_stop).
// On 1 or 2 `out` is left as it was.
int spending_by_year(uint32_t first_state, std::vector<YearSpending>* out);
