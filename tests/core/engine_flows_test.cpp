// engine_flows_test.cpp: the plan's cash flows in the engine: each year's net
// flow, every mode's use of it worked out by hand, the batch, and plans whose
// flows are all 0 running exactly as plans without any.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Simulation.h"
#include "engine_test_support.h"
#include "flows.h"
#include "modes.h"
#include "params_flows.h"
#include "test_support.h"

namespace {

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(FlowsNet, EachYearWorkedOutByHand) {
    struct Flow {
        float amount;
        uint32_t from, to;
        float growth;
    };
    struct Case {
        const char* why;
        std::vector<Flow> flows;
        float net[6];  // ages 65 .. 70
    };
    const Case cases[] = {
        {"no flow", {}, {0, 0, 0, 0, 0, 0}},
        {"wholly before the plan", {{1000, 55, 64, 0}}, {0, 0, 0, 0, 0, 0}},
        {"wholly after the plan", {{1000, 71, 90, 0}}, {0, 0, 0, 0, 0, 0}},
        {"started before the plan: today's amount first", {{1000, 60, 67, 10}}, {1000, 1100, 1210, 0, 0, 0}},
        {"inside the plan, on past its end", {{-800, 68, 99, -50}}, {0, 0, 0, -800, -400, -200}},
        {"a one-off", {{-30000, 68, 68, 5}}, {0, 0, 0, -30000, 0, 0}},
        {"growth rounded to float each year",
         {{10, 65, 70, 0.1f}},
         {10, 10.01f, 10.02001f, 10.03003f, 10.04006f, 10.0501f}},
        {"an amount of 0 is no flow", {{0, 65, 70, 10}, {-0.0f, 65, 70, 0}}, {0, 0, 0, 0, 0, 0}},
        {"an income and an expense cancel", {{5000, 65, 70, 0}, {-5000, 65, 70, 0}}, {0, 0, 0, 0, 0, 0}},
        // 2^24 + 1 + 1 in double is 2^24 + 2, a float; rounding after each
        // addition would stay at 2^24 (a tie, to even).
        {"the sum in double, rounded once",
         {{16777216, 65, 70, 0}, {1, 65, 70, 0}, {1, 66, 70, 0}},
         {16777216, 16777218, 16777218, 16777218, 16777218, 16777218}},
        {"ages reversed: never paid", {{1000, 70, 65, 0}}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        reset_plan();
        params.start_age = 65;
        params.end_age = 70;
        for (size_t i = 0; i < c.flows.size(); ++i)
            set_flow(int(i), "", c.flows[i].amount, c.flows[i].from, c.flows[i].to, c.flows[i].growth);
        std::vector<float> net;
        flows_net(params, 6, &net);
        ASSERT_EQ(net.size(), 6u);
        for (int y = 0; y < 6; ++y)
            EXPECT_TRUE(same_bits(net[y], c.net[y])) << "age " << 65 + y << ": " << net[y] << " not " << c.net[y];
        // The run's table holds the same years up to the last one paid.
        const std::vector<float>& table = flows_table(params);
        uint64_t last = 0;
        for (int y = 0; y < 6; ++y)
            if (c.net[y] != 0) last = uint64_t(y) + 1;
        EXPECT_LE(last, table.size());
        EXPECT_EQ(table.size(), flows_span(params));
        for (int y = 0; y < 6; ++y) EXPECT_TRUE(same_bits(flow_net_at(table, uint64_t(y)), c.net[y])) << y;
    }
}

// Each mode takes the net flow as one more term of its formula, evaluated
// in double and rounded once: 2^24 + 1 + 1 is 2^24 + 2, where rounding after
// social security would lose both.
TEST(FlowModes, OneMoreTermRoundedOnce) {
    reset_plan();
    YearState s{};
    s.rorp = 0;
    s.soc_sec = 1;
    s.net_flow = 1;
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode);
        ModeState m{};
        m.final = 16777216;
        (mode == 0 ? Mode0 : Mode1)(&m, &s);
        EXPECT_EQ(m.final, 16777218.0f);
    }
    // Mode 2 puts both into its reserve, whose surplus over two years of
    // spending (none) goes back to the estate.
    ModeState m{};
    m.cache = 16777216;
    Mode2(&m, &s);
    EXPECT_EQ(m.final, 16777218.0f);
    EXPECT_EQ(m.cache, 0.0f);
}

// One trial of a plan with a fixed rate of return, stopped after each year
// in turn: every mode's estate at the end of each year, worked out by hand.
TEST(FlowTrial, YearByYearByHand) {
    struct Case {
        const char* why;
        float rate;                             // the fixed rate of return, percent
        std::vector<std::vector<float>> flow;   // amount, from, to, growth
        std::vector<std::array<float, 3>> end;  // modes 0, 1, 2 after each year from 65
    };
    const Case cases[] = {
        // Mode 1 spends its least amounts when nothing is earned; mode 2's
        // reserve takes the income and is overdrawn by the expense.
        {"no return: an income at 66 and 67, a one-off expense at 68",
         0,
         {{3000, 66, 67, 0}, {-50000, 68, 68, 0}},
         {{90000, 95000, 80000},
          {83000, 93000, 80000},
          {76000, 91000, 76000},
          {16000, 36000, 16000},
          {6000, 31000, 6000}}},
        // The expense at 66 leaves every estate below 0, where it earns nothing.
        {"an expense that empties the estate",
         10,
         {{-150000, 66, 66, 0}},
         {{100000, 100000, 80000}, {-50000, -50000, -54000}, {-60000, -55000, -64000}, {-70000, -60000, -74000}}},
        // At 66 the income lifts mode 2's reserve beyond two years of
        // spending; the surplus goes back to the estate and the reserve ends
        // at exactly two years.
        {"an income that refills mode 2's reserve",
         10,
         {{30000, 66, 66, 0}},
         {{100000, 100000, 80000}, {130000, 130000, 106000}, {133000, 133000, 106600}}},
        // A pension begun before the plan enters at its amount at 65 and
        // grows 10 % a year after; the flow past the plan's end plays no part.
        {"a pension begun before the plan, growing",
         0,
         {{2000, 60, 90, 10}, {99999, 70, 80, 0}},
         {{92000, 97000, 80000}, {84200, 94200, 80000}, {76620, 91620, 76620}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        for (size_t years = 1; years <= c.end.size(); ++years) {
            SCOPED_TRACE(::testing::Message() << "to age " << 64 + years);
            reset_plan();
            params.start_amount = 100000;
            params.start_age = 65;
            params.end_age = 64 + uint32_t(years);
            params.mkt_return_avg1 = c.rate;
            params.cat1_expense_amount_max = 10000;
            params.cat1_expense_amount_min = 5000;
            for (size_t i = 0; i < c.flow.size(); ++i)
                set_flow(int(i), "", c.flow[i][0], uint32_t(c.flow[i][1]), uint32_t(c.flow[i][2]), c.flow[i][3]);
            params.num_sims = 1;
            ASSERT_EQ(run_sims_reference(), 0);
            for (int m = 0; m < 3; ++m) EXPECT_EQ(results[0].estate[m], c.end[years - 1][m]) << "mode " << m;
            sims_set_threads(1);
            ASSERT_EQ(run_sims(), 0);
            sims_set_threads(0);
            EXPECT_TRUE(sims_last_run_fast());
            for (int m = 0; m < 3; ++m)
                EXPECT_EQ(results[0].estate[m], c.end[years - 1][m]) << "mode " << m << ", fast";
        }
    }
}

class FlowRuns : public TempDirTest {
protected:
    void TearDown() override {
        sims_set_threads(0);
        TempDirTest::TearDown();
    }
};

// The batch's cells the fast way (forced even for few trials) and the
// year-by-year way (which a run log forces): the same rates, the same last
// cell's trials, the same generator. Retiring earlier or later moves the
// first year of the flows begun before the plan.
TEST_F(FlowRuns, BatchTheSameBothWays) {
    mixed_plan(60);
    ten_flows();
    BatchDat.Batch_Stash0 = 400000;
    BatchDat.Batch_Stash1 = 500000;
    BatchDat.Batch_Stash2 = 600000;
    BatchDat.Batch_Stash3 = 700000;
    BatchDat.Batch_Stash4 = 800000;
    BatchDat.AltCPI = 5;
    BatchDat.UseAltCPI1 = true;
    BatchDat.BothSSIs = true;
    crt_rand_set_state(31337);
    sims_set_threads(3);
    ASSERT_EQ(run_batch(), 0);
    EXPECT_TRUE(sims_last_run_fast());
    BatchCell fast_grid[NBATCH];
    std::memcpy(fast_grid, batch_results, sizeof fast_grid);
    const std::vector<SimResult> fast_results(results, results + num_results);
    const uint32_t fast_generator = crt_rand_state();

    sims_set_threads(0);
    params.logs = true;
    crt_rand_set_state(31337);
    ASSERT_EQ(run_batch(), 0);
    EXPECT_FALSE(sims_last_run_fast());
    EXPECT_EQ(std::memcmp(fast_grid, batch_results, sizeof fast_grid), 0);
    ASSERT_EQ(fast_results.size(), num_results);
    EXPECT_EQ(std::memcmp(fast_results.data(), results, num_results * sizeof(SimResult)), 0);
    EXPECT_EQ(fast_generator, crt_rand_state());
    // The flows made a difference: without them the last cell ends otherwise.
    for (CashFlow& f : params.flow) f.amount = 0;
    crt_rand_set_state(31337);
    ASSERT_EQ(run_batch(), 0);
    EXPECT_NE(std::memcmp(fast_results.data(), results, num_results * sizeof(SimResult)), 0);
}

// The year line of the run log ends with the net flow, and its heading names
// it, only for a plan with flows.
TEST_F(FlowRuns, RunLogShowsTheNetFlowLast) {
    reset_plan();
    params.start_age = 65;
    params.end_age = 67;
    params.num_sims = 1;
    params.logs = true;
    set_flow(0, "Roof", -1234, 66, 66, 0);
    set_flow(1, "Pension", 500, 60, 99, 10);
    ASSERT_EQ(run_sims(), 0);
    const std::string log = read_text("Debug.txt");
    std::vector<std::string> lines;
    for (size_t at = 0; at < log.size();) {
        const size_t end = log.find('\n', at);
        lines.push_back(log.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2].substr(lines[2].size() - 17), " SoC_Sec Net_Flow");
    EXPECT_EQ(lines[3].substr(lines[3].size() - 18), " ======== ========");
    // Social security (none) and the net flow, each in 8 columns and a blank.
    EXPECT_EQ(lines[4].substr(lines[4].size() - 18), "       0      500 ");
    EXPECT_EQ(lines[5].substr(lines[5].size() - 18), "       0     -684 ");
    EXPECT_EQ(lines[6].substr(lines[6].size() - 18), "       0      605 ");
    EXPECT_EQ(lines[4].size(), 215u + 9u);  // a year line without flows is 215 long
}

// Flows of amount 0 are no flows: the run, its log, the saved plan and the
// summary's source block are byte for byte those of a plan without any.
TEST_F(FlowRuns, FlowsOfAmountZeroChangeNothing) {
    struct Output {
        std::vector<SimResult> results;
        uint32_t generator;
        std::string log, plan, source;
    };
    auto outputs = [](bool zero_flows) {
        mixed_plan(40);
        params.logs = true;
        if (zero_flows) {
            ten_flows();
            for (CashFlow& f : params.flow) f.amount = 0;
        }
        crt_rand_set_state(99);
        Output o;
        EXPECT_EQ(run_sims(), 0);
        o.results.assign(results, results + num_results);
        o.generator = crt_rand_state();
        o.log = read_file("Debug.txt");
        EXPECT_EQ(save_params("plan.ini"), 0);
        o.plan = read_file("plan.ini");
        FILE* f = std::fopen("source.txt", "w");
        write_params(f);
        std::fclose(f);
        o.source = read_file("source.txt");
        return o;
    };
    const Output none = outputs(false), zero = outputs(true);
    ASSERT_EQ(none.results.size(), zero.results.size());
    EXPECT_EQ(std::memcmp(none.results.data(), zero.results.data(), none.results.size() * sizeof(SimResult)), 0);
    EXPECT_EQ(none.generator, zero.generator);
    EXPECT_EQ(none.log, zero.log);
    EXPECT_EQ(none.plan, zero.plan);
    EXPECT_EQ(none.source, zero.source);
    EXPECT_EQ(none.plan.find("flow"), std::string::npos);
}

}  // namespace
