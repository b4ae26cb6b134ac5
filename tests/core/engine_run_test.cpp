// engine_run_test.cpp: a run of many trials, its results, summaries and run log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Simulation.h"
#include "engine_test_support.h"
#include "test_support.h"

namespace {

// std::getline drops the newline and reports no extra line after a final one, so "a\nb\n" gives
// two entries and an empty log gives none. The line counts and line widths checked below depend on
// both.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Three years, fixed 1.5 % return, every band of mode 1 visible in the log.
void small_logged_plan() {
    // The plan begins from the defaults of reset_plan(), so a value left by an earlier test or
    // case cannot leak in. Ages 65 to 67 count at both ends, which makes the three years.
    reset_plan();
    params.start_amount = 10000;
    params.end_age = 67;
    params.mkt_return_avg1 = 1.5f;
    std::strcpy(params.cat1_expense_name, "Housing");
    // At 13 characters this name is longer than its 8-character log column, so the layout test
    // sees it cut to "Healthca", while the shorter names show the padding.
    std::strcpy(params.cat2_expense_name, "Healthcare123");
    std::strcpy(params.cat3_expense_name, "Food");
    // The three full amounts add up to 200 a year and the three minimums to 100, so full and
    // reduced spending are easy to tell apart in the log.
    params.cat1_expense_amount_max = 100;
    params.cat1_expense_amount_min = 60;
    params.cat2_expense_amount_max = 50;
    params.cat2_expense_amount_min = 30;
    params.cat3_expense_amount_max = 50;
    params.cat3_expense_amount_min = 10;
    params.num_sims = 2;
    params.logs = true;
    params.debug = true;
}

// A plan whose trials end far apart, some above and some below 0.
void spread_plan(uint32_t trials) {
    reset_plan();
    params.start_amount = 400000;
    params.end_age = 90;
    params.mkt_return_avg1 = 5;
    params.mkt_return_range1 = 25;
    params.cat1_expense_amount_max = 25000;
    params.cat1_expense_amount_min = 15000;
    params.cat1_expense_inflation = 3;
    params.soc_sec_use = true;
    // Income starts five years after the retirement age of 65, so the first years are paid from
    // the stash alone.
    params.soc_sec_age_start = 70;
    params.soc_sec_amt = 8000;
    params.num_sims = trials;
}

using RunSims = TempDirTest;

TEST_F(RunSims, RunLogLayout) {
    small_logged_plan();
    crt_rand_reset();
    ASSERT_EQ(run_sims(), 0);
    const std::string log = read_text("Debug.txt");
    // The whole log must match the stored file. The width checks that follow name the header line
    // at fault when a column changes.
    EXPECT_EQ(log, read_file(std::string(KV_TEST_DATA) + "/engine/run_log.txt"));
    const std::vector<std::string> lines = lines_of(log);
    // This has to be an ASSERT: the lines below index entries 0 to 3, which a shorter log would
    // not have.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0].size(), 205u);
    EXPECT_EQ(lines[1].size(), 205u);
    EXPECT_EQ(lines[2].size(), 214u);
    EXPECT_EQ(lines[3].size(), 214u);
    // Names cut to 8 characters, right-aligned.
    EXPECT_NE(lines[2].find(" Housing Healthca     Food    final "), std::string::npos);
}

TEST_F(RunSims, RunLogLinesPerTrialAndYear) {
    struct Case {
        const char* why;
        bool logs, debug;
        float rate;    // fixed rate of return
        // Ages 65 to 95 make 31 years. Each trial writes 4 header lines and 31 year lines under
        // logs, and 3 lines per middle-band year under debug. With both on that is 10 * (4 + 31 +
        // 93) = 1280 lines.
        size_t lines;  // 10 trials of 31 years
    };
    const Case cases[] = {
        {"year lines and headers", true, false, 1.5f, 10 * (4 + 31)},
        {"debug lines only, all years in the middle band", false, true, 1.5f, 10 * 31 * 3},
        {"debug only, never in the middle band", false, true, 5.0f, 0},
        {"both", true, true, 1.5f, 10 * (4 + 31 + 31 * 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        small_logged_plan();
        params.end_age = 95;
        params.num_sims = 10;
        params.logs = c.logs;
        params.debug = c.debug;
        params.mkt_return_avg1 = c.rate;
        // Mode 1 keeps 10000 invested only in the middle band; hold its return there.
        params.cat1_expense_inflation = 0;
        ASSERT_EQ(run_sims(), 0);
        // The file must exist even where no line is expected: the debug switch alone creates it.
        // As that case follows one with 930 lines, its count of 0 also shows that each run
        // replaces the log instead of appending to it.
        ASSERT_TRUE(std::filesystem::exists("Debug.txt"));
        const std::vector<std::string> lines = lines_of(read_text("Debug.txt"));
        EXPECT_EQ(lines.size(), c.lines);
        // After the 4 headers, indexes 4 to 34 are the 31 years of the first trial. With debug on,
        // other lines join them and these indexes no longer pick out year lines only.
        if (c.logs && !c.debug) {
            for (size_t i = 4; i < 35; ++i) EXPECT_EQ(lines[i].size(), 215u) << "line " << i;
        }
    }
}

TEST_F(RunSims, NoLogWithoutTheSwitches) {
    small_logged_plan();
    params.logs = params.debug = false;
    ASSERT_EQ(run_sims(), 0);
    EXPECT_FALSE(std::filesystem::exists("Debug.txt"));
    EXPECT_EQ(flog, nullptr);
}

TEST_F(RunSims, SummariesOfEdgeOutcomes) {
    struct Case {
        const char* why;
        // Full and minimum spending are both set to this value, so the choice of a band cannot
        // change the result. 1000 less 5 * 200 is exactly 0, which counts as a failure because
        // success needs an estate above 0.
        float start_amount, spend;  // returns 0, 5 years
        uint32_t trials;
        uint32_t successes[3];
        // Compared exactly, without a tolerance. 1000.01f is stored as 1000.010009765625, and
        // taking away 200 five times loses no bits, so 0.010009765625 remains.
        float end[3];
    };
    const Case cases[] = {
        // Mode 2 sets 2 years aside, so over 5 years it ends like mode 0.
        {"end estate exactly 0 fails", 1000, 200, 3, {0, 0, 0}, {0, 0, 0}},
        {"a cent above 0 succeeds", 1000.01f, 200, 2, {2, 2, 2}, {0.010009765625f, 0.010009765625f, 0.010009765625f}},
        {"all negative", 900, 200, 4, {0, 0, 0}, {-100, -100, -100}},
        {"one trial", 5000, 100, 1, {1, 1, 1}, {4500, 4500, 4500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        reset_plan();
        params.start_age = 70;
        params.end_age = 74;
        params.start_amount = c.start_amount;
        params.cat2_expense_amount_max = c.spend;
        params.cat2_expense_amount_min = c.spend;
        params.num_sims = c.trials;
        ASSERT_EQ(run_sims(), 0);
        ASSERT_EQ(num_results, c.trials);
        for (int m = 0; m < 3; ++m) {
            SCOPED_TRACE(m);
            EXPECT_EQ(summaries[m].successes, c.successes[m]);
            // With returns of 0 all trials are alike, so the minimum, maximum and average must
            // each equal the one end estate.
            EXPECT_EQ(summaries[m].min, c.end[m]);
            EXPECT_EQ(summaries[m].max, c.end[m]);
            EXPECT_EQ(summaries[m].avg, c.end[m]);
            EXPECT_EQ(results[0].estate[m], c.end[m]);
        }
    }
}

TEST_F(RunSims, ResultsInTrialOrderAndTheirSummaries) {
    spread_plan(200);
    crt_rand_set_state(12345);
    ASSERT_EQ(run_sims(), 0);
    // The state after the run is kept to show later that the run drew exactly as many random
    // numbers as 200 single trials.
    const uint32_t after = crt_rand_state();

    // The same trials, one by one, from the same generator state.
    crt_rand_set_state(12345);
    double sum[3] = {0, 0, 0};  // in trial order, rounded once at the end
    float lo[3], hi[3];
    uint32_t wins[3] = {0, 0, 0};
    for (uint32_t t = 0; t < 200; ++t) {
        SCOPED_TRACE(t);
        float e[3], avg;
        run_sim(e, &avg);
        EXPECT_EQ(results[t].avg_ror, avg);
        for (int m = 0; m < 3; ++m) {
            EXPECT_EQ(results[t].estate[m], e[m]);
            sum[m] += double(e[m]);
            wins[m] += e[m] > 0;
            // The first trial sets both bounds. Starting them from 0 would give a wrong maximum if
            // every estate were negative, and a wrong minimum if every one were positive.
            lo[m] = t == 0 ? e[m] : std::min(lo[m], e[m]);
            hi[m] = t == 0 ? e[m] : std::max(hi[m], e[m]);
        }
    }
    EXPECT_EQ(crt_rand_state(), after);
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(summaries[m].successes, wins[m]);
        EXPECT_EQ(summaries[m].min, lo[m]);
        EXPECT_EQ(summaries[m].max, hi[m]);
        EXPECT_EQ(summaries[m].avg, float(sum[m] / 200));
        // A run leaves the median at 0 and marks it as unknown, so a reader must check
        // median_known before using it.
        EXPECT_EQ(summaries[m].median, 0.0f);
        EXPECT_FALSE(summaries[m].median_known);
        // These last checks guard the test itself: each mode needs both successes and failures, or
        // the counts above would prove little.
        EXPECT_GT(wins[m], 0u);
        EXPECT_LT(wins[m], 200u);
        EXPECT_LT(lo[m], 0.0f);
    }
}

TEST_F(RunSims, RunsFollowOneAnother) {
    spread_plan(50);
    crt_rand_reset();
    ASSERT_EQ(run_sims(), 0);
    // A copy is needed because the next run writes over the results.
    const std::vector<SimResult> first(results, results + num_results);
    // A made-up median stands in for one worked out after the run, to show that the next run
    // clears it.
    summaries[0].median = 123;
    summaries[0].median_known = true;
    // A report sorts the results in place; the next run writes them in trial order.
    std::sort(results, results + num_results,
              [](const SimResult& a, const SimResult& b) { return a.estate[0] < b.estate[0]; });
    ASSERT_EQ(run_sims(), 0);
    EXPECT_EQ(summaries[0].median, 0.0f);
    EXPECT_FALSE(summaries[0].median_known);
    EXPECT_NE(std::memcmp(first.data(), results, first.size() * sizeof(SimResult)), 0)
        << "the generator runs on from run to run";
    crt_rand_reset();
    ASSERT_EQ(run_sims(), 0);
    EXPECT_EQ(std::memcmp(first.data(), results, first.size() * sizeof(SimResult)), 0)
        << "the same start gives the same trials";
}

// A failed run leaves the previous outcome as it was.
TEST_F(RunSims, FailuresKeepThePreviousOutcome) {
    struct Case {
        const char* why;
        uint32_t trials;
        bool logs, debug, log_is_directory;
        uint64_t memory_limit;
        uint32_t end_age;  // retirement at 65
        const char* message;
        const char* log;  // the run log's content afterwards, or null: not a file
    };
    // The cases keep a pointer into this string, so it must outlive them. The error text comes
    // from strerror because its wording and the error number for opening a folder differ between
    // platforms.
    const std::string no_file = std::string("Debug file error: ") + std::strerror(FOLDER_OPEN_ERRNO);
    const char* const no_year = "Simulation error: the ending age is below the retirement age";
    // The messages also fix the order of the checks. Trial count and ages come before the log is
    // opened, so those cases leave no file, even when the log could not have been created. Memory
    // for the results is claimed after that, so a logged run has "Malloc Error!" in its file.
    const Case cases[] = {
        {"no trials", 0, false, false, false, 0, 90, "Simulation error: the number of simulations is 0", nullptr},
        {"no trials, logged", 0, true, false, false, 0, 90, "Simulation error: the number of simulations is 0",
         nullptr},
        {"ending age one below the retirement age", 30, false, false, false, 0, 64, no_year, nullptr},
        {"ending age 0, logged: no run log", 30, true, true, false, 0, 0, no_year, nullptr},
        {"no year, with a run log that cannot be created", 30, true, false, true, 0, 64, no_year, nullptr},
        {"run log cannot be created", 30, true, false, true, 0, 90, no_file.c_str(), nullptr},
        {"debug log cannot be created", 30, false, true, true, 0, 90, no_file.c_str(), nullptr},
        {"no memory for the results", 3000, false, false, false, 1000, 90,
         "Simulation error: not enough memory for the results of every trial", nullptr},
        {"no memory for the results, logged", 3000, true, true, false, 1000, 90,
         "Simulation error: not enough memory for the results of every trial", "Malloc Error!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // An earlier case may have left a file or a folder under this name; remove_all clears
        // either.
        std::filesystem::remove_all("Debug.txt");
        spread_plan(40);
        crt_rand_reset();
        ASSERT_EQ(run_sims(), 0);
        // Marking the median makes a summary that was reset, or computed again, show up in the
        // comparison below.
        summaries[1].median = 77;
        summaries[1].median_known = true;
        const std::vector<SimResult> before(results, results + num_results);
        ModeSummary sums_before[3];
        std::memcpy(sums_before, summaries, sizeof summaries);
        const uint32_t state = crt_rand_state();

        if (c.log_is_directory) std::filesystem::create_directory("Debug.txt");
        params.num_sims = c.trials;
        params.end_age = c.end_age;
        params.logs = c.logs;
        params.debug = c.debug;
        sims_set_memory_limit(c.memory_limit);
        // Cleared first, so that a message from an earlier case cannot pass for this one.
        crt_clear_error();
        const int rc = run_sims();
        // The limit is lifted before any check, or it would also apply to the good run that opens
        // the next case.
        sims_set_memory_limit(0);

        EXPECT_EQ(rc, 1);
        EXPECT_STREQ(crt_last_error(), c.message);
        EXPECT_EQ(flog, nullptr);
        EXPECT_EQ(crt_rand_state(), state) << "no trial ran";
        // The count must still be 40, not the number of trials asked for, since it also bounds the
        // memcmp that follows.
        ASSERT_EQ(num_results, 40u);
        EXPECT_EQ(std::memcmp(before.data(), results, before.size() * sizeof(SimResult)), 0);
        EXPECT_EQ(std::memcmp(sums_before, summaries, sizeof summaries), 0);
        if (c.log) {
            EXPECT_EQ(read_text("Debug.txt"), c.log);
        } else if (!c.log_is_directory) {
            EXPECT_FALSE(std::filesystem::exists("Debug.txt"));
        }
    }
}

TEST(SuccessPercent, TruncatedAndNeverWrapping) {
    struct Case {
        uint32_t successes, trials;
        unsigned char expected;
    };
    // 431 of 500 is 86.2 and gives 86; no trials at all gives 0 instead of a division by zero.
    // 43000000 * 100 is above the 32-bit limit of 4294967295 and would wrap to about 5 million,
    // giving 0 instead of 99.
    const Case cases[] = {
        {431, 500, 86},
        {500, 500, 100},
        {0, 500, 0},
        {1, 3, 33},
        {2, 3, 66},
        {0, 0, 0},
        {43000000, 43000001, 99},
        {4294967295u, 4294967295u, 100},
        {4000000000u, 4294967295u, 93},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.successes << " of " << c.trials);
        EXPECT_EQ(success_percent(c.successes, c.trials), c.expected);
    }
}

TEST(SimsDone, ReleasesTheResults) {
    reset_plan();
    params.num_sims = 5;
    ASSERT_EQ(run_sims(), 0);
    ASSERT_NE(results, nullptr);
    // Both the pointer and the count are cleared, so no count is left that refers to released
    // results.
    sims_done();
    EXPECT_EQ(results, nullptr);
    EXPECT_EQ(num_results, 0u);
    sims_done();  // twice is harmless
    // A run after the release must get its memory anew. The last of the five results is read to
    // show that the array is whole.
    ASSERT_EQ(run_sims(), 0);
    EXPECT_EQ(num_results, 5u);
    EXPECT_EQ(results[4].estate[0], 100.0f);
}

}  // namespace
