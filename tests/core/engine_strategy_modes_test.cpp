// engine_strategy_modes_test.cpp: the strategy modes in a solve, a sweep, a
// batch and the histogram, each figure checked against plain runs of the
// plan it stands for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Simulation.h"
#include "crt.h"
#include "engine_test_support.h"
#include "modes.h"
#include "params_strategies.h"
#include "progress.h"
#include "reports.h"
#include "solve.h"
#include "spending_years.h"
#include "strategies.h"
#include "sweep.h"
#include "test_support.h"

namespace {

class StrategyModes : public TempDirTest {
protected:
    void TearDown() override {
        sims_set_threads(0);
        sims_set_progress(nullptr, nullptr);
        sims_clear_stop();
        reset_plan();
        TempDirTest::TearDown();
    }
};

// A plan whose strategy modes fail in some trials and not in others: a band
// of returns, spending that grows, social security from 67.
void strategy_plan(uint32_t trials) {
    reset_plan();
    params.start_amount = 700000;
    params.start_age = 62;
    params.end_age = 92;
    params.mkt_return_avg1 = 5.5f;
    params.mkt_return_range1 = 16;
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
    params.num_sims = trials;
    params.strategies[0] = STRATEGY_PERCENT;
    params.strategies[1] = STRATEGY_GUARDRAILS;
    params.percent_rate = 5;
}

// Each mode's successes (0..2, then the strategies) in a plain run of `p`
// from generator state `state`.
std::vector<uint32_t> plain_run(const SimParams& p, uint32_t state) {
    const SimParams keep = params;
    params = p;
    crt_rand_set_state(state);
    EXPECT_EQ(run_sims_reference(), 0);
    std::vector<uint32_t> s;
    for (int m = 0; m < 3; ++m) s.push_back(summaries[m].successes);
    for (int i = 0; i < results_nstrategies; ++i) s.push_back(strategy_summaries[i].successes);
    params = keep;
    return s;
}

// The value one step towards the hard end of the range; false past it.
bool step_beyond(const SimParams& base, SolveFor what, int64_t value, int64_t* out) {
    switch (what) {
        case SOLVE_STASH:
            *out = value - SOLVE_STASH_STEP;
            return *out >= 0;
        case SOLVE_SPENDING:
            *out = value + 1;
            return *out <= SOLVE_FACTOR_MAX;
        case SOLVE_HORIZON:
            *out = value + 1;
            return *out >= int64_t(base.start_age) && *out <= SOLVE_AGE_MAX;
    }
    return false;
}

// Every mode's answer, the strategy modes' included, reaches the target in a
// plain run of the plan at it, and the step beyond does not; modes 0..2 are
// the answers a solve of those modes alone gives on the fast way.
TEST_F(StrategyModes, SolveAnswersCheckedByPlainRuns) {
    struct Case {
        const char* why;
        SolveFor what;
        uint32_t tenths;
    };
    const Case cases[] = {
        {"stash at 90 %", SOLVE_STASH, 900},
        {"spending at 80 %", SOLVE_SPENDING, 800},
        {"end age at 95 %", SOLVE_HORIZON, 950},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        strategy_plan(400);
        const SimParams base = params;
        const uint32_t state = 0xBADC0DEu;
        crt_rand_set_state(state);
        const EngineState before = engine_state();
        SolveResult all;
        ASSERT_EQ(solve(c.what, c.tenths, 31, &all), 0);
        expect_state_is(before);
        for (int m = 0; m < 5; ++m) {
            SCOPED_TRACE(::testing::Message() << "mode " << m);
            const SolveAnswer& a = all.mode[m];
            ASSERT_TRUE(a.asked);
            ASSERT_TRUE(a.reached);
            const std::vector<uint32_t> at = plain_run(solve_plan_at(base, c.what, a.value), state);
            ASSERT_EQ(at.size(), 5u);
            EXPECT_EQ(a.successes, at[size_t(m)]);
            EXPECT_TRUE(solve_reaches(at[size_t(m)], base.num_sims, c.tenths));
            int64_t beyond;
            if (!step_beyond(base, c.what, a.value, &beyond)) {
                EXPECT_FALSE(a.has_beyond) << "the answer is the end of the range";
                continue;
            }
            ASSERT_TRUE(a.has_beyond);
            EXPECT_EQ(a.beyond, beyond);
            const std::vector<uint32_t> past = plain_run(solve_plan_at(base, c.what, beyond), state);
            EXPECT_EQ(a.beyond_successes, past[size_t(m)]);
            EXPECT_FALSE(solve_reaches(past[size_t(m)], base.num_sims, c.tenths));
        }
        // The strategies answer on their own rules: not all as mode 0.
        EXPECT_TRUE(all.mode[3].value != all.mode[0].value || all.mode[4].value != all.mode[0].value);
        for (int m = 5; m < NMODES_MAX; ++m) EXPECT_FALSE(all.mode[m].asked);

        // Modes 0..2 alone take the fast way to the same answers.
        crt_rand_set_state(state);
        SolveResult three;
        ASSERT_EQ(solve(c.what, c.tenths, SOLVE_ALL_MODES, &three), 0);
        for (int m = 0; m < 3; ++m) {
            SCOPED_TRACE(::testing::Message() << "fast mode " << m);
            EXPECT_EQ(three.mode[m].value, all.mode[m].value);
            EXPECT_EQ(three.mode[m].successes, all.mode[m].successes);
            EXPECT_EQ(three.mode[m].beyond_successes, all.mode[m].beyond_successes);
            EXPECT_EQ(three.mode[m].monotone, all.mode[m].monotone);
        }
        // One strategy mode alone: the same answer as among all of them.
        crt_rand_set_state(state);
        SolveResult one;
        ASSERT_EQ(solve(c.what, c.tenths, 1u << 4, &one), 0);
        EXPECT_FALSE(one.mode[0].asked);
        EXPECT_EQ(one.mode[4].value, all.mode[4].value);
        EXPECT_EQ(one.mode[4].successes, all.mode[4].successes);
        EXPECT_EQ(one.mode[4].beyond_successes, all.mode[4].beyond_successes);
    }
}

// A mode beyond the plan's strategies is refused, naming the modes it has; a
// plan without strategies looks at bits 0..2 only, as it always has.
TEST_F(StrategyModes, SolveRefusesModesThePlanLacks) {
    struct Case {
        int nstrat;
        unsigned modes;
        const char* message;  // nullptr: solved
    };
    const Case cases[] = {
        {2, 1u << 5, "Solve error: the plan has no mode 5, only modes 0 to 4"},
        {2, (1u << 6) | 1u, "Solve error: the plan has no mode 6, only modes 0 to 4"},
        {1, 1u << 4, "Solve error: the plan has no mode 4, only modes 0 to 3"},
        {0, 1u << 3, "Solve error: no spending mode was chosen"},
        {0, (1u << 3) | 2u, nullptr},
        {1, 1u << 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.nstrat << " strategies, modes " << c.modes);
        strategy_plan(50);
        for (int i = c.nstrat; i < NSTRATEGIES; ++i) params.strategies[i] = STRATEGY_NONE;
        crt_clear_error();
        const EngineState before = engine_state();
        SolveResult r = {};
        EXPECT_EQ(solve(SOLVE_HORIZON, 500, c.modes, &r), c.message ? 1 : 0);
        EXPECT_STREQ(crt_last_error(), c.message ? c.message : "");
        expect_state_is(before);
    }
}

// Each variation of a sweep counts its strategy modes as its single run does,
// and modes 0..2 as the sweep without them; the run kept is untouched.
TEST_F(StrategyModes, SweepCountsEachVariationAsItsSingleRun) {
    strategy_plan(300);
    const SimParams base = params;
    std::vector<SimParams> plans;
    for (float rate : {3.0f, 5.0f, 8.0f})
        for (float stash : {400000.0f, 900000.0f}) {
            SimParams p = base;
            p.percent_rate = rate;
            p.start_amount = stash;
            plans.push_back(p);
        }
    plans[5].end_age = 80;
    plans[2].num_sims = 77;
    const uint32_t state = 0x5EEDu;
    std::vector<uint32_t> want, want_three, want_trials;
    for (const SimParams& p : plans) {
        const std::vector<uint32_t> s = plain_run(p, state);
        ASSERT_EQ(s.size(), 5u);
        want.insert(want.end(), s.begin(), s.end());
        want_three.insert(want_three.end(), s.begin(), s.begin() + 3);
        want_trials.push_back(p.num_sims);
    }
    // A run kept beside the sweep, which must stay as it is.
    params = base;
    ASSERT_EQ(run_sims(), 0);
    const std::vector<StrategyResult> kept(strategy_results, strategy_results + num_results);
    crt_rand_set_state(state);
    const EngineState before = engine_state();
    std::vector<uint32_t> got(5 * plans.size(), 0xdeadbeef), trials(plans.size());
    ASSERT_EQ(sweep_runs_modes(plans.data(), plans.size(), 5, got.data(), trials.data()), 0);
    EXPECT_EQ(got, want);
    EXPECT_EQ(trials, want_trials);
    expect_state_is(before);
    ASSERT_EQ(results_nstrategies, 2);
    EXPECT_EQ(std::memcmp(kept.data(), strategy_results, kept.size() * sizeof(StrategyResult)), 0);

    std::vector<uint32_t> three(3 * plans.size());
    ASSERT_EQ(sweep_runs(plans.data(), plans.size(), three.data(), trials.data()), 0);
    EXPECT_EQ(three, want_three);

    // Modes that are not the plans': refused before any run.
    crt_clear_error();
    EXPECT_EQ(sweep_runs_modes(plans.data(), plans.size(), 4, got.data(), trials.data()), 1);
    EXPECT_STREQ(crt_last_error(), "Sweep error: the modes asked for are not the plan's");
    plans[3].strategies[1] = STRATEGY_VPW;
    EXPECT_EQ(sweep_runs_modes(plans.data(), plans.size(), 5, got.data(), trials.data()), 1);
    EXPECT_STREQ(crt_last_error(), "Sweep error: variation 3: its strategies are not those of the first variation");
    expect_state_is(before);
}

// Every batch cell's strategy rates are those of a plain run of the cell's
// plan; with no inflation a cell is the plan retiring up to two years
// earlier or later with the cell's stash, each run where the last ended.
TEST_F(StrategyModes, BatchCellsAreTheirPlainRuns) {
    strategy_plan(250);
    params.cat1_expense_inflation = 0;
    params.cat2_expense_inflation = 0;
    const float stash[5] = {450000, 600000, 700000, 800000, 1000000};
    BatchDat.Batch_Stash0 = stash[0];
    BatchDat.Batch_Stash1 = stash[1];
    BatchDat.Batch_Stash2 = stash[2];
    BatchDat.Batch_Stash3 = stash[3];
    BatchDat.Batch_Stash4 = stash[4];
    BatchDat.UseAltCPI1 = BatchDat.UseAltCPI2 = BatchDat.UseAltCPI3 = false;
    BatchDat.BothSSIs = false;
    const SimParams base = params;
    const uint32_t state = 777;
    crt_rand_set_state(state);
    ASSERT_EQ(run_batch(), 0);
    ASSERT_EQ(nbatchc * nbatchs, 1);

    params = base;
    crt_rand_set_state(state);
    bool any_between = false;
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        params = base;
        params.start_year = base.start_year + uint32_t(r) - 2u;
        params.start_age = base.start_age + uint32_t(r) - 2u;
        params.start_amount = stash[r];
        ASSERT_EQ(run_sims_reference(), 0);  // from where the cell before ended
        const BatchCell& c = batch_results[r];
        ASSERT_EQ(c.nstrategies, 2);
        for (int m = 0; m < 3; ++m) EXPECT_EQ(c.success_rate[m], summaries[m].successes * 100 / 250) << m;
        for (int i = 0; i < 2; ++i) {
            const uint32_t s = strategy_summaries[i].successes;
            EXPECT_EQ(c.strategy_rate[i], s * 100 / 250) << i;
            any_between = any_between || (s > 0 && s < 250);
        }
        for (int i = 2; i < NSTRATEGIES; ++i) EXPECT_EQ(c.strategy_rate[i], 0);
    }
    EXPECT_TRUE(any_between) << "the plan should fail some trials of its strategy modes";
    params = base;

    // A batch of the plan without strategies: no strategy rates.
    init_strategies(params);
    ASSERT_EQ(run_batch(), 0);
    for (int r = 0; r < 5; ++r) EXPECT_EQ(batch_results[r].nstrategies, 0) << r;
}

// The histogram of a run with strategy modes: their columns after mode 2,
// each counting the strategy's end estates into the buckets of a range that
// takes in every mode; a run without them as it always was.
TEST_F(StrategyModes, HistogramColumns) {
    strategy_plan(500);
    params.histogram = true;
    crt_rand_set_state(99);
    ASSERT_EQ(run_sims(), 0);
    const uint32_t n = num_results;
    HistogramSpread three, all;
    histogram_spread(summaries, results, n, &three);
    histogram_spread_all(summaries, results, n, &all);
    EXPECT_EQ(three.nmodes, 3);
    ASSERT_EQ(all.nmodes, 5);
    // The range: whole thousands around the lowest and highest estate of any mode.
    float lo = summaries[0].min, hi = summaries[0].max;
    for (uint32_t t = 0; t < n; ++t) {
        for (int m = 0; m < 3; ++m) lo = std::min(lo, results[t].estate[m]), hi = std::max(hi, results[t].estate[m]);
        for (int i = 0; i < 2; ++i)
            lo = std::min(lo, strategy_results[t].estate[i]), hi = std::max(hi, strategy_results[t].estate[i]);
    }
    EXPECT_EQ(all.lo, float(std::floor(double(lo) / 1000) * 1000));
    EXPECT_EQ(all.hi, float(std::ceil(double(hi) / 1000) * 1000));
    // Each column: every estate in the bucket whose edges hold it.
    for (int m = 0; m < 5; ++m) {
        SCOPED_TRACE(m);
        std::vector<int32_t> want(HISTOGRAM_BUCKETS, 0);
        for (uint32_t t = 0; t < n; ++t) {
            const double e = m < 3 ? results[t].estate[m] : strategy_results[t].estate[m - 3];
            int b = 0;
            while (b < HISTOGRAM_BUCKETS - 1 && e >= histogram_edge(b + 1, all.lo, all.hi)) ++b;
            ++want[size_t(b)];
        }
        EXPECT_EQ(std::vector<int32_t>(all.count[m], all.count[m] + HISTOGRAM_BUCKETS), want);
    }

    // The written spread and spreadsheet lines: two more columns.
    FILE* text = std::tmpfile();
    FILE* csv = std::tmpfile();
    ASSERT_TRUE(text && csv);
    report_histogram_to(summaries, results, text, csv);
    auto read_back = [](FILE* f) {
        std::string s;
        std::rewind(f);
        for (int ch; (ch = std::fgetc(f)) != EOF;) s += char(ch);
        std::fclose(f);
        return s;
    };
    const std::string spread = read_back(text), sheet = read_back(csv);
    EXPECT_NE(spread.find("\n         from              to mode0 mode1 mode2 mode3 mode4\n"
                          "=============   ============= ===== ===== ===== ===== =====\n"),
              std::string::npos)
        << spread;
    EXPECT_NE(sheet.find("\nfrom,to,mode1,mode2,mode3,mode4,mode5\n"), std::string::npos) << sheet;
    char first[160];
    std::snprintf(first, sizeof first, "%8.0f,%8.0f,%4d,%4d,%4d,%4d,%4d,\n", histogram_edge(0, all.lo, all.hi),
                  histogram_edge(1, all.lo, all.hi), all.count[0][0], all.count[1][0], all.count[2][0], all.count[3][0],
                  all.count[4][0]);
    EXPECT_NE(sheet.find(std::string("mode5\n") + first), std::string::npos) << sheet;
}

// What every mode spent in every year of `trials` trials of `params` from
// generator state `state`, played through the year's public steps: [trial]
// [year][mode], modes 0..2 the sum of their categories' spending.
std::vector<std::vector<std::vector<float>>> spent_by_hand(uint32_t trials, uint32_t state) {
    const int nstrat = plan_strategy_count(params);
    std::vector<std::vector<std::vector<float>>> spent(trials);
    crt_rand_set_state(state);
    for (uint32_t t = 0; t < trials; ++t) {
        ModeState mode[3] = {};
        for (ModeState& m : mode) m.final = params.start_amount;
        YearState s;
        yearly_init(&s);
        s.rorp = 0;
        mode[2].cache = float(2.0 * (double(s.expense_max[0]) + s.expense_max[1] + s.expense_max[2]));
        mode[2].final = float(double(mode[2].final) - mode[2].cache);
        StrategyState strat[NSTRATEGIES];
        for (int i = 0; i < nstrat; ++i) strategy_start(&strat[i], params.start_amount);
        for (s.age = params.start_age; s.age <= params.end_age; ++s.age) {
            yearly_pre(&s);
            Mode0(&mode[0], &s);
            Mode1(&mode[1], &s);
            Mode2(&mode[2], &s);
            const StrategyTotals totals = strategy_totals(&s);
            std::vector<float> year;
            for (int m = 0; m < 3; ++m)
                year.push_back(float(double(mode[m].spend[0]) + mode[m].spend[1] + mode[m].spend[2]));
            for (int i = 0; i < nstrat; ++i) {
                StrategyYear(params.strategies[i], &strat[i], &s, totals, params);
                year.push_back(strat[i].spend);
            }
            spent[t].push_back(year);
            yearly_post(&s);
        }
    }
    return spent;
}

// Each year's 10, 50 and 90 % spending of every mode is the element at
// n * q / 100 of that year's spending sorted, as trials played by hand spend;
// the run kept, the generator and the plan stay as they were.
TEST_F(StrategyModes, SpendingByYearAgainstTrialsByHand) {
    struct Case {
        const char* why;
        uint32_t trials;
        bool flows;
    };
    const Case cases[] = {{"301 trials", 301, false}, {"one trial", 1, false}, {"with cash flows", 200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        strategy_plan(c.trials);
        params.strategies[2] = STRATEGY_DYNAMIC;
        params.strategies[3] = STRATEGY_VPW;
        if (c.flows) ten_flows();
        const uint32_t state = 31337;
        crt_rand_set_state(state);
        ASSERT_EQ(run_sims(), 0);
        const std::vector<StrategyResult> kept(strategy_results, strategy_results + num_results);
        const EngineState before = engine_state();
        std::vector<YearSpending> got;
        ASSERT_EQ(spending_by_year(state, &got), 0);
        expect_state_is(before);
        EXPECT_EQ(std::memcmp(kept.data(), strategy_results, kept.size() * sizeof(StrategyResult)), 0);

        const auto spent = spent_by_hand(c.trials, state);
        const size_t years = size_t(params.end_age - params.start_age + 1);
        ASSERT_EQ(got.size(), years);
        bool spread = false;
        for (size_t y = 0; y < years; ++y)
            for (int m = 0; m < 7; ++m) {
                SCOPED_TRACE(::testing::Message() << "year " << y << " mode " << m);
                ASSERT_EQ(got[y].nmodes, 7);
                std::vector<float> year;
                for (uint32_t t = 0; t < c.trials; ++t) year.push_back(spent[t][y][size_t(m)]);
                std::sort(year.begin(), year.end());
                const int percent[3] = {10, 50, 90};
                for (int j = 0; j < 3; ++j)
                    EXPECT_EQ(got[y].quantile[m][j], year[size_t(c.trials * uint32_t(percent[j]) / 100)]) << j;
                spread = spread || year.front() != year.back();
            }
        if (c.trials > 1) {
            EXPECT_TRUE(spread) << "some mode's spending should differ between trials";
        }
    }

    // A plan without strategies follows no spending; `out` stays as it was.
    strategy_plan(10);
    init_strategies(params);
    std::vector<YearSpending> untouched(2);
    crt_clear_error();
    EXPECT_EQ(spending_by_year(0, &untouched), 1);
    EXPECT_STREQ(crt_last_error(),
                 "Simulation error: the spending of every year is followed only beside strategy modes");
    EXPECT_EQ(untouched.size(), 2u);
}

// Progress that rises to 1, and a stop asked for part way that leaves
// everything as it was: a sweep, a solve and the spending of every year, all
// playing the strategy modes year by year.
TEST_F(StrategyModes, ProgressAndStop) {
    strategy_plan(400);
    std::vector<SimParams> plans(4, params);
    for (size_t i = 0; i < plans.size(); ++i) plans[i].start_amount = 500000 + 100000 * float(i);
    std::vector<uint32_t> got(5 * plans.size()), trials(plans.size());
    std::vector<double> seen;
    sims_set_progress([](double f, void* to) { static_cast<std::vector<double>*>(to)->push_back(f); }, &seen);
    ASSERT_EQ(sweep_runs_modes(plans.data(), plans.size(), 5, got.data(), trials.data()), 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 1.0);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1], seen[i]);

    const uint32_t first = crt_rand_state();
    ASSERT_EQ(run_sims(), 0);
    sims_set_progress([](double, void*) { sims_request_stop(); }, nullptr);
    const EngineState before = engine_state();
    EXPECT_EQ(sweep_runs_modes(plans.data(), plans.size(), 5, got.data(), trials.data()), 2);
    expect_state_is(before);
    sims_clear_stop();
    SolveResult r = {};
    r.probes = 4321;
    EXPECT_EQ(solve(SOLVE_STASH, 900, 1u << 3, &r), 2);
    EXPECT_EQ(r.probes, 4321u);
    expect_state_is(before);
    sims_clear_stop();
    std::vector<YearSpending> spending(3);
    EXPECT_EQ(spending_by_year(first, &spending), 2);
    EXPECT_EQ(spending.size(), 3u);
    expect_state_is(before);
}

}  // namespace
