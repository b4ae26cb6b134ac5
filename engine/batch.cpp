// batch.cpp: the batch run over variations of the plan (retiring earlier or
// later, another inflation rate, with and without social security), its grid
// and "Batch.txt".
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include "Simulation.h"
#include "crt.h"
#include "memcheck.h"
#include "params_strategies.h"
#include "progress.h"
#include "returns_plan.h"
#include "safe_write.h"
#include "sim_internal.h"

BatchCell batch_results[NBATCH];
unsigned char nbatchc = 1;
unsigned char nbatchs = 1;

namespace {

// "Retire in %4d, Age %2d, CPI %5.2f%%, %cSSI" of the current `params`.
void format_label(char* out, size_t size) {
    std::snprintf(out, size, "Retire in %4d, Age %2d, CPI %5.2f%%, %cSSI", int(params.start_year),
                  int(params.start_age), double(params.cat1_expense_inflation), params.soc_sec_use ? '+' : '-');
}

// Moves both amounts of a category by `years` of its inflation.
void shift_amounts(float* min, float* max, float inflation, int years) {
    const double factor = std::pow(1.0 + double(inflation) / 100.0, years);
    *min = float(double(*min) * factor);
    *max = float(double(*max) * factor);
}

}  // namespace

int run_batch() {
    if (sims_stop_requested()) return 2;
    // Refused before Batch.txt or any record is touched.
    if (params.return_model != RETURN_HISTORY && check_memory(params.num_sims, batch_memory_need(params.num_sims)) != 0)
        return 1;
    progress_begin();
    // The list replaces an earlier Batch.txt only once it is whole, and a
    // cancelled batch leaves the old list; the grid does not depend on it.
    SafeFile list;
    if (safe_open(&list, "Batch.txt") != 0) crt_perror("Batch file error:");
    FILE* out = list.stream;

    // What a cancelled batch puts back.
    BatchCell grid_before[NBATCH];
    std::memcpy(grid_before, batch_results, sizeof batch_results);
    const unsigned char nbatchc_before = nbatchc, nbatchs_before = nbatchs;
    const uint32_t generator_before = crt_rand_state();

    for (BatchCell& c : batch_results) {
        c.success_rate[0] = c.success_rate[1] = c.success_rate[2] = 0;
        c.nstrategies = 0;
        for (unsigned char& rate : c.strategy_rate) rate = 0;
    }

    const SimParams base = params;
    nbatchc = (BatchDat.UseAltCPI1 || BatchDat.UseAltCPI2 || BatchDat.UseAltCPI3) ? 2 : 1;
    nbatchs = BatchDat.BothSSIs ? 2 : 1;
    const float stash[5] = {BatchDat.Batch_Stash0, BatchDat.Batch_Stash1, BatchDat.Batch_Stash2, BatchDat.Batch_Stash3,
                            BatchDat.Batch_Stash4};
    const int cells = 5 * nbatchc * nbatchs;

    // Each cell plays into a block of its own; the last completed cell's
    // block becomes `results` when the batch ends. Until then the rates of a
    // failed cell come from the last run that completed: an earlier cell's,
    // or the one before the batch.
    RunBlock last = {nullptr, 0}, spare = {nullptr, 0};
    ModeSummary last_summary[3];
    std::memcpy(last_summary, summaries, sizeof last_summary);
    // The strategy modes' summaries beside them (every cell runs the plan's
    // strategies); before any cell completes, those of the run before when
    // it ran the same strategies, else none.
    const int nstrat = plan_strategy_count(base);
    ModeSummary last_strategy[NSTRATEGIES] = {};
    if (results_nstrategies == nstrat && std::memcmp(results_strategies, base.strategies, size_t(nstrat)) == 0)
        std::memcpy(last_strategy, strategy_summaries, sizeof last_strategy);
    uint32_t last_trials = num_results;
    bool last_fast = false, any_completed = false;
    char last_label[160] = "";  // the label of the cell whose run `last` holds

    bool failed = false, cancelled = false;
    int cell = 0;
    for (int r = 0; r < 5 && !cancelled; ++r) {
        for (int k = 0; k < nbatchc && !cancelled; ++k) {
            for (int s = 0; s < nbatchs && !cancelled; ++s) {
                params = base;
                if (k == 1) {
                    if (BatchDat.UseAltCPI1) params.cat1_expense_inflation = BatchDat.AltCPI;
                    if (BatchDat.UseAltCPI2) params.cat2_expense_inflation = BatchDat.AltCPI;
                    if (BatchDat.UseAltCPI3) params.cat3_expense_inflation = BatchDat.AltCPI;
                }
                if (BatchDat.BothSSIs) params.soc_sec_use = (s == 1);
                // Unsigned arithmetic: a start year or age below 2 wraps the
                // way the plan's own unsigned fields do.
                params.start_year = base.start_year + uint32_t(r) - 2u;
                params.start_age = base.start_age + uint32_t(r) - 2u;
                params.start_amount = stash[r];
                shift_amounts(&params.cat1_expense_amount_min, &params.cat1_expense_amount_max,
                              params.cat1_expense_inflation, r - 2);
                shift_amounts(&params.cat2_expense_amount_min, &params.cat2_expense_amount_max,
                              params.cat2_expense_inflation, r - 2);
                shift_amounts(&params.cat3_expense_amount_min, &params.cat3_expense_amount_max,
                              params.cat3_expense_inflation, r - 2);

                // The file gets the whole label; the cell keeps what fits.
                char label[160];
                format_label(label, sizeof label);
                if (out)
                    std::fprintf(out, "%s %8.0f %8.0f %8.0f %8.0f %8.0f %8.0f\n", label,
                                 double(params.cat1_expense_amount_min), double(params.cat1_expense_amount_max),
                                 double(params.cat2_expense_amount_min), double(params.cat2_expense_amount_max),
                                 double(params.cat3_expense_amount_min), double(params.cat3_expense_amount_max));

                const ProgressSpan outer = progress_narrow(double(cell) / cells, double(cell + 1) / cells);
                ModeSummary summary[3];
                bool fast = false;
                const int rc = run_into(true, &spare, summary, &fast);
                progress_restore(outer);
                if (rc == 2) {
                    cancelled = true;
                    break;
                }
                if (rc == 0) {
                    std::swap(last, spare);
                    std::memcpy(last_summary, summary, sizeof last_summary);
                    std::memcpy(last_strategy, pending_strategy_summary(), sizeof last_strategy);
                    last_trials = plan_trials(params);
                    last_fast = fast;
                    std::snprintf(last_label, sizeof last_label, "%s", label);
                    any_completed = true;
                } else {
                    failed = true;
                }

                // The rates come from the run that completed last: this
                // cell's, or after a failed cell the one before it, whose
                // trial count is kept beside it (none yet: 0 %).
                BatchCell& c = batch_results[cell];
                for (int m = 0; m < 3; ++m) c.success_rate[m] = success_percent(last_summary[m].successes, last_trials);
                c.nstrategies = (unsigned char)nstrat;
                for (int i = 0; i < nstrat; ++i)
                    c.strategy_rate[i] = success_percent(last_strategy[i].successes, last_trials);
                const size_t len = strnlen(label, sizeof c.label - 1);
                std::memcpy(c.label, label, len);
                c.label[len] = '\0';
                ++cell;
            }
        }
    }
    params = base;
    // A request that came after the last cell still keeps the outcome out.
    if (!cancelled && sims_stop_requested()) cancelled = true;
    if (cancelled) {
        std::memcpy(batch_results, grid_before, sizeof batch_results);
        nbatchc = nbatchc_before;
        nbatchs = nbatchs_before;
        crt_rand_set_state(generator_before);
        if (out) safe_discard(&list);
        std::free(last.data);
        std::free(spare.data);
        progress_end(false);
        return 2;
    }
    if (any_completed) {
        keep_run(&last, last_summary, last_trials, last_fast);
        std::snprintf(results_label, sizeof results_label, "%s", last_label);
    }
    std::free(last.data);
    std::free(spare.data);
    if (out && safe_commit(&list) != 0) crt_perror("Batch file error:");
    progress_end(true);
    return failed ? 1 : 0;
}
