// engine_modes_test.cpp: one year of each spending mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine_test_support.h"
#include "modes.h"

namespace {

// Full amounts 100, 50, 50 (total 200); least amounts 60, 30, 10 (total 100).
YearState example_year(float rorp, float soc_sec) {
    // Value-initialisation zeroes whatever is not set below, so a case depends on nothing left
    // over.
    YearState s{};
    s.rorp = rorp;
    s.expense_max[0] = 100;
    s.expense_max[1] = 50;
    s.expense_max[2] = 50;
    s.expense_min[0] = 60;
    s.expense_min[1] = 30;
    s.expense_min[2] = 10;
    s.soc_sec = soc_sec;
    return s;
}

// The opening estate goes into final, not start: a mode function takes the previous final as this
// year's start. That is why one state can be passed through several years in a row.
ModeState mode_with(float final, float cache) {
    ModeState m{};
    m.final = final;
    m.cache = cache;
    return m;
}

using ModeFn = void (*)(ModeState*, const YearState*);
// The index is the mode number, which the case table and the loops below use directly, so the
// order must stay.
const ModeFn modes[3] = {Mode0, Mode1, Mode2};

// Whatever Mode1 writes to the run log while `body` runs.
template <class F>
std::string debug_output(F body) {
    FILE* saved = flog;
    flog = std::tmpfile();
    body();
    std::string text;
    // A stream that was just written must be repositioned before it is read, and the text starts
    // at the beginning.
    std::rewind(flog);
    for (int c; (c = std::fgetc(flog)) != EOF;) text += char(c);
    std::fclose(flog);
    flog = saved;
    return text;
}

// The fields are filled by position: inputs up to soc_sec, then the expected results.
struct ModeCase {
    const char* why;
    int mode;
    float start, cache_in, rorp, soc_sec;
    float rord, spend[3], final, cache;
    int debug_lines;  // mode 1 only
};

TEST(SpendingModes, ExamplesOfEveryBandAndBranch) {
    // Middle band, traced: 1000 at 15% returns 150, which is 50 above the least total of 100. The
    // spans are 40, 20 and 40, so the ratio is 0.5 and the spends are 60+20, 30+10 and 10+20. A
    // return equal to the least total still belongs to this band, while one equal to the full
    // total does not, as the line counts show. In mode 2, a return of 120 against a need of 200
    // takes 80 from the reserve, 400 to 320, and the estate stays at 1000.
    const ModeCase cases[] = {
        {"mode 0 spends the full amounts", 0, 1000, 0, 10, 0, 100, {100, 50, 50}, 900, 0, 0},
        {"mode 0 adds social security", 0, 1000, 0, 10, 30, 100, {100, 50, 50}, 930, 0, 0},
        {"mode 1 return above the full total", 1, 1000, 0, 25, 0, 250, {100, 50, 50}, 1050, 0, 0},
        {"mode 1 return equal to the full total", 1, 1000, 0, 20, 0, 200, {100, 50, 50}, 1000, 0, 0},
        {"mode 1 middle band", 1, 1000, 0, 15, 0, 150, {80, 40, 30}, 1000, 0, 3},
        {"mode 1 return equal to the least total", 1, 1000, 0, 10, 0, 100, {60, 30, 10}, 1000, 0, 3},
        {"mode 1 return just below the least total", 1, 100, 0, 99, 0, 99, {60, 30, 10}, 99, 0, 0},
        {"mode 1 a loss", 1, 1000, 0, -5, 0, -50, {60, 30, 10}, 850, 0, 0},
        {"mode 1 middle band keeps social security", 1, 1000, 0, 15, 20, 150, {80, 40, 30}, 1020, 0, 3},
        {"mode 2 return above need", 2, 1000, 400, 30, 0, 300, {100, 50, 50}, 1100, 400, 0},
        {"mode 2 return below need goes to the reserve", 2, 1000, 400, 12, 0, 120, {100, 50, 50}, 1000, 320, 0},
        {"mode 2 a loss stays in the estate", 2, 1000, 400, -5, 0, -50, {100, 50, 50}, 950, 200, 0},
        {"mode 2 overdrawn reserve is made good", 2, 1000, 150, 0, 0, 0, {100, 50, 50}, 950, 0, 0},
        {"mode 2 surplus reserve returns to the estate", 2, 1000, 1000, 10, 0, 100, {100, 50, 50}, 1500, 400, 0},
        {"mode 2 social security goes to the reserve", 2, 1000, 400, 5, 100, 50, {100, 50, 50}, 1000, 350, 0},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.why);
        reset_plan();
        // Debug is on for every case, so the zeros in debug_lines also check that the other
        // branches write nothing.
        params.debug = true;
        YearState s = example_year(c.rorp, c.soc_sec);
        ModeState m = mode_with(c.start, c.cache_in);
        const std::string log = debug_output([&] { modes[c.mode](&m, &s); });
        // This holds because the call moved the opening estate from final to start.
        EXPECT_EQ(m.start, c.start);
        EXPECT_EQ(m.rord, c.rord);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(m.spend[k], c.spend[k]) << "category " << k + 1;
        EXPECT_EQ(m.final, c.final);
        EXPECT_EQ(m.cache, c.cache);
        int lines = 0;
        for (char ch : log) lines += ch == '\n';
        EXPECT_EQ(lines, c.debug_lines) << log;
    }
}

TEST(SpendingModes, SmallOrNegativeEstateEarnsNothing) {
    // The last value is the nearest float below 0.5, which pins the threshold from below; 0.5
    // itself is tried after the loops.
    const float starts[] = {0.4f, 0.0f, -500.0f, 0.49999997f};
    const float rates[] = {10, -30, 250};
    for (int mode = 0; mode < 3; ++mode)
        for (float start : starts)
            for (float rorp : rates) {
                SCOPED_TRACE(::testing::Message() << "mode " << mode << " start " << start << " rorp " << rorp);
                reset_plan();
                YearState s = example_year(rorp, 0);
                ModeState m = mode_with(start, 400);
                modes[mode](&m, &s);
                EXPECT_EQ(m.rord, 0.0f);
            }
    // Half a unit exactly earns its return.
    reset_plan();
    YearState s = example_year(10, 0);
    ModeState m = mode_with(0.5f, 0);
    Mode0(&m, &s);
    EXPECT_EQ(m.rord, 0.05f);
}

TEST(SpendingModes, MiddleBandDebugLines) {
    reset_plan();
    params.debug = true;
    YearState s = example_year(15, 0);
    ModeState m = mode_with(1000, 0);
    // The last three figures are the shares above the least amounts, 0.5 times each span, not the
    // whole spends.
    EXPECT_EQ(debug_output([&] { Mode1(&m, &s); }),
              "min,max,rord2      100      200      150\n"
              "avail       50 span1-3        40       20       40\n"
              "ratio  0.50000 spend1-3       20       10       20\n");

    // Without the debug switch nothing is written.
    params.debug = false;
    // The first call changed the state, so the second starts from a fresh one. Its third spend,
    // 10+20, shows that the result does not depend on the switch.
    m = mode_with(1000, 0);
    EXPECT_EQ(debug_output([&] { Mode1(&m, &s); }), "");
    EXPECT_EQ(m.spend[2], 30.0f);
}

TEST(SpendingModes, ModesTwoYearsRunning) {
    // All returns 0, no social security, 200 a year: mode 2 ends the first year
    // 400 down (its remaining reserve is not counted) and then matches mode 0.
    reset_plan();
    YearState s = example_year(0, 0);
    // Both modes begin with 5000 in all. Mode 2 pays 200 from its reserve each year, so its estate
    // stays at 4600 while the reserve goes from 400 to 200 to 0.
    ModeState m0 = mode_with(5000, 0), m2 = mode_with(5000 - 400, 400);
    Mode0(&m0, &s);
    Mode2(&m2, &s);
    EXPECT_EQ(m0.final, 4800.0f);
    EXPECT_EQ(m2.final, 4600.0f);
    Mode0(&m0, &s);
    Mode2(&m2, &s);
    EXPECT_EQ(m0.final, 4600.0f);
    EXPECT_EQ(m2.final, 4600.0f);
}

// Each formula is evaluated in double precision and rounded once; these
// inputs give another float when evaluated step by step in single precision.
TEST(SpendingModes, DoublePrecisionArithmetic) {
    reset_plan();
    {
        SCOPED_TRACE("return on the estate");
        const float start = 1007.25f, rorp = 1.6f;
        YearState s = example_year(rorp, 0);
        ModeState m = mode_with(start, 0);
        Mode0(&m, &s);
        const float exact = float((long double)start * rorp / 100);
        // Volatile forces each intermediate to be stored as a float, so the compiler cannot keep
        // extra precision.
        volatile float product = start * rorp;
        volatile float single = product / 100.0f;
        // If both routes gave the same float, the check after this would prove nothing.
        ASSERT_NE(single, exact);
        EXPECT_EQ(m.rord, exact);
    }
    {
        SCOPED_TRACE("the year's sums are taken left to right without rounding between terms");
        // 1e8 + 5 - 1 - 1 - 1 is 100000002, which rounds to 1e8; stepping in
        // floats would round 100000005 up to 100000008 first.
        YearState s{};
        s.rorp = 5e-6f;  // 1e8 * 5e-6 / 100 = 5
        s.expense_max[0] = s.expense_max[1] = s.expense_max[2] = 1;
        ModeState m = mode_with(1e8f, 0);
        Mode0(&m, &s);
        ASSERT_EQ(m.rord, 5.0f);
        EXPECT_EQ(m.final, 1e8f);
        // Floats near 1e8 are 8 apart, so the sum becomes 100000008, and taking 1 away rounds back
        // to it each time.
        volatile float step = 1e8f + 5.0f;
        step = step - 1.0f;
        step = step - 1.0f;
        step = step - 1.0f;
        ASSERT_NE(step, 1e8f);
    }
    {
        SCOPED_TRACE("mode 1's ratio is rounded to float before it is applied");
        // Least amounts 0, full amounts 3, 3, 7 (spans 3, 3, 7): a return of
        // 2 gives ratio 2/13 as a float, and each spend is that float times
        // the span; the unrounded ratio would give another first spend.
        YearState s{};
        s.rorp = 2;
        s.expense_max[0] = 3;
        s.expense_max[1] = 3;
        s.expense_max[2] = 7;
        ModeState m = mode_with(100, 0);
        Mode1(&m, &s);
        const float ratio = float(2.0L / 13);
        const float spans[3] = {3, 3, 7};
        for (int k = 0; k < 3; ++k) EXPECT_EQ(m.spend[k], float((long double)ratio * spans[k])) << k;
        // Guards the choice of inputs: rounding the ratio first must change the first spend, or
        // the loop above could not tell the two methods apart.
        ASSERT_NE(float((long double)ratio * 3), float(2.0L / 13 * 3));
    }
}

}  // namespace
