// reports.h: the sections of the summary report, the histogram file, and the
// save-results operation that writes them all next to the plan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "Simulation.h"

// One row of a percentile table: the trial standing at place n * percent / 100
// of a mode's ordering (percent 10, 20, ... 90).
struct PercentileRow {
    uint32_t percent;
    float estate;   // that trial's end estate of the mode
    float avg_ror;  // that trial's average rate of return
};

// The place of row p (1..9) among n trials: n * p / 10, formed in 64 bits.
uint32_t percentile_place(uint32_t n, uint32_t p);

// The nine rows of `mode`'s table among the first n elements of `results`
// (none when n is 0), which it reorders: the same rows report_percentile
// writes.
void percentile_rows(SimResult* results, uint32_t n, int mode, PercentileRow rows[9]);

// Fills the medians that are not yet known (median_known false: the element
// at n / 2 of each mode's ordering; reorders `results`), as report_summaries
// does before it writes them. Nothing when n is 0.
void fill_medians(ModeSummary* summaries, SimResult* results, uint32_t n);

// The median end estate of each strategy mode of the run kept (the element
// at n / 2 of its ordering; reorders `strategy_results`); 0 when n is 0.
void strategy_medians(uint32_t n, float median[NSTRATEGIES]);

// Mode m's (0..2, then 3 + i for strategy i) spending figures over the n
// trials of the run kept with strategy modes: the median (the element at
// n / 2 in ascending order) and the 90 % figure (at n * 9 / 10) of the
// years below full and of the largest real cut (a fraction). False when the
// run had no strategy modes (the figures are kept only beside them).
struct SpendingFigures {
    uint32_t years_median, years_90;
    float cut_median, cut_90;
};
bool spending_figures(uint32_t n, int m, SpendingFigures* out);

// The trial listing (with detail_summary) and the three percentile tables of
// the params.num_sims elements of `results`, which it sorts in place; then a
// table for each strategy mode of the run kept, under its name.
void report_percentile(SimResult* results, FILE* stream);

// Fills the medians that are not yet known (median_known false: sorts
// `results` by each mode's estate) and writes the three mode blocks, then a
// block for each strategy mode of the run (its name after the rate), and
// then, beside strategy modes, the spending figures of every mode.
void report_summaries(ModeSummary* summaries, SimResult* results, FILE* stream);

// The histogram's 100 buckets of a run: one range for all three modes, out to
// whole thousands (widened to 1000 above them when every end estate is the
// same), and each mode's count of the first n trials per bucket. An estate
// equal to the top of the range counts in the last bucket; one outside it (or
// not a number) in the nearest end bucket.
constexpr int HISTOGRAM_BUCKETS = 100;
struct HistogramSpread {
    float lo, hi;
    int nmodes;  // the modes counted: 3, or with the strategy modes 3 + their count
    int32_t count[NMODES_MAX][HISTOGRAM_BUCKETS];
};
void histogram_spread(const ModeSummary* summaries, const SimResult* results, uint32_t n, HistogramSpread* s);
// The same over modes 0..2 and the strategy modes of the run kept
// (strategy_summaries, strategy_results), the range taking in them all;
// exactly histogram_spread for a run without strategy modes.
void histogram_spread_all(const ModeSummary* summaries, const SimResult* results, uint32_t n, HistogramSpread* s);
// Lower edge of bucket b of the range (b = 100 gives its top).
double histogram_edge(int b, float lo, float hi);

// With `histogram` set: the histogram spread (histogram_spread_all: the run's
// strategy modes in columns after mode 2) into `stream` and the spreadsheet
// file at `csv_path`, which replaces an earlier file only once it is whole.
// Returns 0, or 1 when the spreadsheet file cannot be created or written
// ("report file error:" reported through crt_perror; an earlier file is left
// as it was).
// Reads params.num_sims elements of `results`; an end estate equal to the top
// of the range is counted in the last bucket, and when every end estate is the
// same the range is widened to 1000 above it.
int report_histogram(ModeSummary* summaries, SimResult* results, FILE* stream, const char* csv_path);

// The same spread and spreadsheet lines, the latter into the open `csv`,
// with `histogram` set; nothing without it.
void report_histogram_to(ModeSummary* summaries, SimResult* results, FILE* stream, FILE* csv);

// 0 when the report name `name` stays in the plan's folder: a file name, or a
// path into one of its sub-folders. 1 when it would lead out of it (a name
// that is absolute, begins with a drive such as C: or with a separator, or has
// a ".." component; either separator, / or \, counts on every platform, since
// plans travel between systems): then a message naming `key` and the name is
// reported through crt_error.
int report_name_check(const char* key, const char* name);

// The folder of `srcfile`: everything before its last path separator (found at
// position 1 or later); "" when there is none. `folder` holds 260 bytes.
void folder_of(const char* srcfile, char* folder);

// Writes the reports of the current results the way the save-results dialog's
// OK does: into the folder of `srcfile`, the summary report `SummaryFile`
// (source information, percentiles, histogram spread, mode summaries) and,
// with `histogram` set, the spreadsheet file `HistogramFile`.
// A parameter file named without a folder has its reports in the current
// directory. `results` must hold the current run of params.num_sims trials.
// The two files go in together: each is written whole beside the file it
// replaces and both are put in place only once both are complete, so when
// either fails neither earlier file changes; should the histogram's rename
// fail after the summary's, the earlier summary is put back
// (safe_place_both).
// Returns 0 on success; 1 when the reports are refused and nothing is written:
// no current results of num_sims trials are in memory, a report name leads out
// of the plan's folder (report_name_check), or a symbolic link on its way (a
// sub-folder, or the report file itself) leads out of the plan's real folder
// (POSIX systems), a full path would exceed 259
// characters, the histogram would overwrite the summary, or a report would
// replace the parameter file itself (a clear message through crt_error); 2
// when a file cannot be created or written ("report file error:" through
// crt_perror; save_results_file() names it). The message is also kept by
// crt_last_error().
int save_results(const char* srcfile);

// save_results after a batch run: the same reports (of the last cell's
// trials, below the source information of the plan), and beside them the grid
// of success rates, "<SummaryFile without its extension> grid.csv": a line
// "cell,label,mode0,mode1,mode2", then one line per cell in the order of
// batch_results, numbered from 1, the label in double quotes
// (1,"Retire in 2025, Age 63, CPI  2.00%, -SSI",84,100,79). Written whole
// or not at all together with the reports; same results, and also 1 when the
// grid's name would be that of another report or of the parameter file.
int save_batch_results(const char* srcfile);

// The full path of the file that the last save_results returning 2 could not
// create or write; "" after any other result.
const char* save_results_file();
