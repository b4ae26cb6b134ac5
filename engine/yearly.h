// yearly.h: figures of every simulated year of a run: how many trials still
// have money, and the spread of the estates, per spending mode.
#pragma once
#include <cstdint>
#include <vector>

#include "Simulation.h"

constexpr int NQUANT = 7;
// The quantiles, in percent: 5, 10, 25, 50, 75, 90, 95.
extern const int year_quantile_percent[NQUANT];

// One simulated year of a run.
struct YearFigures {
    uint32_t year;           // calendar year
    uint32_t age;            // age in that year
    uint32_t above_zero[3];  // trials whose estate (mode 2 without its reserve) is above 0 at the end of the year,
                             // modes 0, 1, 2
    unsigned char above_zero_percent[3];  // the same in whole percent, truncated as success_percent does
    float quantile[3][NQUANT];  // per mode, the estate at index floor(n * q) of the year's estates sorted ascending (n
                                // trials)
};

// Runs num_sims trials of `params` exactly as run_sims does (the same results,
// summaries, generator position, run log and result codes) and also fills
// `years` with one element per simulated year, in order (none for a plan of
// no year). On a failure `years` is left as it was.
//
// The quantiles are exact order statistics (estates ordered as numbers, -0
// before +0), found in memory that does not grow with the number of trials:
// a run keeps a narrow window of estates around each wanted place and, in the
// rare case a place falls outside its window, plays the trials again from the
// run's first generator state to find it. Besides run_sims's failures, 1 is
// also returned when there is no memory for the figures: before any trial is
// played the previous outcome stays; should memory run out only after the
// trials, `results` and `summaries` hold this run (as run_sims leaves them)
// and `years` is still left as it was. The message goes through crt_error.
// Like run_sims it reports progress and returns 2 when it is cancelled
// (progress.h), leaving every record, the generator and `years` as they were;
// its trials look at the stop flag between chunks on every thread.
int run_sims_years(std::vector<YearFigures>* years);

// The estate of every trial at the end of every year, modes 0 to 2, kept for
// runs of at most TRIAL_ESTATES_MAX trials (every history run is one).
constexpr uint32_t TRIAL_ESTATES_MAX = 1000;
struct TrialEstates {
    uint32_t trials = 0;  // 0: none kept
    uint32_t years = 0;
    std::vector<float> values;  // trial-major: (trial * years + year) * 3 + mode
    float at(uint32_t trial, uint32_t year, int mode) const {
        return values[(size_t(trial) * years + year) * 3 + size_t(mode)];
    }
};

// run_sims_years that also fills `estates` (on success) with every trial's
// estates when the run has at most TRIAL_ESTATES_MAX trials, and empties it
// for a larger run. The estates are those the yearly figures are made from
// (mode 2 without its reserve); the run and its figures are the same as
// without it, and a run that does not ask pays nothing for it.
int run_sims_years(std::vector<YearFigures>* years, TrialEstates* estates);

// A run with figures keeps its working memory (at most 48 MB: its windows'
// estates) for the next one, which then need not clear fresh memory. This
// lets it go.
void yearly_release_memory();

// Tests only: `first_round` trials in the first round (0, the default: as
// many as its memory allows, up to 16384) and the half-width of each window in
// standard deviations (0, the default: 5). Tiny values make the windows miss
// so that the replays that find the places are exercised.
void yearly_set_windows(uint32_t first_round, double width);

// Tests only: memory for the figures runs out at `where` in the following
// runs with figures, until 0 is set again: 1 before any trial is played (no
// collector can be made), 2 after the first round of trials, 3 when a replay
// is needed. The runs behave as on a real shortage.
void yearly_fail_memory(int where);

// Tests only: how many replays of the trials the last run_sims_years took.
unsigned yearly_last_replays();
