// engine_batch_test.cpp: the batch run over variations of the plan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "Simulation.h"
#include "engine_test_support.h"
#include "test_support.h"

namespace {

void batch_plan() {
    reset_plan();
    params.start_amount = 3000;
    params.cat1_expense_amount_max = 100;
    params.cat1_expense_amount_min = 50;
    params.cat1_expense_inflation = 10;
    params.cat2_expense_amount_max = 1000;
    params.cat2_expense_amount_min = 400;
    params.cat2_expense_inflation = 2;
    params.num_sims = 4;
    BatchDat.Batch_Stash0 = 1000;
    BatchDat.Batch_Stash1 = 2000;
    BatchDat.Batch_Stash2 = 3000;
    BatchDat.Batch_Stash3 = 4000;
    BatchDat.Batch_Stash4 = 5000;
    BatchDat.AltCPI = 5;
}

std::string label_of(int cell) { return batch_results[cell].label; }

using RunBatch = TempDirTest;

TEST_F(RunBatch, GridOrderLabelsAndFile) {
    batch_plan();
    BatchDat.UseAltCPI2 = true;
    BatchDat.BothSSIs = true;
    const SimParams before = params;
    ASSERT_EQ(run_batch(), 0);
    EXPECT_EQ(nbatchc, 2);
    EXPECT_EQ(nbatchs, 2);
    // Cell (r * nbatchc + k) * nbatchs + s; only category 2 takes the
    // alternate rate, so every label shows category 1's own 10 %.
    for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 2; ++k)
            for (int s = 0; s < 2; ++s) {
                const int cell = (r * 2 + k) * 2 + s;
                SCOPED_TRACE(cell);
                const std::string expected = "Retire in " + std::to_string(2028 + r) + ", Age " +
                                             std::to_string(63 + r) + ", CPI 10.00%, " + (s ? '+' : '-') + "SSI";
                EXPECT_EQ(label_of(cell), expected);
            }
    EXPECT_EQ(read_text("Batch.txt"), read_file(std::string(KV_TEST_DATA) + "/engine/batch_grid.txt"));
    EXPECT_EQ(std::memcmp(&before, &params, sizeof params), 0) << "params restored";
}

TEST_F(RunBatch, GridShapes) {
    struct Case {
        const char* why;
        bool alt1, alt2, alt3, both;
        unsigned char c, s;
        const char* ssi;  // how the first label ends
    };
    const Case cases[] = {
        {"no variation", false, false, false, false, 1, 1, "-SSI"},
        {"alternate rate for category 3", false, false, true, false, 2, 1, "-SSI"},
        {"with and without social security", false, false, false, true, 1, 2, "-SSI"},
        {"everything", true, true, true, true, 2, 2, "-SSI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        batch_plan();
        BatchDat.UseAltCPI1 = c.alt1;
        BatchDat.UseAltCPI2 = c.alt2;
        BatchDat.UseAltCPI3 = c.alt3;
        BatchDat.BothSSIs = c.both;
        ASSERT_EQ(run_batch(), 0);
        EXPECT_EQ(nbatchc, c.c);
        EXPECT_EQ(nbatchs, c.s);
        int lines = 0;
        for (char ch : read_text("Batch.txt")) lines += ch == '\n';
        EXPECT_EQ(lines, 5 * c.c * c.s);
        EXPECT_EQ(label_of(0), std::string("Retire in 2028, Age 63, CPI 10.00%, ") + c.ssi);
    }
}

TEST_F(RunBatch, AlternateRateOfCategoryOneShowsInTheLabel) {
    batch_plan();
    BatchDat.UseAltCPI1 = true;
    BatchDat.AltCPI = 2.5f;
    ASSERT_EQ(run_batch(), 0);
    EXPECT_EQ(label_of(0), "Retire in 2028, Age 63, CPI 10.00%, -SSI");
    EXPECT_EQ(label_of(1), "Retire in 2028, Age 63, CPI  2.50%, -SSI");
}

TEST_F(RunBatch, SocialSecuritySwitchKeptWithoutBothVariations) {
    for (bool use : {false, true}) {
        SCOPED_TRACE(use);
        batch_plan();
        params.soc_sec_use = use;
        ASSERT_EQ(run_batch(), 0);
        for (int cell = 0; cell < 5; ++cell) EXPECT_EQ(label_of(cell).substr(36), use ? "+SSI" : "-SSI");
        EXPECT_EQ(params.soc_sec_use, use);
    }
}

TEST_F(RunBatch, RowsRetireLaterWithFewerYears) {
    // No return, 100 a year to age 95: 33 years from 63 down to 29 from 67.
    // A stash of 3000 lasts only from 67 on; from 66 it ends at exactly 0.
    reset_plan();
    params.cat1_expense_amount_max = params.cat1_expense_amount_min = 100;
    params.num_sims = 3;
    BatchDat.Batch_Stash0 = BatchDat.Batch_Stash1 = BatchDat.Batch_Stash2 = BatchDat.Batch_Stash3 =
        BatchDat.Batch_Stash4 = 3000;
    ASSERT_EQ(run_batch(), 0);
    const unsigned char expected[5] = {0, 0, 0, 0, 100};
    for (int r = 0; r < 5; ++r)
        for (int m = 0; m < 3; ++m) EXPECT_EQ(batch_results[r].success_rate[m], expected[r]) << r << " " << m;
    EXPECT_EQ(summaries[0].max, 100.0f) << "the last cell's run is left in the summaries";
}

TEST_F(RunBatch, RatesTruncated) {
    // Seven trials, and a stash with which every mode of the last cell has
    // successes whose rate has a fraction of at least a half (2 of 7 is
    // 28.57 %, 3 of 7 is 42.86 %): rounding would give another rate.
    batch_plan();
    params.mkt_return_avg1 = 4;
    params.mkt_return_range1 = 30;
    params.num_sims = 7;
    for (float& s : {std::ref(BatchDat.Batch_Stash0), std::ref(BatchDat.Batch_Stash1), std::ref(BatchDat.Batch_Stash2),
                     std::ref(BatchDat.Batch_Stash3), std::ref(BatchDat.Batch_Stash4)})
        s = 36000;
    crt_rand_reset();
    ASSERT_EQ(run_batch(), 0);
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        const uint32_t ok = summaries[m].successes;  // the last cell's run
        ASSERT_GE(ok * 100 % 7 * 2, 7u) << ok << " successes: truncating and rounding give the same rate";
        EXPECT_EQ(batch_results[4].success_rate[m], ok * 100 / 7);
    }
}

TEST_F(RunBatch, LaterSmallerGridKeepsOldLabels) {
    batch_plan();
    BatchDat.UseAltCPI3 = true;
    BatchDat.BothSSIs = true;
    ASSERT_EQ(run_batch(), 0);
    const std::string old_label = label_of(19);
    BatchDat.UseAltCPI3 = BatchDat.BothSSIs = false;
    params.start_year = 2040;
    ASSERT_EQ(run_batch(), 0);
    EXPECT_EQ(label_of(4), "Retire in 2042, Age 67, CPI 10.00%, -SSI");
    for (int cell = 5; cell < NBATCH; ++cell) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(batch_results[cell].success_rate[0] | batch_results[cell].success_rate[1] |
                      batch_results[cell].success_rate[2],
                  0);
    }
    EXPECT_EQ(label_of(19), old_label);
}

TEST_F(RunBatch, LongLabelsAreCut) {
    batch_plan();
    params.start_year = 123456;
    params.cat1_expense_inflation = 1e11f;
    params.cat1_expense_amount_max = params.cat1_expense_amount_min = 0;
    ASSERT_EQ(run_batch(), 0);
    const std::string whole = "Retire in 123454, Age 63, CPI 99999997952.00%, -SSI";
    EXPECT_EQ(label_of(0), whole.substr(0, 49));
    EXPECT_EQ(read_text("Batch.txt").substr(0, whole.size() + 1), whole + " ");
}

TEST_F(RunBatch, BatchFileThatCannotBeCreated) {
    batch_plan();
    params.cat1_expense_amount_max = params.cat2_expense_amount_max = 0;  // every trial keeps its stash
    params.cat1_expense_amount_min = params.cat2_expense_amount_min = 0;
    std::filesystem::create_directory("Batch.txt");
    crt_clear_error();
    ASSERT_EQ(run_batch(), 0);
    EXPECT_EQ(std::string(crt_last_error()), std::string("Batch file error: ") + std::strerror(FOLDER_OPEN_ERRNO));
    EXPECT_EQ(label_of(4), "Retire in 2032, Age 67, CPI 10.00%, -SSI");
    EXPECT_EQ(batch_results[4].success_rate[0], 100);
}

// Every row keeps the plan's ending age, so a plan near its end has no year
// to run in its later rows: those cells fail, and each shows the rates of the
// last run that completed. Every cell is still listed in Batch.txt.
TEST_F(RunBatch, PlanNearItsEndFailsInItsLaterRows) {
    struct Case {
        uint32_t end_age;  // retirement at 65, so the rows retire at 63 to 67
        int first_failed_row;
    };
    const Case cases[] = {{67, 5}, {66, 4}, {65, 3}, {63, 1}, {62, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end_age);
        sims_done();
        batch_plan();
        params.mkt_return_range1 = 100;  // one to three years that succeed now and then
        params.num_sims = 200;
        params.end_age = c.end_age;
        BatchDat.BothSSIs = true;
        const SimParams before = params;
        crt_clear_error();
        EXPECT_EQ(run_batch(), c.first_failed_row < 5 ? 1 : 0);
        EXPECT_STREQ(crt_last_error(),
                     c.first_failed_row < 5 ? "Simulation error: the ending age is below the retirement age" : "");
        const int first_failed = 2 * c.first_failed_row;
        if (first_failed > 0) {
            // The last cell that ran; when cells after it failed, its rates
            // are neither all 0 nor all 100, so taking them over shows.
            const unsigned char* last = batch_results[first_failed - 1].success_rate;
            if (first_failed < 10) {
                EXPECT_TRUE((last[0] % 100) || (last[1] % 100) || (last[2] % 100));
            }
            for (int m = 0; m < 3; ++m) EXPECT_EQ(success_percent(summaries[m].successes, num_results), last[m]);
        }
        for (int cell = first_failed; cell < 10; ++cell)
            for (int m = 0; m < 3; ++m) {
                const unsigned char want = first_failed > 0 ? batch_results[first_failed - 1].success_rate[m] : 0;
                EXPECT_EQ(batch_results[cell].success_rate[m], want) << cell << " " << m;
            }
        EXPECT_EQ(label_of(9), "Retire in 2032, Age 67, CPI 10.00%, +SSI");
        const std::string list = read_text("Batch.txt");
        EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 10);
        EXPECT_EQ(std::memcmp(&before, &params, sizeof params), 0) << "params restored";
    }
}

// A failed cell shows the rates of the last run that completed.
TEST_F(RunBatch, FailedCells) {
    struct Case {
        const char* why;
        bool earlier_run;
        uint32_t trials;
        bool log_blocked;
        unsigned char rate;
    };
    const Case cases[] = {
        {"no trials, nothing run before", false, 0, false, 0},
        {"no trials after a run", true, 0, false, 100},
        {"run log blocked after a run", true, 4, true, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::filesystem::remove_all("Debug.txt");
        sims_done();
        reset_plan();
        if (c.earlier_run) {
            params.num_sims = 10;  // every trial keeps its 100
            ASSERT_EQ(run_sims(), 0);
        }
        batch_plan();  // every cell would fail in every mode
        BatchDat.Batch_Stash0 = BatchDat.Batch_Stash1 = BatchDat.Batch_Stash2 = BatchDat.Batch_Stash3 =
            BatchDat.Batch_Stash4 = 0;
        params.num_sims = c.trials;
        params.logs = c.log_blocked;
        if (c.log_blocked) std::filesystem::create_directory("Debug.txt");
        const SimParams before = params;
        EXPECT_EQ(run_batch(), 1);
        for (int cell = 0; cell < 5; ++cell)
            for (int m = 0; m < 3; ++m) EXPECT_EQ(batch_results[cell].success_rate[m], c.rate) << cell;
        EXPECT_EQ(std::memcmp(&before, &params, sizeof params), 0) << "params restored";
    }
}

}  // namespace
