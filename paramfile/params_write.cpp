// params_write.cpp: writing `params` and `BatchDat` as the parameter file, in
// the one 58-line layout the program always writes.
#include <cstdarg>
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

// One "key = value" line; a value in error is written as the user wrote it
// (error_text), so that saving never replaces it with a number nobody wrote.
void value_line(std::FILE* f, const unsigned char* flags, int k, const char* key, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void value_line(std::FILE* f, const unsigned char* flags, int k, const char* key, const char* format, ...) {
    const char* typed = flags[k] ? error_text(flags, k) : nullptr;
    std::fprintf(f, "%-24s= ", key);
    if (typed) {
        std::fputs(typed, f);
    } else {
        va_list ap;
        va_start(ap, format);
        std::vfprintf(f, format, ap);
        va_end(ap);
    }
    std::fputc('\n', f);
}

// Whether flag k holds a value in error that the writer keeps as written.
bool typed(const unsigned char* flags, int k) { return flags[k] && error_text(flags, k); }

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
    for (const std::string& line : plan_kept_head()) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fputc('\n', f);
    }
    std::fprintf(f, "[Zelvaron]\n");
    std::fprintf(f, "%s\n", SEPARATOR);
    value_line(f, Perror, 1, "start_amount", "%1.0f", double(p.start_amount));
    value_line(f, Perror, 2, "start_year", "%d", int(p.start_year));
    value_line(f, Perror, 3, "start_age", "%d", int(p.start_age));
    value_line(f, Perror, 4, "end_age", "%d", int(p.end_age));
    std::fprintf(f, "%s\n", SEPARATOR);
    value_line(f, Perror, 5, "mkt_return_avg1", "%6.3f", double(p.mkt_return_avg1));
    value_line(f, Perror, 6, "mkt_return_range1", "%6.3f", double(p.mkt_return_range1));
    value_line(f, Perror, 7, "age_ror_phase2", "%d", int(p.age_ror_phase2));
    value_line(f, Perror, 8, "mkt_return_avg2", "%6.3f", double(p.mkt_return_avg2));
    value_line(f, Perror, 9, "mkt_return_range2", "%6.3f", double(p.mkt_return_range2));
    value_line(f, Perror, 10, "age_ror_phase3", "%d", int(p.age_ror_phase3));
    value_line(f, Perror, 11, "mkt_return_avg3", "%6.3f", double(p.mkt_return_avg3));
    value_line(f, Perror, 12, "mkt_return_range3", "%6.3f", double(p.mkt_return_range3));
    std::fprintf(f, "%s\n", SEPARATOR);
    text_line(f, "cat1_expense_name", p.cat1_expense_name);
    value_line(f, Perror, 14, "cat1_expense_amount_min", "%1.0f", double(p.cat1_expense_amount_min));
    value_line(f, Perror, 15, "cat1_expense_amount_max", "%1.0f", double(p.cat1_expense_amount_max));
    value_line(f, Perror, 16, "cat1_expense_inflation", "%2.3f", double(p.cat1_expense_inflation));
    std::fprintf(f, "%s\n", SEPARATOR);
    text_line(f, "cat2_expense_name", p.cat2_expense_name);
    value_line(f, Perror, 18, "cat2_expense_amount_min", "%1.0f", double(p.cat2_expense_amount_min));
    value_line(f, Perror, 19, "cat2_expense_amount_max", "%1.0f", double(p.cat2_expense_amount_max));
    value_line(f, Perror, 20, "cat2_expense_inflation", "%2.3f", double(p.cat2_expense_inflation));
    std::fprintf(f, "%s\n", SEPARATOR);
    text_line(f, "cat3_expense_name", p.cat3_expense_name);
    value_line(f, Perror, 22, "cat3_expense_amount_min", "%1.0f", double(p.cat3_expense_amount_min));
    value_line(f, Perror, 23, "cat3_expense_amount_max", "%1.0f", double(p.cat3_expense_amount_max));
    value_line(f, Perror, 24, "cat3_expense_inflation", "%2.3f", double(p.cat3_expense_inflation));
    std::fprintf(f, "%s\n", SEPARATOR);
    value_line(f, Perror, 25, "soc_sec_age_start", "%2d", int(p.soc_sec_age_start));
    value_line(f, Perror, 26, "soc_sec_amt", "%1.0f", double(p.soc_sec_amt));
    value_line(f, Perror, 27, "soc_sec_inflation", "%2.3f", double(p.soc_sec_inflation));
    value_line(f, Perror, 28, "soc_sec_use", "%s", yn(p.soc_sec_use));
    std::fprintf(f, "%s\n", SEPARATOR);
    value_line(f, Perror, 29, "num_sims", "%d", int(p.num_sims));
    value_line(f, Perror, 30, "logs", "%s", yn(p.logs));
    value_line(f, Perror, 31, "detail_summary", "%s", yn(p.detail_summary));
    value_line(f, Perror, 32, "histogram", "%s", yn(p.histogram));
    value_line(f, Perror, 33, "debug", "%s", yn(p.debug));
    std::fprintf(f, "%s\n", SEPARATOR);
    text_line(f, "SummaryFile", p.SummaryFile);
    text_line(f, "HistogramFile", p.HistogramFile);
    std::fprintf(f, "%s\n", SEPARATOR);
    value_line(f, Berror, 1, "Batch_Stash0", "%1.0f", double(b.Batch_Stash0));
    value_line(f, Berror, 2, "Batch_Stash1", "%1.0f", double(b.Batch_Stash1));
    value_line(f, Berror, 3, "Batch_Stash2", "%1.0f", double(b.Batch_Stash2));
    value_line(f, Berror, 4, "Batch_Stash3", "%1.0f", double(b.Batch_Stash3));
    value_line(f, Berror, 5, "Batch_Stash4", "%1.0f", double(b.Batch_Stash4));
    value_line(f, Berror, 6, "AltCPI", "%2.3f", double(b.AltCPI));
    value_line(f, Berror, 7, "UseAltCPI1", "%s", yn(b.UseAltCPI1));
    value_line(f, Berror, 8, "UseAltCPI2", "%s", yn(b.UseAltCPI2));
    value_line(f, Berror, 9, "UseAltCPI3", "%s", yn(b.UseAltCPI3));
    value_line(f, Berror, 10, "BothSSIs", "%s", yn(b.BothSSIs));

    // The keys of the yearly returns follow only when they differ from their
    // defaults, so that a plan on the band is written as it always was.
    // A key in error is written too, as the user wrote it.
    const bool model = p.return_model != RETURN_UNIFORM || typed(Perror, 36), named = p.returns_file[0] != '\0';
    const bool mix[3] = {p.returns_mix1[0] != '\0', p.returns_mix2[0] != '\0', p.returns_mix3[0] != '\0'};
    const bool block = p.returns_block != 1 || typed(Perror, 41), real = p.returns_real || typed(Perror, 42);
    if (model || named || mix[0] || mix[1] || mix[2] || block || real) std::fprintf(f, "%s\n", SEPARATOR);
    if (model) value_line(f, Perror, 36, "return_model", "%s", return_model_name(p.return_model));
    if (named) text_line(f, "returns_file", p.returns_file);
    if (mix[0]) text_line(f, "returns_mix1", p.returns_mix1);
    if (mix[1]) text_line(f, "returns_mix2", p.returns_mix2);
    if (mix[2]) text_line(f, "returns_mix3", p.returns_mix3);
    if (block) value_line(f, Perror, 41, "returns_block", "%u", unsigned(p.returns_block));
    if (real) value_line(f, Perror, 42, "returns_real", "%s", yn(p.returns_real));
    // The cash flows follow, only those whose amount is not 0 (or that hold
    // a value in error as written).
    write_flows(f, SEPARATOR);

    // Then every line of the file as read that the program does not write
    // itself: the user's comments and the keys it does not use.
    const std::vector<std::string>& kept = plan_kept_lines();
    if (!kept.empty()) std::fprintf(f, "%s\n", PLAN_KEPT_TITLE);
    for (const std::string& line : kept) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fputc('\n', f);
    }

    // A write that failed (a full disk, say) must not pass for a saved file:
    // every write, the flush to the disk and the close all count.
    if (safe_commit(&file) != 0) {
        crt_perror("Parameter file error:");
        return EOF;
    }
    return 0;
}
