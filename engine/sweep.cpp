// sweep.cpp: many variations of one plan run from one generator state, the
// variations shared over the cores.
#include "sweep.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Simulation.h"
#include "crt.h"
#include "params_strategies.h"
#include "progress.h"
#include "rates.h"
#include "sim_internal.h"

namespace {

int refuse(size_t index, const std::string& why) {
    char text[300];
    std::snprintf(text, sizeof text, "Sweep error: variation %llu: %s", (unsigned long long)index, why.c_str());
    crt_error(text);
    return 1;
}

bool same_rates(const RateTable& a, const RateTable& b) {
    if (a.model != b.model || a.years != b.years || a.block != b.block || a.first_year != b.first_year) return false;
    for (int phase = 0; phase < 3; ++phase)
        if (a.rate[phase] != b.rate[phase]) return false;
    return true;
}

// What the threads share: the next plan to take, the work done, and how the
// sweep is going.
struct Shared {
    const SimParams* plans;
    const uint32_t* trials;
    const uint64_t* work;
    size_t count;
    uint32_t state;
    uint32_t* successes;
    std::atomic<size_t> next{0};
    std::atomic<uint64_t> done{0};
    uint64_t total = 1;
    std::atomic<int> outcome{FAST_DONE};  // the first failure or cancellation
};

// Takes plans one after another until none is left or one fails.
void take_plans(Shared* s) {
    for (;;) {
        if (s->outcome.load(std::memory_order_relaxed) != FAST_DONE) return;
        const size_t i = s->next.fetch_add(1, std::memory_order_relaxed);
        if (i >= s->count) return;
        const FastOutcome how = fast_successes_alone(s->plans[i], s->trials[i], s->state, s->successes + 3 * i);
        if (how != FAST_DONE) {
            int expected = FAST_DONE;
            s->outcome.compare_exchange_strong(expected, how);
            return;
        }
        const uint64_t done = s->done.fetch_add(s->work[i], std::memory_order_relaxed) + s->work[i];
        progress_report(double(done) / double(s->total));
    }
}

}  // namespace

int sweep_runs(const SimParams* plans, size_t count, uint32_t* successes, uint32_t* trials) {
    return sweep_runs_modes(plans, count, 3, successes, trials);
}

int sweep_runs_modes(const SimParams* plans, size_t count, int nmodes, uint32_t* successes, uint32_t* trials) {
    if (sims_stop_requested()) return 2;
    if (count == 0 || count > SWEEP_MAX_POINTS) {
        crt_error("Sweep error: a sweep runs 1 to 10000 variations");
        return 1;
    }
    const int nstrat = plan_strategy_count(plans[0]);
    if (nmodes != 3 && nmodes != 3 + nstrat) {
        crt_error("Sweep error: the modes asked for are not the plan's");
        return 1;
    }
    for (size_t i = 0; i < count && nmodes > 3; ++i)
        if (std::memcmp(plans[i].strategies, plans[0].strategies, sizeof plans[0].strategies) != 0)
            return refuse(i, "its strategies are not those of the first variation");
    // Each variation's rates from the returns file read for the plan (none for
    // the band), its trials and its work.
    std::vector<RateTable> tables;
    std::vector<uint32_t> counts(count);
    std::vector<uint64_t> work(count);
    bool one_table = true;
    uint64_t total = 0;
    try {
        tables.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const SimParams& p = plans[i];
            std::string why;
            if (!rates_build(p, plan_returns, plan_returns_for, &tables[i], &why)) return refuse(i, why);
            if (p.end_age < p.start_age) return refuse(i, "the ending age is below the retirement age");
            if (plan_years(p) > FAST_MAX_YEARS) return refuse(i, "the plan has more than 4096 years");
            counts[i] = rates_trials(p, tables[i]);
            if (counts[i] == 0)
                return refuse(i, tables[i].model == RETURN_HISTORY
                                     ? "the returns file holds " + std::to_string(tables[i].years) +
                                           " years, fewer than the plan's " + std::to_string(plan_years(p))
                                     : std::string("the number of simulations is 0"));
            work[i] = uint64_t(counts[i]) * plan_years(p);
            total += work[i];
            one_table = one_table && same_rates(tables[i], tables[0]);
        }
    } catch (const std::bad_alloc&) {
        crt_error("Sweep error: not enough memory for the runs");
        return 1;
    }

    progress_begin();
    const RateTable kept = run_rates;  // the trials read the table of the run under way
    Shared s;
    s.plans = plans;
    s.trials = counts.data();
    s.work = work.data();
    s.count = count;
    s.state = crt_rand_state();
    s.successes = successes;
    s.total = std::max<uint64_t>(total, 1);
    unsigned nthreads = fast_threads_forced();
    if (nthreads == 0) nthreads = std::max(1u, std::thread::hardware_concurrency());
    if (nmodes > 3) {
        // The strategies play year by year on this thread, one plan after
        // another, each plan with the rates of its own table.
        uint64_t before = 0;
        for (size_t i = 0; i < count && s.outcome == FAST_DONE; ++i) {
            run_rates = tables[i];
            const ProgressSpan outer =
                progress_narrow(double(before) / double(s.total), double(before + work[i]) / double(s.total));
            uint32_t all[NMODES_MAX];
            const FastOutcome how = plain_successes(plans[i], counts[i], s.state, all);
            progress_restore(outer);
            for (int m = 0; m < nmodes; ++m) successes[size_t(nmodes) * i + size_t(m)] = all[m];
            if (how != FAST_DONE) s.outcome = how;
            before += work[i];
        }
    } else if (count < nthreads || !one_table) {
        // Fewer plans than cores, or plans that take their rates from tables
        // of their own: one plan after another, each over the cores.
        uint64_t before = 0;
        for (size_t i = 0; i < count && s.outcome == FAST_DONE; ++i) {
            run_rates = tables[i];
            const ProgressSpan outer =
                progress_narrow(double(before) / double(s.total), double(before + work[i]) / double(s.total));
            const FastOutcome how = fast_successes(plans[i], counts[i], s.state, successes + 3 * i);
            progress_restore(outer);
            if (how != FAST_DONE) s.outcome = how;
            before += work[i];
        }
    } else {
        run_rates = tables[0];
        std::vector<std::thread> workers;
        try {
            workers.reserve(nthreads);
        } catch (const std::exception&) {
            nthreads = 1;
        }
        for (unsigned t = 1; t < nthreads; ++t) {
            try {
                workers.emplace_back(take_plans, &s);
            } catch (const std::exception&) {
                break;  // the threads that could be had share the plans
            }
        }
        take_plans(&s);
        for (std::thread& w : workers) w.join();
    }
    run_rates = kept;
    int rc = s.outcome == FAST_DONE ? 0 : s.outcome == FAST_CANCELLED ? 2 : 1;
    // The fast path declines a plan of few enough years only for want of memory.
    if (rc == 1) crt_error("Sweep error: not enough memory for the runs");
    if (rc == 0 && sims_stop_requested()) rc = 2;
    if (rc == 0)
        for (size_t i = 0; i < count; ++i) trials[i] = counts[i];
    progress_end(rc == 0);
    return rc;
}
