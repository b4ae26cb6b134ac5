// rates.h: the yearly rates of return a run takes from a returns file: every
// phase's rate in every file year, worked out once before the first trial,
// and how a trial walks through them.
#pragma once

#include <cstdint>
#include <vector>

#include "crt.h"
#include "params.h"
#include "returns_plan.h"

struct RateTable {
    uint32_t model = RETURN_UNIFORM;
    uint32_t years = 0;          // N, the file's years
    uint32_t block = 1;          // L, the bootstrap's block length
    int first_year = 0;          // calendar year of file year 0
    std::vector<float> rate[3];  // rate[phase][file year], percent
};

// Works out the table of plan `p` from `table` (the file read for it): for
// each phase and file year, in double, m = 0, then m = m + weight * value /
// 100 for each part of the phase's mix in its written order; with real
// returns ((100 + m) / (100 + cpi)) * 100 - 100; stored as a float. The
// uniform model needs no table. False, with the reason in `why`, when the
// plan's model needs a file that was not read for it or a mix does not fit it.
bool rates_build(const SimParams& p, const ReturnsTable& table, const std::string& read_for, RateTable* out,
                 std::string* why);

// The trials of a run of plan `p`: for history every whole period of the
// file (N - Y + 1, 0 when the file is shorter than the plan), else num_sims.
uint32_t rates_trials(const SimParams& p, const RateTable& t);

// The draws of the generator one trial of plan `p` takes: one a year for
// the uniform model, one a block for the bootstrap (ceil(Y / L)), none for
// history.
uint64_t rates_draws(const SimParams& p, const RateTable& t);

// The table of the run under way, built by rates_prepare from `params` and
// the file read for it; the trials read it (and nothing else of the file).
extern RateTable run_rates;

// Builds run_rates for `params`. False, with `prefix` and the reason written
// through crt_error, when it cannot be built.
bool rates_prepare(const char* prefix = "Simulation error: ");

// Where a trial stands in the file: the bootstrap's current file year.
struct RateCursor {
    uint32_t at = 0;
};
