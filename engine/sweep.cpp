// sweep.cpp: many variations of one plan run from one generator state, the
// variations shared over the cores.
#include "sweep.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <thread>
#include <vector>

#include "Simulation.h"
#include "crt.h"
#include "progress.h"
#include "sim_internal.h"

namespace {

int refuse(size_t index, const char* why) {
    char text[200];
    std::snprintf(text, sizeof text, "Sweep error: variation %llu: %s", (unsigned long long)index, why);
    crt_error(text);
    return 1;
}

uint64_t work_of(const SimParams& p) { return uint64_t(p.num_sims) * plan_years(p); }

// What the threads share: the next plan to take, the work done, and how the
// sweep is going.
struct Shared {
    const SimParams* plans;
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
        const SimParams& p = s->plans[i];
        const FastOutcome how = fast_successes_alone(p, p.num_sims, s->state, s->successes + 3 * i);
        if (how != FAST_DONE) {
            int expected = FAST_DONE;
            s->outcome.compare_exchange_strong(expected, how);
            return;
        }
        const uint64_t done = s->done.fetch_add(work_of(p), std::memory_order_relaxed) + work_of(p);
        progress_report(double(done) / double(s->total));
    }
}

}  // namespace

int sweep_runs(const SimParams* plans, size_t count, uint32_t* successes) {
    if (sims_stop_requested()) return 2;
    if (count == 0 || count > SWEEP_MAX_POINTS) {
        crt_error("Sweep error: a sweep runs 1 to 10000 variations");
        return 1;
    }
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        const SimParams& p = plans[i];
        if (p.num_sims == 0) return refuse(i, "the number of simulations is 0");
        if (p.end_age < p.start_age) return refuse(i, "the ending age is below the retirement age");
        if (plan_years(p) > FAST_MAX_YEARS) return refuse(i, "the plan has more than 4096 years");
        total += work_of(p);
    }

    progress_begin();
    Shared s;
    s.plans = plans;
    s.count = count;
    s.state = crt_rand_state();
    s.successes = successes;
    s.total = std::max<uint64_t>(total, 1);
    unsigned nthreads = fast_threads_forced();
    if (nthreads == 0) nthreads = std::max(1u, std::thread::hardware_concurrency());
    if (count < nthreads) {
        // Fewer plans than cores: one plan after another, each over the cores.
        uint64_t before = 0;
        for (size_t i = 0; i < count && s.outcome == FAST_DONE; ++i) {
            const SimParams& p = plans[i];
            const ProgressSpan outer =
                progress_narrow(double(before) / double(s.total), double(before + work_of(p)) / double(s.total));
            const FastOutcome how = fast_successes(p, p.num_sims, s.state, successes + 3 * i);
            progress_restore(outer);
            if (how != FAST_DONE) s.outcome = how;
            before += work_of(p);
        }
    } else {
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
    int rc = s.outcome == FAST_DONE ? 0 : s.outcome == FAST_CANCELLED ? 2 : 1;
    // The fast path declines a plan of few enough years only for want of memory.
    if (rc == 1) crt_error("Sweep error: not enough memory for the runs");
    if (rc == 0 && sims_stop_requested()) rc = 2;
    progress_end(rc == 0);
    return rc;
}
