// chart_model_test.cpp: what the charts window shows, without a window: the
// amounts and counts, the axes, the titles, the tooltips and the periods.
#include "chart_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "params.h"

namespace {

// Cents are cut as in amount_text, but amounts beyond 32 bits are written out in full where
// amount_text gives asterisks. Counts have no dollar sign and reach the largest unsigned 32-bit
// value.
TEST(ChartTexts, AmountsAndCounts) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "$0"},
        {1234567.99, "$1,234,567"},  // cents are cut
        {-24000, "-$24,000"},
        {2147483647.0, "$2,147,483,647"},
        {3.0e9, "$3,000,000,000"},  // beyond the program's amount text
        {-5.0e10, "-$50,000,000,000"},
    };
    for (const Case& c : cases) EXPECT_EQ(chart_amount_text(c.value), c.text) << c.value;
    EXPECT_EQ(chart_count_text(0), "0");
    EXPECT_EQ(chart_count_text(999), "999");
    EXPECT_EQ(chart_count_text(1000), "1,000");
    EXPECT_EQ(chart_count_text(4294967295u), "4,294,967,295");
}

TEST(ChartAxes, AmountsAtRoundStepsAndAges) {
    // A step is rounded up to 1, 2 or 5 times a power of ten and is never below one dollar here:
    // 150,000 goes to 200,000, 300,000 to 500,000, and 1,000 is already round.
    EXPECT_EQ(chart_nice_step(0.3), 1);
    EXPECT_EQ(chart_nice_step(150000), 200000);
    EXPECT_EQ(chart_nice_step(300000), 500000);
    EXPECT_EQ(chart_nice_step(1000), 1000);

    // -$100,000 to $1,100,000 in steps of $200,000, widened to the round amounts around it.
    const AmountAxis wide = chart_amount_axis(-100000, 1100000);
    EXPECT_EQ(wide.min, -200000);
    EXPECT_EQ(wide.max, 1200000);
    // From -200,000 to 1,200,000 is seven steps of 200,000, which makes eight labels with both
    // ends.
    ASSERT_EQ(wide.labels.size(), 8u);
    EXPECT_EQ(wide.labels[0].text, "-$200,000");
    EXPECT_EQ(wide.labels[7].text, "$1,200,000");
    // Exact: the range itself, the round amounts inside it.
    const AmountAxis exact = chart_amount_axis(-100000, 1100000, true);
    EXPECT_EQ(exact.min, -100000);
    EXPECT_EQ(exact.max, 1100000);
    // Neither end is a multiple of 200,000, so the labels run from 0 to 1,000,000, six in all.
    ASSERT_EQ(exact.labels.size(), 6u);
    EXPECT_EQ(exact.labels.front().value, 0);
    EXPECT_EQ(exact.labels.back().value, 1000000);
    // Round amounts on the edges are labelled too.
    const AmountAxis edges = chart_amount_axis(0, 1000000, true);
    ASSERT_EQ(edges.labels.size(), 6u);
    EXPECT_EQ(edges.labels.front().text, "$0");
    EXPECT_EQ(edges.labels.back().text, "$1,000,000");
    // An empty range is one dollar wide.
    const AmountAxis flat = chart_amount_axis(5, 5);
    EXPECT_EQ(flat.min, 5);
    EXPECT_EQ(flat.max, 6);

    std::vector<YearFigures> years(31);
    // The axes need just the year and the age, so the counts, percentages and quantiles stay zero.
    // Index 30 is age 95 in 2057.
    for (uint32_t i = 0; i < years.size(); ++i) years[i] = YearFigures{2027 + i, 65 + i, {}, {}, {}};
    const AgeAxes a = chart_age_axes(years);
    EXPECT_EQ(a.age_min, 65);
    EXPECT_EQ(a.age_max, 95);
    EXPECT_EQ(a.age_step, 5);
    EXPECT_EQ(a.year_min, 2027);
    EXPECT_EQ(a.year_max, 2057);
    EXPECT_EQ(a.year_step, 10);
    // A first year given by the caller replaces the plan's own: the years now start at 1929 and
    // keep the span of 30.
    const AgeAxes history = chart_age_axes(years, 1929);
    EXPECT_EQ(history.year_min, 1929);
    EXPECT_EQ(history.year_max, 1959);
    // A single year is padded by half a year each side.
    years.resize(1);
    const AgeAxes one = chart_age_axes(years);
    EXPECT_EQ(one.age_min, 64.5);
    EXPECT_EQ(one.age_max, 65.5);
    EXPECT_EQ(one.age_step, 1);
    EXPECT_EQ(one.year_max, 2027.5);
}

TEST(ChartTexts, TitlesOfAboutFortyCharacters) {
    // The break falls at a space: the first line has 38 characters, and "amounts" would have
    // brought it to 46.
    EXPECT_EQ(chart_title_lines("Mode 1: between the least and the full amounts as the return allows"),
              (std::vector<std::string>{"Mode 1: between the least and the full", "amounts as the return allows"}));
    EXPECT_EQ(chart_title_lines("short"), (std::vector<std::string>{"short"}));
    // The three estate titles take as many lines as the longest.
    EXPECT_EQ(chart_estate_title(0), (std::vector<std::string>{"Mode 0: the full amounts every year", ""}));
    // Mode 1 needs two lines, which is why the short title of mode 0 above is filled up with an
    // empty one.
    EXPECT_EQ(chart_estate_title(1).size(), 2u);
    EXPECT_EQ(chart_view_file_name(CHART_END_ESTATES), std::string("end-estates"));
    // A number that stands for no view gives an empty name.
    EXPECT_EQ(chart_view_file_name(7), std::string(""));
}

// Two years of figures, two buckets of end estates.
ChartFigures two_years() {
    ChartFigures f;
    f.current = true;
    f.trials = 1200;
    for (uint32_t i = 0; i < 2; ++i) {
        // Year 0 has 1,200, 1,100 and 900 trials with money left in modes 0 to 2, and year 1 has
        // 1,200, 1,000 and 900. The percentages are given beside them: mode 1 goes from 91 to 83.
        YearFigures y{2030 + i, 70 + i, {1200, 1100 - 100 * i, 900}, {100, uint8_t(91 - 8 * i), 75}, {}};
        // Each figure can be worked out by hand: the thousands are (mode + 1) times the quantile's
        // rank from 1 to 7, and the last digit is the year's index. Mode 2's highest figure in the
        // second year is 1000 * 3 * 7 + 1 = 21,001.
        for (int m = 0; m < 3; ++m)
            for (int q = 0; q < NQUANT; ++q) y.quantile[m][q] = float(1000 * (m + 1) * (q + 1) + i);
        f.years.push_back(y);
    }
    f.ends.report_range = false;
    f.ends.count = 2;
    // Two buckets need three edges. In each mode the two counts add up to the 1,200 trials.
    f.ends.edges = {-5000, 0, 5000};
    f.ends.trials[0] = {200, 1000};
    f.ends.trials[1] = {0, 1200};
    f.ends.trials[2] = {1199, 1};
    return f;
}

// The third argument is a place on the view's horizontal axis: an age for the yearly views, a
// dollar amount for the end estates. The optional fourth picks one mode; without it the tip covers
// all three.
TEST(ChartTips, EachViewAtAPoint) {
    const ChartFigures f = two_years();
    // 70.6 goes to the nearest year, age 71, so the counts and percentages are those of the second
    // year.
    EXPECT_EQ(chart_tip(f, CHART_MONEY_LEFT, 70.6),
              "Age 71 (2031)\n"
              "Mode 0: the full amounts every year: 1,200 of 1,200 trials (100 %)\n"
              "Mode 1: between the least and the full amounts as the return allows: 1,000 of 1,200 trials (83 %)\n"
              "Mode 2: a two-year cash reserve: 900 of 1,200 trials (75 %)");
    // Beyond the last year: the last year; one mode's seven figures, highest first.
    EXPECT_EQ(chart_tip(f, CHART_ESTATE, 99, 2),
              "Age 71 (2031)\nMode 2: a two-year cash reserve\n95 %: $21,001\n90 %: $18,001\n75 %: $15,001\n"
              "Median: $12,001\n25 %: $9,001\n10 %: $6,001\n5 %: $3,001");
    // An age below the first year is held to the first year, as one beyond the last is held to the
    // last.
    const std::string all = chart_tip(f, CHART_ESTATE, 10);
    // rfind with position 0 can match at the very start alone, so this checks how the text begins;
    // the next check looks for mode 2 further down.
    EXPECT_EQ(all.rfind("Age 70 (2030)\nMode 0: the full amounts every year\n95 %: $7,000\n", 0), 0u) << all;
    EXPECT_NE(all.find("\nMode 2: a two-year cash reserve\n95 %: $21,000\n"), std::string::npos) << all;
    // A bucket's edges and counts; an edge belongs to the bucket above it.
    EXPECT_EQ(chart_tip(f, CHART_END_ESTATES, 0),
              "$0 to $5,000\nMode 0: the full amounts every year: 1,000 trials\n"
              "Mode 1: between the least and the full amounts as the return allows: 1,200 trials\n"
              "Mode 2: a two-year cash reserve: 1 trials");
    // An amount far below the first edge falls to the lowest bucket. Fifteen characters take in
    // the line break and the M of the next line, so nothing can follow "$0" on the first.
    EXPECT_EQ(chart_tip(f, CHART_END_ESTATES, -1e9).substr(0, 15), "-$5,000 to $0\nM");
    EXPECT_EQ(chart_ends_title(f.ends), "End estates in 2 buckets of $5,000");
    // Default figures have no years and no buckets, and the tip must be empty, not read from an
    // empty vector.
    EXPECT_EQ(chart_tip(ChartFigures(), CHART_ESTATE, 70), "");
    EXPECT_EQ(chart_tip(ChartFigures(), CHART_END_ESTATES, 70), "");
}

TEST(ChartPeriods, OrderedByEndEstateTheEarlierFirstOnATie) {
    init_params();
    ChartFigures f;
    f.current = f.history = true;
    // Period t starts in this year plus t, so index 1 is 1929 and index 3 is 1931.
    f.first_year = 1928;
    f.years = {YearFigures{2027, 65, {}, {}, {}}, YearFigures{2028, 66, {}, {}, {}}};
    // Four periods of two years, the three modes' end estates:
    // mode 0: 500, -1, 500, 20; mode 1 all 7; mode 2: 3, 2, 1, 0.
    f.estates.trials = 4;
    f.estates.years = 2;
    const float ends[4][3] = {{500, 7, 3}, {-1, 7, 2}, {500, 7, 1}, {20, 7, 0}};
    // The values are laid out by period, then year, then mode. The end estate is the last year's
    // value; the first year holds 1,000 throughout, so reading the wrong year would upset the
    // order and the texts below.
    for (uint32_t t = 0; t < 4; ++t)
        for (int y = 0; y < 2; ++y)
            for (int m = 0; m < 3; ++m) f.estates.values.push_back(y == 1 ? ends[t][m] : 1000.0f);
    // From the lowest: -1 (index 1), 20 (index 3), then the two of 500, where index 0 comes before
    // index 2.
    EXPECT_EQ(chart_periods_by_end(f.estates, 0), (std::vector<uint32_t>{1, 3, 0, 2}));
    EXPECT_EQ(chart_periods_by_end(f.estates, 1), (std::vector<uint32_t>{0, 1, 2, 3}));
    // With four periods the median is the upper of the two middle ones, place 2 in the order:
    // index 0 in the order 1, 3, 0, 2, and index 1 for mode 2, whose order is 3, 2, 1, 0.
    EXPECT_EQ(chart_median_period(f.estates, 0), 0u);
    EXPECT_EQ(chart_median_period(f.estates, 2), 1u);
    // Mode 2 ends at 3, 2, 1 and 0, so an end estate of exactly zero counts as run out.
    EXPECT_EQ(chart_periods_title(f, 2),
              (std::vector<std::string>{"Every historical period: 1 of 4 ran out", "Mode 2: a two-year cash reserve"}));
    EXPECT_EQ(chart_period_tip(f, 0, 1),
              "Period starting 1929 (ages 65 to 66)\nMode 0: the full amounts every year\nEnd estate: -$1");
    // Indexes run from 0 to 3; one past the last gives an empty tip.
    EXPECT_EQ(chart_period_tip(f, 0, 4), "");
    // Ties go to the earlier start at both ends. Mode 0's best is 1928, although 1930 also ends at
    // 500 and stands last in the sorted order, so the best is not simply the last entry. In mode 1
    // all four tie, and 1928 is both worst and best.
    EXPECT_EQ(chart_periods_summary(f),
              "Mode 0: worst start 1929, end estate -$1; best start 1928, end estate $500\n"
              "Mode 1: worst start 1928, end estate $7; best start 1928, end estate $7\n"
              "Mode 2: worst start 1931, end estate $0; best start 1928, end estate $3");
    // The estates are still filled in; clearing the history flag alone must silence the summary.
    f.history = false;
    EXPECT_EQ(chart_periods_summary(f), "");
}

// The series of each view, from the figures they show.
TEST(ChartModels, SeriesOfEachView) {
    const ChartFigures f = two_years();
    const bool all[3] = {true, true, true}, only_first[3] = {true, false, false};
    // Both start at 1, a value neither result has, so the function must set them itself.
    double low = 1, high = 1;
    chart_estate_range(f, only_first, &low, &high);
    EXPECT_EQ(low, 0);  // zero always in sight
    // Mode 0 alone peaks at 1000 * 1 * 7 + 1. With all modes shown, mode 2 raises the top to
    // 21,001.
    EXPECT_EQ(high, 7001);
    chart_estate_range(f, all, &low, &high);
    EXPECT_EQ(high, 21001);

    // Mode 1 is drawn with the range of all three modes. The series come in the order outer band,
    // inner band, median, zero line; a band keeps its upper edge in points and its lower edge in
    // lower.
    const ChartModel estate = chart_estate_model(f, 1, low, high);
    ASSERT_EQ(estate.series.size(), 4u);
    const ChartSeries& outer = estate.series[0];
    EXPECT_EQ(outer.kind, ChartSeries::Band);
    EXPECT_EQ(outer.name, "5-95 %");
    // Mode 1's 95 % estate of year 2 (quantile 7 of 7) and its 5 % (quantile 1).
    ASSERT_EQ(outer.points.size(), 2u);
    EXPECT_EQ(outer.points[1].x, 71);
    EXPECT_EQ(outer.points[1].y, 2000 * 7 + 1);
    EXPECT_EQ(outer.lower[1].y, 2000 * 1 + 1);
    EXPECT_EQ(estate.series[1].name, "25-75 %");
    // The seven quantiles run 5, 10, 25, 50, 75, 90, 95 %, so the inner band lies between the
    // fifth and the third, and the median is the fourth.
    EXPECT_EQ(estate.series[1].points[0].y, 2000 * 5);
    EXPECT_EQ(estate.series[1].lower[0].y, 2000 * 3);
    EXPECT_EQ(estate.series[2].name, "Median");
    EXPECT_EQ(estate.series[2].points[0].y, 2000 * 4);
    EXPECT_EQ(estate.series[2].mode, 1);
    EXPECT_EQ(estate.series[3].name, "Zero");
    EXPECT_FALSE(estate.series[3].hover);
    EXPECT_EQ(estate.y.min, 0);
    EXPECT_EQ(estate.series[0].rgb, chart_mode_rgb(1));

    const ChartModel left = chart_money_left_model(f);
    ASSERT_EQ(left.series.size(), 3u);
    // The stored percentage of mode 1 in the second year, not its count of 1,000 trials.
    EXPECT_EQ(left.series[1].points[1].y, 83);
    EXPECT_EQ(left.series[1].mode, CHART_ALL_MODES);
    EXPECT_EQ(left.y_max, 100);

    const ChartModel ends = chart_ends_model(f);
    EXPECT_FALSE(ends.by_age);
    ASSERT_EQ(ends.series.size(), 3u);
    // Mode 2: 1,199 trials from -$5,000 to $0, then 1 from $0 to $5,000.
    const std::vector<double> xs = {-5000, 0, 0, 5000}, ys = {1199, 1199, 1, 1};
    ASSERT_EQ(ends.series[2].points.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ends.series[2].points[i].x, xs[i]);
        EXPECT_EQ(ends.series[2].points[i].y, ys[i]);
    }
    // The top is the largest count over all modes, here the 1,200 trials of mode 1's upper bucket.
    EXPECT_EQ(ends.y_max, 1200);
    EXPECT_EQ(ends.x_amounts.min, -5000);
}

TEST(ChartModels, PeriodsEachKindNamedOnceTheMedianOnTop) {
    init_params();
    ChartFigures f;
    f.current = f.history = true;
    f.first_year = 1928;
    f.years = {YearFigures{2027, 65, {}, {}, {}}, YearFigures{2028, 66, {}, {}, {}}};
    f.estates.trials = 5;
    f.estates.years = 2;
    // In order: -7, -1, 20, 300, 500. The middle one is 20, index 3, which starts in 1928 + 3 =
    // 1931.
    const float ends[5] = {500, -1, 300, 20, -7};  // mode 0; the median period is 1931
    for (uint32_t t = 0; t < 5; ++t)
        for (int y = 0; y < 2; ++y)
            for (int m = 0; m < 3; ++m) f.estates.values.push_back(y == 1 ? ends[t] : 1000.0f);
    // The series come in groups: the periods that kept money, those that ran out, and the median
    // last, so that later lines do not cover it. The median period is taken out of its group,
    // which makes five series for five periods.
    const ChartModel c = chart_periods_model(f, 0);
    ASSERT_EQ(c.series.size(), 5u);
    // Those that kept money (1928, 1930), those that ran out (1929, 1932), the median.
    const int trials[5] = {0, 2, 1, 4, 3};
    const char* names[5] = {"Periods", "Periods", "Periods that ran out", "Periods that ran out",
                            "Median period (from 1931)"};
    // Just the first series of each name goes in the legend, so a name shared by many periods is
    // listed once.
    const bool legend[5] = {true, false, true, false, true};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.series[size_t(i)].trial, trials[i]);
        EXPECT_EQ(c.series[size_t(i)].name, names[i]);
        EXPECT_EQ(c.series[size_t(i)].in_legend, legend[i]);
    }
    EXPECT_EQ(c.series[2].rgb, CHART_WARNING_RGB);
    // The second point is the last year, so it holds the median period's end estate.
    EXPECT_EQ(c.series[4].points[1].y, 20);
    // The year axis follows the median period, not the first period of the history or the plan's
    // own years.
    EXPECT_EQ(c.ages.year_min, 1931);
    EXPECT_EQ(c.year_title, "Year of history, median period (from 1931)");
    EXPECT_EQ(c.y.min, -200);  // the lowest estate, -7, on a round step below it
    // Without the history flag no series is made, even though the estates are still there.
    f.history = false;
    EXPECT_TRUE(chart_periods_model(f, 0).series.empty());
}

}  // namespace
