// trial.cpp: one simulated retirement, year by year: the phase of the
// market's return, the year's draw, social security, and growing the expenses.
#include <cstdint>

#include "Simulation.h"
#include "crt.h"
#include "flows.h"
#include "modes.h"
#include "params_strategies.h"
#include "rates.h"
#include "sim_internal.h"
#include "strategies.h"
#include "yearly_sink.h"

// The phase switch at the start of a year: only an exact match of the age
// switches, and phase 2 wins when both phase ages are equal.
void switch_phase(const SimParams& p, YearState* s, uint32_t* phase) {
    if (s->age == p.age_ror_phase2) {
        s->ror_avg = p.mkt_return_avg2;
        s->ror_range = p.mkt_return_range2;
        if (phase) *phase = 1;
    } else if (s->age == p.age_ror_phase3) {
        s->ror_avg = p.mkt_return_avg3;
        s->ror_range = p.mkt_return_range3;
        if (phase) *phase = 2;
    }
}

// Social security starts in the year whose age matches exactly.
void start_soc_sec(const SimParams& p, YearState* s) {
    if (p.soc_sec_use && s->age == p.soc_sec_age_start) s->soc_sec = p.soc_sec_amt;
}

float rate_of_return(float avg, float range, int r) {
    return float((double(avg) + range) - 2.0 * (double(r) * range / 32767.0));
}

void yearly_init(const SimParams& p, YearState* s) {
    s->year = p.start_year;
    s->soc_sec = 0;
    s->net_flow = 0;
    s->expense_max[0] = p.cat1_expense_amount_max;
    s->expense_max[1] = p.cat2_expense_amount_max;
    s->expense_max[2] = p.cat3_expense_amount_max;
    s->expense_min[0] = p.cat1_expense_amount_min;
    s->expense_min[1] = p.cat2_expense_amount_min;
    s->expense_min[2] = p.cat3_expense_amount_min;
    s->ror_avg = p.mkt_return_avg1;
    s->ror_range = p.mkt_return_range1;
    s->ror_sum = 0;
}

void yearly_post(const SimParams& p, YearState* s) {
    const float infl[3] = {p.cat1_expense_inflation, p.cat2_expense_inflation, p.cat3_expense_inflation};
    for (int k = 0; k < 3; ++k)
        s->expense_max[k] = float(double(s->expense_max[k]) + double(s->expense_max[k]) * infl[k] / 100.0);
    for (int k = 0; k < 3; ++k)
        s->expense_min[k] = float(double(s->expense_min[k]) + double(s->expense_min[k]) * infl[k] / 100.0);
    s->soc_sec = float(double(s->soc_sec) * (double(p.soc_sec_inflation) / 100.0 + 1.0));
    s->year = s->year + 1;
}

void yearly_init(YearState* s) { yearly_init(params, s); }

void yearly_pre(YearState* s) {
    switch_phase(params, s);
    s->rorp = rate_of_return(s->ror_avg, s->ror_range, crt_rand());
    start_soc_sec(params, s);
    s->net_flow = flow_net_at(flows_table(params), uint64_t(s->age) - params.start_age);
    s->ror_sum = float(double(s->ror_sum) + s->rorp);
}

void yearly_post(YearState* s) { yearly_post(params, s); }

namespace {

// The start of year y of trial t as yearly_pre has it, the year's rate taken
// from the run's table: the band's draw for the uniform model, exactly as
// yearly_pre draws it.
void year_start(YearState* s, uint32_t* phase, uint64_t y, uint32_t t, RateCursor* cursor,
                const std::vector<float>& net) {
    switch_phase(params, s, phase);
    const RateTable& rt = run_rates;
    switch (rt.model) {
        case RETURN_BOOTSTRAP:
            if (y % rt.block == 0)
                cursor->at = uint32_t(crt_rand()) * rt.years / 32768u;
            else if (++cursor->at == rt.years)
                cursor->at = 0;
            s->rorp = rt.rate[*phase][cursor->at];
            break;
        case RETURN_HISTORY:
            s->rorp = rt.rate[*phase][size_t(t) + size_t(y)];
            break;
        default:
            s->rorp = rate_of_return(s->ror_avg, s->ror_range, crt_rand());
            break;
    }
    start_soc_sec(params, s);
    s->net_flow = flow_net_at(net, y);
    s->ror_sum = float(double(s->ror_sum) + s->rorp);
}

}  // namespace

// One trial; each year's estates go to `sink` as trial t's (nothing for a
// plain run), and the run log is written only when the sink allows it.
template <class Sink>
void play_trial(float estates[3], float* avg_ror, Sink& sink, uint32_t t) {
    ModeState mode[3];
    for (ModeState& m : mode) {
        m.start = m.rord = m.final = m.cache = 0;
        m.spend[0] = m.spend[1] = m.spend[2] = 0;
        m.final = params.start_amount;
    }
    YearState s;
    yearly_init(&s);
    s.rorp = 0;

    // Mode 2 sets two years of full spending aside in cash.
    mode[2].cache = float(2.0 * (double(s.expense_max[0]) + s.expense_max[1] + s.expense_max[2]));
    mode[2].final = float(double(mode[2].final) - mode[2].cache);

    if (Sink::log && params.logs && flog) write_log_header();

    // The strategy modes, each with the whole stash invested.
    const int nstrat = strategy_sink ? plan_strategy_count(params) : 0;
    StrategyState strat[NSTRATEGIES];
    for (int i = 0; i < nstrat; ++i) strategy_start(&strat[i], params.start_amount);
    // How each mode's spending goes, kept only beside strategy modes.
    SpendingTrack track[NMODES_MAX];

    s.age = params.start_age;
    uint32_t phase = 0;
    RateCursor cursor;
    // The run worked the table out before its first trial: here it is only found.
    const std::vector<float>& net = flows_table(params);
    if (params.start_age <= params.end_age) {
        for (size_t y = 0;; ++y) {
            year_start(&s, &phase, y, t, &cursor, net);
            Mode0(&mode[0], &s);
            Mode1(&mode[1], &s);
            Mode2(&mode[2], &s);
            if (nstrat > 0) {
                const StrategyTotals totals = strategy_totals(&s);
                for (int i = 0; i < nstrat; ++i) StrategyYear(params.strategies[i], &strat[i], &s, totals, params);
                for (int m = 0; m < 3 + nstrat; ++m) {
                    const float spent = m < 3 ? float(double(mode[m].spend[0]) + mode[m].spend[1] + mode[m].spend[2])
                                              : strat[m - 3].spend;
                    track_spending(&track[m], spent, totals.full);
                    if (spending_sink)
                        spending_sink[(uint64_t(t) * spending_years + y) * uint64_t(3 + nstrat) + uint64_t(m)] = spent;
                }
            }
            if constexpr (Sink::active) sink.template year<1>(y, t, &mode[0].final, &mode[1].final, &mode[2].final);
            if (Sink::log && params.logs && flog) write_log_year(&s, mode);
            yearly_post(&s);
            if (s.age == params.end_age) break;  // the age never wraps around
            s.age = s.age + 1;
        }
        // The year count is formed in 64 bits: from age 0 to the largest age
        // it is 2^32, which 32 bits would turn into 0.
        const uint64_t years = uint64_t(params.end_age) - params.start_age + 1;
        *avg_ror = float(double(s.ror_sum) / double(years));
    } else {
        // No year simulated: no return to average.
        *avg_ror = 0;
    }
    for (int m = 0; m < 3; ++m) estates[m] = mode[m].final;
    if (nstrat > 0) {
        StrategyResult& r = strategy_sink[t - strategy_sink_first];
        for (int i = 0; i < NSTRATEGIES; ++i) r.estate[i] = i < nstrat ? strat[i].final : 0.0f;
        r.avg_ror = *avg_ror;
        for (int m = 0; m < NMODES_MAX; ++m) {
            r.years_below[m] = m < 3 + nstrat ? track[m].years_below : 0;
            r.largest_cut[m] = m < 3 + nstrat ? float(track[m].largest_cut) : 0.0f;
        }
    }
}

template void play_trial<RoundSink>(float[3], float*, RoundSink&, uint32_t);
template void play_trial<ReplaySink>(float[3], float*, ReplaySink&, uint32_t);

void run_sim(float estates[3], float* avg_ror) { run_sim_at(estates, avg_ror, 0); }

void run_sim_at(float estates[3], float* avg_ror, uint32_t t) {
    NoYears none;
    play_trial(estates, avg_ror, none, t);
}
