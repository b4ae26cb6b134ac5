// reports_params_info_test.cpp: the source information block of the summary.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "params.h"
#include "reports_fixture.h"

// Each test sets the global plan, lets write_params print it into a temporary stream through
// capture, and checks the text. The writer gets nothing but the stream, so the values reach it
// through globals. These are plain TESTs without the ReportsTest fixture, so each one calls
// init_params itself.
TEST(SourceInformation, DefaultRecords) {
    init_params();
    // The whole text is compared, so a changed label, space or line order fails too.
    // expected_report reports a missing or empty file, so two empty texts cannot pass unnoticed.
    EXPECT_EQ(capture(write_params), expected_report("params_default.txt"));
}

TEST(SourceInformation, EveryFieldInItsForm) {
    init_params();
    params.start_amount = float(999.99);  // truncated, not rounded
    params.start_year = 2031;
    params.start_age = 60;
    params.end_age = 100;
    params.mkt_return_avg1 = 7;
    params.mkt_return_range1 = 12.5;
    params.age_ror_phase2 = 70;
    params.mkt_return_avg2 = -3.25;
    params.mkt_return_range2 = 10;
    params.age_ror_phase3 = 80;
    params.mkt_return_avg3 = 4.125;
    params.mkt_return_range3 = 0.5;
    std::strcpy(params.cat1_expense_name, "Housing");
    params.cat1_expense_amount_min = 18000;
    params.cat1_expense_amount_max = float(24000.75);
    params.cat1_expense_inflation = 7;
    std::strcpy(params.cat2_expense_name, "Travel and leisure");
    params.cat2_expense_amount_min = float(1234567.5);
    params.cat2_expense_amount_max = 2000000;
    params.cat2_expense_inflation = 2.5;
    // A NUL in the first byte makes the name empty, the shortest a name can be.
    params.cat3_expense_name[0] = '\0';
    params.cat3_expense_amount_min = 0;
    params.cat3_expense_amount_max = float(999.99);
    params.cat3_expense_inflation = 12.25;
    params.soc_sec_age_start = 7;
    params.soc_sec_amt = float(31415.9);
    params.soc_sec_inflation = 1.75;
    params.soc_sec_use = true;
    params.num_sims = 10000;
    params.logs = true;
    params.detail_summary = true;
    params.histogram = true;
    params.debug = true;
    std::strcpy(params.SummaryFile, "My summary.txt");
    std::strcpy(params.HistogramFile, "spread.csv");
    BatchDat.Batch_Stash0 = 750000;
    BatchDat.Batch_Stash1 = float(800000.5);
    BatchDat.Batch_Stash2 = 850000;
    BatchDat.Batch_Stash3 = -1.5;
    BatchDat.Batch_Stash4 = 1000000;
    BatchDat.AltCPI = 3.5;
    // On, off, on: flag 2 printed from either neighbour would show.
    BatchDat.UseAltCPI1 = true;
    BatchDat.UseAltCPI2 = false;
    BatchDat.UseAltCPI3 = true;
    BatchDat.BothSSIs = true;
    EXPECT_EQ(capture(write_params), expected_report("params_custom.txt"));
    // EXPECT_EQ does not leave the test when it fails, so the defaults are restored either way.
    init_params();
}

// A name buffer without its NUL shows what it holds and not the field after it.
TEST(SourceInformation, NameWithoutTerminatorStaysInItsBuffer) {
    init_params();
    // Fills the last byte as well, so no NUL is left to stop a plain string print.
    std::memset(params.cat2_expense_name, 'x', sizeof params.cat2_expense_name);
    std::memset(params.SummaryFile, 's', sizeof params.SummaryFile);
    const std::string text = capture(write_params);
    // The newline and the next label must follow the 19th x directly, so a byte too many or too
    // few fails.
    EXPECT_NE(text.find("cat2_expense_name....... " + std::string(19, 'x') + "\ncat2_expense_amount_min."),
              std::string::npos);
    EXPECT_NE(text.find("Summary file............ " + std::string(259, 's') + "\nHistogram file"), std::string::npos);
    init_params();
}
