// params_write.cpp: writing `params` and `BatchDat` as the parameter file, in
// the one 58-line layout the program always writes.
#include <cstdio>
#include <cstring>

#include "crt.h"
#include "params.h"
#include "params_flows.h"
#include "returns_plan.h"
#include "safe_write.h"

namespace {

const char* SEPARATOR = "#============================================";

const char* yn(bool flag) { return flag ? "Y" : "N"; }

// A text field written as held, never past its end even if unterminated.
template <size_t N>
void text_line(std::FILE* f, const char* key, const char (&field)[N]) {
    std::fprintf(f, "%-24s= %.*s\n", key, int(strnlen(field, N)), field);
}

}  // namespace

int save_params(const char* path) {
    // The plan goes to a new file that replaces the old one only once it is
    // whole: a save that fails part-way leaves the old plan as it was.
    SafeFile file;
    if (safe_open(&file, path) != 0) {
        crt_perror("Parameter file error:");
        return EOF;
    }
    std::FILE* f = file.stream;
    const SimParams& p = params;
    const BatchParams& b = BatchDat;

    std::fprintf(f, "# Zelvaron Simulation parameter file.  Saved by Zelvaron\n");
    std::fprintf(f, "# OK to manually edit this file, see docs for parameter descriptions.\n");
    std::fprintf(f, "#\n");
    std::fprintf(f, "[Zelvaron]\n");
    std::fprintf(f, "%s\n", SEPARATOR);
    std::fprintf(f, "start_amount            = %1.0f\n", double(p.start_amount));
    std::fprintf(f, "start_year              = %d\n", int(p.start_year));
    std::fprintf(f, "start_age               = %d\n", int(p.start_age));
    std::fprintf(f, "end_age                 = %d\n", int(p.end_age));
    std::fprintf(f, "%s\n", SEPARATOR);
    std::fprintf(f, "mkt_return_avg1         = %6.3f\n", double(p.mkt_return_avg1));
    std::fprintf(f, "mkt_return_range1       = %6.3f\n", double(p.mkt_return_range1));
    std::fprintf(f, "age_ror_phase2          = %d\n", int(p.age_ror_phase2));
    std::fprintf(f, "mkt_return_avg2         = %6.3f\n", double(p.mkt_return_avg2));
    std::fprintf(f, "mkt_return_range2       = %6.3f\n", double(p.mkt_return_range2));
    std::fprintf(f, "age_ror_phase3          = %d\n", int(p.age_ror_phase3));
    std::fprintf(f, "mkt_return_avg3         = %6.3f\n", double(p.mkt_return_avg3));
    std::fprintf(f, "mkt_return_range3       = %6.3f\n", double(p.mkt_return_range3));
    std::fprintf(f, "%s\n", SEPARATOR);
    text_line(f, "cat1_expense_name", p.cat1_expense_name);
    std::fprintf(f, "cat1_expense_amount_min = %1.0f\n", double(p.cat1_expense_amount_min));
    std::fprintf(f, "cat1_expense_amount_max = %1.0f\n", double(p.cat1_expense_amount_max));
    std::fprintf(f, "cat1_expense_inflation  = %2.3f\n", double(p.cat1_expense_inflation));
    std::fprintf(f, "%s\n", SEPARATOR);
    text_line(f, "cat2_expense_name", p.cat2_expense_name);
    std::fprintf(f, "cat2_expense_amount_min = %1.0f\n", double(p.cat2_expense_amount_min));
    std::fprintf(f, "cat2_expense_amount_max = %1.0f\n", double(p.cat2_expense_amount_max));
    std::fprintf(f, "cat2_expense_inflation  = %2.3f\n", double(p.cat2_expense_inflation));
    std::fprintf(f, "%s\n", SEPARATOR);
    text_line(f, "cat3_expense_name", p.cat3_expense_name);
    std::fprintf(f, "cat3_expense_amount_min = %1.0f\n", double(p.cat3_expense_amount_min));
    std::fprintf(f, "cat3_expense_amount_max = %1.0f\n", double(p.cat3_expense_amount_max));
    std::fprintf(f, "cat3_expense_inflation  = %2.3f\n", double(p.cat3_expense_inflation));
    std::fprintf(f, "%s\n", SEPARATOR);
    std::fprintf(f, "soc_sec_age_start       = %2d\n", int(p.soc_sec_age_start));
    std::fprintf(f, "soc_sec_amt             = %1.0f\n", double(p.soc_sec_amt));
    std::fprintf(f, "soc_sec_inflation       = %2.3f\n", double(p.soc_sec_inflation));
    std::fprintf(f, "soc_sec_use             = %s\n", yn(p.soc_sec_use));
    std::fprintf(f, "%s\n", SEPARATOR);
    std::fprintf(f, "num_sims                = %d\n", int(p.num_sims));
    std::fprintf(f, "logs                    = %s\n", yn(p.logs));
    std::fprintf(f, "detail_summary          = %s\n", yn(p.detail_summary));
    std::fprintf(f, "histogram               = %s\n", yn(p.histogram));
    std::fprintf(f, "debug                   = %s\n", yn(p.debug));
    std::fprintf(f, "%s\n", SEPARATOR);
    text_line(f, "SummaryFile", p.SummaryFile);
    text_line(f, "HistogramFile", p.HistogramFile);
    std::fprintf(f, "%s\n", SEPARATOR);
    std::fprintf(f, "Batch_Stash0            = %1.0f\n", double(b.Batch_Stash0));
    std::fprintf(f, "Batch_Stash1            = %1.0f\n", double(b.Batch_Stash1));
    std::fprintf(f, "Batch_Stash2            = %1.0f\n", double(b.Batch_Stash2));
    std::fprintf(f, "Batch_Stash3            = %1.0f\n", double(b.Batch_Stash3));
    std::fprintf(f, "Batch_Stash4            = %1.0f\n", double(b.Batch_Stash4));
    std::fprintf(f, "AltCPI                  = %2.3f\n", double(b.AltCPI));
    std::fprintf(f, "UseAltCPI1              = %s\n", yn(b.UseAltCPI1));
    std::fprintf(f, "UseAltCPI2              = %s\n", yn(b.UseAltCPI2));
    std::fprintf(f, "UseAltCPI3              = %s\n", yn(b.UseAltCPI3));
    std::fprintf(f, "BothSSIs                = %s\n", yn(b.BothSSIs));

    // The keys of the yearly returns follow only when they differ from their
    // defaults, so that a plan on the band is written as it always was.
    const bool model = p.return_model != RETURN_UNIFORM, named = p.returns_file[0] != '\0';
    const bool mix[3] = {p.returns_mix1[0] != '\0', p.returns_mix2[0] != '\0', p.returns_mix3[0] != '\0'};
    const bool block = p.returns_block != 1, real = p.returns_real;
    if (model || named || mix[0] || mix[1] || mix[2] || block || real) std::fprintf(f, "%s\n", SEPARATOR);
    if (model) std::fprintf(f, "return_model            = %s\n", return_model_name(p.return_model));
    if (named) text_line(f, "returns_file", p.returns_file);
    if (mix[0]) text_line(f, "returns_mix1", p.returns_mix1);
    if (mix[1]) text_line(f, "returns_mix2", p.returns_mix2);
    if (mix[2]) text_line(f, "returns_mix3", p.returns_mix3);
    if (block) std::fprintf(f, "returns_block           = %u\n", unsigned(p.returns_block));
    if (real) std::fprintf(f, "returns_real            = Y\n");
    // The cash flows follow, only those whose amount is not 0.
    write_flows(f, SEPARATOR);

    // A write that failed (a full disk, say) must not pass for a saved file:
    // every write, the flush to the disk and the close all count.
    if (safe_commit(&file) != 0) {
        crt_perror("Parameter file error:");
        return EOF;
    }
    return 0;
}
