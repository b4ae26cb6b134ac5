// engine_solve_test.cpp: solving a plan for the stash, the spending or the
// end age, every answer checked by plain runs of the plan at the answer and
// around it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Simulation.h"
#include "engine_test_support.h"
#include "plan_support.h"
#include "progress.h"
#include "solve.h"
#include "test_support.h"

namespace {

// A couple's plan of 33 years, three phases, social security.
void couple_plan() {
    reset_plan();
    params.start_amount = 1200000;
    params.start_year = 2027;
    params.start_age = 62;
    params.end_age = 95;
    params.mkt_return_avg1 = 6.5f;
    params.mkt_return_range1 = 14;
    params.age_ror_phase2 = 70;
    params.mkt_return_avg2 = 5.5f;
    params.mkt_return_range2 = 10;
    params.age_ror_phase3 = 80;
    params.mkt_return_avg3 = 4;
    params.mkt_return_range3 = 6;
    couple_spending();
    params.soc_sec_use = true;
    params.soc_sec_age_start = 67;
    params.soc_sec_amt = 42000;
    params.soc_sec_inflation = 2;
    params.num_sims = 1500;
}

// The couple's plan with ten cash flows (engine_test_support.h) moved to
// its ages: the trials still run the reference way in each check.
void couple_flows_plan() {
    couple_plan();
    ten_flows();
    params.start_amount = 900000;
}

// A lean plan without social security that often runs dry.
void lean_plan() {
    reset_plan();
    params.start_amount = 350000;
    params.start_age = 60;
    params.end_age = 90;
    params.mkt_return_avg1 = 5;
    params.mkt_return_range1 = 20;
    params.cat1_expense_amount_min = 15000;
    params.cat1_expense_amount_max = 24000;
    params.cat1_expense_inflation = 3;
    params.cat2_expense_amount_min = 0;
    params.cat2_expense_amount_max = 6000;
    params.cat2_expense_inflation = 2;
    params.num_sims = 1200;
}

// Returns that never move and no inflation: the plan is the same in every
// trial, so every rate is 0 or 100 %.
void steady_plan() {
    reset_plan();
    params.start_amount = 500000;
    params.start_age = 70;
    params.end_age = 85;
    params.mkt_return_avg1 = 2;
    params.mkt_return_range1 = 0;
    params.cat1_expense_amount_min = 30000;
    params.cat1_expense_amount_max = 40000;
    params.cat1_expense_inflation = 0;
    params.num_sims = 300;
}

// The successes of each mode in a plain run of the plan `base` at `value`,
// from generator state `state`.
struct Direct {
    uint32_t s[3];
};
Direct direct(const SimParams& base, SolveFor what, int64_t value, uint32_t state) {
    const SimParams keep = params;
    params = solve_plan_at(base, what, value);
    crt_rand_set_state(state);
    Direct d = {};
    EXPECT_EQ(run_sims(), 0) << value;
    for (int m = 0; m < 3; ++m) d.s[m] = summaries[m].successes;
    params = keep;
    return d;
}

// The value one step from `value` towards the hard end of the range (+1) or
// the easy end (-1); false outside the range.
bool step(const SimParams& base, SolveFor what, int64_t value, int dir, int64_t* out) {
    switch (what) {
        case SOLVE_STASH:
            *out = value - dir * SOLVE_STASH_STEP;
            return *out >= 0 && *out <= SOLVE_STASH_MAX;
        case SOLVE_SPENDING:
            *out = value + dir;
            return *out >= 0 && *out <= SOLVE_FACTOR_MAX;
        case SOLVE_HORIZON:
            *out = value + dir;
            return *out >= int64_t(base.start_age) && *out <= SOLVE_AGE_MAX;
    }
    return false;
}

// Checks every answer of `r` against plain runs: the answer reaches the
// target, the step beyond does not, the counts are those of the runs, and
// the monotone flag says what the runs around the answer say.
void check_answers(const SimParams& base, SolveFor what, uint32_t tenths, uint32_t state, const SolveResult& r) {
    EXPECT_EQ(r.trials, base.num_sims);
    EXPECT_EQ(r.target_tenths, tenths);
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(::testing::Message() << "mode " << m);
        const SolveAnswer& a = r.mode[m];
        ASSERT_TRUE(a.asked);
        const Direct at = direct(base, what, a.value, state);
        EXPECT_EQ(a.successes, at.s[m]);
        EXPECT_EQ(solve_reaches(at.s[m], base.num_sims, tenths), a.reached);
        int64_t beyond;
        const bool has_beyond = step(base, what, a.value, 1, &beyond);
        if (!a.reached) {
            // The easy end of the range, which falls short.
            int64_t easier;
            EXPECT_FALSE(step(base, what, a.value, -1, &easier)) << "the best value is the end of the range";
            EXPECT_FALSE(a.has_beyond);
            continue;
        }
        EXPECT_EQ(a.has_beyond, has_beyond);
        if (!has_beyond) continue;
        EXPECT_EQ(a.beyond, beyond);
        const Direct past = direct(base, what, beyond, state);
        EXPECT_EQ(a.beyond_successes, past.s[m]);
        EXPECT_FALSE(solve_reaches(past.s[m], base.num_sims, tenths));
        // One step on the near side and two beyond, where they exist.
        std::vector<uint32_t> counts;
        int64_t v;
        if (step(base, what, a.value, -1, &v)) counts.push_back(direct(base, what, v, state).s[m]);
        counts.push_back(at.s[m]);
        counts.push_back(past.s[m]);
        if (step(base, what, beyond, 1, &v)) counts.push_back(direct(base, what, v, state).s[m]);
        bool monotone = true;
        for (size_t i = 1; i < counts.size(); ++i) monotone = monotone && counts[i] <= counts[i - 1];
        EXPECT_EQ(a.monotone, monotone);
    }
}

class Solve : public TempDirTest {
protected:
    void TearDown() override {
        sims_set_threads(0);
        sims_allow_wide_vectors(true);
        TempDirTest::TearDown();
    }
};

// The probes at one vector width of the fast way: 512 and 256 bits where the
// machine has them, and the baseline.
class SolveWidth : public Solve, public ::testing::WithParamInterface<unsigned> {
protected:
    void SetUp() override {
        Solve::SetUp();
        if (!sims_set_vector_width(GetParam()))
            GTEST_SKIP() << "this machine or build has no " << GetParam() << "-bit vectors";
    }
};

TEST_P(SolveWidth, AnswersCheckedByPlainRuns) {
    // `full`: the plan's first-year full spending, the sum of its full
    // amounts (couple 22,000 + 32,000 + 16,000; lean 24,000 + 6,000; steady
    // 40,000). Each is a whole number of thousands, so at a factor k / 1000
    // every scaled amount is a whole number of dollars and the sum is exact.
    struct Case {
        const char* why;
        void (*plan)();
        SolveFor what;
        uint32_t tenths;
        double full;
    };
    const Case cases[] = {
        {"couple, stash at 90 %", couple_plan, SOLVE_STASH, 900, 70000},
        {"couple, spending at 90 %", couple_plan, SOLVE_SPENDING, 900, 70000},
        {"couple, end age at 90 %", couple_plan, SOLVE_HORIZON, 900, 70000},
        {"couple, stash at 97.5 %", couple_plan, SOLVE_STASH, 975, 70000},
        {"couple with cash flows, stash at 90 %", couple_flows_plan, SOLVE_STASH, 900, 70000},
        {"couple with cash flows, spending at 85 %", couple_flows_plan, SOLVE_SPENDING, 850, 70000},
        {"couple with cash flows, end age at 90 %", couple_flows_plan, SOLVE_HORIZON, 900, 70000},
        {"lean, stash at 75 %", lean_plan, SOLVE_STASH, 750, 30000},
        {"lean, spending at 80.5 %", lean_plan, SOLVE_SPENDING, 805, 30000},
        {"lean, end age at 60 %", lean_plan, SOLVE_HORIZON, 600, 30000},
        {"lean, stash at 100 %", lean_plan, SOLVE_STASH, 1000, 30000},
        {"lean, spending at 100 %", lean_plan, SOLVE_SPENDING, 1000, 30000},
        {"lean, end age at 0.1 %", lean_plan, SOLVE_HORIZON, 1, 30000},
        {"steady, stash at 100 %", steady_plan, SOLVE_STASH, 1000, 40000},
        {"steady, spending at 50 %", steady_plan, SOLVE_SPENDING, 500, 40000},
        {"steady, end age at 100 %", steady_plan, SOLVE_HORIZON, 1000, 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.why << ", " << GetParam() << "-bit vectors");
        c.plan();
        crt_rand_set_state(0xC0FFEEu);
        const SimParams base = params;
        SolveResult r;
        ASSERT_EQ(solve(c.what, c.tenths, SOLVE_ALL_MODES, &r), 0);
        EXPECT_EQ(r.what, c.what);
        check_answers(base, c.what, c.tenths, 0xC0FFEEu, r);
        for (int m = 0; m < 3; ++m) {
            // Only the spending factor changes the first year's spending.
            const double full = c.what == SOLVE_SPENDING ? c.full / 1000 * double(r.mode[m].value) : c.full;
            EXPECT_EQ(r.mode[m].full_spending, full) << "mode " << m << " at " << r.mode[m].value;
        }
        if (::testing::Test::HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, SolveWidth, ::testing::Values(512u, 256u, 0u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return info.param == 0 ? std::string("baseline") : "bits" + std::to_string(info.param);
                         });

// With few trials the rate of a longer plan may rise again (each end age
// draws its own returns): the answer still reaches the target and the step
// beyond does not, and the flag says that the rates around it do not fall
// steadily.
TEST_F(Solve, RatesThatDoNotFallSteadily) {
    lean_plan();
    params.start_age = 62;
    params.num_sims = 60;
    const SimParams base = params;
    crt_rand_set_state(5);
    SolveResult r;
    ASSERT_EQ(solve(SOLVE_HORIZON, 500, SOLVE_ALL_MODES, &r), 0);
    check_answers(base, SOLVE_HORIZON, 500, 5, r);
    EXPECT_FALSE(r.mode[0].monotone && r.mode[1].monotone && r.mode[2].monotone);
}

TEST_F(Solve, TargetsOutOfReachAndAtTheEnds) {
    struct Case {
        const char* why;
        std::function<void()> change;
        SolveFor what;
        bool reached;
        int64_t value;  // the answer, or the best value when out of reach
    };
    const Case cases[] = {
        {"no money and no income: not even spending nothing succeeds",
         [] {
             params.start_amount = 0;
             params.soc_sec_use = false;
         },
         SOLVE_SPENDING, false, 0},
        {"returns that halve the estate each year: no stash up to 10^10 is enough",
         [] {
             params.mkt_return_avg1 = -50;
             params.mkt_return_range1 = 0;
             params.cat1_expense_amount_min = params.cat1_expense_amount_max = 1e9f;
         },
         SOLVE_STASH, false, SOLVE_STASH_MAX},
        {"not a single year lasts",
         [] {
             params.start_amount = 1000;
             params.soc_sec_use = false;
         },
         SOLVE_HORIZON, false, 62},
        {"no spending at all: any factor succeeds",
         [] {
             params.cat1_expense_amount_min = params.cat1_expense_amount_max = 0;
             params.cat2_expense_amount_min = params.cat2_expense_amount_max = 0;
             params.cat3_expense_amount_min = params.cat3_expense_amount_max = 0;
         },
         SOLVE_SPENDING, true, SOLVE_FACTOR_MAX},
        {"income above the spending: no stash is needed",
         [] {
             params.soc_sec_age_start = 62;
             params.soc_sec_amt = 200000;
         },
         SOLVE_STASH, true, 0},
        {"a stash that lasts to 120", [] { params.start_amount = 2e8f; }, SOLVE_HORIZON, true, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        couple_plan();
        params.num_sims = 400;
        c.change();
        const SimParams base = params;
        crt_rand_set_state(77);
        SolveResult r;
        ASSERT_EQ(solve(c.what, 1000, SOLVE_ALL_MODES, &r), 0);
        for (int m = 0; m < 3; ++m) {
            SCOPED_TRACE(m);
            EXPECT_EQ(r.mode[m].reached, c.reached);
            EXPECT_EQ(r.mode[m].value, c.value);
            EXPECT_FALSE(r.mode[m].has_beyond);
        }
        check_answers(base, c.what, 1000, 77, r);
    }
}

// Every end age from the start to 120 run plainly: wherever the ages that
// reach the target come before all those that do not, the answer is the
// last of them.
TEST_F(Solve, HorizonAgainstEveryEndAge) {
    const uint32_t targets[] = {500, 800, 900, 950, 999};
    int ordered = 0;  // cases where the reaching ages all come first
    for (void (*plan)() : {couple_plan, lean_plan}) {
        plan();
        params.num_sims = 500;
        const SimParams base = params;
        std::vector<Direct> all;
        for (int64_t age = base.start_age; age <= SOLVE_AGE_MAX; ++age)
            all.push_back(direct(base, SOLVE_HORIZON, age, 4321));
        for (uint32_t t : targets) {
            SCOPED_TRACE(t);
            crt_rand_set_state(4321);
            SolveResult r;
            ASSERT_EQ(solve(SOLVE_HORIZON, t, SOLVE_ALL_MODES, &r), 0);
            for (int m = 0; m < 3; ++m) {
                SCOPED_TRACE(m);
                int64_t last_reaching = -1;
                bool failed_before = false, reaching_first = true;
                for (size_t i = 0; i < all.size(); ++i) {
                    if (!solve_reaches(all[i].s[m], base.num_sims, t)) {
                        failed_before = true;
                    } else {
                        last_reaching = base.start_age + int64_t(i);
                        if (failed_before) reaching_first = false;
                    }
                }
                if (reaching_first) {
                    ++ordered;
                    EXPECT_EQ(r.mode[m].reached, last_reaching >= 0);
                    EXPECT_EQ(r.mode[m].value, last_reaching >= 0 ? last_reaching : int64_t(base.start_age));
                }
                const size_t i = size_t(r.mode[m].value - base.start_age);
                EXPECT_EQ(r.mode[m].successes, all[i].s[m]);
                if (r.mode[m].has_beyond) {
                    EXPECT_TRUE(solve_reaches(all[i].s[m], base.num_sims, t));
                    EXPECT_FALSE(solve_reaches(all[i + 1].s[m], base.num_sims, t));
                    EXPECT_EQ(r.mode[m].beyond_successes, all[i + 1].s[m]);
                }
            }
        }
    }
    EXPECT_GE(ordered, 15) << "most cases have their reaching ages first";
}

TEST_F(Solve, ChangesNothing) {
    // Earlier outcomes of a batch and a run, a run log switched on, and files
    // in the current folder.
    couple_plan();
    params.num_sims = 300;
    BatchDat.Batch_Stash0 = BatchDat.Batch_Stash1 = BatchDat.Batch_Stash2 = 1e6f;
    BatchDat.Batch_Stash3 = BatchDat.Batch_Stash4 = 1.3e6f;
    BatchDat.BothSSIs = true;
    ASSERT_EQ(run_batch(), 0);
    params.num_sims = 700;
    ASSERT_EQ(run_sims(), 0);
    params.logs = params.debug = true;
    write_file("Debug.txt", "an earlier log\n");
    const EngineState before = engine_state();
    for (SolveFor what : {SOLVE_STASH, SOLVE_SPENDING, SOLVE_HORIZON}) {
        SCOPED_TRACE(int(what));
        SolveResult r;
        ASSERT_EQ(solve(what, 900, SOLVE_ALL_MODES, &r), 0);
        expect_state_is(before);
    }
    EXPECT_EQ(read_text("Debug.txt"), "an earlier log\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 2)
        << "Debug.txt and Batch.txt only";
}

TEST_F(Solve, SameAnswersOnAnyNumberOfThreadsAndForOneMode) {
    lean_plan();
    params.num_sims = 3001;
    crt_rand_set_state(99);
    SolveResult one;
    sims_set_threads(1);
    ASSERT_EQ(solve(SOLVE_SPENDING, 850, SOLVE_ALL_MODES, &one), 0);
    for (unsigned threads : {2u, 5u}) {
        SCOPED_TRACE(threads);
        sims_set_threads(threads);
        SolveResult r;
        ASSERT_EQ(solve(SOLVE_SPENDING, 850, SOLVE_ALL_MODES, &r), 0);
        for (int m = 0; m < 3; ++m) {
            EXPECT_EQ(r.mode[m].value, one.mode[m].value);
            EXPECT_EQ(r.mode[m].successes, one.mode[m].successes);
            EXPECT_EQ(r.mode[m].beyond_successes, one.mode[m].beyond_successes);
        }
    }
    sims_set_threads(0);
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        SolveResult r;
        ASSERT_EQ(solve(SOLVE_SPENDING, 850, 1u << m, &r), 0);
        for (int other = 0; other < 3; ++other) EXPECT_EQ(r.mode[other].asked, other == m);
        EXPECT_EQ(r.mode[m].value, one.mode[m].value);
        EXPECT_EQ(r.mode[m].successes, one.mode[m].successes);
    }
}

TEST(SolvePlanAt, OneValueChanged) {
    couple_plan();
    params.cat2_expense_amount_min = 24000.7f;
    const SimParams base = params;
    // The spending factor: each amount scaled in double, rounded once.
    const SimParams p = solve_plan_at(base, SOLVE_SPENDING, 1234);
    const float* before[6] = {&base.cat1_expense_amount_min, &base.cat1_expense_amount_max,
                              &base.cat2_expense_amount_min, &base.cat2_expense_amount_max,
                              &base.cat3_expense_amount_min, &base.cat3_expense_amount_max};
    const float* after[6] = {&p.cat1_expense_amount_min, &p.cat1_expense_amount_max, &p.cat2_expense_amount_min,
                             &p.cat2_expense_amount_max, &p.cat3_expense_amount_min, &p.cat3_expense_amount_max};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(*after[i], float(double(*before[i]) * 1234 / 1000)) << i;
    EXPECT_EQ(p.cat2_expense_amount_min, 29616.86328125f);
    // The factor 1 is the plan itself.
    const SimParams same = solve_plan_at(base, SOLVE_SPENDING, 1000);
    EXPECT_EQ(std::memcmp(&same, &base, sizeof base), 0);
    EXPECT_EQ(first_year_spending(p), 27148.0 + 39488 + 19744);
    EXPECT_EQ(first_year_spending(base), 70000);

    // The stash rounded once to a float: 10^10 is one, 9999999900 is not.
    EXPECT_EQ(solve_plan_at(base, SOLVE_STASH, SOLVE_STASH_MAX).start_amount, 1e10f);
    EXPECT_EQ(solve_plan_at(base, SOLVE_STASH, 9999999900).start_amount, float(9999999900.0));
    EXPECT_EQ(solve_plan_at(base, SOLVE_STASH, 123400).start_amount, 123400.0f);
    EXPECT_EQ(solve_plan_at(base, SOLVE_HORIZON, 101).end_age, 101u);
    SimParams other = solve_plan_at(base, SOLVE_HORIZON, 101);
    other.end_age = base.end_age;
    EXPECT_EQ(std::memcmp(&other, &base, sizeof base), 0);
}

TEST(SolveTarget, WholeOrOneDecimalPercent) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t tenths;
    };
    const Case cases[] = {
        {"90", true, 900}, {"87.5", true, 875}, {"100", true, 1000}, {"0.1", true, 1},  {"100.0", true, 1000},
        {"5", true, 50},   {"05.5", true, 55},  {"0", false, 0},     {"0.0", false, 0}, {"100.1", false, 0},
        {"101", false, 0}, {"1000", false, 0},  {"87.25", false, 0}, {"87.", false, 0}, {".5", false, 0},
        {"-5", false, 0},  {"+5", false, 0},    {" 90", false, 0},   {"90 ", false, 0}, {"90%", false, 0},
        {"", false, 0},    {"9e1", false, 0},   {"1,5", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t tenths = 4242;
        EXPECT_EQ(solve_parse_target(c.text, &tenths), c.ok);
        EXPECT_EQ(tenths, c.ok ? c.tenths : 4242u);
    }
    EXPECT_FALSE(solve_parse_target(nullptr, nullptr));
    // Exactly in integers: 900 of 1000 reach 90 %, 899 do not; 7 of 8 reach 87.5 %.
    EXPECT_TRUE(solve_reaches(900, 1000, 900));
    EXPECT_FALSE(solve_reaches(899, 1000, 900));
    EXPECT_TRUE(solve_reaches(7, 8, 875));
    EXPECT_FALSE(solve_reaches(6, 8, 875));
    EXPECT_TRUE(solve_reaches(4294967295u, 4294967295u, 1000));
    EXPECT_FALSE(solve_reaches(4294967294u, 4294967295u, 1000));
}

TEST_F(Solve, Refused) {
    struct Case {
        const char* why;
        std::function<void()> change;
        SolveFor what;
        uint32_t tenths;
        unsigned modes;
        const char* message;
    };
    const Case cases[] = {
        {"target 0", [] {}, SOLVE_STASH, 0, 7, "Solve error: the target rate must be above 0 and at most 100 %"},
        {"target above 100", [] {}, SOLVE_STASH, 1001, 7,
         "Solve error: the target rate must be above 0 and at most 100 %"},
        {"no mode", [] {}, SOLVE_STASH, 900, 8, "Solve error: no spending mode was chosen"},
        {"no trials", [] { params.num_sims = 0; }, SOLVE_SPENDING, 900, 7,
         "Solve error: the number of simulations is 0"},
        {"starts after 120",
         [] {
             params.start_age = 121;
             params.end_age = 130;
         },
         SOLVE_HORIZON, 900, 7, "Solve error: the plan starts after age 120, the last end age a solve tries"},
        {"ending before it starts",
         [] {
             params.start_age = 70;
             params.end_age = 69;
         },
         SOLVE_SPENDING, 900, 7, "Solve error: the ending age is below the retirement age"},
        {"5000 years",
         [] {
             params.start_age = 0;
             params.end_age = 4999;
         },
         SOLVE_STASH, 900, 7, "Solve error: the plan has more than 4096 years"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        couple_plan();
        c.change();
        const EngineState before = engine_state();
        crt_clear_error();
        SolveResult r = {};
        r.probes = 12345;
        EXPECT_EQ(solve(c.what, c.tenths, c.modes, &r), 1);
        EXPECT_STREQ(crt_last_error(), c.message);
        EXPECT_EQ(r.probes, 12345u) << "nothing filled in";
        expect_state_is(before);
    }
    // A plan that starts at 120 has one end age to try.
    couple_plan();
    params.start_age = 120;
    params.start_amount = 1e6f;
    SolveResult r;
    ASSERT_EQ(solve(SOLVE_HORIZON, 900, 7, &r), 0);
    EXPECT_EQ(r.mode[0].value, 120);
}

}  // namespace
