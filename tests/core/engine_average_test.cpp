// engine_average_test.cpp: each mode's average end estate over many trials:
// the sum of the trials' end estates, exact enough at any number of trials,
// and the same bits whichever way the trials were played.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Simulation.h"
#include "engine_test_support.h"

namespace {

// A short plan whose end estates spread over millions, some below 0: large
// sums of unequal terms, the case where a sum rounded at every step drifts.
void wide_plan(uint32_t trials) {
    reset_plan();
    params.start_amount = 2000000;
    params.start_age = 65;
    params.end_age = 67;
    params.mkt_return_avg1 = 6;
    params.mkt_return_range1 = 40;
    params.cat1_expense_amount_min = 200000;
    params.cat1_expense_amount_max = 500000;
    params.cat1_expense_inflation = 2;
    params.num_sims = trials;
}

// The average of the kept results by its stated arithmetic: the end estates
// summed in double in trial order, divided by the count in double, and that
// quotient rounded once to float.
float double_sum_average(int mode) {
    double sum = 0;
    for (uint32_t t = 0; t < num_results; ++t) sum += double(results[t].estate[mode]);
    return float(sum / double(num_results));
}

// The same bits, or a message naming both figures in full.
::testing::AssertionResult same_bits(float got, float want) {
    if (std::memcmp(&got, &want, sizeof got) == 0) return ::testing::AssertionSuccess();
    char text[128];
    std::snprintf(text, sizeof text, "%.9g against %.9g", double(got), double(want));
    return ::testing::AssertionFailure() << text;
}

struct Way {
    const char* name;
    bool reference;    // year by year
    unsigned bits;     // vector width of the fast way (512, 256, 0 baseline)
    unsigned threads;  // threads of the fast way
};

}  // namespace

// Ten million trials: every way of playing them gives the same average bits,
// and those are the double sum's quotient rounded once to float, bit for bit
// (a float sum, or a quotient of floats, is off by a step or far more).
TEST(RunAverage, RightAtTenMillionTrialsOnEveryWay) {
    const uint32_t n = 10000000;
    const Way ways[] = {
        {"year by year", true, 0, 0},
        {"fast, 512 bits, 1 thread", false, 512, 1},
        {"fast, 512 bits, 3 threads", false, 512, 3},
        {"fast, 256 bits, 2 threads", false, 256, 2},
        {"fast, baseline, 1 thread", false, 0, 1},
        {"fast, baseline, 3 threads", false, 0, 3},
    };
    bool have_first = false;
    float first[3] = {};
    int ways_run = 0;
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        if (!w.reference && !sims_set_vector_width(w.bits)) continue;  // not on this machine
        wide_plan(n);
        crt_rand_reset();
        if (w.reference) {
            ASSERT_EQ(run_sims_reference(), 0);
        } else {
            sims_set_threads(w.threads);
            ASSERT_EQ(run_sims(), 0);
            EXPECT_TRUE(sims_last_run_fast());
        }
        ASSERT_EQ(num_results, n);
        ++ways_run;
        for (int m = 0; m < 3; ++m) {
            SCOPED_TRACE("mode " + std::to_string(m));
            const float avg = summaries[m].avg;
            EXPECT_TRUE(same_bits(avg, double_sum_average(m)));
            if (!have_first) {
                first[m] = avg;
            } else {
                EXPECT_EQ(std::memcmp(&avg, &first[m], sizeof avg), 0) << avg << " against " << first[m];
            }
        }
        have_first = true;
    }
    sims_set_threads(0);
    sims_allow_wide_vectors(true);
    EXPECT_GE(ways_run, 3);  // the reference and the baseline at least
    sims_done();
}

// Runs of a few hundred trials, where the sum is a modest figure: the average
// is the double quotient rounded once, not a quotient of the sum and the count
// each rounded to float first (lean-60 with 997 trials: -669334.1, where the
// quotient of floats gives -669334.06).
TEST(RunAverage, DoubleQuotientRoundedOnce) {
    struct Case {
        const char* why;
        const char* plan;  // an example plan, or null for the wide plan
        uint32_t trials;
        bool reference;
    };
    const Case cases[] = {
        {"lean-60, 997 trials, fast", "lean-60.ini", 997, false},
        {"lean-60, 997 trials, year by year", "lean-60.ini", 997, true},
        {"couple-62, 1,003 trials", "couple-62.ini", 1003, false},
        {"wide plan, 999 trials", nullptr, 999, false},
        {"wide plan, 7 trials, year by year", nullptr, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.plan) {
            reset_plan();
            ASSERT_EQ(read_params((std::string(KV_TEST_DATA) + "/../../examples/" + c.plan).c_str(), 1), 0);
            params.num_sims = c.trials;
        } else {
            wide_plan(c.trials);
        }
        crt_rand_reset();
        ASSERT_EQ(c.reference ? run_sims_reference() : run_sims(), 0);
        ASSERT_EQ(num_results, c.trials);
        for (int m = 0; m < 3; ++m) {
            SCOPED_TRACE("mode " + std::to_string(m));
            EXPECT_TRUE(same_bits(summaries[m].avg, double_sum_average(m)));
        }
    }
    sims_done();
}
