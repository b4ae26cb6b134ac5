// reports_batch_grid_test.cpp: saving a batch's results also writes its grid
// of success rates beside the summary report, together with it or not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Simulation.h"
#include "crt.h"
#include "engine_test_support.h"
#include "reports.h"
#include "safe_write.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A small batch with both inflation and both social-security variations:
// twenty cells of distinct labels.
void run_small_batch(bool full_grid) {
    reset_plan();
    params.start_amount = 300000;
    params.cat1_expense_amount_min = 15000;
    params.cat1_expense_amount_max = 20000;
    params.cat1_expense_inflation = 3;
    params.mkt_return_avg1 = 5;
    params.mkt_return_range1 = 15;
    params.num_sims = 50;
    BatchDat = BatchParams{};
    BatchDat.Batch_Stash0 = 200000;
    BatchDat.Batch_Stash1 = 250000;
    BatchDat.Batch_Stash2 = 300000;
    BatchDat.Batch_Stash3 = 350000;
    BatchDat.Batch_Stash4 = 400000;
    BatchDat.AltCPI = 6;
    BatchDat.UseAltCPI1 = full_grid;
    BatchDat.BothSSIs = full_grid;
    ASSERT_EQ(run_batch(), 0);
}

using BatchGrid = TempDirTest;

}  // namespace

// The grid file: its name from the summary report's, its header, and one line
// per cell with the cell's number, quoted label and three rates, read back
// field by field against the grid in memory.
TEST_F(BatchGrid, WrittenBesideTheReport) {
    struct Case {
        const char* summary;
        const char* grid;
        bool full_grid;
    };
    const Case cases[] = {
        {"Summary.txt", "Summary grid.csv", true},
        {"Lean summary.txt", "Lean summary grid.csv", false},
        {"report", "report grid.csv", true},
        {"out/run.v2.txt", "out/run.v2 grid.csv", false},
    };
    fs::create_directory("out");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        run_small_batch(c.full_grid);
        std::snprintf(params.SummaryFile, sizeof params.SummaryFile, "%s", c.summary);
        const std::string plan = (dir_ / "plan.ini").string();
        crt_clear_error();
        ASSERT_EQ(save_batch_results(plan.c_str()), 0) << crt_last_error();
        EXPECT_TRUE(fs::exists(dir_ / c.summary));
        const std::vector<std::string> lines = lines_of(read_text((dir_ / c.grid).string()));
        const int cells = c.full_grid ? 20 : 5;
        ASSERT_EQ(int(lines.size()), 1 + cells);
        EXPECT_EQ(lines[0], "cell,label,mode0,mode1,mode2");
        for (int i = 0; i < cells; ++i) {
            SCOPED_TRACE(lines[i + 1]);
            const std::string& line = lines[i + 1];
            const size_t open = line.find(",\""), close = line.rfind("\",");
            ASSERT_NE(open, std::string::npos);
            ASSERT_NE(close, std::string::npos);
            EXPECT_EQ(line.substr(0, open), std::to_string(i + 1));
            EXPECT_EQ(line.substr(open + 2, close - open - 2), std::string(batch_results[i].label));
            int r0 = -1, r1 = -1, r2 = -1;
            ASSERT_EQ(std::sscanf(line.c_str() + close + 2, "%d,%d,%d", &r0, &r1, &r2), 3);
            EXPECT_EQ(r0, batch_results[i].success_rate[0]);
            EXPECT_EQ(r1, batch_results[i].success_rate[1]);
            EXPECT_EQ(r2, batch_results[i].success_rate[2]);
        }
    }
    sims_done();
}

// A grid that cannot be written keeps the reports out as well: the earlier
// summary, histogram and grid files stay as they were. Saving the results of
// a single run writes no grid.
TEST_F(BatchGrid, WholeOrNothingWithTheReports) {
    run_small_batch(true);
    params.histogram = true;
    const std::string plan = (dir_ / "plan.ini").string();
    write_file("Summary.txt", "old summary\n");
    write_file("Histogram.csv", "old histogram\n");
    write_file("Summary grid.csv", "old grid\n");
    safe_write_fail_after("grid.csv", 0);
    crt_clear_error();
    EXPECT_EQ(save_batch_results(plan.c_str()), 2);
    safe_write_fail_after(nullptr, 0);
    EXPECT_EQ(std::string(save_results_file()), (dir_ / "Summary grid.csv").string());
    EXPECT_EQ(read_text("Summary.txt"), "old summary\n");
    EXPECT_EQ(read_text("Histogram.csv"), "old histogram\n");
    EXPECT_EQ(read_text("Summary grid.csv"), "old grid\n");

    fs::remove("Summary grid.csv");
    ASSERT_EQ(save_results(plan.c_str()), 0);
    EXPECT_NE(read_text("Summary.txt"), "old summary\n");
    EXPECT_FALSE(fs::exists("Summary grid.csv"));
    sims_done();
}

// After a batch the summary report shows the plan's own inputs but the last
// variation's figures, and says which variation that is, right after the
// inputs; after a single run it says nothing of the kind.
TEST_F(BatchGrid, TheReportNamesTheVariationItsFiguresBelongTo) {
    const std::string plan = (dir_ / "plan.ini").string();
    for (bool full_grid : {true, false}) {
        SCOPED_TRACE(full_grid);
        run_small_batch(full_grid);
        const int last = full_grid ? 19 : 4;
        const std::string line = std::string("Figures below: the last variation, ") + batch_results[last].label + ".";
        ASSERT_EQ(save_batch_results(plan.c_str()), 0) << crt_last_error();
        const std::vector<std::string> lines = lines_of(read_text(dir_ / "Summary.txt"));
        const auto at = std::find(lines.begin(), lines.end(), line);
        ASSERT_NE(at, lines.end()) << line;
        // Between the inputs (their closing rule and a blank line) and the figures.
        ASSERT_GE(at - lines.begin(), 2);
        EXPECT_EQ(*(at - 1), "");
        EXPECT_EQ(*(at - 2), "================================");
        EXPECT_LT(at, std::find(lines.begin(), lines.end(), "Percentiles (normal):"));
    }
    ASSERT_EQ(run_sims(), 0);
    ASSERT_EQ(save_results(plan.c_str()), 0);
    EXPECT_EQ(read_text(dir_ / "Summary.txt").find("Figures below"), std::string::npos);
    sims_done();
}
