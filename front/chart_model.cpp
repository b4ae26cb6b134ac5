// chart_model.cpp: what the charts window shows, without a toolkit.
#include "chart_model.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "Simulation.h"
#include "params.h"
#include "returns_plan.h"
#include "util.h"

namespace {

// The one set of figures behind the charts window. chart_figures() hands out a const reference to
// this object, so a reference kept by a caller stays valid, but what it shows changes with the
// next take or clear.
ChartFigures figures;

// Indexed by the ChartView values, so the order here must follow that enum.
const char* const VIEW_FILE_NAME[4] = {"estate-by-age", "money-left", "end-estates", "periods"};
const uint32_t MODE_RGB[3] = {0x1F77B4, 0xE6780A, 0x2C962C};

// A comma goes before a digit when the digits from it to the end are a multiple of three. For
// 1234567 that holds at i = 1 (six left) and i = 4 (three left), giving 1,234,567; the test i > 0
// keeps 123456 from starting with a comma.
std::string grouped(uint64_t v) {
    std::string digits = std::to_string(v), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// The first age of the run's years (the plan's when there are none).
uint32_t first_age(const ChartFigures& f) { return f.years.empty() ? params.start_age : f.years.front().age; }

}  // namespace

const ChartFigures& chart_figures() { return figures; }

// Besides its arguments it reads the globals params, plan_returns, results, num_results and
// summaries, so it must be called while these still belong to the run just finished.
void chart_figures_take(std::vector<YearFigures> years, TrialEstates estates) {
    figures.current = true;
    // Reads the sizes of `estates`, so it has to stand before the move below. Later code takes
    // `history` as the sign that the estates can be drawn as periods.
    figures.history = params.return_model == RETURN_HISTORY && estates.trials > 0 && estates.years > 0;
    figures.first_year = plan_returns.first_year;
    figures.estates = std::move(estates);
    figures.trials = num_results;
    figures.years = std::move(years);
    estate_buckets(results, num_results, summaries, params.histogram, &figures.ends);
}

bool chart_figures_clear() {
    if (!figures.current) return false;
    // A fresh object resets every field at once, vectors included, so a field added to
    // ChartFigures is cleared here without further work.
    figures = ChartFigures();
    return true;
}

const char* chart_view_file_name(int view) { return view >= 0 && view < 4 ? VIEW_FILE_NAME[view] : ""; }

const char* const CHART_NO_RUN = "Run a single simulation to see charts";
const char* const CHART_MONEY_LEFT_TITLE = "Trials with money left at the end of each year";

std::string chart_mode_text(int mode) {
    switch (mode) {
        case 0:
            return "Mode 0: the full amounts every year";
        case 1:
            return "Mode 1: between the least and the full amounts as the return allows";
        default:
            return "Mode 2: a two-year cash reserve";
    }
}

// Clamped because the table has three entries: CHART_ALL_MODES, which is 3, gets the colour of
// mode 2 instead of reading past the end.
uint32_t chart_mode_rgb(int mode) { return MODE_RGB[std::clamp(mode, 0, 2)]; }

// Two ways to the text: magnitudes from 2^31 up to 9.0e18 are written here, all others by
// amount_text. 3000000000.7 is cut to 3000000000 and becomes $3,000,000,000.
std::string chart_amount_text(double amount) {
    const double whole = std::trunc(amount);
    // The upper limit lies below the int64_t maximum of about 9.22e18, so neither the cast nor the
    // negation below can overflow. Testing the truncated value keeps 2147483647.9 with
    // amount_text.
    if (std::isfinite(whole) && std::fabs(whole) >= 2147483648.0 && std::fabs(whole) < 9.0e18) {
        // Beyond what the program's amount text holds, still in whole dollars.
        const int64_t v = int64_t(whole);
        return std::string(v < 0 ? "-$" : "$") + grouped(uint64_t(v < 0 ? -v : v));
    }
    char buf[16];
    amount_text(buf, amount);
    return buf;
}

std::string chart_count_text(uint32_t n) { return grouped(n); }

// Tries 1, 2 and 5 times w, then moves w up a decade. For x = 30: 2 and 5 are too small, w becomes
// 10, 20 is too small, 50 is returned. An x of 1 or less skips the loop and gives 1.
double chart_nice_step(double x) {
    double w = 1;
    while (w < x && std::isfinite(w)) {
        if (w * 2 >= x) return w * 2;
        if (w * 5 >= x) return w * 5;
        w *= 10;
    }
    return w;
}

// Aims at about six steps. For 150 to 1000 the span over 6 is 141.7, so the step is 200 and the
// axis runs from 0 to 1000; with `exact` it stays 150 to 1000 and the labels are 200, 400, 600,
// 800 and 1000.
AmountAxis chart_amount_axis(double low, double high, bool exact) {
    // An empty or reversed range is made one dollar wide, so 0 to 0 becomes an axis from $0 to $1
    // instead of one without extent.
    if (!(high > low)) high = low + 1;
    const double step = chart_nice_step((high - low) / 6);
    double first = std::floor(low / step) * step, last = std::ceil(high / step) * step;
    // Moves the outermost labels inward where rounding put them outside the range. When no round
    // amount lies inside, first ends up above last and the axis has no labels.
    if (exact) {
        if (first < low) first += step;
        if (last > high) last -= step;
    }
    AmountAxis axis{exact ? low : first, exact ? high : last, {}};
    // The half step of slack lets the last label appear even if repeated adding has drifted
    // slightly above `last`, yet is too small to let in one more.
    for (double v = first; v <= last + step / 2; v += step) axis.labels.push_back({chart_amount_text(v), v});
    return axis;
}

// Both axes get the same length in years, so an age and the calendar year above it line up. Ages
// 65 to 95 with history from 1966 give 1966 to 1996, ticked every 5 and every 10 years.
AgeAxes chart_age_axes(const std::vector<YearFigures>& years, int history_year0) {
    const double age0 = years.empty() ? params.start_age : years.front().age;
    const double age1 = years.empty() ? age0 : years.back().age;
    const double year0 = history_year0 > 0 ? history_year0 : years.empty() ? params.start_year : years.front().year;
    // A run with a single age would have an axis of no width; half a year on each side makes age
    // 65 run from 64.5 to 65.5.
    const double pad = age1 > age0 ? 0 : 0.5;
    AgeAxes a;
    a.age_min = age0 - pad;
    a.age_max = age1 + pad;
    a.year_min = year0 - pad;
    a.year_max = year0 + (age1 - age0) + pad;
    // Five-year steps of age; ten of the calendar, whose labels are wider.
    a.age_step = age1 - age0 >= 10 ? 5 : 1;
    a.year_step = age1 - age0 >= 20 ? 10 : age1 - age0 >= 10 ? 5 : 1;
    return a;
}

// Fills each line greedily while it stays within 40 characters, the joining blank counted. A
// longer word is not split but gets a line of its own, and an empty text gives one empty line.
std::vector<std::string> chart_title_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (;;) {
        const size_t blank = text.find(' ', at);
        const std::string word = text.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
        if (!lines.empty() && lines.back().size() + 1 + word.size() <= 40)
            lines.back() += ' ' + word;
        else
            lines.push_back(word);
        if (blank == std::string::npos) return lines;
        at = blank + 1;
    }
}

// The text of mode 1 breaks after "the full" into two lines, while modes 0 and 2 fit on one and so
// get one empty line added.
std::vector<std::string> chart_estate_title(int mode) {
    size_t most = 0;
    for (int m = 0; m < 3; ++m) most = std::max(most, chart_title_lines(chart_mode_text(m)).size());
    std::vector<std::string> lines = chart_title_lines(chart_mode_text(mode));
    lines.resize(std::max(most, lines.size()));
    return lines;
}

std::string chart_ends_title(const EstateBuckets& b) {
    // Here the buckets come from the report's range; otherwise the title gives the width of the
    // first bucket, which stands for them all.
    if (b.report_range) return "End estates in the summary report's 100 buckets";
    return "End estates in " + std::to_string(b.count) + " buckets of " +
           chart_amount_text(b.count ? b.edges[1] - b.edges[0] : 0);
}

std::string chart_tip(const ChartFigures& f, int view, double x, int mode) {
    if (view == CHART_END_ESTATES) {
        const EstateBuckets& b = f.ends;
        if (b.count == 0) return std::string();
        // Finds the first edge above x; the one before it is the bucket's lower edge. With edges
        // 0, 100 and 200, x = 100 falls in the bucket 100 to 200. The clamp puts an x left of all
        // edges in the first bucket and x = 200 or more in the last.
        const auto above = std::upper_bound(b.edges.begin(), b.edges.end(), x);
        const uint32_t i =
            uint32_t(std::clamp<std::ptrdiff_t>(above - b.edges.begin() - 1, 0, std::ptrdiff_t(b.count) - 1));
        std::string text = chart_amount_text(b.edges[i]) + " to " + chart_amount_text(b.edges[i + 1]);
        for (int m = 0; m < 3; ++m)
            text += "\n" + chart_mode_text(m) + ": " + chart_count_text(b.trials[m][i]) + " trials";
        return text;
    }
    if (f.years.empty()) return std::string();
    const double first = f.years.front().age;
    // Takes the nearest age as an index, which relies on one entry per consecutive age. From 65,
    // an x of 70.4 gives entry 5, age 70; the clamp catches a hover in the axis padding or beyond
    // the ends.
    const size_t i = size_t(std::clamp<double>(std::round(x - first), 0, double(f.years.size() - 1)));
    const YearFigures& y = f.years[i];
    std::string text = "Age " + std::to_string(y.age) + " (" + std::to_string(y.year) + ")";
    if (view == CHART_MONEY_LEFT) {
        for (int m = 0; m < 3; ++m)
            text += "\n" + chart_mode_text(m) + ": " + chart_count_text(y.above_zero[m]) + " of " +
                    chart_count_text(f.trials) + " trials (" + std::to_string(y.above_zero_percent[m]) + " %)";
        return text;
    }
    // One mode's seven figures, or each mode's in turn.
    for (int m = 0; m < 3; ++m) {
        // A mode outside 0 to 2, such as CHART_ALL_MODES, skips nothing, so all three are listed.
        if (mode >= 0 && mode < 3 && m != mode) continue;
        text += "\n" + chart_mode_text(m);
        // From the highest quantile down, so the lines read in the same order as the bands lie on
        // the chart.
        for (int q = NQUANT - 1; q >= 0; --q) {
            const std::string label = year_quantile_percent[q] == 50 ? std::string("Median")
                                                                     : std::to_string(year_quantile_percent[q]) + " %";
            text += "\n" + label + ": " + chart_amount_text(y.quantile[m][q]);
        }
    }
    return text;
}

// The order starts as 0, 1, 2 and so on, and the sort is stable; together these put the earlier of
// two equal periods first.
std::vector<uint32_t> chart_periods_by_end(const TrialEstates& e, int mode) {
    std::vector<uint32_t> order(e.trials);
    for (uint32_t t = 0; t < e.trials; ++t) order[t] = t;
    // Without this, years - 1 would wrap around, as the count is unsigned.
    if (e.years == 0) return order;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return e.at(a, e.years - 1, mode) < e.at(b, e.years - 1, mode); });
    return order;
}

// Gives a real trial, not an average, so that its line can be drawn. With an even number it is the
// upper of the middle two: index 2 of 4. The 0 for no trials is no valid trial, so callers check
// e.trials themselves.
uint32_t chart_median_period(const TrialEstates& e, int mode) {
    const std::vector<uint32_t> order = chart_periods_by_end(e, mode);
    return order.empty() ? 0 : order[order.size() / 2];
}

std::vector<std::string> chart_periods_title(const ChartFigures& f, int mode) {
    const TrialEstates& e = f.estates;
    uint32_t failed = 0;
    // Ran out means nothing left at the end of the last year, the same test by which
    // chart_periods_model colours the lines.
    if (e.years > 0)
        for (uint32_t t = 0; t < e.trials; ++t) failed += e.at(t, e.years - 1, mode) <= 0;
    return {"Every historical period: " + std::to_string(failed) + " of " + std::to_string(e.trials) + " ran out",
            chart_mode_text(mode)};
}

std::string chart_period_tip(const ChartFigures& f, int mode, int trial) {
    const TrialEstates& e = f.estates;
    // The sign is tested before the cast, since a negative trial, such as the -1 of a series
    // without one, would turn into a huge unsigned number.
    if (!f.history || trial < 0 || uint32_t(trial) >= e.trials || e.years == 0) return std::string();
    const uint32_t last = e.years - 1;
    const uint32_t age0 = first_age(f);
    return "Period starting " + std::to_string(f.first_year + trial) + " (ages " + std::to_string(age0) + " to " +
           std::to_string(age0 + last) + ")\n" + chart_mode_text(mode) +
           "\nEnd estate: " + chart_amount_text(e.at(uint32_t(trial), last, mode));
}

std::string chart_periods_summary(const ChartFigures& f) {
    const TrialEstates& e = f.estates;
    if (!f.history || e.trials == 0 || e.years == 0) return std::string();
    const uint32_t last = e.years - 1;
    std::string text;
    for (int m = 0; m < 3; ++m) {
        // The earlier period on a tie.
        uint32_t worst = 0, best = 0;
        // Starts at 1 because period 0 already stands as both worst and best. With end estates 5,
        // 2, 9, 2 the worst is period 1 and the best period 2; the strict comparisons leave the
        // second 2 aside.
        for (uint32_t t = 1; t < e.trials; ++t) {
            if (e.at(t, last, m) < e.at(worst, last, m)) worst = t;
            if (e.at(t, last, m) > e.at(best, last, m)) best = t;
        }
        if (m > 0) text += '\n';
        text += "Mode " + std::to_string(m) + ": worst start " + std::to_string(f.first_year + int(worst)) +
                ", end estate " + chart_amount_text(e.at(worst, last, m)) + "; best start " +
                std::to_string(f.first_year + int(best)) + ", end estate " + chart_amount_text(e.at(best, last, m));
    }
    return text;
}

namespace {

ChartSeries by_age_line(const std::string& name, uint32_t rgb, double width) {
    ChartSeries s;
    s.name = name;
    s.rgb = rgb;
    s.width = width;
    return s;
}

}  // namespace

void chart_estate_range(const ChartFigures& f, const bool shown[3], double* low, double* high) {
    *low = 0;
    *high = 0;
    // The two outermost quantiles are enough, as the others lie between them. With no mode shown
    // both limits stay 0, which chart_amount_axis widens to a usable range.
    for (int m = 0; m < 3; ++m) {
        if (!shown[m]) continue;
        for (const YearFigures& y : f.years) {
            *low = std::min(*low, double(y.quantile[m][0]));
            *high = std::max(*high, double(y.quantile[m][NQUANT - 1]));
        }
    }
}

// The scale comes from the caller, normally from chart_estate_range, so that charts side by side
// can be compared by height.
ChartModel chart_estate_model(const ChartFigures& f, int mode, double low, double high) {
    ChartModel c;
    c.title = chart_estate_title(mode);
    c.ages = chart_age_axes(f.years);
    c.year_title = "Year";
    c.y_title = "Estate";
    c.y = chart_amount_axis(low, high);
    const uint32_t rgb = chart_mode_rgb(mode);
    // The bands between the 5 and 95 % estates and the 25 and 75 %; the median on top.
    const struct {
        const char* name;
        int upper, lower, fill, border;
    } bands[2] = {{"5-95 %", 6, 0, 60, 90}, {"25-75 %", 4, 2, 120, 150}};
    for (const auto& b : bands) {
        ChartSeries s;
        s.kind = ChartSeries::Band;
        s.name = b.name;
        s.rgb = rgb;
        s.fill_alpha = b.fill;
        s.alpha = b.border;
        s.mode = mode;
        for (const YearFigures& y : f.years) {
            s.points.push_back({double(y.age), double(y.quantile[mode][b.upper])});
            s.lower.push_back({double(y.age), double(y.quantile[mode][b.lower])});
        }
        c.series.push_back(s);
    }
    ChartSeries median = by_age_line("Median", rgb, 2.5);
    median.darker = 140;
    median.mode = mode;
    for (const YearFigures& y : f.years) median.points.push_back({double(y.age), double(y.quantile[mode][3])});
    c.series.push_back(median);
    ChartSeries zero = by_age_line("Zero", 0x000000, 1.5);
    zero.dashed = true;
    zero.hover = false;
    // Two points are enough for a level line; front() and back() need at least one year.
    if (!f.years.empty()) zero.points = {{double(f.years.front().age), 0}, {double(f.years.back().age), 0}};
    c.series.push_back(zero);
    return c;
}

ChartModel chart_money_left_model(const ChartFigures& f) {
    ChartModel c;
    c.title = {CHART_MONEY_LEFT_TITLE};
    c.ages = chart_age_axes(f.years);
    c.year_title = "Year";
    c.y_title = "Trials with money left";
    c.y_amounts = false;
    c.y_max = 100;
    // Eleven labels from 0 to 100 fall on every tenth percent.
    c.y_ticks = 11;
    c.y_format = "%.0f %%";
    for (int m = 0; m < 3; ++m) {
        ChartSeries s = by_age_line(chart_mode_text(m), chart_mode_rgb(m), 2.5);
        for (const YearFigures& y : f.years) s.points.push_back({double(y.age), double(y.above_zero_percent[m])});
        c.series.push_back(s);
    }
    return c;
}

ChartModel chart_ends_model(const ChartFigures& f) {
    const EstateBuckets& b = f.ends;
    ChartModel c;
    c.title = {chart_ends_title(b)};
    c.by_age = false;
    // Exact, so that the axis begins and ends at the outer bucket edges rather than at round
    // amounts beyond them.
    c.x_amounts = b.count ? chart_amount_axis(b.edges.front(), b.edges.back(), true) : chart_amount_axis(0, 1);
    c.y_title = "Trials";
    c.y_amounts = false;
    c.y_format = "%.0f";
    uint32_t most = 0;
    for (int m = 0; m < 3; ++m) {
        // Each bucket a flat step at its count, from its lower to its upper edge;
        // outlines only, so that the modes' overlaps blend into no colour the
        // legend does not have.
        ChartSeries s = by_age_line(chart_mode_text(m), chart_mode_rgb(m), 2);
        s.kind = ChartSeries::Steps;
        // Two points per bucket: edges 0, 100, 200 with counts 3 and 7 give (0,3), (100,3),
        // (100,7), (200,7). The repeated x at 100 draws the upright between the steps.
        for (uint32_t i = 0; i < b.count; ++i) {
            s.points.push_back({b.edges[i], double(b.trials[m][i])});
            s.points.push_back({b.edges[i + 1], double(b.trials[m][i])});
            most = std::max(most, b.trials[m][i]);
        }
        c.series.push_back(s);
    }
    // At least 1, so that the axis keeps a height when every bucket is empty.
    c.y_max = std::max<uint32_t>(most, 1);
    return c;
}

ChartModel chart_periods_model(const ChartFigures& f, int mode) {
    ChartModel c;
    const TrialEstates& e = f.estates;
    // The model goes back with no title and no series; past this point `last` and `median` name an
    // existing year and trial.
    if (!f.history || e.trials == 0 || e.years == 0) return c;
    c.title = chart_periods_title(f, mode);
    const uint32_t last = e.years - 1;
    const uint32_t median = chart_median_period(e, mode);
    const uint32_t age0 = first_age(f);
    double low = 0, high = 0;
    // Scans all the values without choosing by `mode`, so the scale stays the same when another
    // mode is shown. Starting from 0 keeps zero in the range.
    for (float v : e.values) {
        low = std::min(low, double(v));
        high = std::max(high, double(v));
    }
    // The periods that kept money first, those that ran out above them, the
    // median period on top; each kind named once in the legend.
    bool named_ok = false, named_failed = false;
    for (int pass = 0; pass < 3; ++pass)
        for (uint32_t t = 0; t < e.trials; ++t) {
            const bool is_failed = e.at(t, last, mode) <= 0;
            const bool is_median = t == median;
            // Pass 0 lets through the periods that kept money, pass 1 those that ran out, pass 2
            // the median alone. The first two leave the median out, so each period is drawn
            // exactly once.
            if (pass == 2 ? !is_median : (is_median || is_failed != (pass == 1))) continue;
            ChartSeries s;
            s.trial = int(t);
            s.mode = mode;
            for (uint32_t y = 0; y < e.years; ++y) s.points.push_back({double(age0 + y), double(e.at(t, y, mode))});
            // Tested before is_failed, so a median period that ran out still gets the mode's
            // colour and its own legend entry.
            if (is_median) {
                s.name = "Median period (from " + std::to_string(f.first_year + int(t)) + ")";
                s.rgb = chart_mode_rgb(mode);
                s.darker = 170;
                s.width = 3.5;
            } else if (is_failed) {
                s.name = "Periods that ran out";
                s.rgb = CHART_WARNING_RGB;
                s.width = 1.5;
                s.in_legend = !named_failed;
                named_failed = true;
            } else {
                s.name = "Periods";
                s.rgb = chart_mode_rgb(mode);
                s.alpha = 110;
                s.in_legend = !named_ok;
                named_ok = true;
            }
            c.series.push_back(s);
        }
    // Above, the years of history the median period lived through: the plan's
    // own calendar years were lived by no period.
    const int median_start = f.first_year + int(median);
    c.ages = chart_age_axes(f.years, median_start);
    c.year_title = "Year of history, median period (from " + std::to_string(median_start) + ")";
    c.y_title = "Estate";
    c.y = chart_amount_axis(low, high);
    return c;
}
