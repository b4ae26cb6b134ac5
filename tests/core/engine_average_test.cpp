// engine_average_test.cpp: each mode's average end estate over many trials:
// the sum of the trials' end estates, exact enough at any number of trials,
// and the same bits whichever way the trials were played.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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

// The average of the kept results as the reader would form it: summed in long
// double (more bits than the engine's sum), divided, rounded once to float.
float long_double_average(int mode) {
    long double sum = 0;
    for (uint32_t t = 0; t < num_results; ++t) sum += static_cast<long double>(results[t].estate[mode]);
    return static_cast<float>(sum / static_cast<long double>(num_results));
}

struct Way {
    const char* name;
    bool reference;    // year by year
    unsigned bits;     // vector width of the fast way (512, 256, 0 baseline)
    unsigned threads;  // threads of the fast way
};

}  // namespace

// Ten million trials: every way of playing them gives the same average bits,
// and that average is the long-double average rounded to float (at most one
// step of float apart, the double sum's own rounding being far below that).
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
            const float exact = long_double_average(m);
            const float avg = summaries[m].avg;
            EXPECT_LE(std::fabs(double(avg) - double(exact)),
                      double(std::nextafter(std::fabs(exact), INFINITY) - std::fabs(exact)))
                << "average " << avg << ", long-double average " << exact;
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
