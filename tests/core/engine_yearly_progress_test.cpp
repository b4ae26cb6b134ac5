// engine_yearly_progress_test.cpp: the progress of a run with the figures of
// every year covers the replays that find the places its windows missed, so
// the bar does not sit full while they play.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Simulation.h"
#include "engine_test_support.h"
#include "progress.h"
#include "test_support.h"
#include "yearly.h"

namespace {

struct Report {
    double fraction;
    uint32_t generator;  // the generator's state when it came
};

void record(double fraction, void* context) {
    static_cast<std::vector<Report>*>(context)->push_back({fraction, crt_rand_state()});
}

}  // namespace

using YearlyProgress = TempDirTest;

// Windows made too narrow to hold their places force replays. The trials of
// the main pass are played year by year on the generator itself, which the
// replays leave where the main pass left it: so the reports that come once
// the main pass is over are the ones made at the generator's final state.
// There is one for each replay, rising, and only the last reaches 1. The
// replays go the fast way when the plan allows it, year by year when it is
// too long for the fast way; each way reports its own.
TEST_F(YearlyProgress, ReplaysHaveTheirShareOfTheBar) {
    struct Case {
        const char* why;
        void (*plan)();
        unsigned least_replays;
    };
    const Case cases[] = {
        {"replays the fast way",
         [] {
             reset_plan();
             params.start_amount = 500000;
             params.mkt_return_avg1 = 5;
             params.mkt_return_range1 = 15;
             params.cat1_expense_amount_min = 20000;
             params.cat1_expense_amount_max = 30000;
             params.end_age = 75;
             params.num_sims = 3000;  // small enough for the year-by-year main pass
         },
         2},
        // More than 4096 years; the first expense doubles every year until
        // every later estate is -inf, as in the yearly tests' long plan.
        {"replays year by year",
         [] {
             mixed_plan(300);
             params.end_age = params.start_age + 4100;
             params.mkt_return_avg1 = 1;
             params.mkt_return_range1 = 12;
             params.mkt_return_avg2 = params.mkt_return_avg3 = 0;
             params.cat1_expense_inflation = 100;
             params.cat2_expense_inflation = params.cat3_expense_inflation = 0;
             params.soc_sec_use = false;
             crt_rand_set_state(2024);  // a start that needs two replays
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        crt_rand_reset();
        c.plan();
        yearly_set_windows(64, 0.001);
        std::vector<Report> reports;
        sims_set_progress(record, &reports);
        std::vector<YearFigures> years;
        const int rc = run_sims_years(&years);
        sims_set_progress(nullptr, nullptr);
        yearly_set_windows(0, 0);
        ASSERT_EQ(rc, 0);
        EXPECT_FALSE(sims_last_run_fast());
        const unsigned replays = yearly_last_replays();
        ASSERT_GE(replays, c.least_replays);
        const uint32_t end = crt_rand_state();

        std::vector<double> after_main;
        for (const Report& r : reports)
            if (r.generator == end) after_main.push_back(r.fraction);
        // The report that ends the main pass, then one for each replay.
        ASSERT_GE(after_main.size(), size_t(replays) + 1) << replays << " replays";
        EXPECT_LT(after_main.front(), 1.0);
        for (size_t i = 1; i < after_main.size(); ++i) EXPECT_GT(after_main[i], after_main[i - 1]);
        EXPECT_EQ(after_main.back(), 1.0);
        for (size_t i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i].fraction, reports[i - 1].fraction);
    }
}
