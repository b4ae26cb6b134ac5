// Simulation.cpp: one simulated retirement, a run of many trials with its
// results, summaries and run log "Debug.txt", and the batch run over
// variations of the plan with its grid and "Batch.txt".
#include "Simulation.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "crt.h"
#include "modes.h"

SimResult* results = nullptr;
uint32_t num_results = 0;
ModeSummary summaries[3];
FILE* flog = nullptr;
BatchCell batch_results[NBATCH];
unsigned char nbatchc = 1;
unsigned char nbatchs = 1;

namespace {

uint64_t memory_limit = 0;  // tests only: 0 means no limit

// ---------------------------------------------------------------- one trial

// The phase switch at the start of a year: only an exact match of the age
// switches, and phase 2 wins when both phase ages are equal.
void switch_phase(YearState* s) {
    if (s->age == params.age_ror_phase2) {
        s->ror_avg = params.mkt_return_avg2;
        s->ror_range = params.mkt_return_range2;
    } else if (s->age == params.age_ror_phase3) {
        s->ror_avg = params.mkt_return_avg3;
        s->ror_range = params.mkt_return_range3;
    }
}

// Social security starts in the year whose age matches exactly.
void start_soc_sec(YearState* s) {
    if (params.soc_sec_use && s->age == params.soc_sec_age_start) s->soc_sec = params.soc_sec_amt;
}

// r = 0 gives avg + range, r = 32767 gives avg - range.
float rate_of_return(float avg, float range, int r) {
    return float((double(avg) + range) - 2.0 * (double(r) * range / 32767.0));
}

void write_log_header() {
    std::fprintf(flog, "%17s", "");
    for (int m = 0; m < 3; ++m)
        std::fprintf(flog, "========================SPENDING MODE %d=======================%s", m, m < 2 ? " " : "\n");
    std::fprintf(flog, "%17s", "");
    for (int m = 0; m < 3; ++m)
        std::fprintf(flog, "==============================================================%s", m < 2 ? " " : "\n");
    std::fprintf(flog, "year  age   rorp ");
    for (int m = 0; m < 3; ++m)
        std::fprintf(flog, "   start     rord    cache %8.8s %8.8s %8.8s    final ", params.cat1_expense_name,
                     params.cat2_expense_name, params.cat3_expense_name);
    std::fprintf(flog, " SoC_Sec\n");
    std::fprintf(flog, "==== ==== ====== ");
    for (int m = 0; m < 3; ++m) std::fprintf(flog, "======== ======== ======== ======== ======== ======== ======== ");
    std::fprintf(flog, "========\n");
}

void write_log_year(const YearState* s, const ModeState mode[3]) {
    std::fprintf(flog, "%4d %4d %6.2f ", int(s->year), int(s->age), double(s->rorp));
    for (int m = 0; m < 3; ++m) {
        const ModeState& ms = mode[m];
        std::fprintf(flog, "%8.0f %8.0f %8.0f %8.0f %8.0f %8.0f %8.0f ", double(ms.start), double(ms.rord),
                     double(ms.cache), double(ms.spend[0]), double(ms.spend[1]), double(ms.spend[2]), double(ms.final));
    }
    std::fprintf(flog, "%8.0f \n", double(s->soc_sec));
}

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

}  // namespace

void yearly_init(YearState* s) {
    s->year = params.start_year;
    s->soc_sec = 0;
    s->expense_max[0] = params.cat1_expense_amount_max;
    s->expense_max[1] = params.cat2_expense_amount_max;
    s->expense_max[2] = params.cat3_expense_amount_max;
    s->expense_min[0] = params.cat1_expense_amount_min;
    s->expense_min[1] = params.cat2_expense_amount_min;
    s->expense_min[2] = params.cat3_expense_amount_min;
    s->ror_avg = params.mkt_return_avg1;
    s->ror_range = params.mkt_return_range1;
    s->ror_sum = 0;
}

void yearly_pre(YearState* s) {
    switch_phase(s);
    s->rorp = rate_of_return(s->ror_avg, s->ror_range, crt_rand());
    start_soc_sec(s);
    s->ror_sum = float(double(s->ror_sum) + s->rorp);
}

void yearly_post(YearState* s) {
    const float infl[3] = {params.cat1_expense_inflation, params.cat2_expense_inflation, params.cat3_expense_inflation};
    for (int k = 0; k < 3; ++k)
        s->expense_max[k] = float(double(s->expense_max[k]) + double(s->expense_max[k]) * infl[k] / 100.0);
    for (int k = 0; k < 3; ++k)
        s->expense_min[k] = float(double(s->expense_min[k]) + double(s->expense_min[k]) * infl[k] / 100.0);
    s->soc_sec = float(double(s->soc_sec) * (double(params.soc_sec_inflation) / 100.0 + 1.0));
    s->year = s->year + 1;
}

void run_sim(float estates[3], float* avg_ror) {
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

    if (params.logs && flog) write_log_header();

    s.age = params.start_age;
    if (params.start_age <= params.end_age) {
        for (;;) {
            yearly_pre(&s);
            Mode0(&mode[0], &s);
            Mode1(&mode[1], &s);
            Mode2(&mode[2], &s);
            if (params.logs && flog) write_log_year(&s, mode);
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
}

void sims_set_memory_limit(uint64_t bytes) { memory_limit = bytes; }

int run_sims() {
    const uint32_t n = params.num_sims;
    if (n == 0) {
        // Nothing to average or rate: refused, the previous outcome stays.
        crt_error("Simulation error: the number of simulations is 0");
        return 1;
    }
    const bool logging = params.logs || params.debug;
    if (logging) {
        flog = std::fopen("Debug.txt", "w");
        if (!flog) {
            crt_perror("Debug file error");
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

    ModeSummary out[3];
    Totals tot;
    clear_summaries(out, &tot);
    for (uint32_t t = 0; t < n; ++t) {
        float estates[3];
        float avg_ror;
        run_sim(estates, &avg_ror);
        results[t].avg_ror = avg_ror;
        for (int m = 0; m < 3; ++m) results[t].estate[m] = estates[m];
        add_trial(out, &tot, t, estates);
    }
    finish_summaries(out, &tot, n);
    for (int m = 0; m < 3; ++m) summaries[m] = out[m];
    num_results = n;

    if (logging) {
        std::fclose(flog);
        flog = nullptr;
    }
    return 0;
}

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

// ---------------------------------------------------------------- the batch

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
    FILE* out = std::fopen("Batch.txt", "w");
    if (!out) crt_perror("Batch file error");  // the grid does not depend on the file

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
    if (out) std::fclose(out);
    return failed ? 1 : 0;
}
