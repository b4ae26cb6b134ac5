// Simulation.h: one simulated retirement, a run of many trials with its
// results and run log, and the batch run over variations of the plan.
#pragma once

#include <cstdint>
#include <cstdio>

#include "params.h"

// What the three spending modes share during one trial.
struct YearState {
    uint32_t age;          // age of the current year
    uint32_t year;         // calendar year of the current year
    float ror_avg;         // centre of the current phase's rate, percent
    float ror_range;       // half-width of the current phase's rate, percent
    float rorp;            // this year's rate of return, percent
    float ror_sum;         // sum of rorp over the years so far
    float expense_max[3];  // this year's full spending, categories 1..3
    float expense_min[3];  // this year's least spending, categories 1..3
    float soc_sec;         // this year's social security income; 0 until it starts
    float net_flow;        // this year's net cash flow (flows.h); 0 in a year without any
};

// One trial's outcome.
struct SimResult {
    float estate[3];  // end estate of modes 0, 1, 2 (mode 2 without its cash reserve)
    float avg_ror;    // the trial's average yearly rate of return, percent
};

// One trial's end estates of the strategy modes 3, 4, ... (strategies.h), with
// the trial's average rate of return again, so that the reports may sort
// these on their own, and how the spending of every mode went.
constexpr int NMODES_MAX = 3 + NSTRATEGIES;
struct StrategyResult {
    float estate[NSTRATEGIES];  // mode 3 + i in estate[i]; only the run's strategies are set
    float avg_ror;
    // Modes 0..2, then the run's strategies: the years whose spending was
    // below the year's full amounts, and the largest one-year cut of spending
    // in real terms, 1 - S / (g * last year's S) with g the plan's own growth
    // of the full amounts (0 when spending never fell in real terms).
    uint32_t years_below[NMODES_MAX];
    float largest_cut[NMODES_MAX];
};

// One mode's summary of a run.
struct ModeSummary {
    uint32_t successes;  // trials whose end estate is above 0
    float min;           // smallest end estate
    float max;           // largest end estate
    float avg;           // sum of the end estates (in double, trial order) / num_sims, rounded once
    float median;        // middle end estate, filled by the summary report
    bool median_known;   // false after a run: the median is not yet computed
};

// A batch grid cell.
struct BatchCell {
    char label[50];                 // "Retire in %4d, Age %2d, CPI %5.2f%%, %cSSI"
    unsigned char success_rate[3];  // whole percent, modes 0, 1, 2
    // The strategy modes 3, 4, ... of the cell's plan: how many, and their
    // rates in whole percent (0 beyond the count).
    unsigned char nstrategies;
    unsigned char strategy_rate[NSTRATEGIES];
};

constexpr int NBATCH = 20;

extern SimResult* results;    // one element per trial, in trial order after a run
extern uint32_t num_results;  // elements in `results` (num_sims of the last good run)
extern ModeSummary summaries[3];
// The strategy modes of the run `results` holds: how many and which
// (params.h's Strategy codes), their trials (nullptr when none) and summaries.
extern int results_nstrategies;
extern uint8_t results_strategies[NSTRATEGIES];
extern StrategyResult* strategy_results;
extern ModeSummary strategy_summaries[NSTRATEGIES];
extern FILE* flog;  // the run log while a run with logs or debug is on
extern BatchCell batch_results[NBATCH];
// The label of the batch cell whose run `results` and `summaries` hold (the
// batch keeps its last completed cell's run); "" when they hold a single run.
extern char results_label[160];
extern unsigned char nbatchc;  // inflation variations in the grid, 1 or 2
extern unsigned char nbatchs;  // social-security variations in the grid, 1 or 2

// One trial: the three modes' end estates and the average rate of return.
void run_sim(float estates[3], float* avg_ror);
void yearly_init(YearState* state);
void yearly_pre(YearState* state);
void yearly_post(YearState* state);

// Runs num_sims trials of `params`, filling `results` and `summaries`, and
// writes "Debug.txt" in the current directory when logs or debug is set.
// Returns
//   0 when the run completed;
//   1 when num_sims is 0 (history plays its periods instead), end_age is
//     below start_age (no year to simulate), the plan's returns model
//     cannot be used (rates.h) or, for history, the returns file is shorter
//     than the plan, the results of every trial would not fit in the memory
//     the system can give (weighed before anything is allocated,
//     memcheck.h), the run log could not be created or the results array
//     could not be sized; each says why on standard error (kept by
//     crt_last_error());
//   2 when it was cancelled (sims_request_stop, progress.h).
// After a 1 or a 2, `results`, `num_results`, `summaries` and the generator
// are exactly as before the run; a cancelled run's log ends with the line
// "Run cancelled.". The trials play into a block of their own that replaces
// `results` when the run completes, so at its peak a run holds both.
// Reports its progress through the callback of progress.h.
int run_sims();

// The same run taken year by year through run_sim, as run_sims always does
// when logs or debug is set; without them run_sims takes a faster way to
// exactly the same results, summaries and generator position. Same results
// codes as run_sims. The reference the faster way is held to.
int run_sims_reference();

// A success rate in whole percent, truncated: successes * 100 / trials, formed
// in 64 bits so that it cannot wrap for any count; 0 when trials is 0 (and
// at most 100, should successes ever exceed trials).
unsigned char success_percent(uint32_t successes, uint32_t trials);

// The trials the current results hold as every count and rate takes them:
// num_sims, or for a history plan (which plays every whole period of its
// returns file, whatever num_sims says) the trials of the run kept.
uint32_t results_trials();

// Releases `results`.
void sims_done();

// Tests only: makes sizing `results` beyond `bytes` fail as if memory had run
// out (0, the default, means no limit).
void sims_set_memory_limit(uint64_t bytes);

// Tests only: makes a run without logs take the faster way whenever the plan
// allows it, even when small, and share its trials over exactly `count`
// threads (0, the default: the faster way for runs large enough to repay it,
// on as many threads as the machine has and the work repays).
void sims_set_threads(unsigned count);

// Tests only: whether the last completed run took the faster way.
bool sims_last_run_fast();

// Tests only: false keeps the faster way to the vector instructions every
// machine of its kind has, even where wider ones are offered (true, the default).
void sims_allow_wide_vectors(bool allow);

// Tests and benchmarks only: the widest vectors the faster way may use, in
// bits: 512 (the default: the widest this machine offers), 256, or 0 for the
// vectors every machine of its kind has. Returns false, changing nothing, when
// this build or machine does not offer `bits` (wider vectors are offered only
// on x86-64 outside Windows, where the processor has them).
bool sims_set_vector_width(unsigned bits);

// Tests and benchmarks only: the vectors the faster way plays its trials in
// now, in bits (512, 256, or 0 for the baseline).
unsigned sims_vector_width();

// Runs every cell of the batch grid, writing "Batch.txt" in the current
// directory, and restores `params`. Returns
//   0 when every cell's run succeeded;
//   1 when its cells' results would not fit in the memory the system can
//     give (weighed before anything is touched or written: every record and
//     Batch.txt as before), or when at least one failed (its cell shows the rates of the last run that
//     completed). A cell retires up to two years later than the plan with the
//     same end_age, so a plan near its end can fail in its later rows only;
//   2 when it was cancelled: `params`, `batch_results`, `nbatchc`, `nbatchs`,
//     `results`, `num_results`, `summaries`, the generator and Batch.txt are
//     exactly as before (a run log that was being written ends with the line
//     "Run cancelled.").
// Batch.txt replaces an earlier one only once it is whole; one that cannot be
// created or written is reported ("Batch file error:" through crt_perror, the
// earlier file left as it was) but does not stop the grid.
// Reports its progress through the callback of progress.h, the cells taking
// equal parts.
int run_batch();
