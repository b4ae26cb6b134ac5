// Simulation.cpp: a run of many trials: its results and summaries, the run
// log around it, and the choice between the fast and the year-by-year way.
#include "Simulation.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "crt.h"
#include "modes.h"
#include "sim_internal.h"
#include "yearly_collect.h"

SimResult* results = nullptr;
uint32_t num_results = 0;
ModeSummary summaries[3];
FILE* flog = nullptr;

namespace {

uint64_t memory_limit = 0;   // tests only: 0 means no limit
bool last_run_fast = false;  // whether the last completed run took the fast path

// ---------------------------------------------------------------- the run

struct Totals {
    float sum[3];
};

void clear_summaries(ModeSummary out[3], Totals* tot) {
    for (int m = 0; m < 3; ++m) {
        out[m].successes = 0;
        out[m].min = 0;
        out[m].max = 0;
        out[m].avg = 0;
        out[m].median = 0;
        out[m].median_known = false;
        tot->sum[m] = 0;
    }
}

// Takes trial t's end estates into the summaries; trials come in order.
void add_trial(ModeSummary out[3], Totals* tot, uint32_t t, const float estate[3]) {
    for (int m = 0; m < 3; ++m) {
        const float e = estate[m];
        tot->sum[m] = float(double(tot->sum[m]) + e);
        if (e > 0) ++out[m].successes;
        if (t == 0 || out[m].min > e) out[m].min = e;
        if (t == 0 || e > out[m].max) out[m].max = e;
    }
}

void finish_summaries(ModeSummary out[3], const Totals* tot, uint32_t n) {
    for (int m = 0; m < 3; ++m) out[m].avg = float(double(tot->sum[m]) / double(n));
}

// Sizes `results` to n elements. On failure the block keeps its earlier size
// and contents.
bool size_results(uint32_t n) {
    // n is at most 2^32 - 1 and an element is 16 bytes: the size in bytes is
    // formed in 64 bits and checked against what this process can address.
    const uint64_t bytes = uint64_t(n) * sizeof(SimResult);
    if (bytes > uint64_t(SIZE_MAX)) return false;
    if (memory_limit != 0 && bytes > memory_limit) return false;
    void* p = std::realloc(results, size_t(bytes));
    if (!p) return false;
    results = static_cast<SimResult*>(p);
    return true;
}

int run(bool fast_allowed, YearCollector* collector) {
    const uint32_t n = params.num_sims;
    if (n == 0) {
        // Nothing to average or rate: refused, the previous outcome stays.
        crt_error("Simulation error: the number of simulations is 0");
        return 1;
    }
    if (params.end_age < params.start_age) {
        // No year to simulate: every stash would "succeed" untouched. Refused
        // like a run of no trials, before the log, results or generator move.
        crt_error("Simulation error: the ending age is below the retirement age");
        return 1;
    }
    const bool logging = params.logs || params.debug;
    if (logging) {
        flog = std::fopen("Debug.txt", "w");
        if (!flog) {
            crt_perror("Debug file error:");
            return 1;
        }
    }
    if (!size_results(n)) {
        crt_error("Simulation error: not enough memory for the results of every trial");
        if (logging) {
            std::fprintf(flog, "Malloc Error!\n");
            std::fclose(flog);
            flog = nullptr;
        }
        return 1;
    }

    ModeSummary out[3] = {};
    Totals tot;
    clear_summaries(out, &tot);
    bool figures_lost = false;
    if (collector != nullptr) {
        // The same trials in the collector's rounds, then whatever replays it needs.
        const uint32_t first_state = crt_rand_state();
        last_run_fast = fast_allowed && !logging && fast_trials_years(n, *collector, &figures_lost);
        if (!last_run_fast) trials_years(n, *collector, &figures_lost);
        try {
            if (!figures_lost) replays_years(n, first_state, *collector);
        } catch (const std::bad_alloc&) {
            figures_lost = true;
        }
        for (uint32_t t = 0; t < n; ++t) add_trial(out, &tot, t, results[t].estate);
    } else if ((last_run_fast = fast_allowed && !logging && fast_trials(n))) {
        // The summaries in trial order, as the trials would have given them.
        for (uint32_t t = 0; t < n; ++t) add_trial(out, &tot, t, results[t].estate);
    } else {
        for (uint32_t t = 0; t < n; ++t) {
            float estates[3];
            float avg_ror;
            run_sim(estates, &avg_ror);
            results[t].avg_ror = avg_ror;
            for (int m = 0; m < 3; ++m) results[t].estate[m] = estates[m];
            add_trial(out, &tot, t, estates);
        }
    }
    finish_summaries(out, &tot, n);
    for (int m = 0; m < 3; ++m) summaries[m] = out[m];
    num_results = n;

    if (logging) {
        std::fclose(flog);
        flog = nullptr;
    }
    if (figures_lost) {
        crt_error("Simulation error: not enough memory for the figures of every year");
        return 1;
    }
    return 0;
}

}  // namespace

void sims_set_memory_limit(uint64_t bytes) { memory_limit = bytes; }

bool sims_last_run_fast() { return last_run_fast; }

int run_sims() { return run(true, nullptr); }

int run_sims_reference() { return run(false, nullptr); }

int run_sims_collecting(bool fast_allowed, YearCollector* collector) { return run(fast_allowed, collector); }

unsigned char success_percent(uint32_t successes, uint32_t trials) {
    if (trials == 0) return 0;
    const uint64_t rate = uint64_t(successes) * 100u / trials;
    return (unsigned char)(rate > 100 ? 100 : rate);
}

void sims_done() {
    std::free(results);
    results = nullptr;
    num_results = 0;
}
