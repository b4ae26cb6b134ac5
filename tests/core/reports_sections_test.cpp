// reports_sections_test.cpp: the trial listing, the percentile tables, the
// mode summaries and the histogram, each against its whole expected text.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "crt.h"
#include "reports.h"
#include "reports_fixture.h"

namespace {

// Adds nothing to ReportsTest. The usual course of a test is make_run, install_run, capture a
// report, compare the text. After install_run, results refers to the elements of the local vector,
// not to a copy: tests sort through results and then look at run. So the vector must stay alive,
// and keep its storage, until the last report has been made.
class ReportSections : public ReportsTest {};

// Compares bytes, not values, so even two results that tie on estate may not change places
// unnoticed. The size is checked first, which keeps memcmp inside both arrays.
bool same_order(const std::vector<SimResult>& a, const std::vector<SimResult>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(SimResult)) == 0;
}

}  // namespace

// The expected files hold whole reports, so a change in spacing or in a heading fails here just as
// a wrong figure does. The cases vary the number of trials, the listing switch and ties.
TEST_F(ReportSections, PercentileTablesAndTrialListing) {
    struct Case {
        const char* what;
        const std::vector<Trial>* trials;
        bool detail;
        const char* expected;
    };
    const Case cases[] = {
        {"one trial, listing on", &ONE_TRIAL, true, "percentile_1_detail.txt"},
        {"four trials, listing off", &FOUR_TRIALS, false, "percentile_4.txt"},
        {"five trials, listing on", &FIVE_TRIALS, true, "percentile_5_detail.txt"},
        {"tied estates", &TIED_TRIALS, false, "percentile_ties.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SimResult> run = make_run(*c.trials);
        install_run(run);
        // Set for every case, since the cases turn the listing on and off in turn and the value
        // would otherwise carry over.
        params.detail_summary = c.detail;
        EXPECT_EQ(capture([&](FILE* f) { report_percentile(results, f); }), expected_report(c.expected));
        // Sorted in place: the same trials, last ordered by mode 2.
        for (size_t i = 1; i < run.size(); ++i) EXPECT_LE(run[i - 1].estate[2], run[i].estate[2]);
    }
}

// The median is one of the estates, not the average of the middle two. For four trials it is the
// third smallest, at index 4 / 2 = 2 when counted from 0.
TEST_F(ReportSections, ModeSummariesComputeTheMedians) {
    struct Case {
        const char* what;
        const std::vector<Trial>* trials;
        const char* expected;
    };
    const Case cases[] = {
        {"one trial", &ONE_TRIAL, "summaries_1.txt"},
        {"four trials: the third smallest", &FOUR_TRIALS, "summaries_4.txt"},
        {"five trials", &FIVE_TRIALS, "summaries_5.txt"},
        {"medians exactly 0", &TIED_TRIALS, "summaries_ties.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SimResult> run = make_run(*c.trials);
        install_run(run);
        EXPECT_EQ(capture([&](FILE* f) { report_summaries(summaries, results, f); }), expected_report(c.expected));
        // The flag is checked apart from the text because a median of 0 is a valid result, so the
        // value alone cannot tell whether it was computed.
        for (const ModeSummary& s : summaries) EXPECT_TRUE(s.median_known);
    }
}

// A second report of the same run reuses the medians without sorting, also
// when a median is exactly 0.
TEST_F(ReportSections, SecondReportReusesTheMedians) {
    struct Case {
        const char* what;
        const std::vector<Trial>* trials;
    };
    const Case cases[] = {{"four trials", &FOUR_TRIALS}, {"medians exactly 0", &TIED_TRIALS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SimResult> run = make_run(*c.trials);
        install_run(run);
        // This first report has to find the medians and is free to reorder run while doing so. It
        // leaves them in summaries for the second one.
        const std::string first = capture([&](FILE* f) { report_summaries(summaries, results, f); });

        const std::vector<SimResult> trial_order = make_run(*c.trials);
        // The sizes are equal, so the assignment copies into the storage run already has and
        // results still points at live elements. Swapping in another vector or growing run here
        // would break that link.
        run = trial_order;  // an order no sort by estate gives
        const std::string second = capture([&](FILE* f) { report_summaries(summaries, results, f); });
        EXPECT_EQ(second, first);
        EXPECT_TRUE(same_order(run, trial_order)) << "the second report sorted the results";
    }
}

TEST_F(ReportSections, KnownMediansArePrintedOnTheMeanLine) {
    std::vector<SimResult> run = make_run(FOUR_TRIALS);
    install_run(run);
    // The values show how cents are dropped: toward zero, not to the nearest dollar. So -0.9
    // prints as $0 with no minus sign, where rounding would give -1, and 1234.5 prints as $1,234.
    const float medians[3] = {0.0f, -0.9f, 1234.5f};
    for (int m = 0; m < 3; ++m) {
        summaries[m].median = medians[m];
        summaries[m].median_known = true;
    }
    const std::string text = capture([&](FILE* f) { report_summaries(summaries, results, f); });
    // The line labelled "Mean" carries the median. The search text runs on into the next heading,
    // "Mode1", which ties the figure to the block of mode 0; the next check does the same for mode
    // 1.
    EXPECT_NE(text.find("Avg  estate and end       $27,499\nMean estate and end            $0\n\nMode1"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Avg  estate and end       $24,824\nMean estate and end            $0\n\nMode2"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Mean estate and end        $1,234\n"), std::string::npos) << text;
}

TEST_F(ReportSections, SuccessRateIsTruncatedWholePercent) {
    struct Case {
        uint32_t successes, trials;
        const char* line;
    };
    // The percentage is cut, not rounded: 499 of 500 is 99.8 and prints 99, so 100% appears when
    // every trial succeeds. In the last case 100 * 50000000 is 5000000000; wrapped to 32 bits it
    // would be 705032704 and print 11% instead of 83%.
    const Case cases[] = {
        {431, 500, "\nMode0: 431 of 500 successes for 86% success rate.\n"},
        {499, 500, "\nMode0: 499 of 500 successes for 99% success rate.\n"},
        {500, 500, "\nMode0: 500 of 500 successes for 100% success rate.\n"},
        {0, 7, "\nMode0: 0 of 7 successes for 0% success rate.\n"},
        // 100 times the successes no longer fits 32 bits.
        {50000000, 60000000, "\nMode0: 50000000 of 60000000 successes for 83% success rate.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        params.num_sims = c.trials;
        // The closing true marks the median as known, so the report has no need of the trial
        // results and can be given a null pointer below.
        for (ModeSummary& s : summaries) s = ModeSummary{c.successes, 0, 0, 0, 0, true};
        const std::string text = capture([&](FILE* f) { report_summaries(summaries, nullptr, f); });
        // Compares just the opening line of the text. Should the report be shorter than that,
        // substr returns what there is and the comparison fails.
        EXPECT_EQ(text.substr(0, std::strlen(c.line)), c.line);
    }
}

// No trials: the tables have no rows and nothing divides by zero.
TEST_F(ReportSections, ZeroTrials) {
    params.num_sims = 0;
    params.detail_summary = true;
    // The medians are left unknown on purpose: with no trials and null results, the report must
    // not go looking for a middle element. The listing is on for the same reason.
    for (ModeSummary& s : summaries) s = ModeSummary{0, 0, 0, 0, 0, false};
    const std::string text = capture([&](FILE* f) {
        report_percentile(nullptr, f);
        report_summaries(summaries, nullptr, f);
    });
    EXPECT_EQ(text, expected_report("zero_trials.txt"));
}

TEST_F(ReportSections, HistogramSpreadAndSpreadsheet) {
    struct Case {
        const char* what;
        const std::vector<Trial>* trials;
        const char* spread;
        const char* csv;
    };
    // The cases cover a range that starts below zero, a highest estate that already is a whole
    // thousand and so needs no rounding up, and a lowest estate equal to the highest, where
    // rounding to thousands leaves a range of no width.
    const Case cases[] = {
        {"-23,456.7 to 1,976,543.2", &FIVE_TRIALS, "spread_5.txt", "histogram_5.csv"},
        {"512 to exactly 5,000", &TOP_TRIALS, "spread_top.txt", "histogram_top.csv"},
        {"every estate 7,000", &EQUAL_TRIALS, "spread_equal.txt", "histogram_equal.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SimResult> run = make_run(*c.trials);
        install_run(run);
        params.histogram = true;
        const std::string csv_path = (dir_ / "Histogram.csv").string();
        // Starts at a value the report is not expected to return, so the check for 0 proves that
        // the call inside the lambda ran and set it.
        int rc = -1;
        const std::string spread =
            capture([&](FILE* f) { rc = report_histogram(summaries, results, f, csv_path.c_str()); });
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(spread, expected_report(c.spread));
        const std::string csv = read_text(csv_path);
        EXPECT_EQ(csv, expected_report(c.csv));

        // Every end estate is counted once in its mode's row.
        const std::vector<HistogramRow> rows = histogram_rows(csv);
        // The table has 100 rows whatever the number of trials. The sums below then catch an
        // estate that was dropped or counted twice, which a wrong expected file could hide.
        ASSERT_EQ(rows.size(), 100u);
        for (int m = 0; m < 3; ++m) {
            uint32_t sum = 0;
            for (const HistogramRow& row : rows) sum += row.counts[m];
            EXPECT_EQ(sum, uint32_t(run.size())) << "mode " << m;
        }
    }
}

TEST_F(ReportSections, HistogramOffWritesNothing) {
    std::vector<SimResult> run = make_run(FIVE_TRIALS);
    install_run(run);
    params.histogram = false;
    // The old file is planted so that leaving it alone can be told apart from creating, emptying
    // or rewriting it.
    write_file(dir_ / "Histogram.csv", "old content\n");
    int rc = -1;
    const std::string spread = capture(
        [&](FILE* f) { rc = report_histogram(summaries, results, f, (dir_ / "Histogram.csv").string().c_str()); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(spread, "");
    EXPECT_EQ(read_text(dir_ / "Histogram.csv"), "old content\n");
}

TEST_F(ReportSections, HistogramFileErrors) {
    struct Case {
        const char* what;
        std::string path;
        int error;
    };
    // Opening a folder for writing gives a different error number on different platforms, hence
    // the named constant instead of a fixed one.
    std::vector<Case> cases = {{"missing folder", (dir_ / "no-such-folder" / "Histogram.csv").string(), ENOENT},
                               {"a folder", dir_.string(), FOLDER_OPEN_ERRNO}};
    cases.push_back({"no path at all", "", EINVAL});
    // On Linux this device opens normally and refuses the data with ENOSPC, so the case covers a
    // failure that comes after the file was opened. Where the device does not exist the case is
    // left out.
    if (std::filesystem::exists("/dev/full")) cases.push_back({"full disk", "/dev/full", ENOSPC});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SimResult> run = make_run(FIVE_TRIALS);
        install_run(run);
        params.histogram = true;
        // Without this, the message left by the previous case could satisfy the check when the
        // report sets none.
        crt_clear_error();
        int rc = -1;
        // EINVAL doubles as the mark of the case that passes a null pointer; the path stored in
        // that case is not used.
        const char* path = c.error == EINVAL ? nullptr : c.path.c_str();
        const std::string spread = capture([&](FILE* f) { rc = report_histogram(summaries, results, f, path); });
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(std::string(crt_last_error()), std::string("report file error: ") + std::strerror(c.error));
        EXPECT_EQ(spread, expected_report("spread_5.txt"));  // the spread is written before the file is made
    }
}

// Estates the summaries do not cover (or that are not numbers) are counted at
// the nearest end of the range, never outside the table.
// The histogram's range runs from the lowest end estate of any mode, down to
// a thousand, to the highest, up to a thousand: whichever mode holds them.
TEST_F(ReportSections, HistogramRangeSpansEveryMode) {
    for (int low = 0; low < 3; ++low)
        for (int high = 0; high < 3; ++high) {
            SCOPED_TRACE(::testing::Message() << "lowest in mode " << low << ", highest in mode " << high);
            // The filler estates, 500 to 1000, lie between the two extremes planted below, so they
            // cannot set either end of the range. The extremes sit in separate trials, which lets
            // one mode hold both.
            Trial a{1.0, {500, 600, 700}}, b{2.0, {800, 900, 1000}};
            a.estate[low] = -23456.7;
            b.estate[high] = 1976543.2;
            std::vector<SimResult> run = make_run({a, b});
            install_run(run);
            HistogramSpread sp;
            histogram_spread(summaries, results, num_results, &sp);
            // The low end goes down, away from zero: -23456.7 becomes -24000, where cutting the
            // digits would give -23000 and leave the estate outside. Likewise 1976543.2 goes up to
            // 1977000.
            EXPECT_EQ(sp.lo, -24000.0f);
            EXPECT_EQ(sp.hi, 1977000.0f);
        }
}

TEST_F(ReportSections, HistogramHoldsStrayEstatesInRange) {
    std::vector<SimResult> run = make_run({{1.0, {-5e6, 500, 1500}}, {2.0, {5e6, 2500, std::nan("")}}});
    install_run(run);
    params.histogram = true;
    // Replaces the range after install_run, so that the estates and the summaries disagree. With 0
    // to 3000 over 100 rows, each row is 30 wide.
    for (ModeSummary& s : summaries) {
        s.min = 0;
        s.max = 3000;
    }
    const std::string csv_path = (dir_ / "h.csv").string();
    capture([&](FILE* f) { EXPECT_EQ(report_histogram(summaries, results, f, csv_path.c_str()), 0); });
    const std::vector<HistogramRow> rows = histogram_rows(read_text(csv_path));
    ASSERT_EQ(rows.size(), 100u);
    // Row 0 takes the -5,000,000 of mode 0 and the NaN of mode 2; row 99 takes the 5,000,000 of
    // mode 0. For the rows in between, 500 / 30 = 16.7 gives row 16, 1500 / 30 = 50 gives row 50
    // and 2500 / 30 = 83.3 gives row 83.
    EXPECT_EQ(rows[0].counts, (std::vector<uint32_t>{1, 0, 1}));
    EXPECT_EQ(rows[99].counts, (std::vector<uint32_t>{1, 0, 0}));
    EXPECT_EQ(rows[16].counts, (std::vector<uint32_t>{0, 1, 0}));  // 500 of 0..3000
    EXPECT_EQ(rows[50].counts, (std::vector<uint32_t>{0, 0, 1}));  // 1500
    EXPECT_EQ(rows[83].counts, (std::vector<uint32_t>{0, 1, 0}));  // 2500
}
