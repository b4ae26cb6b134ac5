// engine_strategies_test.cpp: the spending strategies year by year against
// figures worked out by hand, the least/full clamp, and runs with strategy
// modes beside modes 0..2 (which they leave exactly as they were).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Simulation.h"
#include "crt.h"
#include "engine_test_support.h"
#include "params.h"
#include "params_strategies.h"
#include "reports.h"
#include "strategies.h"
#include "test_support.h"
#include "yearly.h"

namespace {

// A year with full amounts 100, 50, 50 (full total 200) and least amounts
// 60, 30, 10 (least total 100), scaled by `scale`; no income unless given.
YearState year(uint32_t age, float rorp, float scale = 1, float soc_sec = 0) {
    YearState s{};
    s.age = age;
    s.rorp = rorp;
    const float full[3] = {100, 50, 50}, least[3] = {60, 30, 10};
    for (int k = 0; k < 3; ++k) {
        s.expense_max[k] = full[k] * scale;
        s.expense_min[k] = least[k] * scale;
    }
    s.soc_sec = soc_sec;
    return s;
}

// Plays the years of one strategy from `stash`, giving its spending and end
// estate after each year.
struct Lived {
    std::vector<float> spend, final;
};
Lived live(uint8_t code, float stash, const std::vector<YearState>& years, const SimParams& p) {
    StrategyState m;
    strategy_start(&m, stash);
    Lived out;
    for (const YearState& s : years) {
        StrategyYear(code, &m, &s, strategy_totals(&s), p);
        out.spend.push_back(m.spend);
        out.final.push_back(m.final);
    }
    return out;
}

SimParams plan_defaults() {
    init_params();
    SimParams p = params;
    p.end_age = 95;
    return p;
}

std::string percent_text(double share, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, share * 100);
    return text;
}

TEST(StrategyRules, VariablePercentageShares) {
    // At an assumed real return of 3.76 %: 4.997 % at 65 (35 years to 100)
    // and 21.50 % at 95 (5 years).
    EXPECT_EQ(percent_text(vpw_share(3.76, 65), "%.3f%%"), "4.997%");
    EXPECT_EQ(percent_text(vpw_share(3.76, 95), "%.2f%%"), "21.50%");
    // No return assumed: the estate shared out evenly over the years left.
    EXPECT_EQ(vpw_share(0, 96), 0.25);
    EXPECT_EQ(vpw_share(0, 65), 1.0 / 35);
    // At 99 and beyond one year is left: all of it.
    EXPECT_EQ(vpw_share(0, 99), 1.0);
    EXPECT_EQ(vpw_share(0, 100), 1.0);
    EXPECT_EQ(vpw_share(0, 120), 1.0);
    EXPECT_NEAR(vpw_share(3.5, 104), 1.0, 1e-12);
}

TEST(StrategyRules, PercentAndVpwYears) {
    SimParams p = plan_defaults();
    p.vpw_rate = 0;
    // percent 4 % of 4,000 = 160, between least and full; 10 % return on it.
    Lived pc = live(STRATEGY_PERCENT, 4000, {year(65, 10)}, p);
    EXPECT_EQ(pc.spend[0], 160.0f);
    EXPECT_EQ(pc.final[0], 4240.0f);
    // vpw with no assumed return at 96: a quarter of 600 = 150; then at 97
    // a third of 450 = 150 again.
    Lived v = live(STRATEGY_VPW, 600, {year(96, 0), year(97, 0)}, p);
    EXPECT_EQ(v.spend, (std::vector<float>{150, 150}));
    EXPECT_EQ(v.final, (std::vector<float>{450, 300}));
}

// S is held between the least and the full totals; the income counts in S
// and is added to the estate.
TEST(StrategyRules, LeastFullClamp) {
    SimParams p = plan_defaults();
    struct Case {
        const char* why;
        float stash, soc_sec;
        float spend, final;
    };
    const Case cases[] = {
        {"4 % of 10,000 is 400: the full 200", 10000, 0, 200, 9800},
        {"4 % of 1,000 is 40: the least 100", 1000, 0, 100, 900},
        {"an income of 500 alone is above the full 200", 1000, 500, 200, 1300},
        {"an income of 50 and 4 % of 2,000 is 130", 2000, 50, 130, 1920},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Lived l = live(STRATEGY_PERCENT, c.stash, {year(65, 0, 1, c.soc_sec)}, p);
        EXPECT_EQ(l.spend[0], c.spend);
        EXPECT_EQ(l.final[0], c.final);
    }
}

TEST(StrategyRules, DynamicAtFloorAndCeiling) {
    SimParams p = plan_defaults();
    // Year 1 takes its target, 4 % of 4,000 = 160, and loses nothing.
    // Year 2's target is 4 % of 3,840 = 153.6, below the floor 160 * 0.975 = 156.
    Lived floor = live(STRATEGY_DYNAMIC, 4000, {year(65, 0), year(66, 0)}, p);
    EXPECT_EQ(floor.spend, (std::vector<float>{160, 156}));
    EXPECT_EQ(floor.final, (std::vector<float>{3840, 3684}));
    // A 50 % year lifts the estate to 5,840: year 2's target 233.6 is above
    // the ceiling 160 * 1.05 = 168.
    Lived ceiling = live(STRATEGY_DYNAMIC, 4000, {year(65, 50), year(66, 0)}, p);
    EXPECT_EQ(ceiling.spend, (std::vector<float>{160, 168}));
    EXPECT_EQ(ceiling.final, (std::vector<float>{5840, 5672}));
    // The plan's growth moves both bounds: spending 10 % higher (g = 1.1)
    // puts the floor at 160 * 1.1 * 0.975 = 171.6.
    Lived grown = live(STRATEGY_DYNAMIC, 4000, {year(65, 0), year(66, 0, 1.1f)}, p);
    EXPECT_EQ(grown.spend[1], float(160 * 1.1 * 0.975));
    // Between the bounds the target is spent: a 4 % return keeps 4,000, and
    // 4 % of it is 160 again, inside 156 .. 168.
    Lived between = live(STRATEGY_DYNAMIC, 4000, {year(65, 4), year(66, 0)}, p);
    EXPECT_EQ(between.final[0], 4000.0f);
    EXPECT_EQ(between.spend[1], 160.0f);
}

TEST(StrategyRules, GuardrailsFreezeCutRaise) {
    SimParams p = plan_defaults();
    // Year 1 spends the full 200 of 4,000: the first rate is 5 %. A 20 % loss
    // leaves 3,000. Year 2 (its spending unchanged, g = 1): the rate 200 /
    // 3,000 = 6.67 % is above 5 % after a loss, so the rise is skipped, and
    // above the upper guardrail 6 % with 30 years left: cut 10 % to 180. A
    // 100 % return makes 5,820. Year 3: 180 / 5,820 = 3.09 % is below the
    // lower guardrail 4 %: raised 10 % to 198.
    Lived g = live(STRATEGY_GUARDRAILS, 4000, {year(65, -20), year(66, 100), year(67, 0)}, p);
    EXPECT_EQ(g.spend, (std::vector<float>{200, 180, 198}));
    EXPECT_EQ(g.final, (std::vector<float>{3000, 5820, 5622}));

    // The freeze alone: after a 10 % loss (3,400 left) the plan's spending
    // grows 10 %: 220 / 3,400 = 6.47 % is above 5 %, so year 2 stays at 200;
    // 200 / 3,400 = 5.88 % is inside the guardrails.
    Lived freeze = live(STRATEGY_GUARDRAILS, 4000, {year(65, -10), year(66, 0, 1.1f)}, p);
    EXPECT_EQ(freeze.spend, (std::vector<float>{200, 200}));
    // The same growth after a gain is kept: 220.
    Lived rise = live(STRATEGY_GUARDRAILS, 4000, {year(65, 0), year(66, 0, 1.1f)}, p);
    EXPECT_EQ(rise.spend[1], 220.0f);

    // With 15 years left the upper guardrail no longer cuts.
    p.end_age = 80;
    Lived late = live(STRATEGY_GUARDRAILS, 4000, {year(65, -20), year(66, 0)}, p);
    EXPECT_EQ(late.spend[1], 200.0f);
    p.end_age = 81;
    late = live(STRATEGY_GUARDRAILS, 4000, {year(65, -20), year(66, 0)}, p);
    EXPECT_EQ(late.spend[1], 180.0f);

    // An income above the full spending makes the first rate negative: no
    // guardrail ever applies, the spending only follows the plan's growth.
    p.end_age = 95;
    Lived off = live(STRATEGY_GUARDRAILS, 4000, {year(65, -50, 1, 300), year(66, 0, 1, 300)}, p);
    EXPECT_EQ(off.spend, (std::vector<float>{200, 200}));
}

// Years below full and the largest cut in real terms, the plan's growth
// taken out: 200 of 200; 180 of 200 (a 10 % cut); 198 of 220 (g = 1.1: no
// real cut); 99 of 220 (half).
TEST(StrategySpending, YearsBelowAndLargestCut) {
    SpendingTrack t;
    track_spending(&t, 200, 200);
    EXPECT_EQ(t.years_below, 0u);
    EXPECT_EQ(t.largest_cut, 0.0);
    track_spending(&t, 180, 200);
    EXPECT_EQ(t.years_below, 1u);
    EXPECT_EQ(t.largest_cut, 1 - 180.0 / 200.0);
    track_spending(&t, 198, 220);
    EXPECT_EQ(t.years_below, 2u);
    EXPECT_EQ(t.largest_cut, 1 - 180.0 / 200.0);
    track_spending(&t, 99, 220);
    EXPECT_EQ(t.years_below, 3u);
    EXPECT_EQ(t.largest_cut, 0.5);
    // After a year of nothing spent no cut can be measured.
    SpendingTrack z;
    track_spending(&z, 0, 200);
    track_spending(&z, 0, 200);
    EXPECT_EQ(z.largest_cut, 0.0);
    EXPECT_EQ(z.years_below, 2u);
}

class StrategyRuns : public TempDirTest {
protected:
    void TearDown() override {
        sims_set_threads(0);
        reset_plan();
        TempDirTest::TearDown();
    }
};

// The plan of the runs: a band of returns, spending growing with inflation,
// social security from 67.
void band_plan() {
    reset_plan();
    params.start_amount = 900000;
    params.start_age = 62;
    params.end_age = 95;
    params.mkt_return_avg1 = 6;
    params.mkt_return_range1 = 14;
    params.cat1_expense_amount_min = 20000;
    params.cat1_expense_amount_max = 30000;
    params.cat1_expense_inflation = 3;
    params.cat2_expense_amount_min = 10000;
    params.cat2_expense_amount_max = 20000;
    params.cat2_expense_inflation = 2;
    params.soc_sec_use = true;
    params.soc_sec_age_start = 67;
    params.soc_sec_amt = 18000;
    params.soc_sec_inflation = 2;
    params.num_sims = 3000;
}

// Strategy modes leave modes 0..2, the generator and the results' order
// exactly as the same plan without them, and their summaries agree with
// their trials.
TEST_F(StrategyRuns, BesideTheModesUnchanged) {
    band_plan();
    crt_rand_set_state(4242);
    ASSERT_EQ(run_sims(), 0);
    const std::vector<SimResult> plain(results, results + num_results);
    ModeSummary plain_summaries[3];
    std::memcpy(plain_summaries, summaries, sizeof summaries);
    const uint32_t plain_generator = crt_rand_state();
    EXPECT_EQ(results_nstrategies, 0);
    EXPECT_EQ(strategy_results, nullptr);

    params.strategies[0] = STRATEGY_GUARDRAILS;
    params.strategies[1] = STRATEGY_VPW;
    params.strategies[2] = STRATEGY_DYNAMIC;
    params.strategies[3] = STRATEGY_PERCENT;
    crt_rand_set_state(4242);
    ASSERT_EQ(run_sims(), 0);
    EXPECT_FALSE(sims_last_run_fast());
    ASSERT_EQ(num_results, plain.size());
    EXPECT_EQ(std::memcmp(plain.data(), results, plain.size() * sizeof(SimResult)), 0);
    EXPECT_EQ(std::memcmp(plain_summaries, summaries, sizeof summaries), 0);
    EXPECT_EQ(plain_generator, crt_rand_state());
    ASSERT_EQ(results_nstrategies, 4);
    ASSERT_NE(strategy_results, nullptr);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results_strategies[i], params.strategies[i]);
        uint32_t successes = 0;
        float min = strategy_results[0].estate[i], max = min;
        for (uint32_t t = 0; t < num_results; ++t) {
            const float e = strategy_results[t].estate[i];
            successes += e > 0;
            min = std::min(min, e);
            max = std::max(max, e);
            // The trial's rate is kept beside its estates.
            EXPECT_EQ(strategy_results[t].avg_ror, results[t].avg_ror);
        }
        EXPECT_EQ(strategy_summaries[i].successes, successes);
        EXPECT_EQ(strategy_summaries[i].min, min);
        EXPECT_EQ(strategy_summaries[i].max, max);
    }
    // Each strategy plays its own rule: no two end alike in every trial.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            bool differ = false;
            for (uint32_t t = 0; t < num_results && !differ; ++t)
                differ = strategy_results[t].estate[i] != strategy_results[t].estate[j];
            EXPECT_TRUE(differ) << i << " " << j;
        }

    // Threads forced or not, the same strategy figures.
    const std::vector<StrategyResult> first(strategy_results, strategy_results + num_results);
    sims_set_threads(2);
    crt_rand_set_state(4242);
    ASSERT_EQ(run_sims(), 0);
    EXPECT_EQ(std::memcmp(first.data(), strategy_results, first.size() * sizeof(StrategyResult)), 0);

    // A run without strategies drops the last run's.
    init_strategies(params);
    ASSERT_EQ(run_sims(), 0);
    EXPECT_EQ(results_nstrategies, 0);
    EXPECT_EQ(strategy_results, nullptr);
}

// A run with the figures of every year plays the strategies as the
// year-by-year run does (here the fast way's rounds over three threads), and
// its figures of modes 0..2 are those of the plan without strategies.
TEST_F(StrategyRuns, WithTheFiguresOfEveryYear) {
    band_plan();
    params.num_sims = 2000;
    sims_set_threads(3);
    crt_rand_set_state(77);
    std::vector<YearFigures> plain;
    ASSERT_EQ(run_sims_years(&plain), 0);

    params.strategies[0] = STRATEGY_PERCENT;
    params.strategies[1] = STRATEGY_GUARDRAILS;
    params.strategies[2] = STRATEGY_VPW;
    crt_rand_set_state(77);
    ASSERT_EQ(run_sims_reference(), 0);
    ASSERT_NE(strategy_results, nullptr);
    const std::vector<StrategyResult> reference(strategy_results, strategy_results + num_results);
    crt_rand_set_state(77);
    std::vector<YearFigures> years;
    ASSERT_EQ(run_sims_years(&years), 0);
    EXPECT_TRUE(sims_last_run_fast());
    ASSERT_NE(strategy_results, nullptr);
    ASSERT_EQ(num_results, reference.size());
    EXPECT_EQ(std::memcmp(reference.data(), strategy_results, reference.size() * sizeof(StrategyResult)), 0);
    ASSERT_EQ(years.size(), plain.size());
    for (size_t y = 0; y < years.size(); ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(years[y].age, plain[y].age);
        EXPECT_EQ(std::memcmp(years[y].above_zero, plain[y].above_zero, sizeof plain[y].above_zero), 0);
        EXPECT_EQ(std::memcmp(years[y].quantile, plain[y].quantile, sizeof plain[y].quantile), 0);
    }
}

// A batch keeps its last cell's run: the strategy figures beside it are that
// cell's (each trial's rate the same as its modes'), and a failed run after
// it leaves them as they were.
TEST_F(StrategyRuns, BatchKeepsTheLastCellsFigures) {
    band_plan();
    params.num_sims = 200;
    params.strategies[0] = STRATEGY_DYNAMIC;
    params.strategies[1] = STRATEGY_GUARDRAILS;
    BatchDat.Batch_Stash0 = 700000;
    BatchDat.Batch_Stash1 = 800000;
    BatchDat.Batch_Stash2 = 900000;
    BatchDat.Batch_Stash3 = 1000000;
    BatchDat.Batch_Stash4 = 1100000;
    ASSERT_EQ(run_batch(), 0);
    ASSERT_EQ(results_nstrategies, 2);
    ASSERT_NE(strategy_results, nullptr);
    for (uint32_t t = 0; t < num_results; ++t) ASSERT_EQ(strategy_results[t].avg_ror, results[t].avg_ror) << t;
    const std::vector<StrategyResult> kept(strategy_results, strategy_results + num_results);
    const uint32_t after = crt_rand_state();
    params.end_age = 0;  // no year to simulate: refused
    EXPECT_EQ(run_sims(), 1);
    EXPECT_EQ(std::memcmp(kept.data(), strategy_results, kept.size() * sizeof(StrategyResult)), 0);
    EXPECT_EQ(after, crt_rand_state());
    EXPECT_EQ(results_nstrategies, 2);
}

// A run of fixed returns worked out by hand: percent at 8 % of 100,000 with
// no return spends 8,000 then 7,360 (full 10,000, least 5,000).
TEST_F(StrategyRuns, PercentRunByHand) {
    reset_plan();
    params.start_amount = 100000;
    params.start_age = 65;
    params.end_age = 66;
    params.cat1_expense_amount_max = 10000;
    params.cat1_expense_amount_min = 5000;
    params.strategies[0] = STRATEGY_PERCENT;
    params.percent_rate = 8;
    params.num_sims = 2;
    ASSERT_EQ(run_sims(), 0);
    EXPECT_EQ(strategy_results[0].estate[0], 84640.0f);
    EXPECT_EQ(strategy_results[1].estate[0], 84640.0f);
    EXPECT_EQ(strategy_summaries[0].successes, 2u);
    EXPECT_EQ(results[0].estate[0], 80000.0f);
}

// The summary report gains a table and a block for each strategy mode, under
// its name, after mode 2's.
TEST_F(StrategyRuns, ReportBlocks) {
    reset_plan();
    params.start_amount = 100000;
    params.start_age = 65;
    params.end_age = 66;
    params.cat1_expense_amount_max = 10000;
    params.cat1_expense_amount_min = 5000;
    params.strategies[0] = STRATEGY_PERCENT;
    params.strategies[1] = STRATEGY_VPW;
    params.percent_rate = 8;
    params.num_sims = 4;
    ASSERT_EQ(run_sims(), 0);
    std::FILE* f = std::fopen("report.txt", "w");
    ASSERT_NE(f, nullptr);
    report_percentile(results, f);
    report_summaries(summaries, results, f);
    std::fclose(f);
    const std::string text = read_text("report.txt");
    const size_t cache = text.find("Percentiles (cache):");
    const size_t percent = text.find("\nPercentiles (percent):\npercentile       RoR       estate3\n");
    const size_t vpw = text.find("\nPercentiles (vpw):\npercentile       RoR       estate4\n");
    ASSERT_NE(cache, std::string::npos);
    ASSERT_NE(percent, std::string::npos);
    ASSERT_NE(vpw, std::string::npos);
    EXPECT_LT(cache, percent);
    EXPECT_LT(percent, vpw);
    EXPECT_NE(text.find("       50%   0.0000%       $84,640\n", percent), std::string::npos);
    const std::string block =
        "\nMode3: 4 of 4 successes for 100% success rate. (percent)\n"
        "Max  estate and end       $84,640\n"
        "Min  estate and end       $84,640\n"
        "Avg  estate and end       $84,640\n"
        "Mean estate and end       $84,640\n";
    const size_t mode2 = text.find("\nMode2:");
    const size_t mode3 = text.find(block);
    ASSERT_NE(mode3, std::string::npos);
    EXPECT_LT(mode2, mode3);
    EXPECT_NE(text.find("\nMode4: 4 of 4 successes for 100% success rate. (vpw)\n", mode3), std::string::npos);
    // The spending figures of every mode close the report: mode 0 spends the
    // full 10,000 both years; mode 1 with no return its least 5,000; percent
    // 8,000 then 7,360 (an 8 % cut); vpw its least both years.
    const std::string spending =
        "\nSpending            years below full   largest real cut\n"
        "                      median    90%     median      90%\n"
        "Mode0 normal              0      0      0.00%     0.00%\n"
        "Mode1 integrated          2      2      0.00%     0.00%\n"
        "Mode2 cache               0      0      0.00%     0.00%\n"
        "Mode3 percent             2      2      8.00%     8.00%\n"
        "Mode4 vpw                 2      2      0.00%     0.00%\n";
    ASSERT_GE(text.size(), spending.size());
    EXPECT_EQ(text.substr(text.size() - spending.size()), spending);
}

}  // namespace
