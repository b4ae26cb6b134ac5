// yearly.cpp: a run with the figures of every simulated year: the run of
// run_sims, its trials also feeding the collector (the fast way or year by
// year), and the replays that find the places the collector's windows missed.
#include "yearly.h"

#include <new>
#include <optional>
#include <stdexcept>

#include "crt.h"
#include "memcheck.h"
#include "progress.h"
#include "rates.h"
#include "sim_internal.h"
#include "yearly_collect.h"

namespace {

unsigned last_replays = 0;

// Trials of the year-by-year way between two looks at the stop flag.
constexpr uint32_t STOP_CHECK_TRIALS = 64;

uint64_t plan_years() {
    return params.start_age <= params.end_age ? uint64_t(params.end_age) - params.start_age + 1 : 0;
}

}  // namespace

void trials_years(uint32_t n, YearCollector& collector, bool* lost, bool* stopped) {
    uint32_t t = 0;
    try {
        while (collector.next_round()) {
            YearShare<RoundSink>& share = collector.round_shares(1).front();
            for (; t < share.end; ++t) {
                if (t % STOP_CHECK_TRIALS == 0) {
                    if (sims_stop_requested()) {
                        *stopped = true;
                        return;
                    }
                    progress_report(double(t) / double(n));
                }
                float estates[3];
                float avg_ror;
                play_trial(estates, &avg_ror, share.sink, t);
                results[t].avg_ror = avg_ror;
                for (int m = 0; m < 3; ++m) results[t].estate[m] = estates[m];
            }
            collector.end_round();
        }
    } catch (const std::bad_alloc&) {
        // No memory for the figures: the run itself still completes.
        *lost = true;
        for (; t < n; ++t) {
            if (t % STOP_CHECK_TRIALS == 0 && sims_stop_requested()) {
                *stopped = true;
                return;
            }
            float estates[3];
            run_sim_at(estates, &results[t].avg_ror, t);
            for (int m = 0; m < 3; ++m) results[t].estate[m] = estates[m];
        }
    }
}

bool replays_years(uint32_t n, uint32_t first_state, YearCollector& collector) {
    bool stopped = false;
    if (fast_replay_years(n, first_state, collector, &stopped)) return !stopped;
    // A plan too long for the fast way: year by year on the generator itself,
    // put back afterwards, with the run log (and mode 1's debug lines) off.
    const uint32_t state = crt_rand_state();
    FILE* const log = flog;
    flog = nullptr;
    try {
        while (collector.next_replay()) {
            if (sims_stop_requested()) {
                stopped = true;
                break;
            }
            crt_rand_set_state(first_state);
            YearShare<ReplaySink>& share = collector.replay_shares(1).front();
            for (uint32_t t = 0; t < n; ++t) {
                float estates[3], avg_ror;
                play_trial(estates, &avg_ror, share.sink, t);
            }
            collector.end_replay();
            progress_report(collector.replay_progress());
        }
    } catch (...) {
        flog = log;
        crt_rand_set_state(state);
        throw;
    }
    flog = log;
    crt_rand_set_state(state);
    return !stopped;
}

int run_sims_years(std::vector<YearFigures>* years) { return run_sims_years(years, nullptr); }

int run_sims_years(std::vector<YearFigures>* years, TrialEstates* estates) {
    last_replays = 0;
    // No trials: refused exactly as run_sims refuses it.
    if (!rates_prepare()) return 1;
    const uint32_t n = plan_trials(params);
    if (n == 0) {
        const int rc = run_sims_collecting(true, nullptr);
        if (rc == 0 && estates) *estates = TrialEstates();
        return rc;
    }
    if (check_memory(n, run_memory_need(n, true)) != 0) return 1;
    std::optional<YearCollector> collector;
    std::vector<YearFigures> fresh;
    TrialEstates paths;
    const bool keep = estates != nullptr && n <= TRIAL_ESTATES_MAX;
    try {
        collector.emplace(n, plan_years());
        if (keep) collector->keep_trials(&paths);
        fresh.reserve(size_t(plan_years()));
    } catch (const std::exception&) {  // std::bad_alloc, or std::length_error for an absurd span of ages
        crt_error("Simulation error: not enough memory for the figures of every year");
        return 1;
    }
    const int rc = run_sims_collecting(true, &*collector);
    last_replays = collector->replays();
    if (rc != 0) return rc;
    collector->figures(&fresh);
    years->swap(fresh);
    if (estates) *estates = std::move(paths);
    return 0;
}

unsigned yearly_last_replays() { return last_replays; }
