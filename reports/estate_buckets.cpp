// estate_buckets.cpp: the end estates of a run counted into buckets, with the
// summary report's range or with one chosen for a chart.
#include "estate_buckets.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "reports.h"

namespace {

constexpr uint32_t FEWEST = 10;
constexpr uint32_t MOST = 50;

// The summary report's own 100 buckets and range.
void report_rule(const SimResult* results, uint32_t n, const ModeSummary summaries[3], EstateBuckets* out) {
    HistogramSpread spread;
    histogram_spread(summaries, results, n, &spread);
    out->count = HISTOGRAM_BUCKETS;
    out->edges.resize(HISTOGRAM_BUCKETS + 1);
    for (int b = 0; b <= HISTOGRAM_BUCKETS; ++b) out->edges[size_t(b)] = histogram_edge(b, spread.lo, spread.hi);
    for (int m = 0; m < 3; ++m) out->trials[m].assign(spread.count[m], spread.count[m] + HISTOGRAM_BUCKETS);
}

// The smallest of 1, 2 and 5 times a power of ten that is at least x (and at least 1).
double nice_width(double x) {
    double w = 1;
    while (w < x) {
        if (w * 2 >= x) return w * 2;
        if (w * 5 >= x) return w * 5;
        w *= 10;
    }
    return w;
}

void chart_rule(const SimResult* results, uint32_t n, EstateBuckets* out) {
    bool any = false;
    double lowest = 0, highest = 0;
    for (uint32_t i = 0; i < n; ++i)
        for (int m = 0; m < 3; ++m) {
            const double v = results[i].estate[m];
            if (!std::isfinite(v)) continue;
            if (!any || v < lowest) lowest = v;
            if (!any || v > highest) highest = v;
            any = true;
        }
    const uint32_t wanted = std::clamp(uint32_t(std::lround(std::sqrt(double(n)))), FEWEST, MOST);
    const double width = nice_width((highest - lowest) / wanted);
    // Whole multiples of the width: every edge is exact in double precision
    // for any amount a float holds below 2^53.
    const double first = std::floor(lowest / width);
    const uint32_t count = uint32_t(std::floor(highest / width) - first) + 1;
    out->count = count;
    out->edges.resize(size_t(count) + 1);
    for (uint32_t b = 0; b <= count; ++b) out->edges[b] = (first + b) * width;
    for (auto& row : out->trials) row.assign(count, 0);
    for (uint32_t i = 0; i < n; ++i)
        for (int m = 0; m < 3; ++m) {
            const double x = std::floor(double(results[i].estate[m]) / width) - first;
            uint32_t b = 0;
            if (x >= double(count - 1))
                b = count - 1;
            else if (x > 0)
                b = uint32_t(x);
            ++out->trials[m][b];
        }
}

}  // namespace

void estate_buckets(const SimResult* results, uint32_t n, const ModeSummary summaries[3], bool report_range,
                    EstateBuckets* out) {
    out->report_range = report_range;
    out->count = 0;
    out->edges.clear();
    for (auto& row : out->trials) row.clear();
    if (n == 0) return;
    if (report_range)
        report_rule(results, n, summaries, out);
    else
        chart_rule(results, n, out);
}
