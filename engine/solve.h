// solve.h: how far a plan can be pushed: the least stash, the most spending
// and the latest end age at which each spending mode still reaches a target
// success rate, found by runs of the plan with that one value changed.
#pragma once

#include <cstdint>

#include "Simulation.h"
#include "params.h"

// The quantity a solve looks for.
enum SolveFor {
    SOLVE_STASH = 0,     // the smallest multiple of 100 as start_amount
    SOLVE_SPENDING = 1,  // the largest whole k: every expense amount scaled by k / 1000
    SOLVE_HORIZON = 2,   // the largest end_age
};

// The search ranges: stash 0 .. 10^10 in steps of 100; spending factor k
// 0 .. 100000 (0 to 100 times the plan's amounts) in steps of 1; end age
// start_age .. 120 in steps of 1.
constexpr int64_t SOLVE_STASH_STEP = 100;
constexpr int64_t SOLVE_STASH_MAX = 10000000000;
constexpr int64_t SOLVE_FACTOR_MAX = 100000;
constexpr int64_t SOLVE_AGE_MAX = 120;

// Bits of the `modes` argument of solve: bit m asks for mode m; modes 0..2
// are SOLVE_ALL_MODES, the plan's strategies bits 3, 4, ...
constexpr unsigned SOLVE_ALL_MODES = 7;

// One mode's answer.
struct SolveAnswer {
    bool asked;    // the mode was asked for; nothing below is set otherwise
    bool reached;  // the target is reached within the range: `value` is the answer
    // The answer: the stash in currency units, the whole k of the spending
    // factor k / 1000, or the end age. When the target is not reached, the
    // best value of the range instead: the largest stash, k = 0, or the end
    // age start_age (the shortest plan).
    int64_t value;
    uint32_t successes;  // the mode's successes at `value`
    uint32_t trials;     // of so many trials (the solve's `trials`, but for a
                         // history plan's end age, whose periods vary with it)
    // The next step past the answer (stash - 100, k + 1, end age + 1) and the
    // mode's successes there, which fall short of the target. No step
    // beyond when the answer is at the end of the range (stash 0, k 100000,
    // end age 120) or the target is not reached.
    bool has_beyond;
    int64_t beyond;
    uint32_t beyond_successes;
    uint32_t beyond_trials;  // the trials of the step beyond
    // False when the successes are not monotone near the answer: of the
    // value one step on the near side of the answer, the answer, one step
    // beyond and two steps beyond (those in the range), one has more
    // successes than the one before it. The answer still reaches the target
    // and the step beyond it does not, but another value further off might.
    bool monotone;
    // The first year's full spending (the three categories' full amounts
    // added as mode 0 adds them) of the plan at `value`.
    double full_spending;
};

struct SolveResult {
    SolveFor what;
    uint32_t target_tenths;        // the target in tenths of a percent, 1 .. 1000
    uint32_t trials;               // num_sims of every probe
    SolveAnswer mode[NMODES_MAX];  // modes 0..2, then the plan's strategies
    uint32_t probes;               // runs of the plan the solve made
};

// Solves `params` for `what` at the target success rate target_tenths / 10
// percent (1 .. 1000, 90 % being 900) for the modes whose bits are set in
// `modes`. A mode reaches the target at a value when, in a run of the plan
// with that one value changed, successes * 1000 >= target_tenths * num_sims
// (in integers), a strategy mode by its own successes; a history plan
// counts its periods, which for an end-age solve vary with the age
// (SolveAnswer::trials). Every run starts from the generator's current state
// (the state the next run would start from), so that each value's successes
// are a fixed function of the value; the search brackets the answer, narrows
// the bracket by interpolation and bisection until the answer and the step
// beyond it are adjacent, and looks at the steps around it
// (SolveAnswer::monotone). The runs take the fast path's vector lanes and
// threads but keep no trial's figures; when a strategy mode is asked for they
// play year by year on one thread instead (the same counts of modes 0..2, and
// the strategies'). They never write the run log (logs and debug are
// ignored). A solve changes nothing: `params`, `results`, `num_results`,
// `summaries`, the strategy figures, the batch grid and the generator are
// exactly as before, and no file is written. Reports its progress through the
// callback of progress.h.
// Returns
//   0 solved: `out` holds the answers (a mode may not reach the target);
//   1 not solvable: target_tenths outside 1 .. 1000, no mode asked for
//     (of a plan without strategies only bits 0..2 count), a plan with
//     strategies asked for a mode beyond them,
//     num_sims 0, a horizon solve of a plan that starts after age 120, a
//     stash or spending solve of a plan whose end_age is below its start_age
//     or that has more than 4096 years or (history) more years than its
//     returns file, a returns model that cannot be used (rates.h), or no
//     memory for the runs; the
//     reason goes to standard error and crt_last_error;
//   2 cancelled (sims_request_stop); `out` is not filled.
int solve(SolveFor what, uint32_t target_tenths, unsigned modes, SolveResult* out);

// The plan `base` with the solved value set, as every probe runs it: the
// stash as start_amount = float(value); each of the six expense amounts
// (least and full of the three categories) as float(double(amount) * value /
// 1000), formed in double and rounded once; the end age as end_age. This is
// also what putting an answer into the plan means.
SimParams solve_plan_at(const SimParams& base, SolveFor what, int64_t value);

// The first year's full spending of a plan: its three full amounts added in
// double and rounded to float, as the first year of every mode sees it.
double first_year_spending(const SimParams& p);

// Whether `successes` of `trials` reach target_tenths / 10 percent.
bool solve_reaches(uint32_t successes, uint32_t trials, uint32_t target_tenths);

// Reads a target rate typed as a whole or one-decimal percent ("90", "87.5",
// "100", "0.1"; no sign, blank or other character) into tenths of a percent.
// False, with *tenths untouched, for anything else or a rate outside
// 0 < rate <= 100.
bool solve_parse_target(const char* text, uint32_t* tenths);
