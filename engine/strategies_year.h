// strategies_year.h: one year of a spending strategy, and the following of a
// mode's spending, inline for the trial loops (included by strategies.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "strategies.h"

inline void strategy_year(uint8_t code, StrategyState* m, float rorp, uint32_t age, double vpw, const StrategyTotals& t,
                          const SimParams& p) {
    m->start = m->final;
    m->rord = float(double(m->start) * rorp / 100.0);
    // An estate below half a unit, or a negative one, neither earns nor loses.
    if (m->start < 0.5f) m->rord = 0;
    // The plan's own growth of spending since last year.
    const double g = m->first || m->prev_full == 0 ? 1.0 : double(t.full) / double(m->prev_full);
    const double start = m->start, income = t.income, prev = m->spend;
    double spend = 0;
    switch (code) {
        case STRATEGY_PERCENT:
            spend = income + double(p.percent_rate) / 100.0 * start;
            break;
        case STRATEGY_VPW:
            spend = income + vpw * start;
            break;
        case STRATEGY_DYNAMIC: {
            const double target = income + double(p.dynamic_rate) / 100.0 * start;
            if (m->first) {
                spend = target;
            } else {
                const double low = prev * g * (1.0 - double(p.dynamic_floor) / 100.0);
                const double high = prev * g * (1.0 + double(p.dynamic_ceiling) / 100.0);
                spend = std::min(std::max(target, low), high);
            }
            break;
        }
        default: {  // guardrails
            if (m->first) {
                spend = t.full;
                m->rules_on = start > 0;
                if (m->rules_on) {
                    m->iwr = (double(t.full) - income) / start;
                    m->rules_on = m->iwr > 0;
                }
                break;
            }
            spend = prev * g;
            if (!m->rules_on) break;
            const auto rate = [&] {
                return start > 0 ? (spend - income) / start : std::numeric_limits<double>::infinity();
            };
            // After a year of losses, a rate above the first year's skips the rise.
            if (m->prev_rorp < 0 && rate() > m->iwr) spend = prev;
            const double r = rate();
            const int64_t years_left = int64_t(p.end_age) - int64_t(age) + 1;
            if (r > m->iwr * (1.0 + double(p.guardrails_guard) / 100.0) && years_left > 15)
                spend = spend * (1.0 - double(p.guardrails_adjust) / 100.0);
            else if (r < m->iwr * (1.0 - double(p.guardrails_guard) / 100.0))
                spend = spend * (1.0 + double(p.guardrails_adjust) / 100.0);
            break;
        }
    }
    // Never below the least amounts, never above the full ones.
    spend = std::min(std::max(spend, double(t.least)), double(t.full));
    m->spend = float(spend);
    m->final = float(double(m->start) + m->rord - m->spend + t.income);
    m->prev_full = t.full;
    m->prev_rorp = rorp;
    m->first = false;
}

inline void track_spending(SpendingTrack* t, float spent, float full) {
    if (spent < full) ++t->years_below;
    if (!t->first && t->prev_spend > 0) {
        const double g = t->prev_full == 0 ? 1.0 : double(full) / double(t->prev_full);
        const double cut = 1.0 - double(spent) / (g * double(t->prev_spend));
        if (cut > t->largest_cut) t->largest_cut = cut;
    }
    t->prev_spend = spent;
    t->prev_full = full;
    t->first = false;
}
