// engine_trial_test.cpp: one simulated retirement and its yearly steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Simulation.h"
#include "engine_test_support.h"

namespace {

// One year as it stands between yearly_pre and yearly_post: this year's rate and payments are set,
// and the growth for next year is not yet applied.
struct Year {
    uint32_t age, year;
    float ror_avg, ror_range, rorp, expense_max0, expense_min0, soc_sec;
};

// Plays the yearly steps the way a trial does, recording each year as the
// modes see it.
std::vector<Year> walk_years() {
    std::vector<Year> out;
    YearState s;
    yearly_init(&s);
    // The caller sets the age, here and in the tests that step by hand. end_age must stay below
    // UINT32_MAX for this loop: at that age ++ wraps to 0 and the condition still holds.
    // LastAgeDoesNotWrapAround goes through run_sim instead.
    for (s.age = params.start_age; s.age <= params.end_age; ++s.age) {
        yearly_pre(&s);
        // Recording has to sit between the two steps. After yearly_post the expenses and social
        // security are already next year's, so 1000 at 3 % would show as 1030 in the first year.
        out.push_back({s.age, s.year, s.ror_avg, s.ror_range, s.rorp, s.expense_max[0], s.expense_min[0], s.soc_sec});
        yearly_post(&s);
    }
    return out;
}

TEST(Trial, DefaultsKeepTheStartingAmount) {
    reset_plan();
    crt_rand_reset();
    for (int t = 0; t < 3; ++t) {
        // The -1 values are ones no check below accepts, so a run_sim that left an output
        // unwritten would fail here.
        float e[3] = {-1, -1, -1}, avg = -1;
        run_sim(e, &avg);
        EXPECT_EQ(e[0], 100.0f);
        EXPECT_EQ(e[1], 100.0f);
        EXPECT_EQ(e[2], 100.0f);
        EXPECT_EQ(avg, 0.0f);
    }
}

TEST(Trial, PhasesSwitchOnExactAges) {
    struct Case {
        const char* why;
        uint32_t phase2, phase3;
        float expected[6];  // ror_avg at ages 65..70
    };
    // A phase begins only in the year whose age equals its phase age, and then holds until another
    // one begins. So 64 never takes effect in a plan starting at 65, and with phase 3 at 66 and
    // phase 2 at 69 the later switch goes back to phase 2.
    const Case cases[] = {
        {"phase ages left at 0", 0, 0, {1, 1, 1, 1, 1, 1}},
        {"phase 2 at 67, phase 3 at 69", 67, 69, {1, 1, 2, 2, 3, 3}},
        {"phase 3 before phase 2", 69, 66, {1, 3, 3, 3, 2, 2}},
        {"equal phase ages: phase 2 wins", 67, 67, {1, 1, 2, 2, 2, 2}},
        {"phase 2 in the first year", 65, 0, {2, 2, 2, 2, 2, 2}},
        {"phase ages outside the span", 64, 71, {1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        reset_plan();
        params.end_age = 70;
        params.mkt_return_avg1 = 1;
        params.mkt_return_avg2 = 2;
        params.mkt_return_avg3 = 3;
        // Each range is a tenth of its phase's average, so the one expected table checks both: 3 /
        // 10 rounds to the same float as 0.3f.
        params.mkt_return_range1 = 0.1f;
        params.mkt_return_range2 = 0.2f;
        params.mkt_return_range3 = 0.3f;
        params.age_ror_phase2 = c.phase2;
        params.age_ror_phase3 = c.phase3;
        const std::vector<Year> years = walk_years();
        ASSERT_EQ(years.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(years[i].ror_avg, c.expected[i]) << "age " << years[i].age;
            EXPECT_EQ(years[i].ror_range, c.expected[i] / 10) << "age " << years[i].age;
        }
    }
}

TEST(Trial, RateOfReturnFromTheDraw) {
    struct Case {
        const char* why;
        float avg, range;
        int r;
        float expected;
    };
    // The rate is (avg + range) - 2 * (r * range / 32767), so a higher draw gives a lower rate.
    // For 7 and 15, r = 0 gives 22 and r = 32767 gives 22 - 30 = -8; the middle draw gives 32767 -
    // 2 * 16384 = -1.
    const Case cases[] = {
        {"first draw gives the top", 7, 15, 0, 22},
        {"last draw gives the bottom", 7, 15, 32767, -8},
        {"a range of 0 gives the centre", 7, 0, 12345, 7},
        {"middle draw", 0, 32767, 16384, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        reset_plan();
        params.mkt_return_avg1 = c.avg;
        params.mkt_return_range1 = c.range;
        YearState s;
        yearly_init(&s);
        s.age = params.start_age;
        next_draw_is(c.r);
        yearly_pre(&s);
        EXPECT_EQ(s.rorp, c.expected);
        // After a single year the running sum that the average is made from holds just that year's
        // rate.
        EXPECT_EQ(s.ror_sum, c.expected);
    }

    // A draw where single-precision evaluation gives another rate.
    reset_plan();
    params.mkt_return_avg1 = 7;
    params.mkt_return_range1 = 15;
    YearState s;
    yearly_init(&s);
    s.age = params.start_age;
    next_draw_is(3105);
    yearly_pre(&s);
    const float exact = float((7.0L + 15) - 2 * (3105.0L * 15 / 32767));
    // volatile makes each intermediate result a stored float, even where the compiler would keep
    // more precision. The ASSERT_NE then proves that draw 3105 really tells the two evaluations
    // apart; without it the last check could pass for either.
    volatile float sum = 7.0f + 15.0f, part = 3105 * 15.0f;
    volatile float single = sum - 2 * (part / 32767.0f);
    ASSERT_NE(single, exact);
    EXPECT_EQ(s.rorp, exact);
}

TEST(Trial, ExpensesAndSocialSecurityGrow) {
    reset_plan();
    params.start_age = 68;
    params.end_age = 72;
    params.cat1_expense_amount_max = 1000;
    params.cat1_expense_amount_min = 500;
    params.cat1_expense_inflation = 3;
    params.soc_sec_use = true;
    params.soc_sec_age_start = 70;
    params.soc_sec_amt = 500;
    params.soc_sec_inflation = 2;
    const std::vector<Year> years = walk_years();
    ASSERT_EQ(years.size(), 5u);
    // The first payment, at 70, is the plain amount, and growth starts the year after: 500, 500 *
    // 1.02 = 510, 510 * 1.02 = 520.2.
    const float soc[5] = {0, 0, 500, 510, 520.2f};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(years[i].soc_sec, soc[i]) << "age " << years[i].age;
    EXPECT_EQ(years[0].expense_max0, 1000.0f);
    EXPECT_EQ(years[1].expense_max0, 1030.0f);
    EXPECT_EQ(years[0].expense_min0, 500.0f);
    EXPECT_EQ(years[1].expense_min0, 515.0f);
    EXPECT_EQ(years[0].year, 2030u);
    EXPECT_EQ(years[4].year, 2034u);
}

TEST(Trial, SocialSecurityOnlyFromAnExactAge) {
    struct Case {
        const char* why;
        bool use;
        uint32_t start;
        float at_last_year;
    };
    // Payments start only when the age equals the start age, so 64 pays nothing in a plan from 65.
    // The last year still shows 300 because soc_sec_inflation keeps its default; a default other
    // than 0 would change these figures.
    const Case cases[] = {
        {"switched off", false, 66, 0},
        {"start age before the span", true, 64, 0},
        {"start age after the span", true, 70, 0},
        {"start age in the span", true, 67, 300},
        {"start age in the first year", true, 65, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        reset_plan();
        params.end_age = 69;
        params.soc_sec_use = c.use;
        params.soc_sec_age_start = c.start;
        params.soc_sec_amt = 300;
        EXPECT_EQ(walk_years().back().soc_sec, c.at_last_year);
    }
}

TEST(Trial, GrowthUsesDoublePrecision) {
    // Evaluated step by step in floats, 1001 at 18 % and 10000 at 0.75 % come
    // out one unit in the last place higher (1181.17993, 10075.001).
    reset_plan();
    params.start_age = 70;
    params.end_age = 71;
    params.cat2_expense_amount_max = 1001;
    params.cat2_expense_inflation = 18;
    params.soc_sec_use = true;
    params.soc_sec_age_start = 70;
    params.soc_sec_amt = 10000;
    params.soc_sec_inflation = 0.75f;
    YearState s;
    yearly_init(&s);
    s.age = 70;
    // At the start age yearly_pre sets social security to 10000; yearly_post then grows it and the
    // expense once, which gives the values checked.
    yearly_pre(&s);
    yearly_post(&s);
    EXPECT_EQ(s.expense_max[1], 1181.18f);
    EXPECT_EQ(s.soc_sec, 10075.0f);
    volatile float em = 1001, i = 18, soc = 10000, si = 0.75f;
    volatile float grown = em + em * i / 100.0f;
    volatile float paid = soc * (si / 100.0f + 1.0f);
    ASSERT_NE(grown, 1181.18f);
    ASSERT_NE(paid, 10075.0f);
}

TEST(Trial, OneYearAverageIsThatYearsRate) {
    reset_plan();
    params.end_age = params.start_age;
    params.mkt_return_avg1 = 5;
    params.mkt_return_range1 = 20;
    next_draw_is(1000);
    // Saved after the draw is arranged and before run_sim uses it, so that restoring it lets
    // yearly_pre repeat the very same draw.
    const uint32_t before = crt_rand_state();
    float e[3], avg;
    run_sim(e, &avg);
    crt_rand_set_state(before);
    YearState s;
    yearly_init(&s);
    s.age = params.start_age;
    yearly_pre(&s);
    EXPECT_EQ(avg, s.rorp);
    // The year's earnings are rounded to a float before they are added to the 100 of the default
    // plan. Rounding only the final sum could differ in the last place.
    const float rord = float(100.0L * s.rorp / 100);
    EXPECT_EQ(e[0], float(100.0L + rord));
}

TEST(Trial, OneDrawPerYearAndTheModesShareIt) {
    reset_plan();
    params.start_amount = 50000;
    params.mkt_return_avg1 = 4;
    params.mkt_return_range1 = 30;
    crt_rand_reset();
    float e[3], avg;
    run_sim(e, &avg);  // no spending: all three modes earn the same each year
    // The 31 years (65 to 95) by hand from the generator's own recurrence
    // (seed 1): each draw is bits 16..30 of the state, the year's rate is
    // (4 + 30) - 2 * (draw * 30 / 32767) and the estate earns estate * rate
    // / 100, each rounded to a float as it is stored.
    uint32_t state = 1;
    float estate = 50000;
    for (int year = 0; year < 31; ++year) {
        state = state * 214013u + 2531011u;
        const double draw = double((state >> 16) & 0x7FFFu);
        const float rate = float(34.0 - 2.0 * (draw * 30 / 32767.0));
        estate = float(double(estate) + double(float(double(estate) * rate / 100.0)));
    }
    EXPECT_EQ(e[0], estate);
    EXPECT_EQ(e[1], estate);
    EXPECT_EQ(e[2], estate);
    // Counts the draws: 31 calls of crt_rand must leave the generator where one trial leaves it. A
    // draw made separately by each mode would move it further.
    crt_rand_reset();
    for (int i = 0; i < 31; ++i) crt_rand();
    const uint32_t after31 = crt_rand_state();
    crt_rand_reset();
    run_sim(e, &avg);
    EXPECT_EQ(crt_rand_state(), after31);
}

TEST(Trial, AverageOverTheYears) {
    // Range 0 and phases give known rates: 2, 2, 6, 6 -> average 4.
    reset_plan();
    params.start_age = 60;
    params.end_age = 63;
    params.mkt_return_avg1 = 2;
    params.age_ror_phase2 = 62;
    params.mkt_return_avg2 = 6;
    float e[3], avg;
    run_sim(e, &avg);
    EXPECT_EQ(avg, 4.0f);
}

TEST(Trial, NoYearWhenTheEndAgeIsBelowTheStartAge) {
    // With a start age of 65, the unsigned count end - start + 1 is 0 for 64 and wraps to huge
    // values for 63 and 0. The average must still come out as 0.
    const uint32_t ends[] = {64, 63, 0};
    for (uint32_t end : ends) {
        SCOPED_TRACE(end);
        reset_plan();
        params.end_age = end;
        params.start_amount = 1000;
        params.cat1_expense_amount_max = 100;
        params.cat3_expense_amount_max = 50;
        params.mkt_return_avg1 = 10;
        crt_rand_reset();
        float e[3], avg = -1;
        run_sim(e, &avg);
        EXPECT_EQ(avg, 0.0f);
        EXPECT_EQ(e[0], 1000.0f);
        EXPECT_EQ(e[1], 1000.0f);
        // 1000 - 2 * (100 + 50) = 700. The reserve is taken out before the first year, so it shows
        // even when no year is played.
        EXPECT_EQ(e[2], 700.0f);  // two years of spending set aside in cash
        EXPECT_EQ(crt_rand_state(), 1u) << "nothing drawn";
    }
}

TEST(Trial, LastAgeDoesNotWrapAround) {
    reset_plan();
    // The plan covers the last two ages a uint32_t can hold, where a loop on age <= end_age would
    // never end. Exactly two years at 10 % turn 100 into 110 and then 121.
    params.start_age = UINT32_MAX - 1;
    params.end_age = UINT32_MAX;
    params.mkt_return_avg1 = 10;
    float e[3], avg;
    run_sim(e, &avg);
    EXPECT_EQ(avg, 10.0f);
    EXPECT_EQ(e[0], 121.0f);
}

}  // namespace
