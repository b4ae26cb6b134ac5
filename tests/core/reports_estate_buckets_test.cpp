// reports_estate_buckets_test.cpp: the end estates counted into buckets: with
// the report's range the very counts of the histogram file, with the chart's
// own range the counts of a plain scan over the edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "estate_buckets.h"
#include "reports.h"
#include "reports_fixture.h"

namespace {

class EstateBucketsTest : public ReportsTest {};

std::string printed(double edge) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%8.0f", edge);
    return buf;
}

// A spread of end estates: some far below zero, most in a wide band, a few
// far above, with ties.
std::vector<Trial> random_trials(uint32_t n, double lo, double hi, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> band(lo, hi);
    std::vector<Trial> trials;
    for (uint32_t i = 0; i < n; ++i) {
        Trial t{0.0, {band(gen), band(gen), band(gen)}};
        if (i % 17 == 3) t.estate[1] = t.estate[0];
        if (i % 29 == 5) t.estate[2] = std::round(t.estate[2] / 1000) * 1000;
        trials.push_back(t);
    }
    return trials;
}

}  // namespace

// With the plan's histogram on, the chart counts what the histogram file
// holds, bucket for bucket, and its edges print as the file's edges.
TEST_F(EstateBucketsTest, ReportRangeCountsAsTheHistogramFile) {
    struct Case {
        const char* what;
        std::vector<Trial> trials;
    };
    const Case cases[] = {
        {"one trial", ONE_TRIAL},
        {"four trials", FOUR_TRIALS},
        {"five trials, -23,456.7 to 1,976,543.2", FIVE_TRIALS},
        {"ties at zero", TIED_TRIALS},
        {"an estate at the top of the range", TOP_TRIALS},
        {"every estate the same thousand", EQUAL_TRIALS},
        {"2,000 trials across zero", random_trials(2000, -3e5, 2.5e6, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SimResult> run = make_run(c.trials);
        install_run(run);
        params.histogram = true;
        const std::string csv_path = (dir_ / "h.csv").string();
        capture([&](FILE* f) { EXPECT_EQ(report_histogram(summaries, results, f, csv_path.c_str()), 0); });
        const std::vector<HistogramRow> rows = histogram_rows(read_text(csv_path));
        ASSERT_EQ(rows.size(), 100u);

        EstateBuckets b;
        estate_buckets(results, uint32_t(run.size()), summaries, true, &b);
        EXPECT_TRUE(b.report_range);
        ASSERT_EQ(b.count, 100u);
        ASSERT_EQ(b.edges.size(), 101u);
        for (uint32_t i = 0; i < 100; ++i) {
            SCOPED_TRACE("bucket " + std::to_string(i));
            EXPECT_EQ(printed(b.edges[i]), rows[i].from);
            EXPECT_EQ(printed(b.edges[i + 1]), rows[i].to);
            for (int m = 0; m < 3; ++m) EXPECT_EQ(b.trials[m][i], rows[i].counts[m]) << "mode " << m;
        }
    }
}

// Without it: every estate sits in the bucket whose edges enclose it, found
// by a plain scan; the width is 1, 2 or 5 times a power of ten, the edges
// its multiples, the first at or below the smallest estate and the last
// above the largest; about sqrt(n) buckets.
TEST_F(EstateBucketsTest, ChartRangeAgainstAScanOfTheEdges) {
    struct Case {
        const char* what;
        std::vector<Trial> trials;
    };
    const Case cases[] = {
        {"one trial", ONE_TRIAL},
        {"five trials", FIVE_TRIALS},
        {"ties at zero", TIED_TRIALS},
        {"every estate the same", EQUAL_TRIALS},
        {"all below zero", random_trials(300, -9e5, -1e3, 1)},
        {"cents apart", random_trials(50, 10.0, 10.9, 2)},
        {"1,000 trials across zero", random_trials(1000, -2e5, 3e6, 3)},
        {"10,000 trials of millions", random_trials(10000, 1e6, 9e8, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SimResult> run = make_run(c.trials);
        const uint32_t n = uint32_t(run.size());
        install_run(run);
        EstateBuckets b;
        estate_buckets(run.data(), n, summaries, false, &b);
        EXPECT_FALSE(b.report_range);
        ASSERT_GE(b.count, 1u);
        ASSERT_LE(b.count, 51u);
        ASSERT_EQ(b.edges.size(), size_t(b.count) + 1);

        const double width = b.edges[1] - b.edges[0];
        double power = 1;
        while (power * 10 <= width) power *= 10;
        EXPECT_TRUE(width == power || width == 2 * power || width == 5 * power) << width;
        double lowest = run[0].estate[0], highest = run[0].estate[0];
        for (const SimResult& r : run)
            for (float e : r.estate) {
                lowest = std::min(lowest, double(e));
                highest = std::max(highest, double(e));
            }
        for (uint32_t i = 0; i <= b.count; ++i) EXPECT_EQ(b.edges[i], b.edges[0] + i * width);
        EXPECT_EQ(std::fmod(b.edges[0], width), 0.0);
        EXPECT_LE(b.edges[0], lowest);
        EXPECT_GT(b.edges[0] + width, lowest);
        EXPECT_GT(b.edges[b.count], highest);
        EXPECT_LE(b.edges[b.count - 1], highest);
        // Width as small as the rule allows: the next smaller one would need
        // more buckets than wanted.
        const uint32_t wanted = std::clamp(uint32_t(std::lround(std::sqrt(double(n)))), 10u, 50u);
        if (width > 1) {
            EXPECT_GT(highest - lowest, wanted * (width == power ? width / 2 : width * 0.4));
        }

        std::vector<uint32_t> scan[3];
        for (auto& row : scan) row.assign(b.count, 0);
        for (const SimResult& r : run)
            for (int m = 0; m < 3; ++m) {
                const double v = r.estate[m];
                uint32_t found = b.count;
                for (uint32_t i = 0; i < b.count; ++i)
                    if (b.edges[i] <= v && v < b.edges[i + 1]) found = i;
                ASSERT_LT(found, b.count) << v;
                ++scan[m][found];
            }
        for (int m = 0; m < 3; ++m) EXPECT_EQ(b.trials[m], scan[m]) << "mode " << m;
    }
}

// A range worked by hand: 100 trials wanting 10 buckets over -23,456.7 to
// 1,976,543.2 get a width of 200,000 from -200,000 to 2,000,000.
TEST_F(EstateBucketsTest, ChartRangeByHand) {
    std::vector<Trial> trials(100, Trial{0.0, {50000, 50000, 50000}});
    trials[10].estate[0] = -23456.7;
    trials[20].estate[2] = 1976543.2;
    trials[30].estate[1] = 199999.9f;  // just below an edge
    trials[40].estate[1] = 200000;     // on an edge: the bucket above it
    std::vector<SimResult> run = make_run(trials);
    install_run(run);
    EstateBuckets b;
    estate_buckets(run.data(), 100, summaries, false, &b);
    ASSERT_EQ(b.count, 11u);
    EXPECT_EQ(b.edges.front(), -200000.0);
    EXPECT_EQ(b.edges.back(), 2000000.0);
    EXPECT_EQ(b.trials[0], (std::vector<uint32_t>{1, 99, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(b.trials[1], (std::vector<uint32_t>{0, 99, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(b.trials[2], (std::vector<uint32_t>{0, 99, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

// Infinite and undefined estates stay out of the range and are held to its
// nearest end; a run of no trial has no bucket.
TEST_F(EstateBucketsTest, StrayEstatesAndNoTrial) {
    std::vector<SimResult> run =
        make_run({{0.0, {-INFINITY, 500, 1500}}, {0.0, {INFINITY, 2500, std::nan("")}}, {0.0, {0, 1000, 2000}}});
    install_run(run);
    EstateBuckets b;
    estate_buckets(run.data(), 3, summaries, false, &b);
    ASSERT_EQ(b.count, 6u);  // 0 to 2,500 over 10 wanted buckets: steps of 500
    EXPECT_EQ(b.edges.front(), 0.0);
    EXPECT_EQ(b.edges.back(), 3000.0);
    EXPECT_EQ(b.trials[0].front(), 2u);  // -inf and 0
    EXPECT_EQ(b.trials[0].back(), 1u);   // +inf
    EXPECT_EQ(b.trials[2].front(), 1u);  // not a number
    EXPECT_EQ(b.trials[1][5], 1u);

    estate_buckets(run.data(), 0, summaries, false, &b);
    EXPECT_EQ(b.count, 0u);
    EXPECT_TRUE(b.edges.empty());
    estate_buckets(run.data(), 0, summaries, true, &b);
    EXPECT_EQ(b.count, 0u);
    for (const auto& row : b.trials) EXPECT_TRUE(row.empty());
}
