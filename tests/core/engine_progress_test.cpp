// engine_progress_test.cpp: progress reports of runs, batches and solves, and
// cancelling them at any point with every record and file left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Simulation.h"
#include "engine_test_support.h"
#include "progress.h"
#include "solve.h"
#include "test_support.h"
#include "yearly.h"

namespace {

// Records every report and asks for a stop at the first that reaches stop_from.
struct Recorder {
    std::vector<double> fractions;
    double stop_from = 2;   // above 1: never
    size_t stopped_at = 0;  // the report that asked for the stop, from 1
};

void record(double fraction, void* context) {
    Recorder* r = static_cast<Recorder*>(context);
    r->fractions.push_back(fraction);
    if (r->stopped_at == 0 && fraction >= r->stop_from) {
        sims_request_stop();
        r->stopped_at = r->fractions.size();
    }
}

// A plan of 31 years whose three modes neither all fail nor all succeed.
void busy_plan(uint32_t trials) {
    reset_plan();
    params.start_amount = 900000;
    params.start_age = 65;
    params.end_age = 95;
    params.mkt_return_avg1 = 6;
    params.mkt_return_range1 = 14;
    params.age_ror_phase2 = 75;
    params.mkt_return_avg2 = 4;
    params.mkt_return_range2 = 9;
    params.cat1_expense_amount_min = 25000;
    params.cat1_expense_amount_max = 34000;
    params.cat1_expense_inflation = 3;
    params.cat2_expense_amount_min = 4000;
    params.cat2_expense_amount_max = 12000;
    params.cat2_expense_inflation = 2;
    params.soc_sec_use = true;
    params.soc_sec_age_start = 70;
    params.soc_sec_amt = 15000;
    params.num_sims = trials;
    BatchDat.Batch_Stash0 = 800000;
    BatchDat.Batch_Stash1 = 850000;
    BatchDat.Batch_Stash2 = 900000;
    BatchDat.Batch_Stash3 = 950000;
    BatchDat.Batch_Stash4 = 1000000;
    BatchDat.AltCPI = 5;
    BatchDat.UseAltCPI1 = true;
    BatchDat.BothSSIs = false;
}

std::vector<YearFigures> figures;
int run_with_figures() { return run_sims_years(&figures); }

SolveResult solved;
int solve_stash() { return solve(SOLVE_STASH, 900, SOLVE_ALL_MODES, &solved); }
int solve_horizon() { return solve(SOLVE_HORIZON, 855, SOLVE_ALL_MODES, &solved); }

// One piece of work as a test drives it: the plan and settings it runs
// with, and the call.
struct Work {
    const char* why;
    std::function<void()> setup;
    int (*call)();
    unsigned threads;
    bool logged;          // writes the run log
    bool last_report_in;  // the last report comes from inside the work, not from its completion
};

std::vector<Work> works() {
    return {
        {"fast run, one thread", [] { busy_plan(30000); }, run_sims, 1, false, true},
        {"fast run, two threads", [] { busy_plan(30000); }, run_sims, 2, false, true},
        {"year-by-year run",
         [] {
             busy_plan(2500);
             params.end_age = 120;  // 56 years a trial
         },
         run_sims, 0, false, true},
        {"logged run",
         [] {
             busy_plan(600);
             params.logs = true;
         },
         run_sims, 0, true, true},
        {"fast run with the figures of every year", [] { busy_plan(200000); }, run_with_figures, 2, false, true},
        {"logged run with the figures of every year",
         [] {
             busy_plan(600);
             params.logs = true;
         },
         run_with_figures, 0, true, false},
        {"batch", [] { busy_plan(8000); }, run_batch, 1, false, false},
        {"logged batch",
         [] {
             busy_plan(300);
             params.debug = true;
         },
         run_batch, 0, true, false},
        {"solve for the stash", [] { busy_plan(8000); }, solve_stash, 1, false, false},
        {"solve for the horizon", [] { busy_plan(8000); }, solve_horizon, 1, false, false},
    };
}

// The files in the current folder, by name, sorted.
std::vector<std::string> files_here() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Progress : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        sims_clear_stop();
    }
    void TearDown() override {
        sims_set_progress(nullptr, nullptr);
        sims_clear_stop();
        sims_set_threads(0);
        TempDirTest::TearDown();
    }

    // The program as a test finds it: an earlier run's results, an earlier
    // batch's grid, and earlier files in the current folder.
    void earlier_state(const Work& w) {
        sims_set_progress(nullptr, nullptr);
        sims_clear_stop();
        crt_rand_reset();
        busy_plan(500);
        BatchDat.UseAltCPI1 = false;
        BatchDat.BothSSIs = true;
        ASSERT_EQ(run_batch(), 0);
        ASSERT_EQ(run_sims(), 0);
        write_file("Batch.txt", "an earlier list\n");
        write_file("Debug.txt", "an earlier log\n");
        w.setup();
        sims_set_threads(w.threads);
    }
};

TEST_F(Progress, RisesToOneAndNeverFalls) {
    for (const Work& w : works()) {
        SCOPED_TRACE(w.why);
        earlier_state(w);
        Recorder r;
        sims_set_progress(record, &r);
        ASSERT_EQ(w.call(), 0);
        sims_set_progress(nullptr, nullptr);
        ASSERT_GE(r.fractions.size(), 3u) << "reports along the way";
        EXPECT_GT(r.fractions.front(), 0.0);
        for (size_t i = 1; i < r.fractions.size(); ++i) EXPECT_GT(r.fractions[i], r.fractions[i - 1]) << i;
        EXPECT_EQ(r.fractions.back(), 1.0);
    }
}

TEST_F(Progress, SameOutcomeWithAndWithoutReports) {
    busy_plan(30000);
    crt_rand_reset();
    ASSERT_EQ(run_sims(), 0);
    const std::vector<SimResult> without(results, results + num_results);
    crt_rand_reset();
    Recorder r;
    sims_set_progress(record, &r);
    ASSERT_EQ(run_sims(), 0);
    EXPECT_FALSE(r.fractions.empty());
    EXPECT_EQ(std::memcmp(without.data(), results, without.size() * sizeof(SimResult)), 0);
}

// Cancelled at the first report, half way and at the last report that comes
// from inside the work, a piece of work leaves every record, the generator
// and every file as they were (a run log then ends saying so); cleared, the
// same work then gives what it gives uncancelled.
TEST_F(Progress, CancelledAnywhereLeavesEverythingAsItWas) {
    for (const Work& w : works()) {
        SCOPED_TRACE(w.why);
        // The uncancelled work: how many reports, what it leaves, its run log.
        earlier_state(w);
        Recorder full;
        sims_set_progress(record, &full);
        ASSERT_EQ(w.call(), 0);
        const EngineState done = engine_state();
        const std::string done_log = read_text("Debug.txt");
        const size_t calls = full.fractions.size();
        ASSERT_GE(calls, 3u);

        // The last report from inside the work: a run's last chunk reports 1,
        // a batch or a solve may report 1 only once it has finished.
        const double last = w.last_report_in ? 1.0 : full.fractions[calls - 2];
        for (double stop_from : {0.0, 0.5, last}) {
            SCOPED_TRACE(::testing::Message() << "stop at the report of " << stop_from);
            earlier_state(w);
            const EngineState before = engine_state();
            Recorder r;
            r.stop_from = stop_from;
            sims_set_progress(record, &r);
            EXPECT_EQ(w.call(), 2);
            if (w.threads <= 1) {
                EXPECT_EQ(r.fractions.size(), r.stopped_at) << "no report after the stop";
            }
            expect_state_is(before);
            EXPECT_EQ(read_text("Batch.txt"), "an earlier list\n");
            EXPECT_EQ(files_here(), (std::vector<std::string>{"Batch.txt", "Debug.txt"})) << "no file left over";
            const std::string log = read_text("Debug.txt");
            if (w.logged) {
                // The lines of the trials played so far, then the word.
                const std::string end = "Run cancelled.\n";
                ASSERT_GE(log.size(), end.size());
                EXPECT_EQ(log.substr(log.size() - end.size()), end);
                const std::string played = log.substr(0, log.size() - end.size());
                if (std::string(w.why).rfind("logged run", 0) == 0) {
                    EXPECT_EQ(done_log.substr(0, played.size()), played);
                }
            } else {
                EXPECT_EQ(log, "an earlier log\n");
            }

            sims_clear_stop();
            sims_set_progress(nullptr, nullptr);
            EXPECT_EQ(w.call(), 0);
            expect_state_is(done);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST_F(Progress, StopAskedBeforeTheWorkStarts) {
    for (const Work& w : works()) {
        SCOPED_TRACE(w.why);
        earlier_state(w);
        std::filesystem::remove("Batch.txt");
        std::filesystem::remove("Debug.txt");
        const EngineState before = engine_state();
        Recorder r;
        sims_set_progress(record, &r);
        sims_request_stop();
        EXPECT_TRUE(sims_stop_requested());
        EXPECT_EQ(w.call(), 2);
        EXPECT_EQ(w.call(), 2) << "the request stays until cleared";
        EXPECT_TRUE(r.fractions.empty());
        expect_state_is(before);
        EXPECT_TRUE(files_here().empty()) << "no list and no run log begun";
        sims_clear_stop();
        EXPECT_FALSE(sims_stop_requested());
        EXPECT_EQ(w.call(), 0);
    }
}

// A stop asked in the last report, once the work has finished, changes nothing.
TEST_F(Progress, StopAfterTheWorkHasFinished) {
    earlier_state(works()[6]);
    ASSERT_EQ(solve_stash(), 0);
    const SolveResult uncancelled = solved;
    Recorder r;
    r.stop_from = 1.0;
    sims_set_progress(record, &r);
    EXPECT_EQ(solve_stash(), 0);
    EXPECT_TRUE(sims_stop_requested());
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(solved.mode[m].value, uncancelled.mode[m].value);
        EXPECT_EQ(solved.mode[m].successes, uncancelled.mode[m].successes);
    }
}

}  // namespace
