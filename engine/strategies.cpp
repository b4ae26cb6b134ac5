// strategies.cpp: the spending strategies, one simulated year each.
#include "strategies.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Prepares the year's totals, the starting state and the vpw share for the inline strategy_year,
// which carries the estate from year to year.
StrategyTotals strategy_totals(const YearState* s) {
    StrategyTotals t;
    t.full = float(double(s->expense_max[0]) + s->expense_max[1] + s->expense_max[2]);
    t.least = float(double(s->expense_min[0]) + s->expense_min[1] + s->expense_min[2]);
    t.income = float(double(s->soc_sec) + s->net_flow);
    return t;
}

void strategy_start(StrategyState* m, float stash) {
    *m = StrategyState{};
    // The first strategy_year copies `final` into `start`, so the stash goes here.
    m->final = stash;
    m->first = true;
}

double vpw_share(double rate, uint32_t age) {
    const double v = rate / 100.0;
    // Age is unsigned, so 100 - age would wrap above 100. From 99 on n is 1 and the share is the
    // whole estate.
    const double n = age >= 99 ? 1.0 : double(100 - age);
    if (v == 0) return 1.0 / n;
    return v / ((1.0 - std::pow(1.0 + v, -n)) * (1.0 + v));
}

void StrategyYear(uint8_t code, StrategyState* m, const YearState* s, const StrategyTotals& t, const SimParams& p) {
    const double vpw = code == STRATEGY_VPW ? vpw_share(double(p.vpw_rate), s->age) : 0.0;
    strategy_year(code, m, s->rorp, s->age, vpw, t, p);
}
