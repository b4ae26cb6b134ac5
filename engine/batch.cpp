// batch.cpp: the batch run over variations of the plan (retiring earlier or
// later, another inflation rate, with and without social security), its grid
// and "Batch.txt".
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Simulation.h"
#include "crt.h"
#include "safe_write.h"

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
    // The list replaces an earlier Batch.txt only once it is whole; the grid
    // does not depend on it.
    SafeFile list;
    if (safe_open(&list, "Batch.txt") != 0) crt_perror("Batch file error:");
    FILE* out = list.stream;

    for (BatchCell& c : batch_results) c.success_rate[0] = c.success_rate[1] = c.success_rate[2] = 0;

    const SimParams base = params;
    nbatchc = (BatchDat.UseAltCPI1 || BatchDat.UseAltCPI2 || BatchDat.UseAltCPI3) ? 2 : 1;
    nbatchs = BatchDat.BothSSIs ? 2 : 1;
    const float stash[5] = {BatchDat.Batch_Stash0, BatchDat.Batch_Stash1, BatchDat.Batch_Stash2, BatchDat.Batch_Stash3,
                            BatchDat.Batch_Stash4};

    bool failed = false;
    int cell = 0;
    for (int r = 0; r < 5; ++r) {
        for (int k = 0; k < nbatchc; ++k) {
            for (int s = 0; s < nbatchs; ++s) {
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

                if (run_sims() != 0) failed = true;

                // The rates come from the run that left `summaries`: this
                // cell's, or after a failed cell the last completed run, whose
                // trial count is num_results (none yet: 0 %).
                BatchCell& c = batch_results[cell];
                for (int m = 0; m < 3; ++m) c.success_rate[m] = success_percent(summaries[m].successes, num_results);
                const size_t len = strnlen(label, sizeof c.label - 1);
                std::memcpy(c.label, label, len);
                c.label[len] = '\0';
                ++cell;
            }
        }
    }
    params = base;
    if (out && safe_commit(&list) != 0) crt_perror("Batch file error:");
    return failed ? 1 : 0;
}
