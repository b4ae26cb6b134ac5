// report_pages.cpp: the printed report's pages as drawing records.
#include "report_pages.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "Simulation.h"
#include "chart_model.h"
#include "labels.h"
#include "params.h"
#include "params_flows.h"
#include "reports.h"
#include "results.h"
#include "returns_plan.h"
#include "state.h"
#include "util.h"
#include "yearly.h"

namespace {

const char* const MODE_NAME[3] = {"Mode 0 (normal)", "Mode 1 (integrated)", "Mode 2 (cache)"};

// The end-estate percentiles the report shows, as places among the per-year
// quantiles of the last year, whose estates are the end estates.
const int SHOWN_PERCENT[5] = {10, 25, 50, 75, 90};

// One source information line: its label without the dots, and its value.
struct InputRow {
    std::string label, value;
};

std::string trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The source information block of the summary report, as the core writes
// it, turned into groups of rows (its rules separate the groups). The banner
// and the heading are left out.
std::vector<std::vector<InputRow>> input_groups(const ReportMeasure& m) {
    std::vector<std::vector<InputRow>> groups;
    FILE* block = std::tmpfile();
    if (!block) return groups;
    write_params(block);
    std::rewind(block);
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, block)) > 0) text.append(buf, n);
    std::fclose(block);

    bool started = false;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string raw = text.substr(at, end - at);
        at = end + 1;
        raw.erase(std::remove(raw.begin(), raw.end(), '\r'), raw.end());
        const std::string line = m.local_text(raw.c_str());
        if (line.rfind("====", 0) == 0) {
            started = true;
            if (groups.empty() || !groups.back().empty()) groups.emplace_back();
            continue;
        }
        // A label is padded with dots to 24 characters; the value follows a blank.
        if (!started || line.size() < 25 || line[24] != ' ') continue;
        std::string label = line.substr(0, 24);
        while (!label.empty() && label.back() == '.') label.pop_back();
        if (groups.empty()) groups.emplace_back();
        groups.back().push_back({trimmed(label), trimmed(line.substr(25))});
    }
    while (!groups.empty() && groups.back().empty()) groups.pop_back();
    return groups;
}

// The figures of the run the pages show, all as the core gave them.
struct RunFacts {
    uint32_t trials = 0;
    unsigned rate[3] = {};
    uint32_t successes[3] = {};
    ModeSummary summary[3] = {};
    float percentile[3][5] = {};
    uint32_t first_age = 0, last_age = 0, first_year = 0, last_year = 0;
};

RunFacts run_facts() {
    RunFacts f;
    const ChartFigures& figures = chart_figures();
    // The trials every count and rate takes, as the main window shows them.
    f.trials = results_trials();
    // The medians as the summary report has them.
    fill_medians(summaries, results, num_results);
    for (int m = 0; m < 3; ++m) {
        f.successes[m] = summaries[m].successes;
        f.rate[m] = success_percent(summaries[m].successes, f.trials);
        f.summary[m] = summaries[m];
    }
    if (!figures.years.empty()) {
        const YearFigures& last = figures.years.back();
        for (int m = 0; m < 3; ++m)
            for (int i = 0; i < 5; ++i)
                for (int q = 0; q < NQUANT; ++q)
                    if (year_quantile_percent[q] == SHOWN_PERCENT[i]) f.percentile[m][i] = last.quantile[m][q];
        f.first_age = figures.years.front().age;
        f.first_year = figures.years.front().year;
        f.last_age = last.age;
        f.last_year = last.year;
    }
    return f;
}

// Lays out a page in points from the top-left corner of the printable area.
class Sheet {
public:
    Sheet(double width, double height, const ReportMeasure& m) : m_(m), width_(width), height_(height) {}

    double width() const { return width_; }
    // Where the content ends: the footer sits below it.
    double bottom() const { return height_ - 24; }
    const ReportMeasure& measure() const { return m_; }

    // Text in a box `w` points wide from (x, y), wrapped at words; returns
    // the height it took, in points.
    double text(double x, double y, double w, const std::string& s, double size, bool bold = false,
                uint32_t rgb = REPORT_INK, bool right = false) {
        ReportOp op;
        op.kind = ReportOp::Text;
        op.x = x;
        op.y = y;
        op.w = w;
        op.h = m_.text_height(s, w, size, bold);
        op.text = s;
        op.size = size;
        op.bold = bold;
        op.rgb = rgb;
        op.right = right;
        ops_.push_back(op);
        return op.h;
    }

    void rule(double x, double y, double w, uint32_t rgb = REPORT_RULE, double thickness = 0.5) {
        ReportOp op;
        op.kind = ReportOp::Rule;
        op.x = x;
        op.y = y;
        op.w = w;
        op.h = thickness;
        op.rgb = rgb;
        ops_.push_back(op);
    }

    // A heading with a rule under it; returns the height taken.
    double heading(double y, const std::string& s) {
        const double h = text(0, y, width_, s, 13, true, REPORT_HEADING);
        rule(0, y + h + 2, width_, REPORT_HEADING, 0.8);
        return h + 8;
    }

    // A table: a bold header row and rows under it; the first column is
    // left-aligned, the others right-aligned. Returns the height taken.
    double table(double y, const std::vector<double>& widths, const std::vector<std::string>& header,
                 const std::vector<std::vector<std::string>>& rows, double size = 9) {
        const double row_h = size * 1.75;
        double x = 0, total = 0;
        for (double w : widths) total += w;
        auto cell = [](const std::vector<std::string>& row, size_t c) {
            return c < row.size() ? row[c] : std::string();
        };
        for (size_t c = 0; c < widths.size(); ++c) {
            text(x + 3, y + 2, widths[c] - 6, cell(header, c), size, true, REPORT_INK, c != 0);
            x += widths[c];
        }
        double at = y + row_h;
        rule(0, at, total, REPORT_INK, 0.6);
        for (const auto& row : rows) {
            x = 0;
            for (size_t c = 0; c < widths.size(); ++c) {
                text(x + 3, at + 3, widths[c] - 6, cell(row, c), size, false, REPORT_INK, c != 0);
                x += widths[c];
            }
            at += row_h;
            rule(0, at, total);
        }
        return at - y;
    }

    // A chart of the charts window in the box, laid out at `laid_w` x `laid_h`.
    void chart(int view, int mode, double x, double y, double w, double h, double laid_w, double laid_h) {
        ReportOp op;
        op.kind = ReportOp::Chart;
        op.x = x;
        op.y = y;
        op.w = w;
        op.h = h;
        op.view = view;
        op.mode = mode;
        op.laid_w = laid_w;
        op.laid_h = laid_h;
        ops_.push_back(op);
    }

    void footer(const std::string& plan, int page, int pages) {
        const double y = height_ - 14;
        rule(0, y - 4, width_);
        text(0, y, width_ / 2, plan, 8, false, REPORT_QUIET);
        text(width_ / 2, y, width_ / 2, "Page " + std::to_string(page) + " of " + std::to_string(pages), 8, false,
             REPORT_QUIET, true);
    }

    std::vector<ReportOp> take() { return std::move(ops_); }

private:
    const ReportMeasure& m_;
    double width_, height_;
    std::vector<ReportOp> ops_;
};

std::string money(double v) {
    char text[16];
    amount_text(text, v);
    return text;
}

// The first year's spending of the three categories: in full, and at least.
std::string year_one_spending() {
    const double full = double(params.cat1_expense_amount_max) + double(params.cat2_expense_amount_max) +
                        double(params.cat3_expense_amount_max);
    const double least = double(params.cat1_expense_amount_min) + double(params.cat2_expense_amount_min) +
                         double(params.cat3_expense_amount_min);
    return money(full) + " in the first year in full, at least " + money(least);
}

std::string yes_no(bool on) { return on ? "Yes" : "No"; }

std::string rate(float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f%%", double(v));
    return text;
}

std::string number(uint32_t v) { return std::to_string(v); }

// Every input of the run, in groups, each named by its label. A plan on a
// returns file leaves out the bands it does not draw from, and one on history
// the number of simulations it does not use; the lines of its returns come
// from the summary report's source information.
std::vector<std::vector<InputRow>> input_rows(const ReportMeasure& m) {
    const SimParams& p = params;
    const bool band = p.return_model == RETURN_UNIFORM;
    auto label = [](int k) { return param_report_label(k); };
    std::vector<std::vector<InputRow>> groups;
    groups.push_back({{label(1), money(p.start_amount)},
                      {label(2), number(p.start_year)},
                      {label(3), number(p.start_age)},
                      {label(4), number(p.end_age)}});
    std::vector<InputRow> phases;
    if (band) phases.push_back({label(5), rate(p.mkt_return_avg1)});
    if (band) phases.push_back({label(6), rate(p.mkt_return_range1)});
    phases.push_back({label(7), number(p.age_ror_phase2)});
    if (band) phases.push_back({label(8), rate(p.mkt_return_avg2)});
    if (band) phases.push_back({label(9), rate(p.mkt_return_range2)});
    phases.push_back({label(10), number(p.age_ror_phase3)});
    if (band) phases.push_back({label(11), rate(p.mkt_return_avg3)});
    if (band) phases.push_back({label(12), rate(p.mkt_return_range3)});
    groups.push_back(phases);
    if (!band)
        for (const auto& g : input_groups(m))
            if (!g.empty() && g.front().label == "Returns model") groups.push_back(g);
    const float* amounts[3][3] = {{&p.cat1_expense_amount_min, &p.cat1_expense_amount_max, &p.cat1_expense_inflation},
                                  {&p.cat2_expense_amount_min, &p.cat2_expense_amount_max, &p.cat2_expense_inflation},
                                  {&p.cat3_expense_amount_min, &p.cat3_expense_amount_max, &p.cat3_expense_inflation}};
    for (int c = 0; c < 3; ++c) {
        const int k = 14 + 4 * c;
        groups.push_back({{label(k), money(*amounts[c][0])},
                          {label(k + 1), money(*amounts[c][1])},
                          {label(k + 2), rate(*amounts[c][2])}});
    }
    groups.push_back({{label(25), number(p.soc_sec_age_start)},
                      {label(26), money(p.soc_sec_amt)},
                      {label(27), rate(p.soc_sec_inflation)},
                      {label(28), yes_no(p.soc_sec_use)}});
    // The cash flows, as the summary report lists them.
    if (plan_has_flows(p)) {
        std::vector<InputRow> flows = {{"Cash flows", flows_counts_text(p)}};
        for (int i = 0; i < NFLOWS; ++i)
            if (flow_used(p.flow[i])) flows.push_back({"Cash flow " + std::to_string(i + 1), flow_text(p.flow[i])});
        groups.push_back(flows);
    }
    std::vector<InputRow> controls;
    if (p.return_model != RETURN_HISTORY) controls.push_back({label(29), number(p.num_sims)});
    controls.push_back({label(30), yes_no(p.logs)});
    controls.push_back({label(33), yes_no(p.debug)});
    controls.push_back({label(31), yes_no(p.detail_summary)});
    controls.push_back({label(32), yes_no(p.histogram)});
    controls.push_back({label(34), m.local_text(p.SummaryFile)});
    controls.push_back({label(35), m.local_text(p.HistogramFile)});
    groups.push_back(controls);
    const BatchParams& b = BatchDat;
    const float stashes[5] = {b.Batch_Stash0, b.Batch_Stash1, b.Batch_Stash2, b.Batch_Stash3, b.Batch_Stash4};
    std::vector<InputRow> batch;
    for (int r = 0; r < 5; ++r) batch.push_back({batch_form_label(r + 1), money(stashes[r])});
    batch.push_back({"Batch alternate CPI", rate(b.AltCPI)});
    const bool alt[3] = {b.UseAltCPI1, b.UseAltCPI2, b.UseAltCPI3};
    for (int c = 0; c < 3; ++c) batch.push_back({"Batch alternate CPI for " + category_name(c + 1), yes_no(alt[c])});
    batch.push_back({"Batch with and without social security", yes_no(b.BothSSIs)});
    groups.push_back(batch);
    return groups;
}

uint32_t rate_rgb(unsigned rate) { return rate > 79 ? RGB_GREEN : RGB_RED; }

// Page 1: the title block, the answer and the estate by age.
void first_page(Sheet& s, const RunFacts& f, const std::string& plan, const std::string& date) {
    double y = 0;
    y += s.text(0, y, s.width(), plan, 20, true, REPORT_HEADING);
    y += s.text(0, y, s.width(), "Kestrovanda retirement plan report", 10, false, REPORT_QUIET) + 8;
    const std::pair<const char*, std::string> title_rows[] = {
        {"Date", date},
        {"Stash", money(params.start_amount)},
        {"Spending", year_one_spending()},
        {"Trials", chart_count_text(f.trials)},
        {"Return model", report_model_text(s.measure().local_text(params.returns_file))},
        {"Years", "age " + number(f.first_age) + " in " + number(f.first_year) + " to age " + number(f.last_age) +
                      " in " + number(f.last_year)},
    };
    for (const auto& [label, value] : title_rows) {
        s.text(0, y, 90, label, 9.5, true);
        y += s.text(90, y, s.width() - 90, value, 9.5) + 3;
    }
    y += 10;

    y += s.heading(y, "How often the money lasts");
    for (int m = 0; m < 3; ++m) {
        const double top = y;
        const double rate_h = s.text(0, y - 2, 90, std::to_string(f.rate[m]) + "%", 26, true, rate_rgb(f.rate[m]));
        double h = s.text(100, y, s.width() - 100, mode_meaning(m), 10.5);
        h += s.text(100, y + h + 2, s.width() - 100,
                    chart_count_text(f.successes[m]) + " of " + chart_count_text(f.trials) +
                        " trials end with money left.",
                    9, false, REPORT_QUIET) +
             2;
        y = top + std::max(rate_h, h) + 8;
    }
    y += 6;

    y += s.heading(y, "Estate by age");
    y += s.text(0, y, s.width(),
                "Each year's estates of all trials: the darker band holds the middle half of them, the lighter one "
                "90 %; the line is the median. The three modes share one scale.",
                9, false, REPORT_QUIET) +
         6;
    // Laid out as wide as the charts window shows them side by side, so that
    // every label and legend shows whole.
    const double gap = 6, w = (s.width() - 2 * gap) / 3, h = s.bottom() - y - 8;
    for (int m = 0; m < 3; ++m) s.chart(CHART_ESTATE, m, m * (w + gap), y, w, h, 300, 300 * h / w);
}

// Page 2: money left at each age and the end estates' figures.
void second_page(Sheet& s, const RunFacts& f) {
    double y = 0;
    y += s.heading(y, "Money left at each age");
    y += s.text(0, y, s.width(), "The share of trials whose estate is above zero at the end of each year.", 9, false,
                REPORT_QUIET) +
         6;
    // Laid out wide enough for the legend to name each mode in full.
    const double h = 320;
    s.chart(CHART_MONEY_LEFT, CHART_ALL_MODES, 0, y, s.width(), h, 960, 960 * h / s.width());
    y += h + 16;

    y += s.heading(y, "End estates");
    const double first = 130, rest = (s.width() - first) / 4;
    std::vector<std::vector<std::string>> rows;
    for (int m = 0; m < 3; ++m)
        rows.push_back({MODE_NAME[m], chart_amount_text(f.summary[m].min), chart_amount_text(f.summary[m].max),
                        chart_amount_text(f.summary[m].avg), chart_amount_text(f.summary[m].median)});
    y += s.table(y, {first, rest, rest, rest, rest}, {"Mode", "Smallest", "Largest", "Average", "Median"}, rows) + 16;

    y += s.heading(y, "End estates at percentiles");
    y += s.text(0, y, s.width(),
                "The end estate that the given share of trials falls short of: 10 % of the trials end below the "
                "10 % figure, half below the 50 % figure.",
                9, false, REPORT_QUIET) +
         6;
    const double pw = (s.width() - first) / 5;
    rows.clear();
    for (int m = 0; m < 3; ++m) {
        std::vector<std::string> row{MODE_NAME[m]};
        for (int i = 0; i < 5; ++i) row.push_back(chart_amount_text(f.percentile[m][i]));
        rows.push_back(row);
    }
    std::vector<std::string> header{"Mode"};
    for (int p : SHOWN_PERCENT) header.push_back(std::to_string(p) + " %");
    s.table(y, {first, pw, pw, pw, pw, pw}, header, rows);
}

// After a run on history: every period, mode after mode, as the charts
// window's Periods view draws them, with each mode's worst and best
// starting years.
void periods_page(Sheet& s) {
    double y = 0;
    y += s.heading(y, "Every historical period");
    y += s.text(0, y, s.width(),
                "One line for each period of history that the plan's years fit: its estate at the end of each "
                "year. Periods that ran out of money are red; the thick line is the median period.",
                9, false, REPORT_QUIET) +
         4;
    y += s.text(0, y, s.width(), chart_periods_summary(chart_figures()), 9) + 8;
    // Laid out as wide as the money-left chart, for the legend to show whole.
    const double gap = 8, h = (s.bottom() - y - 2 * gap) / 3;
    for (int m = 0; m < 3; ++m) s.chart(CHART_PERIODS, m, 0, y + m * (h + gap), s.width(), h, 880, 880 * h / s.width());
}

// The last page: every input of the run, as the summary report's source
// information block gives it, in two columns of groups.
void inputs_page(Sheet& s) {
    double y = 0;
    y += s.heading(y, "The plan's inputs");
    y += s.text(0, y, s.width(), "Every input of the run, by its name in the forms.", 9, false, REPORT_QUIET) + 8;

    const auto groups = input_rows(s.measure());
    size_t total = 0;
    for (const auto& g : groups) total += g.size() + 1;
    const double col_w = (s.width() - 20) / 2, label_w = col_w * 0.58, row_h = 12.5;
    double x = 0, at = y;
    size_t used = 0;
    for (const auto& g : groups) {
        // The second column begins with the group that would pass the middle.
        if (x == 0 && used > 0 && used + g.size() > (total + 1) / 2) {
            x = col_w + 20;
            at = y;
        }
        for (const InputRow& r : g) {
            // A long value takes the room the label leaves, and wraps below it when even that is short.
            const double label = std::min(label_w, s.measure().text_width(r.label, 8.5, false) + 8);
            s.text(x, at, label_w, r.label, 8.5, false, REPORT_QUIET);
            const double h = s.text(x + label, at, col_w - label, r.value, 8.5, false, REPORT_INK, true);
            at += std::max(row_h, h + 2);
        }
        s.rule(x, at + 1, col_w);
        at += 6;
        used += g.size() + 1;
    }
}

}  // namespace

int report_page_count() { return chart_figures().current && chart_figures().history ? REPORT_PAGES + 1 : REPORT_PAGES; }

bool report_is_ready() { return SimRun == 1 && chart_figures().current && results && num_results > 0; }

std::string report_model_text(const std::string& file_name) {
    const std::string model = return_model_name(params.return_model);
    if (params.return_model == RETURN_UNIFORM)
        return model +
               ": each year's rate is drawn evenly from its age phase's band, the average plus or minus the "
               "range";
    // The file as the run read it, with its years.
    std::string file = file_name;
    if (plan_returns.years > 0 && plan_returns_for == params.returns_file)
        file += " (" + std::to_string(plan_returns.first_year) + "-" +
                std::to_string(plan_returns.first_year + plan_returns.years - 1) + ")";
    std::string kind = params.returns_real ? "real returns (after the year's inflation)" : "nominal returns";
    // Nominal returns with spending that never grows overstate what lasts.
    if (!params.returns_real && params.cat1_expense_inflation == 0 && params.cat2_expense_inflation == 0 &&
        params.cat3_expense_inflation == 0 && params.soc_sec_inflation == 0)
        kind += " (spending does not grow: check the inflation rates)";
    if (params.return_model == RETURN_BOOTSTRAP)
        return model + ": blocks of " + std::to_string(params.returns_block) + " years drawn at random from " + file +
               ", " + kind;
    return model + ": every whole period of " + file + ", oldest first, " + kind;
}

std::string report_date_text(int year, int month, int day) {
    static const char* const MONTHS[12] = {"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};
    const char* name = month >= 1 && month <= 12 ? MONTHS[month - 1] : "";
    return std::to_string(day) + " " + name + " " + std::to_string(year);
}

std::vector<std::vector<ReportOp>> report_layout(double width, double height, const std::string& plan,
                                                 const std::string& date, const ReportMeasure& measure) {
    std::vector<std::vector<ReportOp>> pages;
    if (!report_is_ready()) return pages;
    const RunFacts facts = run_facts();
    const int count = report_page_count();
    const bool history = count > REPORT_PAGES;
    for (int page = 1; page <= count; ++page) {
        Sheet sheet(width, height, measure);
        if (page == 1)
            first_page(sheet, facts, plan, date);
        else if (page == 2)
            second_page(sheet, facts);
        else if (page == 3 && history)
            periods_page(sheet);
        else
            inputs_page(sheet);
        sheet.footer(plan, page, count);
        pages.push_back(sheet.take());
    }
    return pages;
}
