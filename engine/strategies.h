// strategies.h: the spending strategies that a plan may run beside the three
// modes, as modes 3, 4, ... in the order the plan lists them, on the same
// returns. Each keeps its own estate and chooses the year's spending S by
// its rule, then keeps it between the year's least and full totals:
//   percent    - the year's income and a fixed share of the estate;
//   vpw        - the income and the share that would pay the estate out
//                evenly in real terms by age 100 at an assumed real return;
//   dynamic    - the income and a share of the estate, but no more than
//                `dynamic_ceiling` percent above last year's spending grown
//                with the plan's spending and no less than `dynamic_floor`
//                percent below it;
//   guardrails - last year's spending grown with the plan's; the rise is
//                skipped after a year of losses when the rate is above the
//                first year's, and the spending cut (or raised) by
//                `guardrails_adjust` percent when the rate strays more than
//                `guardrails_guard` percent above (below) the first year's.
// The totals (full, least, income) are summed in double and rounded to
// float; S stays in double through the rules and is rounded to float once,
// after the clamp; the year's end estate is formed in double and rounded once.
#pragma once

#include <cstdint>

#include "Simulation.h"

struct StrategyState {
    float start;      // invested estate at the start of the year
    float rord;       // this year's investment return in money
    float spend;      // this year's spending S, as stored after the clamp
    float final;      // invested estate at the end of the year
    float prev_full;  // last year's full total; 0 before the first year
    float prev_rorp;  // last year's rate of return, percent
    double iwr;       // guardrails: the first year's withdrawal rate
    bool rules_on;    // guardrails: false when the first rate was <= 0 or the stash <= 0
    bool first;       // no year lived yet
};

// What every strategy takes from the year: the three full amounts, the three
// least amounts, and social security plus the net cash flow, each added in
// double and rounded to float.
struct StrategyTotals {
    float full, least, income;
};
StrategyTotals strategy_totals(const YearState* s);

// A strategy's state at the start of a trial with `stash` invested.
void strategy_start(StrategyState* m, float stash);

// One year of strategy `code` (params.h's Strategy) under plan `p`.
void StrategyYear(uint8_t code, StrategyState* m, const YearState* s, const StrategyTotals& t, const SimParams& p);

// The same year from its parts: the year's rate of return `rorp` at `age`,
// and `vpw`, the variable percentage's share at that age (vpw_share of the
// plan's rate; read only by vpw), worked out once for every trial.
inline void strategy_year(uint8_t code, StrategyState* m, float rorp, uint32_t age, double vpw, const StrategyTotals& t,
                          const SimParams& p);

// The variable percentage's share of the estate at `age`:
// v / ((1 - (1 + v)^-n) * (1 + v)) with n = max(1, 100 - age), v = rate / 100;
// 1 / n when v is 0.
double vpw_share(double rate, uint32_t age);

// How one mode's spending goes through a trial: the years below the full
// amounts and the largest one-year cut in real terms.
struct SpendingTrack {
    uint32_t years_below = 0;
    double largest_cut = 0;  // 1 - S / (g * last year's S), the largest so far
    float prev_spend = 0;    // last year's spending
    float prev_full = 0;     // last year's full total; 0 before the first year
    bool first = true;
};

// Takes a year in which the mode spent `spent` of the full total `full`.
inline void track_spending(SpendingTrack* t, float spent, float full);

// Both are inline: the fast way plays them for every trial and year.
#include "strategies_year.h"
