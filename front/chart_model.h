// chart_model.h: what the charts window shows, without a toolkit: the figures of
// the current single run, the modes' names and colours, the axes' ranges and
// labels, the charts' titles, and the texts of the tooltips and of the
// periods' summary. A front end draws the series from the figures with these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "estate_buckets.h"
#include "yearly.h"

// The figures of the current single run, as the core gave them: kept from a
// successful single run until the next batch run, New, Open or form that
// makes no single run current.
struct ChartFigures {
    bool current = false;            // a single run is current
    uint32_t trials = 0;             // its number of trials
    std::vector<YearFigures> years;  // its per-year figures
    EstateBuckets ends;              // its end estates in buckets
    // A history run: every period's estates (a trial is the period that
    // starts in file year first_year + trial).
    bool history = false;
    int first_year = 0;
    TrialEstates estates;
};
const ChartFigures& chart_figures();
// After a successful single run: keeps `years` and `estates` and counts the
// end estates of `results` (the summary report's buckets when the plan's
// histogram is on).
void chart_figures_take(std::vector<YearFigures> years, TrialEstates estates);
// No single run is current any more: the figures go. False when none were kept.
bool chart_figures_clear();

// The views of the charts window, in the order of its tabs.
enum ChartView { CHART_ESTATE = 0, CHART_MONEY_LEFT = 1, CHART_END_ESTATES = 2, CHART_PERIODS = 3 };
// In the estate view's tooltip: a mode 0, 1 or 2, or every mode in turn.
constexpr int CHART_ALL_MODES = 3;
// The names a saved view proposes: "estate-by-age", "money-left", "end-estates", "periods".
const char* chart_view_file_name(int view);

// What the charts window says while no single run is current.
extern const char* const CHART_NO_RUN;

// A mode as the legends name it, in words as well as its number.
std::string chart_mode_text(int mode);
// A mode's colour (0xRRGGBB), and the colour of the periods that ran out.
uint32_t chart_mode_rgb(int mode);
constexpr uint32_t CHART_WARNING_RGB = 0xD62728;
// A money amount as the charts show it: $1,234,567, truncated toward zero,
// also beyond what the program's amount text holds.
std::string chart_amount_text(double amount);
// A count with its thousands grouped: 12,345.
std::string chart_count_text(uint32_t n);

// The smallest of 1, 2 and 5 times a power of ten that is at least x, and at
// least 1.
double chart_nice_step(double x);

// An amount axis over [low, high] with labels at round amounts: widened to
// the round amounts around it, or, with `exact`, over [low, high] itself
// with the round amounts inside it.
struct AxisLabel {
    std::string text;
    double value;
};
struct AmountAxis {
    double min, max;
    std::vector<AxisLabel> labels;
};
AmountAxis chart_amount_axis(double low, double high, bool exact = false);

// The age axis below and the calendar year axis above, over the run's years
// (the plan's start when there are none): their ranges and tick intervals.
// `history_year0` > 0: the years above are those of history from that year.
struct AgeAxes {
    double age_min, age_max, age_step;
    double year_min, year_max, year_step;
};
AgeAxes chart_age_axes(const std::vector<YearFigures>& years, int history_year0 = 0);

// A title broken into lines of about 40 characters, so that three charts
// side by side show it whole.
std::vector<std::string> chart_title_lines(const std::string& text);
// The title lines of a mode's estate chart: as many as the longest of the
// three takes (the extra ones empty), so that the three plots side by side
// have equal heights.
std::vector<std::string> chart_estate_title(int mode);
// The titles of the money-left and end-estates views.
extern const char* const CHART_MONEY_LEFT_TITLE;
std::string chart_ends_title(const EstateBuckets& b);

// What a hover at x shows in a view of `f` (age for the estate and money-left
// views, amount for the end estates); in the estate view the figures of
// `mode`, or of all three. "" where there is nothing to tell.
std::string chart_tip(const ChartFigures& f, int view, double x, int mode = CHART_ALL_MODES);

// The Periods view of a history run: one mode's periods ordered by their end
// estates, lowest first (the earlier period first on a tie); the median
// period; its title; the tooltip of a period's line; and the summary below
// the chart (each mode's worst and best starting years).
std::vector<uint32_t> chart_periods_by_end(const TrialEstates& e, int mode);
uint32_t chart_median_period(const TrialEstates& e, int mode);
std::vector<std::string> chart_periods_title(const ChartFigures& f, int mode);
std::string chart_period_tip(const ChartFigures& f, int mode, int trial);
std::string chart_periods_summary(const ChartFigures& f);

// A chart as any front end draws it: its title lines, its axes, and its
// series in drawing order (the later on top).
struct ChartPoint {
    double x, y;
};
struct ChartSeries {
    enum Kind {
        Line,   // a line through `points`
        Band,   // the area between `points` (upper edge) and `lower`, with its border
        Steps,  // the outline of a histogram through `points`, not filled
    };
    Kind kind = Line;
    std::string name;       // in the legend, unless `in_legend` is false
    bool in_legend = true;  // a series of a name shown once already is not
    uint32_t rgb = 0;       // 0xRRGGBB
    int alpha = 255;        // of a line or outline; a band's fill has `fill_alpha`
    int fill_alpha = 0;
    int darker = 100;  // drawn darker by this factor in percent (as the toolkit darkens)
    double width = 1;  // of a line, in pixels
    bool dashed = false;
    std::vector<ChartPoint> points;
    std::vector<ChartPoint> lower;  // a band's lower edge
    // What a hover on the series tells: chart_tip with `mode` for the views
    // by age and of the end estates, chart_period_tip with `trial` for a
    // period; `hover` false: nothing.
    bool hover = true;
    int mode = CHART_ALL_MODES;
    int trial = -1;
};
struct ChartModel {
    std::vector<std::string> title;
    // Below: ages (with the calendar above, `year_title`) or amounts.
    bool by_age = true;
    AgeAxes ages{};
    std::string year_title;
    AmountAxis x_amounts{};
    // At the side: amounts, or a plain axis from 0 to `y_max` (percent or trials).
    std::string y_title;
    bool y_amounts = true;
    AmountAxis y{};
    double y_max = 0;
    int y_ticks = 0;       // labels of a plain axis (0: round numbers chosen by the front end)
    std::string y_format;  // a plain axis's label format, printf style
    std::vector<ChartSeries> series;
};

// One scale for the estate charts of the modes shown (`shown[m]`), with zero
// always in sight: the lowest 5 % and highest 95 % estate of any year.
void chart_estate_range(const ChartFigures& f, const bool shown[3], double* low, double* high);
// The views: a mode's estate by age on the scale [low, high] (its 5-95 % and
// 25-75 % bands, the median, the zero line); the share of trials with money
// left; the end estates' buckets; one mode's historical periods.
ChartModel chart_estate_model(const ChartFigures& f, int mode, double low, double high);
ChartModel chart_money_left_model(const ChartFigures& f);
ChartModel chart_ends_model(const ChartFigures& f);
ChartModel chart_periods_model(const ChartFigures& f, int mode);
