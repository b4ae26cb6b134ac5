// spending_years.cpp: each mode's 10, 50 and 90 % spending in each year of a
// run with strategy modes, from a replay of its trials that keeps every
// trial's spending of every year.
#include "spending_years.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "crt.h"
#include "memcheck.h"
#include "params_strategies.h"
#include "progress.h"
#include "rates.h"
#include "sim_internal.h"

// Lends a buffer to the trial loop through the globals spending_sink and spending_years, replays
// the trials with plain_successes, then reads the buffer back one year and one mode at a time to
// select the quantiles. The globals are set only around that one call. The caller's vector is
// replaced only after everything has succeeded.
const int spending_quantile_percent[NSPEND_QUANT] = {10, 50, 90};

float* spending_sink = nullptr;
uint64_t spending_years = 0;

namespace {

// Ascending as numbers, -0 before +0.
bool spent_less(float a, float b) { return a < b || (a == b && std::signbit(a) && !std::signbit(b)); }

}  // namespace

int spending_by_year(uint32_t first_state, std::vector<YearSpending>* out) {
    if (sims_stop_requested()) return 2;
    const int nstrat = plan_strategy_count(params);
    if (nstrat == 0) {
        crt_error("Simulation error: the spending of every year is followed only beside strategy modes");
        return 1;
    }
    if (!rates_prepare()) return 1;
    if (params.end_age < params.start_age) {
        crt_error("Simulation error: the ending age is below the retirement age");
        return 1;
    }
    const uint32_t n = plan_trials(params);
    if (n == 0) {
        crt_error("Simulation error: the run has no trial");
        return 1;
    }
    const uint64_t years = plan_years(params);
    const int nmodes = 3 + nstrat;
    // Weighed before any of it is touched (see memcheck.h).
    const uint64_t need = (uint64_t(n) * years * uint64_t(nmodes) + n) * sizeof(float);
    // The total covers the big buffer and the column of n floats: 1000 trials, 30 years and 4
    // modes need (120000 + 1000) * 4 = 484000 bytes.
    if (check_memory(n, need) != 0) return 1;
    std::vector<float> spent, one;
    std::vector<YearSpending> figures;
    try {
        spent.resize(size_t(uint64_t(n) * years * uint64_t(nmodes)));
        one.resize(n);
        figures.resize(size_t(years));
    } catch (const std::exception&) {
        crt_error("Simulation error: not enough memory for the spending of every year");
        return 1;
    }
    progress_begin();
    spending_sink = spent.data();
    spending_years = years;
    uint32_t counts[NMODES_MAX];
    const FastOutcome how = plain_successes(params, n, first_state, counts);
    // Cleared before the outcome is examined, so no return below leaves the global pointing into
    // `spent`, which is freed on return.
    spending_sink = nullptr;
    spending_years = 0;
    if (how == FAST_CANCELLED || sims_stop_requested()) {
        progress_end(false);
        return 2;
    }
    if (how != FAST_DONE) {
        crt_error("Simulation error: not enough memory for the cash flows");
        progress_end(false);
        return 1;
    }
    for (uint64_t y = 0; y < years; ++y) {
        YearSpending& f = figures[size_t(y)];
        f = YearSpending{};
        f.nmodes = nmodes;
        for (int m = 0; m < nmodes; ++m) {
            // Values lie by trial, then year, then mode: with 30 years and 4 modes, trial 2, year
            // 5, mode 3 is at (2 * 30 + 5) * 4 + 3 = 263.
            for (uint32_t t = 0; t < n; ++t)
                one[t] = spent[size_t((uint64_t(t) * years + y) * uint64_t(nmodes) + uint64_t(m))];
            // The places in ascending order, each selection narrowing the next.
            uint32_t from = 0;
            for (int j = 0; j < NSPEND_QUANT; ++j) {
                // For n = 1000 the places are 100, 500 and 900; for n = 1 all are 0. The product
                // is 64-bit because n * 90 can exceed 32 bits.
                const uint32_t at = uint32_t(uint64_t(n) * uint64_t(spending_quantile_percent[j]) / 100);
                std::nth_element(one.begin() + from, one.begin() + at, one.end(), spent_less);
                f.quantile[m][j] = one[at];
                // Nothing from `at` on sorts below one[at], so the next, higher place can be
                // sought from here. This relies on ascending percentages.
                from = at;
            }
        }
    }
    out->swap(figures);
    progress_end(true);
    return 0;
}
