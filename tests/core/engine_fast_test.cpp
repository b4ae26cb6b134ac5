// engine_fast_test.cpp: the faster run against the year-by-year one, and the
// generator's jump ahead that it relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Simulation.h"
#include "engine_test_support.h"
#include "params_strategies.h"
#include "sim_internal.h"

namespace {

// Holds the faster run to the year-by-year one, bit for bit. A case sets up the global plan, and
// expect_same_both_ways plays it through run_from with run_sims_reference and then run_sims from
// one generator state; run_from copies the engine's shared results, summaries and state into an
// Outcome, since the second run writes over the first. Plans with no year to run go to
// expect_refused_both_ways instead. The fixture picks a vector width before a test and puts width
// and thread count back after it. The first tests pin the generator's jump against plain drawing.
TEST(CrtRandJump, SameAsDrawingOneByOne) {
    const uint32_t starts[] = {1, 0, 12345, 0xFFFFFFFFu};
    const uint64_t counts[] = {0, 1, 2, 3, 31, 32, 1000, 65537};
    for (uint32_t start : starts)
        for (uint64_t count : counts) {
            SCOPED_TRACE(::testing::Message() << "from " << start << ", " << count << " draws");
            crt_rand_set_state(start);
            for (uint64_t i = 0; i < count; ++i) crt_rand();
            EXPECT_EQ(crt_rand_jump(start, count), crt_rand_state());
            // The jump gets its start as an argument and returns the state reached, while the skip
            // moves the generator's own state, so the start has to be put back before it.
            crt_rand_set_state(start);
            crt_rand_skip(count);
            EXPECT_EQ(crt_rand_state(), crt_rand_jump(start, count));
        }
}

TEST(CrtRandJump, LongJumps) {
    // The sequence repeats after 2^32 draws, and jumps add up.
    const uint64_t period = uint64_t(1) << 32;
    const uint64_t counts[] = {period, 3 * period, 31000000, period - 1, 987654321987ull};
    for (uint64_t count : counts) {
        SCOPED_TRACE(count);
        // The first two counts are whole periods: their remainder is 0, so the jump has to come
        // back to 777 itself.
        EXPECT_EQ(crt_rand_jump(777, count), crt_rand_jump(777, count % period));
        // The division drops the odd draw and count - half takes it up: period - 1 = 4294967295
        // splits into 2147483647 and 2147483648.
        const uint64_t half = count / 2;
        EXPECT_EQ(crt_rand_jump(777, count), crt_rand_jump(crt_rand_jump(777, half), count - half));
    }
    // One draw turns the state s into s * 214013 + 2531011 modulo 2^32, and unsigned arithmetic
    // wraps in just that way. The last draw of the period is done by hand here and must close the
    // circle at 777.
    EXPECT_EQ(crt_rand_jump(777, period - 1) * 214013u + 2531011u, 777u);
}

TEST(CrtRand, PrivateStateFollowsTheSameSequence) {
    // One step from 1 gives 1 * 214013 + 2531011 = 2745024, and 2745024 / 65536 is 41 in whole
    // numbers, the first value expected.
    uint32_t state = 1;
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int e : expected) EXPECT_EQ(crt_rand_next(&state), e);
}

// What a run leaves behind.
struct Outcome {
    std::vector<SimResult> results;
    ModeSummary summaries[3];
    // The state after the run. It has to agree between the two ways, so that whatever draws next
    // goes on from the same place whichever way was taken.
    uint32_t generator;
    // 0 for a run that was played, 1 for a plan refused.
    int rc;
    // The strategy modes' trials and summaries, when the plan has any.
    std::vector<StrategyResult> strategies;
    ModeSummary strategy_summaries[NSTRATEGIES];
};

Outcome run_from(uint32_t generator, int (*run)()) {
    crt_rand_set_state(generator);
    Outcome o;
    o.rc = run();
    // num_results is read after the run, which sets it. A refused run leaves it and the array
    // alone, so the copy then holds the earlier run's trials, and expect_refused_both_ways relies
    // on that.
    o.results.assign(results, results + num_results);
    std::memcpy(o.summaries, summaries, sizeof summaries);
    o.generator = crt_rand_state();
    // With a null pointer there is nothing to copy and the vector stays empty; the size check in
    // the comparison then still catches one way having strategy trials and the other not.
    if (strategy_results) o.strategies.assign(strategy_results, strategy_results + num_results);
    // Copied even without strategy trials, so the comparison also covers what a run without
    // strategies leaves here.
    std::memcpy(o.strategy_summaries, ::strategy_summaries, sizeof o.strategy_summaries);
    return o;
}

// Runs the plan both ways from the same generator state and compares every bit.
void expect_same_both_ways(uint32_t generator, bool expect_fast = true) {
    const Outcome ref = run_from(generator, run_sims_reference);
    // The flag is down before run_sims starts, so the check after it tells which way that run
    // itself took.
    ASSERT_FALSE(sims_last_run_fast());
    const Outcome fast = run_from(generator, run_sims);
    EXPECT_EQ(sims_last_run_fast(), expect_fast);
    ASSERT_EQ(ref.rc, 0);
    ASSERT_EQ(fast.rc, 0);
    // The loop below indexes both vectors by the same trial, so unequal sizes have to stop the
    // comparison here.
    ASSERT_EQ(fast.results.size(), ref.results.size());
    for (size_t t = 0; t < ref.results.size(); ++t) {
        // Bytes are compared, not values: under == a NaN from infinity less infinity differs from
        // itself, and 0 equals -0, so == would report differences that are none and miss real
        // ones.
        if (std::memcmp(&ref.results[t], &fast.results[t], sizeof(SimResult)) != 0) {
            ADD_FAILURE() << "trial " << t << ": " << fast.results[t].estate[0] << " " << fast.results[t].estate[1]
                          << " " << fast.results[t].estate[2] << " " << fast.results[t].avg_ror << " instead of "
                          << ref.results[t].estate[0] << " " << ref.results[t].estate[1] << " "
                          << ref.results[t].estate[2] << " " << ref.results[t].avg_ror;
            // The first differing trial is enough; a single wrong step could otherwise print
            // thousands of messages.
            break;
        }
    }
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(::testing::Message() << "mode " << m);
        const ModeSummary &a = ref.summaries[m], &b = fast.summaries[m];
        EXPECT_EQ(a.successes, b.successes);
        EXPECT_EQ(std::memcmp(&a.min, &b.min, sizeof(float)), 0) << a.min << " " << b.min;
        EXPECT_EQ(std::memcmp(&a.max, &b.max, sizeof(float)), 0) << a.max << " " << b.max;
        EXPECT_EQ(std::memcmp(&a.avg, &b.avg, sizeof(float)), 0) << a.avg << " " << b.avg;
        // A run works out no median: it has to leave 0 and the flag down, not a figure from an
        // earlier run.
        EXPECT_EQ(b.median, 0.0f);
        EXPECT_FALSE(b.median_known);
    }
    EXPECT_EQ(fast.generator, ref.generator);
    // The strategy modes: every trial's estates and spending figures, and
    // their summaries.
    ASSERT_EQ(fast.strategies.size(), ref.strategies.size());
    for (size_t t = 0; t < ref.strategies.size(); ++t)
        if (std::memcmp(&ref.strategies[t], &fast.strategies[t], sizeof(StrategyResult)) != 0) {
            ADD_FAILURE() << "trial " << t << " of the strategy modes: " << fast.strategies[t].estate[0] << " "
                          << fast.strategies[t].estate[1] << " instead of " << ref.strategies[t].estate[0] << " "
                          << ref.strategies[t].estate[1];
            break;
        }
    EXPECT_EQ(std::memcmp(fast.strategy_summaries, ref.strategy_summaries, sizeof ref.strategy_summaries), 0);
}

// Every strategy, in an order of the plan's, with rates of its own.
void four_strategies() {
    params.strategies[0] = STRATEGY_DYNAMIC;
    params.strategies[1] = STRATEGY_GUARDRAILS;
    params.strategies[2] = STRATEGY_PERCENT;
    params.strategies[3] = STRATEGY_VPW;
    // Only these two rates are changed and the other strategy figures stay as the plan had them,
    // so this has to come after whatever resets the plan.
    params.vpw_rate = 3.76f;
    params.dynamic_floor = 1.5f;
}

// The faster way at one vector width: 512 and 256 bits where the machine has
// them, and the baseline vectors every machine of its kind has.
class FastRunWidth : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        // A width that is refused skips the test instead of failing it. GoogleTest leaves out the
        // body after a skip in SetUp but still calls TearDown.
        if (!sims_set_vector_width(GetParam()))
            GTEST_SKIP() << "this machine or build has no " << GetParam() << "-bit vectors";
        ASSERT_EQ(sims_vector_width(), GetParam());
    }
    void TearDown() override {
        // Thread count and width are settings of the engine and outlast a test. Left as they were,
        // they would decide how later tests run, among them TakenForLargeRunsOnly, which sets
        // neither.
        sims_set_threads(0);
        sims_allow_wide_vectors(true);
    }
};

INSTANTIATE_TEST_SUITE_P(Widths, FastRunWidth, ::testing::Values(512u, 256u, 0u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names and needs them to differ: 0 becomes baseline, 512 becomes
                             // bits512.
                             return info.param == 0 ? std::string("baseline") : "bits" + std::to_string(info.param);
                         });

TEST_P(FastRunWidth, NamedPlans) {
    struct Case {
        const char* why;
        // Applied to the global plan after mixed_plan(300), so a case states just what differs;
        // the defaults case drops the mixed plan by calling reset_plan.
        std::function<void()> change;
        // The way run_sims has to take. With a width and a thread count set, even one trial is
        // expected to go the fast way, while TakenForLargeRunsOnly sets neither and expects the
        // slower way for so few.
        bool fast;
    };
    const Case cases[] = {
        {"every band of mode 1, overdrafts of mode 2", [] {}, true},
        {"defaults", [] { reset_plan(); }, true},
        {"one trial", [] { params.num_sims = 1; }, true},
        {"one year", [] { params.end_age = params.start_age; }, true},
        {"equal phase ages", [] { params.age_ror_phase3 = params.age_ror_phase2; }, true},
        {"phases outside the span", [] { params.age_ror_phase2 = 40, params.age_ror_phase3 = 99; }, true},
        {"phase 2 in the first year", [] { params.age_ror_phase2 = 65; }, true},
        {"equal phases",
         [] { params.mkt_return_avg2 = params.mkt_return_avg1, params.mkt_return_range2 = params.mkt_return_range1; },
         true},
        {"social security before the span", [] { params.soc_sec_age_start = 60; }, true},
        {"social security after the span", [] { params.soc_sec_age_start = 96; }, true},
        {"social security in the first year", [] { params.soc_sec_age_start = 65; }, true},
        {"social security switched off", [] { params.soc_sec_use = false; }, true},
        {"large social security swells mode 2's reserve", [] { params.soc_sec_amt = 90000; }, true},
        {"no return at all", [] { params.mkt_return_range1 = params.mkt_return_range2 = params.mkt_return_range3 = 0; },
         true},
        {"spending far beyond the stash", [] { params.start_amount = 40000; }, true},
        {"small estate", [] { params.start_amount = 0.4f; }, true},
        {"least above full", [] { params.cat2_expense_amount_min = 12000; }, true},
        {"no room between least and full",
         [] {
             // The span between least and full is 0 in all three categories, so whatever is scaled
             // by it has to come out the same both ways.
             params.cat1_expense_amount_min = params.cat1_expense_amount_max;
             params.cat2_expense_amount_min = params.cat2_expense_amount_max;
             params.cat3_expense_amount_min = params.cat3_expense_amount_max;
         },
         true},
        {"oldest ages", [] { params.start_age = UINT32_MAX - 20, params.end_age = UINT32_MAX; }, true},
        {"many trials", [] { params.num_sims = 20000; }, true},
        // Amounts at the ends of the float range: sums that overflow to
        // infinity, infinity less infinity, and amounts below the smallest
        // normal float, where float and double arithmetic part ways first.
        {"amounts near the float limit overflow",
         [] {
             // The largest float is about 3.4028e38, so a gain of 13.5 % on 3e38, or 2e38 of
             // social security added to it, already gives infinity.
             params.start_amount = 3e38f;
             params.cat1_expense_amount_max = 4e37f, params.cat1_expense_amount_min = 1e37f;
             params.soc_sec_amt = 2e38f;
             params.mkt_return_avg1 = 40;
         },
         true},
        {"a full total of infinity",
         [] {
             // Two full amounts of 3e38 add up to 6e38, which a double holds but a float turns
             // into infinity.
             params.cat1_expense_amount_max = params.cat2_expense_amount_max = 3e38f;
             params.cat1_expense_amount_min = 1e38f;
         },
         true},
        {"amounts below the smallest normal float",
         [] {
             // The smallest normal float is about 1.18e-38: the stash is still above it, the
             // expenses and the social security are below. A way that flushed such amounts to 0
             // would differ here.
             params.start_amount = 3e-38f;
             params.cat1_expense_amount_max = 2e-39f, params.cat1_expense_amount_min = 1e-39f;
             params.cat2_expense_amount_max = params.cat2_expense_amount_min = 0;
             // 1e-45f rounds to the smallest float above 0, about 1.4e-45, and half of that rounds
             // to 0.
             params.cat3_expense_amount_max = 1e-45f, params.cat3_expense_amount_min = 0;
             params.soc_sec_amt = 1e-40f;
         },
         true},
        {"a doubled full total beyond the float range",
         [] { params.cat1_expense_amount_max = 1.8e38f, params.cat1_expense_amount_min = 1e38f; }, true},
        {"ten cash flows", [] { ten_flows(); }, true},
        {"a cash flow that empties the estate", [] { set_flow(3, "Lawsuit", -900000, 70, 70, 0); }, true},
        {"cash flows that refill mode 2's reserve",
         [] { set_flow(0, "Gift", 60000, 66, 90, 0), set_flow(9, "Rent", 45000.5f, 70, 95, 4.4f); }, true},
        {"cash flows at the oldest ages",
         [] {
             // 21 years, counting both ends, up to the last value of uint32_t. A loop that went on
             // while a 32-bit age is <= end_age would not stop, since the age wraps to 0.
             params.start_age = UINT32_MAX - 20, params.end_age = UINT32_MAX;
             // The first flow starts long before the span and covers all of it; the second falls
             // in the very last year only.
             set_flow(0, "Pension", 7000, 0, UINT32_MAX, 2.5f), set_flow(1, "Roof", -50000, UINT32_MAX, UINT32_MAX, 0);
         },
         true},
        {"cash flows that overflow to infinity",
         [] { set_flow(0, "Windfall", 3e38f, 66, 95, 0), set_flow(1, "Debt", -3e38f, 70, 95, 50); }, true},
        {"a cash flow whose growth wipes it out", [] { set_flow(2, "Bonus", 40000, 65, 95, -100); }, true},
        {"cash flows that cancel out", [] { set_flow(0, "In", 5000, 65, 95, 0), set_flow(1, "Out", -5000, 65, 95, 0); },
         true},
        {"trials too long for the fast way", [] { params.end_age = 65 + 5000, params.num_sims = 2; }, false},
        {"cash flows in trials too long for the fast way",
         [] {
             // From age 65 to 5065 is 5001 years a trial, so two trials are enough. The annuity
             // runs from 2000 to 4000, ages that only so long a trial reaches.
             ten_flows(), set_flow(3, "Late annuity", 4000, 2000, 4000, 1), params.end_age = 65 + 5000,
                                                                            params.num_sims = 2;
         },
         false},
        {"four strategies", [] { four_strategies(); }, true},
        {"four strategies, many trials", [] { four_strategies(), params.num_sims = 20000; }, true},
        {"one strategy", [] { params.strategies[0] = STRATEGY_VPW; }, true},
        {"strategies with cash flows", [] { four_strategies(), ten_flows(); }, true},
        {"strategies beside an estate emptied by a cash flow",
         [] { four_strategies(), set_flow(3, "Lawsuit", -900000, 70, 70, 0); }, true},
        {"strategies at the oldest ages",
         [] { four_strategies(), params.start_age = UINT32_MAX - 20, params.end_age = UINT32_MAX; }, true},
        {"strategies with amounts near the float limit",
         [] {
             // The amounts of the overflow case above without its social security, so it is growth
             // that can take the estate past the float range.
             four_strategies();
             params.start_amount = 3e38f;
             params.cat1_expense_amount_max = 4e37f, params.cat1_expense_amount_min = 1e37f;
             params.mkt_return_avg1 = 40;
         },
         true},
        {"strategies of a small estate", [] { four_strategies(), params.start_amount = 0.4f; }, true},
        {"strategies in trials too long for the fast way",
         [] { four_strategies(), params.end_age = 65 + 5000, params.num_sims = 2; }, false},
        {"a run log takes the year-by-year way", [] { params.logs = true, params.num_sims = 3; }, false},
        {"debug lines take the year-by-year way", [] { params.debug = true, params.num_sims = 3; }, false},
        {"cash flows with a run log", [] { ten_flows(), params.logs = true, params.num_sims = 3; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        mixed_plan(300);
        // A fresh plan for each case, or the changes of earlier cases would add up.
        c.change();
        sims_set_threads(3);
        expect_same_both_ways(4242, c.fast);
        // An ASSERT in the helper leaves only the helper, so the failure is looked up here to stop
        // at the first bad case.
        if (::testing::Test::HasFailure()) return;
    }
}

// A plan whose ending age is below its retirement age has no year to run:
// both ways refuse it before anything moves.
void expect_refused_both_ways(uint32_t generator) {
    // Whatever the last run left is the yardstick. It is copied because results is the engine's
    // own array, which a run that was not refused would write over.
    const std::vector<SimResult> before(results, results + num_results);
    ModeSummary sums_before[3];
    std::memcpy(sums_before, summaries, sizeof summaries);
    // The second run is held to the same copies as the first, so neither may have moved anything.
    for (int (*run)() : {run_sims_reference, run_sims}) {
        const Outcome o = run_from(generator, run);
        EXPECT_EQ(o.rc, 1);
        // The refusal has to come before the first draw: the state is still the one run_from set.
        EXPECT_EQ(o.generator, generator);
        ASSERT_EQ(o.results.size(), before.size());
        EXPECT_EQ(std::memcmp(o.results.data(), before.data(), before.size() * sizeof(SimResult)), 0);
        EXPECT_EQ(std::memcmp(o.summaries, sums_before, sizeof sums_before), 0);
    }
}

// The fast way itself, should it ever be given a plan with no year, does what
// the trial does: every trial keeps its stash (mode 2 less its reserve), has
// an average return of 0 and draws nothing.
TEST_P(FastRunWidth, NoYearStaysHarmless) {
    struct Case {
        const char* why;
        uint32_t trials;
        float stash;
        uint32_t end_age;
    };
    // With a start age of 65, end - start + 1 in uint32_t is 0 for an end age of 64, but for 3 it
    // wraps to 4294967235. A count of years taken that way would pass the first case and run on in
    // the second.
    const Case cases[] = {
        {"end age one below", 300, 600000, 64},
        {"end age far below", 300, 600000, 3},
        {"a stash of -0 kept as -0", 50, -0.0f, 60},
        {"many trials", 200000, 600000, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        mixed_plan(300);
        params.num_sims = c.trials;
        // This has to run while the ending age is still valid: run_sims refuses a plan with no
        // year and would then leave the results at their earlier size.
        ASSERT_EQ(run_sims(), 0);  // sizes the results for the trials
        params.start_amount = c.stash;
        params.end_age = c.end_age;
        sims_set_threads(3);
        crt_rand_set_state(777);
        // Called directly, because run_sims would turn the plan away before the fast way saw it.
        // It writes into the array sized above.
        const bool taken = fast_trials(params, c.trials, results) == FAST_DONE;
        sims_set_threads(0);
        ASSERT_TRUE(taken);
        EXPECT_EQ(crt_rand_state(), 777u);
        for (uint32_t t = 0; t < c.trials; ++t) {
            SimResult want;
            // The year-by-year trial on the same global plan supplies the expected figures. With
            // no year to draw for, the order of the trials does not matter.
            run_sim(want.estate, &want.avg_ror);
            // A comparison of bytes is what tells a stash of -0 from one of 0.
            if (std::memcmp(&want, &results[t], sizeof want) != 0) {
                ADD_FAILURE() << "trial " << t << ": " << results[t].estate[0] << " " << results[t].estate[2]
                              << " instead of " << want.estate[0] << " " << want.estate[2];
                break;
            }
        }
        // The plan still has no year here, and the results now hold what fast_trials wrote; both
        // full runs have to leave that untouched.
        expect_refused_both_ways(4242);
    }
}

// Neither width nor thread count is set here, so run_sims itself chooses the way by the size of
// the run; both choices must still give the same bits.
TEST(FastRun, TakenForLargeRunsOnly) {
    struct Case {
        uint32_t trials;
        // The two cases at the border: 4838 trials of 31 years make 149,978 years, just short, and
        // 4839 make 150,009.
        bool fast;
    };
    // 31 years a trial; the faster way starts at 150,000 simulated years.
    const Case cases[] = {{1, false}, {500, false}, {4838, false}, {4839, true}, {30000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trials);
        mixed_plan(300);
        params.num_sims = c.trials;
        expect_same_both_ways(99, c.fast);
    }
}

TEST_P(FastRunWidth, ThreadSplits) {
    // Each share of the trials jumps to its own place in the sequence; the
    // counts leave every number of trials over after the last whole group.
    const unsigned counts[] = {1, 2, 3, 7, 64};
    // With 1 or 5 trials the larger thread counts exceed the trials, so some threads have nothing
    // to do. 1031 trials on 7 threads give 147 each and 2 over.
    const uint32_t trials[] = {1, 5, 63, 1000, 1031};
    for (unsigned threads : counts)
        for (uint32_t n : trials) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, " << n << " trials");
            mixed_plan(300);
            params.num_sims = n;
            sims_set_threads(threads);
            // The start is the same for all thread counts, so for a given number of trials every
            // split is held to the same reference figures.
            expect_same_both_ways(0xDEADBEEFu);
        }
}

TEST_P(FastRunWidth, VariedPlans) {
    // Fixed seeds give the same plans on every run with a given library, so a failing plan can be
    // found again by its number.
    std::mt19937 gen(2026), strategy_gen(33);
    // Both helpers draw from gen, so a draw added or moved below changes the values that follow
    // it, in this plan and the later ones.
    auto pick = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); };
    auto age = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(gen); };
    // The base is scaled by 0.5 to 1.5. The largest gives up to 4.95e7, beyond 2^24 = 16777216,
    // from where a float no longer holds every whole number.
    const float stashes[] = {0.3f, 1000, 150000, 1e6f, 3.3e7f};
    const uint32_t trials[] = {1, 2, 17, 400, 3000};
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(::testing::Message() << "plan " << i);
        reset_plan();
        params.start_amount = stashes[age(0, 4)] * pick(0.5f, 1.5f);
        params.start_year = age(1990, 2060);
        params.start_age = age(50, 70);
        // The ending age lies from 2 below the retirement age to 38 above it. A draw of 0 or 1
        // gives a plan with no year, which is meant to be refused.
        params.end_age = params.start_age + age(0, 40) - 2;
        params.mkt_return_avg1 = pick(-5, 15);
        params.mkt_return_range1 = pick(0, 40);
        // The phase ages may fall before, inside or after the span, and phase 3 may come before
        // phase 2.
        params.age_ror_phase2 = age(45, 100);
        params.mkt_return_avg2 = pick(-5, 15);
        params.mkt_return_range2 = pick(0, 40);
        params.age_ror_phase3 = age(45, 100);
        params.mkt_return_avg3 = pick(-5, 15);
        params.mkt_return_range3 = pick(0, 40);
        float* amounts[3][2] = {{&params.cat1_expense_amount_min, &params.cat1_expense_amount_max},
                                {&params.cat2_expense_amount_min, &params.cat2_expense_amount_max},
                                {&params.cat3_expense_amount_min, &params.cat3_expense_amount_max}};
        float* inflation[3] = {&params.cat1_expense_inflation, &params.cat2_expense_inflation,
                               &params.cat3_expense_inflation};
        // The full amount is drawn first because the least is a share of it. The share goes up to
        // 1.05, so the least can exceed the full: 1000 gives at most 1050.
        for (int k = 0; k < 3; ++k) {
            *amounts[k][1] = pick(0, params.start_amount / 10);
            *amounts[k][0] = *amounts[k][1] * pick(0, 1.05f);
            *inflation[k] = pick(0, 8);
        }
        params.soc_sec_use = age(0, 1) == 1;
        params.soc_sec_age_start = age(55, 90);
        params.soc_sec_amt = pick(0, params.start_amount / 8);
        params.soc_sec_inflation = pick(0, 5);
        params.num_sims = trials[age(0, 4)];
        // Every other plan runs strategies too, drawn apart from the plan's
        // own values so that those stay as they were.
        if (i % 2 == 1) {
            std::vector<uint8_t> codes = {STRATEGY_GUARDRAILS, STRATEGY_VPW, STRATEGY_DYNAMIC, STRATEGY_PERCENT};
            std::shuffle(codes.begin(), codes.end(), strategy_gen);
            // One to four strategies, without repeats since they are the first n of the shuffled
            // codes; the slots after them stay as reset_plan left them.
            const size_t n = 1 + strategy_gen() % 4;
            for (size_t k = 0; k < n; ++k) params.strategies[k] = codes[k];
            // Whole hundredths: the rates run from 0 to 9.99 and the guard from 0 to 49.99, so a
            // rate of exactly 0 can come up too.
            params.percent_rate = float(strategy_gen() % 1000) / 100;
            params.vpw_rate = float(strategy_gen() % 1000) / 100;
            params.guardrails_guard = float(strategy_gen() % 5000) / 100;
            params.dynamic_ceiling = float(strategy_gen() % 1000) / 100;
        }
        sims_set_threads(age(1, 4));
        // expect_same_both_ways asserts a return code of 0, so a plan with no year has to go to
        // the other check.
        if (params.end_age < params.start_age)
            expect_refused_both_ways(uint32_t(gen()));
        else
            expect_same_both_ways(uint32_t(gen()));
        if (::testing::Test::HasFailure()) break;
    }
}

TEST(FastRun, VectorWidthsOffered) {
    // The baseline is always there; a width the machine lacks, or no width
    // at all, is refused and changes nothing.
    EXPECT_TRUE(sims_set_vector_width(0));
    EXPECT_EQ(sims_vector_width(), 0u);
    // The width is 0 before the loop, so a refused request that still changed something would show
    // in the check after it.
    for (unsigned bits : {1u, 128u, 300u, 1024u}) {
        SCOPED_TRACE(bits);
        EXPECT_FALSE(sims_set_vector_width(bits));
        EXPECT_EQ(sims_vector_width(), 0u);
    }
    // Allowing wide vectors again gives the widest the machine offers.
    sims_allow_wide_vectors(true);
    const unsigned widest = sims_vector_width();
    // Whatever width is accepted must be in force and no wider than the widest. Ending on 0 leaves
    // the baseline set, so the last call has something to raise.
    for (unsigned bits : {512u, 256u, 0u})
        if (sims_set_vector_width(bits)) {
            EXPECT_EQ(sims_vector_width(), bits);
            EXPECT_LE(bits, widest);
        }
    sims_allow_wide_vectors(true);
    EXPECT_EQ(sims_vector_width(), widest);
}

}  // namespace
