// reports.cpp: the summary report's trial listing, percentile tables, mode
// summaries and histogram spread, and the histogram file for a spreadsheet.
#include "reports.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "crt.h"
#include "params.h"
#include "params_strategies.h"
#include "safe_write.h"
#include "sorts.h"
#include "util.h"

namespace {

const char* const MODE_NAME[3] = {"normal", "integrated", "cache"};

// A double stored as a 32-bit float; a finite value beyond the float range
// becomes the largest float of its sign rather than an undefined conversion.
float to_float(double d) {
    if (d > FLT_MAX) return FLT_MAX;
    if (d < -FLT_MAX) return -FLT_MAX;
    return float(d);
}

// The bucket of an end estate: the integer part of (v - lo) / (hi - lo) * 100.
// An estate equal to hi would give 100, one past the last bucket: it is counted
// in the last bucket, so each mode's row still adds up to the number of trials.
// Anything outside the range (or not a number) is held to the nearest end
// rather than converted out of range.
int bucket_of(float v, float lo, float hi) {
    double x = (double(v) - lo) / (double(hi) - lo) * 100.0;
    if (!(x >= 0.0)) return 0;
    if (x >= HISTOGRAM_BUCKETS - 1) return HISTOGRAM_BUCKETS - 1;
    return int(x);
}

// The strategy modes' trials ordered by strategy i's end estate.
void sort_strategy(StrategyResult* r, uint32_t n, int i) {
    std::sort(r, r + n, [i](const StrategyResult& a, const StrategyResult& b) { return a.estate[i] < b.estate[i]; });
}

}  // namespace

bool spending_figures(uint32_t n, int m, SpendingFigures* out) {
    if (results_nstrategies == 0 || !strategy_results || n == 0 || m < 0 || m >= 3 + results_nstrategies) return false;
    std::vector<uint32_t> years(n);
    std::vector<float> cuts(n);
    for (uint32_t t = 0; t < n; ++t) {
        years[t] = strategy_results[t].years_below[m];
        cuts[t] = strategy_results[t].largest_cut[m];
    }
    std::sort(years.begin(), years.end());
    std::sort(cuts.begin(), cuts.end());
    const uint32_t mid = n / 2, p90 = percentile_place(n, 9);
    *out = {years[mid], years[p90], cuts[mid], cuts[p90]};
    return true;
}

void strategy_medians(uint32_t n, float median[NSTRATEGIES]) {
    for (int i = 0; i < results_nstrategies; ++i) {
        median[i] = 0;
        if (n == 0 || !strategy_results) continue;
        sort_strategy(strategy_results, n, i);
        median[i] = strategy_results[n / 2].estate[i];
    }
}

uint32_t percentile_place(uint32_t n, uint32_t p) { return uint32_t(uint64_t(n) * p / 10); }

void percentile_rows(SimResult* results, uint32_t n, int mode, PercentileRow rows[9]) {
    if (n == 0) return;
    uint32_t places[9];
    for (uint32_t p = 1; p <= 9; ++p) places[p - 1] = percentile_place(n, p);
    select_results(results, n, mode, places, 9);
    for (uint32_t p = 1; p <= 9; ++p) {
        const SimResult& r = results[places[p - 1]];
        rows[p - 1] = {p * 10, r.estate[mode], r.avg_ror};
    }
}

void fill_medians(ModeSummary* summaries, SimResult* results, uint32_t n) {
    const bool known = summaries[0].median_known && summaries[1].median_known && summaries[2].median_known;
    if (known || n == 0) return;
    const uint32_t middle = n / 2;  // the upper middle one for an even count
    for (int m = 0; m < 3; ++m) {
        select_results(results, n, m, &middle, 1);
        summaries[m].median = results[middle].estate[m];
        summaries[m].median_known = true;
    }
}

void report_percentile(SimResult* results, FILE* stream) {
    const uint32_t n = results_trials();
    char text[3][16];

    // The rows of the tables: the trial at n * p / 10 of each mode's ordering
    // (p = 1..9). Only the listing needs the whole order; the tables need just
    // these nine places, which a selection fills as a sort would.
    uint32_t rows[9];
    for (uint32_t p = 1; p <= 9; ++p) rows[p - 1] = percentile_place(n, p);

    if (!params.detail_summary) {
        select_results(results, n, 0, rows, 9);
    } else {
        sort_results(results, n, 0);
        std::fputs("Raw EOL Results for all simulations (Sorted by Mode 0 results):\n", stream);
        std::fputs(" avg_ror       estate0       estate1       estate2\n", stream);
        std::fputs("======== ============= ============= =============\n", stream);
        for (uint32_t i = 0; i < n; ++i) {
            const SimResult& r = results[i];
            for (int m = 0; m < 3; ++m) amount_text(text[m], r.estate[m]);
            std::fprintf(stream, "%8.4f %13s %13s %13s\n", r.avg_ror, text[0], text[1], text[2]);
        }
        std::fputs("\n", stream);
    }

    for (int m = 0; m < 3; ++m) {
        if (m > 0) select_results(results, n, m, rows, 9);
        std::fprintf(stream, "\nPercentiles (%s):\n", MODE_NAME[m]);
        std::fprintf(stream, "percentile       RoR       estate%d\n", m);
        std::fputs("========== ========= =============\n", stream);
        // The rate shown is that of the trial standing at the place, not a
        // percentile of the rates. A run of no trials has no rows.
        for (uint32_t p = 1; n > 0 && p <= 9; ++p) {
            const SimResult& r = results[rows[p - 1]];
            amount_text(text[0], r.estate[m]);
            std::fprintf(stream, "       %2u%% %8.4f%% %13s\n", p * 10, r.avg_ror, text[0]);
        }
        std::fputs("\n", stream);
    }

    // The strategy modes follow, each under its name, when the run had any.
    for (int i = 0; i < results_nstrategies && strategy_results; ++i) {
        sort_strategy(strategy_results, n, i);
        std::fprintf(stream, "\nPercentiles (%s):\n", strategy_name(results_strategies[i]));
        std::fprintf(stream, "percentile       RoR       estate%d\n", 3 + i);
        std::fputs("========== ========= =============\n", stream);
        for (uint32_t p = 1; n > 0 && p <= 9; ++p) {
            const StrategyResult& r = strategy_results[rows[p - 1]];
            amount_text(text[0], r.estate[i]);
            std::fprintf(stream, "       %2u%% %8.4f%% %13s\n", p * 10, r.avg_ror, text[0]);
        }
        std::fputs("\n", stream);
    }
}

void report_summaries(ModeSummary* summaries, SimResult* results, FILE* stream) {
    const uint32_t n = results_trials();
    char text[16];

    // The medians are computed once per run; a later report of the same run
    // reuses them without sorting. A median of exactly 0 is a known median.
    fill_medians(summaries, results, n);

    for (int m = 0; m < 3; ++m) {
        const ModeSummary& s = summaries[m];
        const uint32_t rate = n > 0 ? uint32_t(uint64_t(s.successes) * 100 / n) : 0;
        std::fprintf(stream, "\nMode%d: %u of %u successes for %u%% success rate.\n", m, s.successes, n, rate);
        amount_text(text, s.max);
        std::fprintf(stream, "Max  estate and end %13s\n", text);
        amount_text(text, s.min);
        std::fprintf(stream, "Min  estate and end %13s\n", text);
        amount_text(text, s.avg);
        std::fprintf(stream, "Avg  estate and end %13s\n", text);
        // "Mean" is the report's long-standing label for the median.
        amount_text(text, s.median);
        std::fprintf(stream, "Mean estate and end %13s\n", text);
    }

    // The strategy modes' blocks, their names after the rate.
    float median[NSTRATEGIES];
    strategy_medians(n, median);
    for (int i = 0; i < results_nstrategies && strategy_results; ++i) {
        const ModeSummary& s = strategy_summaries[i];
        const uint32_t rate = n > 0 ? uint32_t(uint64_t(s.successes) * 100 / n) : 0;
        std::fprintf(stream, "\nMode%d: %u of %u successes for %u%% success rate. (%s)\n", 3 + i, s.successes, n, rate,
                     strategy_name(results_strategies[i]));
        amount_text(text, s.max);
        std::fprintf(stream, "Max  estate and end %13s\n", text);
        amount_text(text, s.min);
        std::fprintf(stream, "Min  estate and end %13s\n", text);
        amount_text(text, s.avg);
        std::fprintf(stream, "Avg  estate and end %13s\n", text);
        amount_text(text, median[i]);
        std::fprintf(stream, "Mean estate and end %13s\n", text);
    }

    // How the spending went in every mode: the median trial and the one at 90 %.
    if (results_nstrategies > 0 && n > 0) {
        std::fputs("\nSpending            years below full   largest real cut\n", stream);
        std::fputs("                      median    90%     median      90%\n", stream);
        for (int m = 0; m < 3 + results_nstrategies; ++m) {
            SpendingFigures f;
            if (!spending_figures(n, m, &f)) break;
            std::fprintf(stream, "Mode%d %-12s %8u %6u %9.2f%% %8.2f%%\n", m,
                         m < 3 ? MODE_NAME[m] : strategy_name(results_strategies[m - 3]), f.years_median, f.years_90,
                         double(f.cut_median) * 100, double(f.cut_90) * 100);
        }
    }
}

double histogram_edge(int b, float lo, float hi) { return double(lo) + (double(hi) - lo) * b / 100.0; }

namespace {

// The spread of `nmodes` modes: modes 0..2 from `summaries` and `results`,
// the strategy modes after them from the run's strategy figures.
void spread_of(const ModeSummary* summaries, const SimResult* results, uint32_t n, int nmodes, HistogramSpread* sp) {
    HistogramSpread& s = *sp;
    s.nmodes = nmodes;
    float lowest = summaries[0].min, highest = summaries[0].max;
    for (int m = 1; m < nmodes; ++m) {
        const ModeSummary& one = m < 3 ? summaries[m] : strategy_summaries[m - 3];
        if (one.min < lowest) lowest = one.min;
        if (one.max > highest) highest = one.max;
    }
    s.lo = to_float(std::floor(double(lowest) / 1000.0) * 1000.0);
    s.hi = to_float(std::ceil(double(highest) / 1000.0) * 1000.0);
    if (!(s.hi > s.lo)) {
        // Every end estate is the same whole thousand: a range of 1000 above it
        // puts them all in the first bucket instead of dividing by zero.
        s.hi = to_float(double(s.lo) + 1000.0);
        if (!(s.hi > s.lo)) s.hi = std::nextafter(s.lo, INFINITY);
    }
    for (auto& row : s.count)
        for (int32_t& c : row) c = 0;
    for (uint32_t i = 0; i < n; ++i)
        for (int m = 0; m < 3; ++m) ++s.count[m][bucket_of(results[i].estate[m], s.lo, s.hi)];
    for (int m = 3; m < nmodes; ++m)
        for (uint32_t i = 0; i < n; ++i) ++s.count[m][bucket_of(strategy_results[i].estate[m - 3], s.lo, s.hi)];
}

}  // namespace

void histogram_spread(const ModeSummary* summaries, const SimResult* results, uint32_t n, HistogramSpread* sp) {
    spread_of(summaries, results, n, 3, sp);
}

void histogram_spread_all(const ModeSummary* summaries, const SimResult* results, uint32_t n, HistogramSpread* sp) {
    spread_of(summaries, results, n, strategy_results ? 3 + results_nstrategies : 3, sp);
}

namespace {

void write_spread(const HistogramSpread& s, FILE* stream) {
    char from[16], to[16];
    std::fputs("\n100-point histogram spread\n", stream);
    std::fputs("         from              to mode0 mode1 mode2", stream);
    for (int m = 3; m < s.nmodes; ++m) std::fprintf(stream, " mode%d", m);
    std::fputs("\n=============   ============= ===== ===== =====", stream);
    for (int m = 3; m < s.nmodes; ++m) std::fputs(" =====", stream);
    std::fputs("\n", stream);
    for (int b = 0; b < HISTOGRAM_BUCKETS; ++b) {
        amount_text(from, histogram_edge(b, s.lo, s.hi));
        amount_text(to, histogram_edge(b + 1, s.lo, s.hi));
        std::fprintf(stream, "%13s - %13s  ", from, to);
        for (int m = 0; m < s.nmodes; ++m) std::fprintf(stream, "%4d  ", s.count[m][b]);
        std::fputs("\n", stream);
    }
}

void write_csv(const HistogramSpread& s, FILE* csv) {
    // The spreadsheet numbers the modes from 1.
    std::fputs("100-point histogram for a spreadsheet\n", csv);
    std::fputs("Making a histogram is left up to you! :)\n", csv);
    std::fputs("from,to,mode1,mode2,mode3", csv);
    for (int m = 3; m < s.nmodes; ++m) std::fprintf(csv, ",mode%d", m + 1);
    std::fputs("\n", csv);
    for (int b = 0; b < HISTOGRAM_BUCKETS; ++b) {
        std::fprintf(csv, "%8.0f,%8.0f,", histogram_edge(b, s.lo, s.hi), histogram_edge(b + 1, s.lo, s.hi));
        for (int m = 0; m < s.nmodes; ++m) std::fprintf(csv, "%4d,", s.count[m][b]);
        std::fputs("\n", csv);
    }
}

}  // namespace

int report_histogram(ModeSummary* summaries, SimResult* results, FILE* stream, const char* csv_path) {
    if (!params.histogram) return 0;
    HistogramSpread s;
    histogram_spread_all(summaries, results, results_trials(), &s);
    write_spread(s, stream);

    // The spreadsheet file replaces an earlier one only once it is whole.
    SafeFile csv;
    if (safe_open(&csv, csv_path) != 0) {
        crt_perror("report file error:");
        return 1;
    }
    write_csv(s, csv.stream);
    if (safe_commit(&csv) != 0) {
        crt_perror("report file error:");
        return 1;
    }
    return 0;
}

void report_histogram_to(ModeSummary* summaries, SimResult* results, FILE* stream, FILE* csv) {
    if (!params.histogram) return;
    HistogramSpread s;
    histogram_spread_all(summaries, results, results_trials(), &s);
    write_spread(s, stream);
    write_csv(s, csv);
}
