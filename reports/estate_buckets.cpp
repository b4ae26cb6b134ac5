// estate_buckets.cpp: the end estates of a run counted into buckets, with the
// summary report's range or with one chosen for a chart.
#include "estate_buckets.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr uint32_t REPORT_BUCKETS = 100;
constexpr uint32_t FEWEST = 10;
constexpr uint32_t MOST = 50;

// A double stored as a 32-bit float, held to the float range (as the report does).
float to_float(double d) {
    if (d > FLT_MAX) return FLT_MAX;
    if (d < -FLT_MAX) return -FLT_MAX;
    return float(d);
}

// The report's bucket of v in [lo, hi): the integer part of
// (v - lo) / (hi - lo) * 100, held to the 100 buckets.
uint32_t report_bucket(float v, float lo, float hi) {
    const double x = (double(v) - lo) / (double(hi) - lo) * 100.0;
    if (!(x >= 0.0)) return 0;
    if (x >= REPORT_BUCKETS - 1) return REPORT_BUCKETS - 1;
    return uint32_t(x);
}

void report_rule(const SimResult* results, uint32_t n, const ModeSummary summaries[3], EstateBuckets* out) {
    float lowest = summaries[0].min, highest = summaries[0].max;
    for (int m = 1; m < 3; ++m) {
        if (summaries[m].min < lowest) lowest = summaries[m].min;
        if (summaries[m].max > highest) highest = summaries[m].max;
    }
    const float lo = to_float(std::floor(double(lowest) / 1000.0) * 1000.0);
    float hi = to_float(std::ceil(double(highest) / 1000.0) * 1000.0);
    if (!(hi > lo)) {
        hi = to_float(double(lo) + 1000.0);
        if (!(hi > lo)) hi = std::nextafter(lo, INFINITY);
    }
    out->count = REPORT_BUCKETS;
    out->edges.resize(REPORT_BUCKETS + 1);
    for (uint32_t b = 0; b <= REPORT_BUCKETS; ++b) out->edges[b] = double(lo) + (double(hi) - lo) * b / 100.0;
    for (auto& row : out->trials) row.assign(REPORT_BUCKETS, 0);
    for (uint32_t i = 0; i < n; ++i)
        for (int m = 0; m < 3; ++m) ++out->trials[m][report_bucket(results[i].estate[m], lo, hi)];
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
