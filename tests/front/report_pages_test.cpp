// report_pages_test.cpp: the printed report's pages as drawing records, laid
// out with a stand-in font, for a run of a plan made here.
#include "report_pages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Simulation.h"
#include "chart_model.h"
#include "labels.h"
#include "params.h"
#include "results.h"
#include "returns_plan.h"
#include "state.h"
#include "util.h"
#include "yearly.h"

namespace {

// Half the size a character, 1.2 times the size a line, lines broken at the
// box's width (not at words: enough for a layout's sums).
class StandIn : public ReportMeasure {
public:
    // Ten characters at size 12 are 0.5 * 12 * 10 = 60 wide, bold or not.
    double text_width(const std::string& text, double size, bool) const override {
        return 0.5 * size * double(text.size());
    }
    // A hundred characters at size 10 are 500 wide, so a box 200 wide needs 3 lines and a height
    // of 36. An empty text still takes one line.
    double text_height(const std::string& text, double w, double size, bool bold) const override {
        const double lines = std::max(1.0, std::ceil(text_width(text, size, bold) / w));
        return lines * 1.2 * size;
    }
    std::string local_text(const char* bytes) const override { return bytes; }
};

// With this height the content must end at 676 (H - 24) and the page number sits at 686 (H - 14).
const double W = 500, H = 700;

// Gives each test a finished run of 200 trials, so the layout has real summaries and chart figures
// to draw.
class ReportPagesTest : public ::testing::Test {
protected:
    // The run must come before its figures are handed over, and SimRun is set last. A failed
    // ASSERT here also keeps the test's body from running.
    void SetUp() override {
        init_params();
        params.num_sims = 200;
        params.start_amount = 900000;
        std::vector<YearFigures> years;
        TrialEstates estates;
        ASSERT_EQ(run_sims_years(&years, &estates), 0);
        chart_figures_take(std::move(years), std::move(estates));
        SimRun = 1;
    }
    // SimRun and the chart figures are global, so both are cleared for whichever test follows.
    void TearDown() override {
        SimRun = 0;
        chart_figures_clear();
    }
    // Lays the pages out anew on each call, so a test may change the globals first and see the
    // effect.
    std::vector<std::vector<ReportOp>> layout() { return report_layout(W, H, "plan.ini", "15 December 2026", m); }
    StandIn m;
};

// The index of the first text op equal to `text`, or -1.
int find_text(const std::vector<ReportOp>& ops, const std::string& text) {
    for (size_t i = 0; i < ops.size(); ++i)
        if (ops[i].kind == ReportOp::Text && ops[i].text == text) return int(i);
    // Callers must rule out -1 before they cast the index to size_t, where it would become a huge
    // number.
    return -1;
}

TEST_F(ReportPagesTest, NothingWithoutACurrentRun) {
    // The figures from SetUp are still there; the flag alone has to empty the report.
    SimRun = 0;
    EXPECT_TRUE(layout().empty());
    EXPECT_FALSE(report_is_ready());
}

TEST_F(ReportPagesTest, EveryPageInsideItsAreaWithItsFooter) {
    const auto pages = layout();
    ASSERT_EQ(pages.size(), size_t(REPORT_PAGES));
    EXPECT_EQ(report_page_count(), REPORT_PAGES);
    for (size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        const auto& ops = pages[p];
        // Guards the unsigned ops.size() - 2 below, which would wrap on a page with fewer than two
        // ops.
        ASSERT_GE(ops.size(), 2u);
        // The footer is the last two ops of a page: the plan's name, then the page number.
        const ReportOp& plan = ops[ops.size() - 2];
        const ReportOp& number = ops.back();
        EXPECT_EQ(plan.text, "plan.ini");
        EXPECT_EQ(number.text, "Page " + std::to_string(p + 1) + " of 3");
        EXPECT_TRUE(number.right);
        EXPECT_EQ(number.y, H - 14);
        for (const ReportOp& op : ops) {
            EXPECT_GE(op.x, 0);
            // The tolerance takes up rounding in sums of doubles, such as three chart widths of
            // 488 / 3 and two gaps.
            EXPECT_LE(op.x + op.w, W + 1e-9) << op.text;
            // The footer ops are told by address and not by text, because "plan.ini" is also the
            // first page's title. This works only while op, plan and number all refer into the
            // same vector.
            if (&op != &plan && &op != &number && op.kind != ReportOp::Rule) {
                EXPECT_LE(op.y + op.h, H - 24 + 1e-9) << op.text;  // above the footer
            }
        }
    }
}

TEST_F(ReportPagesTest, FirstPageTitleRatesAndCharts) {
    // Copies the page: a reference into the vector that layout() returns would dangle after this
    // line.
    const auto ops = layout()[0];
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops[0].text, "plan.ini");
    EXPECT_EQ(ops[0].size, 20);
    EXPECT_TRUE(ops[0].bold);
    // The second line right below the first.
    EXPECT_EQ(ops[1].y, ops[0].y + ops[0].h);
    const int date = find_text(ops, "Date");
    ASSERT_GE(date, 0);
    // A value is the op right after its label, so this also fixes the order in which the two are
    // drawn.
    EXPECT_EQ(ops[size_t(date) + 1].text, "15 December 2026");
    const int trials = find_text(ops, "Trials");
    ASSERT_GE(trials, 0);
    EXPECT_EQ(ops[size_t(trials) + 1].text, "200");
    for (int m = 0; m < 3; ++m) {
        const unsigned rate = success_percent(summaries[m].successes, results_trials());
        // Two modes with equal rates both find the first such text, which is fine because equal
        // rates have the same colour.
        const int at = find_text(ops, std::to_string(rate) + "%");
        ASSERT_GE(at, 0) << m;
        // The colour turns at 80: a rate of 80 is green, 79 is red.
        EXPECT_EQ(ops[size_t(at)].rgb, rate > 79 ? RGB_GREEN : RGB_RED);
        EXPECT_GE(find_text(ops, mode_meaning(m)), 0);
    }
    std::vector<const ReportOp*> charts;
    for (const ReportOp& op : ops)
        if (op.kind == ReportOp::Chart) charts.push_back(&op);
    ASSERT_EQ(charts.size(), 3u);
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(charts[size_t(m)]->view, CHART_ESTATE);
        EXPECT_EQ(charts[size_t(m)]->mode, m);
        // Side by side, 6 points apart, down to 8 points above the content's end.
        EXPECT_DOUBLE_EQ(charts[size_t(m)]->w, (W - 12) / 3);
        // Each chart is 488 / 3, about 162.67 wide, so the third starts at about 337.33 and ends
        // at 500, the full width.
        EXPECT_DOUBLE_EQ(charts[size_t(m)]->x, m * ((W - 12) / 3 + 6));
        EXPECT_DOUBLE_EQ(charts[size_t(m)]->y + charts[size_t(m)]->h, H - 24 - 8);
        // The size a chart is laid out at must have the proportions of its place on the page, or
        // scaling would distort it. The first chart's place serves for all three, as they are
        // equally large.
        EXPECT_DOUBLE_EQ(charts[size_t(m)]->laid_h / charts[size_t(m)]->laid_w, charts[0]->h / charts[0]->w);
    }
}

TEST_F(ReportPagesTest, SecondPageFiguresAndInputsPage) {
    // Keeps all the pages alive, since second and inputs below are references into them.
    const auto pages = layout();
    const auto& second = pages[1];
    int charts = 0;
    for (const ReportOp& op : second)
        if (op.kind == ReportOp::Chart) {
            ++charts;
            EXPECT_EQ(op.view, CHART_MONEY_LEFT);
        }
    EXPECT_EQ(charts, 1);
    // Each mode's row of the end estates: its name, then its smallest,
    // largest, average and median estate.
    for (int m = 0; m < 3; ++m) {
        const char* names[3] = {"Mode 0 (normal)", "Mode 1 (integrated)", "Mode 2 (cache)"};
        const int at = find_text(second, names[m]);
        ASSERT_GE(at, 0);
        // The figures follow the name in drawing order, so the offset from the name picks the
        // column.
        EXPECT_EQ(second[size_t(at) + 1].text, chart_amount_text(summaries[m].min));
        EXPECT_EQ(second[size_t(at) + 2].text, chart_amount_text(summaries[m].max));
        EXPECT_TRUE(second[size_t(at) + 2].right);
    }
    // The inputs, each value right-aligned after its label.
    const auto& inputs = pages[2];
    const int stash = find_text(inputs, param_report_label(1));
    ASSERT_GE(stash, 0);
    // The 900000 set in SetUp, now with a currency sign and a thousands separator.
    EXPECT_EQ(inputs[size_t(stash) + 1].text, "$900,000");
    EXPECT_TRUE(inputs[size_t(stash) + 1].right);
    const int sims = find_text(inputs, param_report_label(29));
    ASSERT_GE(sims, 0);
    EXPECT_EQ(inputs[size_t(sims) + 1].text, "200");
}

TEST(ReportTexts, DateAndModel) {
    EXPECT_EQ(report_date_text(2026, 12, 15), "15 December 2026");
    EXPECT_EQ(report_date_text(2027, 1, 1), "1 January 2027");
    init_params();
    // Right after init_params the model described is the uniform one, so the defaults are part of
    // what this checks.
    EXPECT_EQ(report_model_text(""), std::string(return_model_name(RETURN_UNIFORM)) +
                                         ": each year's rate is drawn evenly from its age phase's band, the average "
                                         "plus or minus the range");
}

}  // namespace
