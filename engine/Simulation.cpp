// Simulation.cpp: a run of many trials: its results and summaries, the run
// log around it, and the choice between the fast and the year-by-year way.
#include "Simulation.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if defined(__linux__) && defined(__x86_64__)
#include <sys/mman.h>
#endif
#include <new>

#include "crt.h"
#include "flows.h"
#include "memcheck.h"
#include "modes.h"
#include "params_strategies.h"
#include "progress.h"
#include "rates.h"
#include "sim_internal.h"
#include "yearly_collect.h"

SimResult* results = nullptr;
uint32_t num_results = 0;
char results_label[160] = "";
ModeSummary summaries[3];
FILE* flog = nullptr;
int results_nstrategies = 0;
uint8_t results_strategies[NSTRATEGIES] = {};
StrategyResult* strategy_results = nullptr;
ModeSummary strategy_summaries[NSTRATEGIES];
StrategyResult* strategy_sink = nullptr;
uint32_t strategy_sink_first = 0;

namespace {

uint64_t memory_limit = 0;   // tests only: 0 means no limit
bool last_run_fast = false;  // whether the last completed run took the fast path

// The strategy modes' trials and summaries of the run last played by
// run_into, until keep_run keeps them or the next run_into drops them.
StrategyResult* pending_strategies = nullptr;
ModeSummary pending_strategy_summaries[NSTRATEGIES];
int pending_nstrategies = 0;
uint8_t pending_codes[NSTRATEGIES] = {};

void drop_pending() {
    std::free(pending_strategies);
    pending_strategies = nullptr;
    pending_nstrategies = 0;
}

// The strategy modes' summaries from their trials, in trial order, as
// add_trial takes modes 0..2.
void strategy_summaries_of(const StrategyResult* trials, uint32_t n, int count, ModeSummary out[NSTRATEGIES]) {
    for (int i = 0; i < NSTRATEGIES; ++i) {
        out[i] = ModeSummary{};
        if (i >= count) continue;
        double sum = 0;
        for (uint32_t t = 0; t < n; ++t) {
            const float e = trials[t].estate[i];
            sum += double(e);
            if (e > 0) ++out[i].successes;
            if (t == 0 || out[i].min > e) out[i].min = e;
            if (t == 0 || e > out[i].max) out[i].max = e;
        }
        out[i].avg = n ? float(sum / double(n)) : 0.0f;
    }
}

// Trial-years between two looks at the stop flag on the year-by-year way;
// fewer when every year writes a line to the run log.
constexpr uint64_t PLAIN_CHUNK_YEARS = 65536;
constexpr uint64_t LOGGED_CHUNK_YEARS = 4096;

// ---------------------------------------------------------------- the run

// Each mode's sum of end estates, kept in double and added in trial order
// whichever way the trials were played (threads, vector widths), so that the
// average is the same bits on every path and is rounded once, at the end. A
// float sum would round at every step and drift far off past about a million
// trials.
struct Totals {
    double sum[3];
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
        tot->sum[m] += double(e);
        if (e > 0) ++out[m].successes;
        if (t == 0 || out[m].min > e) out[m].min = e;
        if (t == 0 || e > out[m].max) out[m].max = e;
    }
}

// The summaries of trials[0 .. n) (n at least 1) in trial order, the same as
// add_trial would take them one by one, in one pass without a branch: the
// sums in double in the same order, and "min > e ? e : min" keeps the first
// of equal estates and never takes a NaN, as the comparisons of add_trial do.
void add_trials(ModeSummary out[3], Totals* tot, const SimResult* trials, uint32_t n) {
    double sum[3];
    float min[3], max[3];
    uint32_t successes[3];
    for (int m = 0; m < 3; ++m) {
        sum[m] = tot->sum[m];
        min[m] = max[m] = trials[0].estate[m];
        successes[m] = out[m].successes;
    }
    for (uint32_t t = 0; t < n; ++t)
        for (int m = 0; m < 3; ++m) {
            const float e = trials[t].estate[m];
            sum[m] = sum[m] + double(e);
            successes[m] += e > 0;
            min[m] = min[m] > e ? e : min[m];
            max[m] = e > max[m] ? e : max[m];
        }
    for (int m = 0; m < 3; ++m) {
        tot->sum[m] = sum[m];
        out[m].min = min[m];
        out[m].max = max[m];
        out[m].successes = successes[m];
    }
}

void finish_summaries(ModeSummary out[3], const Totals* tot, uint32_t n) {
    for (int m = 0; m < 3; ++m) out[m].avg = float(tot->sum[m] / double(n));
}

}  // namespace

// A run of a million trials then meets a handful of page faults in its 16 MB
// of results instead of four thousand. Nothing changes if refused.
void prefer_huge_pages(void* block, size_t bytes) {
#if defined(__linux__) && defined(__x86_64__) && defined(MADV_HUGEPAGE)
    const uintptr_t huge = uintptr_t(1) << 21;
    const uintptr_t begin = (uintptr_t(block) + huge - 1) & ~(huge - 1);
    const uintptr_t end = (uintptr_t(block) + bytes) & ~(huge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), size_t(end - begin), MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

bool size_block(RunBlock* block, uint32_t n) {
    // n is at most 2^32 - 1 and an element is 16 bytes: the size in bytes is
    // formed in 64 bits and checked against what this process can address.
    const uint64_t bytes = uint64_t(n) * sizeof(SimResult);
    if (bytes > uint64_t(SIZE_MAX)) return false;
    if (memory_limit != 0 && bytes > memory_limit) return false;
    if (block->data && block->capacity >= n) return true;
    // The block's contents are not wanted: a fresh block, the old one freed.
    void* p = std::malloc(bytes == 0 ? 1 : size_t(bytes));
    if (!p) return false;
    prefer_huge_pages(p, size_t(bytes));
    std::free(block->data);
    block->data = static_cast<SimResult*>(p);
    block->capacity = n;
    return true;
}

int run_into(bool fast_allowed, RunBlock* block, ModeSummary summary[3], bool* fast, YearCollector* collector) {
    if (sims_stop_requested()) return 2;
    // The year's rates of a returns file are worked out once, before any trial.
    if (!rates_prepare()) return 1;
    const bool history = run_rates.model == RETURN_HISTORY;
    const uint32_t n = plan_trials(params);
    if (n == 0 && !history) {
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
    // The net cash flow of every year is worked out once, before any trial.
    try {
        flows_table(params);
    } catch (const std::bad_alloc&) {
        crt_error("Simulation error: not enough memory for the cash flows");
        return 1;
    }
    if (n == 0) {
        // History plays every whole period of the file: none fits this plan.
        char text[160];
        std::snprintf(text, sizeof text,
                      "Simulation error: the returns file holds %u years, fewer than the plan's %llu",
                      unsigned(run_rates.years), (unsigned long long)plan_years(params));
        crt_error(text);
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
    if (!size_block(block, n)) {
        crt_error("Simulation error: not enough memory for the results of every trial");
        if (logging) {
            std::fprintf(flog, "Malloc Error!\n");
            std::fclose(flog);
            flog = nullptr;
        }
        return 1;
    }

    // The strategy modes' trials play into a block of their own, the fast
    // way too (in its plain form, eight trials at a time).
    // A run that fails or is cancelled leaves the strategy figures of the
    // last run that completed (a batch keeps that cell's run).
    const int nstrat = plan_strategy_count(params);
    StrategyResult* fresh = nullptr;
    if (nstrat > 0) {
        fresh = static_cast<StrategyResult*>(std::malloc(size_t(n) * sizeof(StrategyResult)));
        if (!fresh) {
            crt_error("Simulation error: not enough memory for the results of every trial");
            if (logging) {
                std::fprintf(flog, "Malloc Error!\n");
                std::fclose(flog);
                flog = nullptr;
            }
            return 1;
        }
    }
    strategy_sink = fresh;

    SimResult* out_results = block->data;
    const uint32_t first_state = crt_rand_state();
    ModeSummary out[3] = {};
    Totals tot;
    clear_summaries(out, &tot);
    FastOutcome how = FAST_DECLINED;
    bool figures_lost = false;
    if (collector != nullptr) {
        // The same trials in the collector's rounds, then whatever replays it
        // needs. They fill `results`, which points at the block meanwhile.
        SimResult* const kept = results;
        results = out_results;
        bool stopped = false;
        // When replays are likely, the trials take the first half of the
        // progress and the replays the second, so that the bar does not sit
        // full while they play.
        const double trials_share = collector->expects_replays() ? 0.5 : 1.0;
        const ProgressSpan whole = progress_narrow(0, trials_share);
        const bool fast_way = fast_allowed && !logging && fast_trials_years(n, *collector, &figures_lost, &stopped);
        if (!fast_way) trials_years(n, *collector, &figures_lost, &stopped);
        progress_restore(whole);
        if (!stopped && !sims_stop_requested()) progress_report(trials_share);
        const ProgressSpan replays_part = progress_narrow(trials_share, 1);
        try {
            if (!figures_lost && !stopped) stopped = !replays_years(n, first_state, *collector);
        } catch (const std::bad_alloc&) {
            figures_lost = true;
        }
        progress_restore(replays_part);
        results = kept;
        if (!stopped) add_trials(out, &tot, out_results, n);
        how = stopped ? FAST_CANCELLED : fast_way ? FAST_DONE : FAST_DECLINED;
    } else if (fast_allowed && !logging) {
        how = fast_trials(params, n, out_results);
    }
    bool cancelled = how == FAST_CANCELLED;
    if (collector != nullptr) {
        // The figures' trials have run and moved the generator on.
    } else if (how == FAST_DONE) {
        // The summaries in trial order, as the trials would have given them.
        add_trials(out, &tot, out_results, n);
        crt_rand_skip(uint64_t(n) * plan_draws(params));
    } else if (how == FAST_DECLINED) {
        // Chunks of about the fast path's size, with a look at the stop flag
        // before each.
        const uint64_t years = std::max<uint64_t>(plan_years(params), 1);
        const uint64_t chunk_years = logging ? LOGGED_CHUNK_YEARS : PLAIN_CHUNK_YEARS;
        const uint32_t chunk = uint32_t(std::max<uint64_t>(chunk_years / years, 1));
        for (uint32_t t = 0; t < n && !cancelled;) {
            if (sims_stop_requested()) {
                cancelled = true;
                break;
            }
            const uint32_t end = n - t > chunk ? t + chunk : n;
            for (; t < end; ++t) {
                float estates[3];
                float avg_ror;
                run_sim_at(estates, &avg_ror, t);
                out_results[t].avg_ror = avg_ror;
                for (int m = 0; m < 3; ++m) out_results[t].estate[m] = estates[m];
                add_trial(out, &tot, t, estates);
            }
            progress_report(double(t) / double(n));
        }
    }
    strategy_sink = nullptr;
    // A request that came after the last chunk still keeps the outcome out.
    if (!cancelled && sims_stop_requested()) cancelled = true;
    if (cancelled) {
        std::free(fresh);
        crt_rand_set_state(first_state);
        if (logging) {
            std::fprintf(flog, "%s", RUN_CANCELLED_LINE);
            std::fclose(flog);
            flog = nullptr;
        }
        return 2;
    }
    finish_summaries(out, &tot, n);
    for (int m = 0; m < 3; ++m) summary[m] = out[m];
    drop_pending();
    pending_strategies = fresh;
    pending_nstrategies = nstrat;
    for (int i = 0; i < NSTRATEGIES; ++i) pending_codes[i] = params.strategies[i];
    strategy_summaries_of(pending_strategies, n, pending_nstrategies, pending_strategy_summaries);
    if (fast) *fast = how == FAST_DONE;
    if (logging) {
        std::fclose(flog);
        flog = nullptr;
    }
    return figures_lost ? 3 : 0;
}

FastOutcome plain_successes(const SimParams& p, uint32_t n, uint32_t state, uint32_t successes[NMODES_MAX]) {
    const SimParams kept_params = params;
    const uint32_t kept_state = crt_rand_state();
    params = p;
    // A count writes no run log.
    params.logs = false;
    params.debug = false;
    try {
        flows_table(params);
    } catch (const std::bad_alloc&) {
        params = kept_params;
        return FAST_DECLINED;
    }
    crt_rand_set_state(state);
    const int nstrat = plan_strategy_count(params);
    StrategyResult one;
    StrategyResult* const kept_sink = strategy_sink;
    strategy_sink = nstrat > 0 ? &one : nullptr;
    for (int m = 0; m < NMODES_MAX; ++m) successes[m] = 0;
    const uint64_t years = std::max<uint64_t>(plan_years(params), 1);
    const uint32_t chunk = uint32_t(std::max<uint64_t>(PLAIN_CHUNK_YEARS / years, 1));
    FastOutcome how = FAST_DONE;
    for (uint32_t t = 0; t < n;) {
        if (sims_stop_requested()) {
            how = FAST_CANCELLED;
            break;
        }
        const uint32_t end = n - t > chunk ? t + chunk : n;
        for (; t < end; ++t) {
            float estates[3];
            float avg_ror;
            strategy_sink_first = t;
            run_sim_at(estates, &avg_ror, t);
            for (int m = 0; m < 3; ++m) successes[m] += estates[m] > 0;
            for (int i = 0; i < nstrat; ++i) successes[3 + i] += one.estate[i] > 0;
        }
        progress_report(double(t) / double(n));
    }
    strategy_sink_first = 0;
    strategy_sink = kept_sink;
    crt_rand_set_state(kept_state);
    params = kept_params;
    return how;
}

const ModeSummary* pending_strategy_summary() { return pending_strategy_summaries; }

void keep_run(RunBlock* block, const ModeSummary summary[3], uint32_t n, bool fast) {
    std::free(results);
    results = block->data;
    num_results = n;
    results_label[0] = '\0';
    for (int m = 0; m < 3; ++m) summaries[m] = summary[m];
    std::free(strategy_results);
    strategy_results = pending_strategies;
    results_nstrategies = pending_nstrategies;
    for (int i = 0; i < NSTRATEGIES; ++i) {
        results_strategies[i] = i < pending_nstrategies ? pending_codes[i] : uint8_t(STRATEGY_NONE);
        strategy_summaries[i] = pending_strategy_summaries[i];
    }
    pending_strategies = nullptr;
    pending_nstrategies = 0;
    block->data = nullptr;
    block->capacity = 0;
    last_run_fast = fast;
}

namespace {

int run(bool fast_allowed, YearCollector* collector) {
    if (sims_stop_requested()) return 2;
    // A run with the figures of every year was weighed with them before its
    // collector was made.
    // (History plays the periods of its file, a handful of trials.)
    if (collector == nullptr && params.return_model != RETURN_HISTORY &&
        check_memory(params.num_sims, run_memory_need(params.num_sims, false)) != 0)
        return 1;
    progress_begin();
    RunBlock block = {nullptr, 0};
    ModeSummary summary[3];
    bool fast = false;
    int rc = run_into(fast_allowed, &block, summary, &fast, collector);
    if (rc == 0 || rc == 3) keep_run(&block, summary, plan_trials(params), fast);
    if (rc == 3) {
        // The run is kept; only its figures of every year are lost.
        crt_error("Simulation error: not enough memory for the figures of every year");
        rc = 1;
    }
    std::free(block.data);
    progress_end(rc == 0);
    return rc;
}

}  // namespace

uint32_t results_trials() { return params.return_model == RETURN_HISTORY ? num_results : params.num_sims; }

uint32_t plan_trials(const SimParams& p) { return rates_trials(p, run_rates); }

uint64_t plan_draws(const SimParams& p) { return rates_draws(p, run_rates); }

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
    std::free(strategy_results);
    strategy_results = nullptr;
    results_nstrategies = 0;
    drop_pending();
    std::free(results);
    results = nullptr;
    num_results = 0;
    results_label[0] = '\0';
}
