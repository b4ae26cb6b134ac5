// engine_sweep_test.cpp: many variations of a plan run from one generator
// state, each against a single run of it from that state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Simulation.h"
#include "crt.h"
#include "engine_test_support.h"
#include "progress.h"
#include "sweep.h"
#include "test_support.h"

namespace {

class EngineSweep : public TempDirTest {
protected:
    void TearDown() override {
        sims_set_threads(0);
        sims_set_progress(nullptr, nullptr);
        sims_clear_stop();
        TempDirTest::TearDown();
    }
};

// Variations of the mixed plan: stashes, lengths (so that the plans differ
// in their years and their work) and trial counts, some large enough for the
// fast path of a single run and some below it.
std::vector<SimParams> variations() {
    std::vector<SimParams> plans;
    mixed_plan(1000);
    const SimParams base = params;
    const float stashes[] = {250000, 600000, 1100000};
    const uint32_t end_ages[] = {65, 80, 97};
    const uint32_t trials[] = {1, 700, 9000};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            SimParams p = base;
            p.start_amount = stashes[i];
            p.end_age = end_ages[j];
            p.num_sims = trials[(i + j) % 3];
            plans.push_back(p);
        }
    // The same with ten cash flows, a first age moved by the plan.
    for (size_t k = 0; k < 9; ++k) {
        params = plans[k];
        ten_flows();
        params.flow[1].from_age = 66 + uint32_t(k);
        plans.push_back(params);
    }
    return plans;
}

TEST_F(EngineSweep, EachVariationCountsAsItsSingleRun) {
    const std::vector<SimParams> plans = variations();
    const uint32_t start = crt_rand_jump(crt_rand_state(), 12345);
    // What single runs of each plan from `start` count.
    std::vector<uint32_t> want, want_trials;
    for (const SimParams& p : plans) {
        params = p;
        crt_rand_set_state(start);
        ASSERT_EQ(run_sims_reference(), 0);
        for (int m = 0; m < 3; ++m) want.push_back(summaries[m].successes);
        want_trials.push_back(num_results);
    }
    // 0: as many threads as the machine has; 1 and 4: every plan on one
    // thread, or shared over four; 16: more threads than plans, so that each
    // plan's trials are shared instead.
    for (unsigned threads : {0u, 1u, 4u, 16u}) {
        SCOPED_TRACE(threads);
        sims_set_threads(threads);
        crt_rand_set_state(start);
        const EngineState before = engine_state();
        std::vector<uint32_t> got(3 * plans.size(), 0xdeadbeef), got_trials(plans.size());
        ASSERT_EQ(sweep_runs(plans.data(), plans.size(), got.data(), got_trials.data()), 0);
        EXPECT_EQ(got, want);
        EXPECT_EQ(got_trials, want_trials);
        expect_state_is(before);
    }
}

TEST_F(EngineSweep, PlansThatCannotRunAreRefusedBeforeAnyRuns) {
    struct Case {
        const char* why;
        void (*change)(SimParams&);
        const char* message;
    };
    const Case cases[] = {
        {"no trials", [](SimParams& p) { p.num_sims = 0; }, "Sweep error: variation 1: the number of simulations is 0"},
        {"ending before it starts", [](SimParams& p) { p.end_age = p.start_age - 1; },
         "Sweep error: variation 1: the ending age is below the retirement age"},
        {"too long", [](SimParams& p) { p.end_age = p.start_age + 4096; },
         "Sweep error: variation 1: the plan has more than 4096 years"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<SimParams> plans = variations();
        c.change(plans[1]);
        const EngineState before = engine_state();
        std::vector<uint32_t> got(3 * plans.size(), 7), trials(plans.size(), 7);
        crt_clear_error();
        EXPECT_EQ(sweep_runs(plans.data(), plans.size(), got.data(), trials.data()), 1);
        EXPECT_STREQ(crt_last_error(), c.message);
        EXPECT_EQ(got, std::vector<uint32_t>(3 * plans.size(), 7));
        expect_state_is(before);
    }
    std::vector<SimParams> plans(SWEEP_MAX_POINTS + 1, variations()[0]);
    std::vector<uint32_t> got(3 * plans.size()), trials(plans.size());
    EXPECT_EQ(sweep_runs(plans.data(), 0, got.data(), trials.data()), 1);
    EXPECT_EQ(sweep_runs(plans.data(), plans.size(), got.data(), trials.data()), 1);
}

void note(double fraction, void* context) { static_cast<std::vector<double>*>(context)->push_back(fraction); }

TEST_F(EngineSweep, ProgressAndStop) {
    const std::vector<SimParams> plans = variations();
    std::vector<double> seen;
    sims_set_progress(note, &seen);
    std::vector<uint32_t> got(3 * plans.size()), trials(plans.size());
    ASSERT_EQ(sweep_runs(plans.data(), plans.size(), got.data(), trials.data()), 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 1.0);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]);

    // Ctrl-C once the first variation is done: the sweep stops, touching nothing.
    sims_set_progress([](double, void*) { sims_request_stop(); }, nullptr);
    const EngineState before = engine_state();
    EXPECT_EQ(sweep_runs(plans.data(), plans.size(), got.data(), trials.data()), 2);
    expect_state_is(before);
}

}  // namespace
