// report_pdf.cpp: the printed report: its three pages (four after a run on
// history) laid out in points on any paged device, the charts drawn as
// vectors by the charts window's own code, and the commands and command line
// that write or print it.
#include "report_pdf.h"

#include <QAbstractAxis>
#include <QApplication>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLegend>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QScreen>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "Simulation.h"
#include "charts.h"
#include "choosers.h"
#include "crt.h"
#include "gooey.h"
#include "ini.h"
#include "labels.h"
#include "msgbox.h"
#include "paint.h"
#include "params.h"
#include "params_flows.h"
#include "reports.h"
#include "returns_plan.h"
#include "safe_write.h"
#include "util.h"
#include "yearly.h"

namespace {

const char* const NeedRun = MSG_NEED_SINGLE_RUN;
const char* const ModeName[3] = {"Mode 0 (normal)", "Mode 1 (integrated)", "Mode 2 (cache)"};

// The end-estate percentiles the report shows, as places among the per-year
// quantiles of the last year, whose estates are the end estates.
const int ShownPercent[5] = {10, 25, 50, 75, 90};

QLocale english() { return QLocale(QLocale::English, QLocale::UnitedStates); }

const QColor Ink(0, 0, 0);
const QColor Quiet(90, 90, 90);
const QColor Heading(20, 50, 100);
const QColor RuleColour(160, 160, 160);

// One source information line: its label without the dots, and its value.
struct InputRow {
    QString label, value;
};

// The source information block of the summary report, as the core writes
// it, turned into groups of rows (its rules separate the groups). The banner
// and the heading are left out.
std::vector<std::vector<InputRow>> input_groups() {
    std::vector<std::vector<InputRow>> groups;
    FILE* block = std::tmpfile();
    if (!block) return groups;
    write_params(block);
    std::rewind(block);
    QByteArray text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, block)) > 0) text.append(buf, qsizetype(n));
    std::fclose(block);

    bool started = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromLocal8Bit(raw).remove('\r');
        if (line.startsWith("====")) {
            started = true;
            if (groups.empty() || !groups.back().empty()) groups.emplace_back();
            continue;
        }
        // A label is padded with dots to 24 characters; the value follows a blank.
        if (!started || line.size() < 25 || line[24] != ' ') continue;
        QString label = line.left(24);
        while (label.endsWith('.')) label.chop(1);
        if (groups.empty()) groups.emplace_back();
        groups.back().push_back({label.trimmed(), line.mid(25).trimmed()});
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
                    if (year_quantile_percent[q] == ShownPercent[i]) f.percentile[m][i] = last.quantile[m][q];
        f.first_age = figures.years.front().age;
        f.first_year = figures.years.front().year;
        f.last_age = last.age;
        f.last_year = last.year;
    }
    return f;
}

// Lays out the pages in points from the top-left corner of the printable
// area and draws them in the device's own units.
class Sheet {
public:
    Sheet(QPainter& painter, QPagedPaintDevice* device) : p_(painter) {
        u_ = device->logicalDpiY() / 72.0;
        const QRect area = device->pageLayout().paintRectPixels(device->logicalDpiX());
        width_ = area.width() / u_;
        height_ = area.height() / u_;
    }

    double width() const { return width_; }
    double height() const { return height_; }
    // Where the content ends: the footer sits below it.
    double bottom() const { return height_ - 24; }
    QRectF box(double x, double y, double w, double h) const { return QRectF(x * u_, y * u_, w * u_, h * u_); }

    QFont font(double size, bool bold = false) const {
        QFont f = QApplication::font();
        f.setPointSizeF(size);
        f.setBold(bold);
        // No ligatures: a "fi" drawn as one glyph is not found by a search
        // for "first". Any letter spacing at all turns them off; this one is
        // a sixty-fourth of a device pixel.
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0 / 64);
        return f;
    }

    // The width of one line of `s` in points.
    double width_of(const QString& s, double size) const {
        return QFontMetricsF(font(size), p_.device()).horizontalAdvance(s) / u_;
    }

    // Text in a box `w` points wide from (x, y), wrapped at words; returns
    // the height it took, in points.
    double text(double x, double y, double w, const QString& s, double size, bool bold = false,
                const QColor& colour = Ink, int align = Qt::AlignLeft) {
        p_.setFont(font(size, bold));
        p_.setPen(colour);
        const int flags = align | Qt::AlignTop | Qt::TextWordWrap;
        const QRectF used = p_.boundingRect(box(x, y, w, 2000), flags, s);
        p_.drawText(box(x, y, w, used.height() / u_ + 1), flags, s);
        return used.height() / u_;
    }

    void rule(double x, double y, double w, const QColor& colour = RuleColour, double thickness = 0.5) {
        p_.setPen(QPen(colour, thickness * u_));
        p_.drawLine(QPointF(x * u_, y * u_), QPointF((x + w) * u_, y * u_));
    }

    // A heading with a rule under it; returns the height taken.
    double heading(double y, const QString& s) {
        const double h = text(0, y, width_, s, 13, true, Heading);
        rule(0, y + h + 2, width_, Heading, 0.8);
        return h + 8;
    }

    // A table: a bold header row and rows under it; the first column is
    // left-aligned, the others right-aligned. Returns the height taken.
    double table(double y, const std::vector<double>& widths, const QStringList& header,
                 const std::vector<QStringList>& rows, double size = 9) {
        const double row_h = size * 1.75;
        double x = 0, total = 0;
        for (double w : widths) total += w;
        for (size_t c = 0; c < widths.size(); ++c) {
            text(x + 3, y + 2, widths[c] - 6, header.value(int(c)), size, true, Ink,
                 c == 0 ? Qt::AlignLeft : Qt::AlignRight);
            x += widths[c];
        }
        double at = y + row_h;
        rule(0, at, total, Ink, 0.6);
        for (const QStringList& row : rows) {
            x = 0;
            for (size_t c = 0; c < widths.size(); ++c) {
                text(x + 3, at + 3, widths[c] - 6, row.value(int(c)), size, false, Ink,
                     c == 0 ? Qt::AlignLeft : Qt::AlignRight);
                x += widths[c];
            }
            at += row_h;
            rule(0, at, total);
        }
        return at - y;
    }

    // A chart of the charts window drawn into the box, as vectors: its
    // scene painted through the painter, scaled from the size it was laid
    // out at to the box.
    void chart(QChartView* view, double x, double y, double w, double h, const QSizeF& laid_out) {
        QChart* c = view->chart();
        paper_fonts(c);
        c->resize(laid_out);
        if (c->layout()) c->layout()->activate();
        view->scene()->setSceneRect(QRectF(QPointF(0, 0), laid_out));
        view->scene()->render(&p_, box(x, y, w, h), QRectF(QPointF(0, 0), laid_out), Qt::KeepAspectRatio);
    }

    void footer(const QString& plan, int page, int pages) {
        const double y = height_ - 14;
        rule(0, y - 4, width_);
        text(0, y, width_ / 2, plan, 8, false, Quiet);
        text(width_ / 2, y, width_ / 2, QString("Page %1 of %2").arg(page).arg(pages), 8, false, Quiet, Qt::AlignRight);
    }

private:
    // Chart texts are sized in points for the screen they were laid out
    // for; a painter resolves points at its own device's resolution, so
    // on paper they are fixed to the same number of screen pixels first.
    static void paper_fonts(QChart* c) {
        QScreen* screen = QGuiApplication::primaryScreen();
        const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        auto fixed = [dpi](QFont f) {
            if (f.pointSizeF() > 0) f.setPixelSize(qMax(1, qRound(f.pointSizeF() * dpi / 72.0)));
            return f;
        };
        c->setTitleFont(fixed(c->titleFont()));
        c->legend()->setFont(fixed(c->legend()->font()));
        for (QAbstractAxis* axis : c->axes()) {
            axis->setLabelsFont(fixed(axis->labelsFont()));
            axis->setTitleFont(fixed(axis->titleFont()));
        }
    }

    QPainter& p_;
    double u_ = 1;
    double width_ = 0, height_ = 0;
};

QString amount(double v) { return chart_amount(v); }

// An amount of the plan as the forms show it ($1,234,567).
QString money(float v) {
    char text[16];
    amount_text(text, double(v));
    return QString::fromLatin1(text);
}

// The first year's spending of the three categories: in full, and at least.
QString year_one_spending() {
    const double full = double(params.cat1_expense_amount_max) + double(params.cat2_expense_amount_max) +
                        double(params.cat3_expense_amount_max);
    const double least = double(params.cat1_expense_amount_min) + double(params.cat2_expense_amount_min) +
                         double(params.cat3_expense_amount_min);
    char a[16], b[16];
    amount_text(a, full);
    amount_text(b, least);
    return QString("%1 in the first year in full, at least %2").arg(QString::fromLatin1(a), QString::fromLatin1(b));
}

QString yes_no(bool on) { return on ? QStringLiteral("Yes") : QStringLiteral("No"); }

QString rate(float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f%%", double(v));
    return QString::fromLatin1(text);
}

// Every input of the run, in groups, each named by its label. A plan on a
// returns file leaves out the bands it does not draw from, and one on history
// the number of simulations it does not use; the lines of its returns come
// from the summary report's source information.
std::vector<std::vector<InputRow>> input_rows() {
    const SimParams& p = params;
    const bool band = p.return_model == RETURN_UNIFORM;
    auto label = [](int k) { return QString::fromStdString(param_report_label(k)); };
    std::vector<std::vector<InputRow>> groups;
    groups.push_back({{label(1), money(p.start_amount)},
                      {label(2), QString::number(p.start_year)},
                      {label(3), QString::number(p.start_age)},
                      {label(4), QString::number(p.end_age)}});
    std::vector<InputRow> phases;
    if (band) phases.push_back({label(5), rate(p.mkt_return_avg1)});
    if (band) phases.push_back({label(6), rate(p.mkt_return_range1)});
    phases.push_back({label(7), QString::number(p.age_ror_phase2)});
    if (band) phases.push_back({label(8), rate(p.mkt_return_avg2)});
    if (band) phases.push_back({label(9), rate(p.mkt_return_range2)});
    phases.push_back({label(10), QString::number(p.age_ror_phase3)});
    if (band) phases.push_back({label(11), rate(p.mkt_return_avg3)});
    if (band) phases.push_back({label(12), rate(p.mkt_return_range3)});
    groups.push_back(phases);
    if (!band)
        for (const auto& g : input_groups())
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
    groups.push_back({{label(25), QString::number(p.soc_sec_age_start)},
                      {label(26), money(p.soc_sec_amt)},
                      {label(27), rate(p.soc_sec_inflation)},
                      {label(28), yes_no(p.soc_sec_use)}});
    // The cash flows, as the summary report lists them.
    if (plan_has_flows(p)) {
        std::vector<InputRow> flows = {{"Cash flows", QString::fromStdString(flows_counts_text(p))}};
        for (int i = 0; i < NFLOWS; ++i)
            if (flow_used(p.flow[i]))
                flows.push_back({QString("Cash flow %1").arg(i + 1), QString::fromStdString(flow_text(p.flow[i]))});
        groups.push_back(flows);
    }
    std::vector<InputRow> controls;
    if (p.return_model != RETURN_HISTORY) controls.push_back({label(29), QString::number(p.num_sims)});
    controls.push_back({label(30), yes_no(p.logs)});
    controls.push_back({label(33), yes_no(p.debug)});
    controls.push_back({label(31), yes_no(p.detail_summary)});
    controls.push_back({label(32), yes_no(p.histogram)});
    controls.push_back({label(34), QString::fromLocal8Bit(p.SummaryFile)});
    controls.push_back({label(35), QString::fromLocal8Bit(p.HistogramFile)});
    groups.push_back(controls);
    const BatchParams& b = BatchDat;
    const float stashes[5] = {b.Batch_Stash0, b.Batch_Stash1, b.Batch_Stash2, b.Batch_Stash3, b.Batch_Stash4};
    std::vector<InputRow> batch;
    for (int r = 0; r < 5; ++r) batch.push_back({QString::fromStdString(batch_form_label(r + 1)), money(stashes[r])});
    batch.push_back({"Batch alternate CPI", rate(b.AltCPI)});
    const bool alt[3] = {b.UseAltCPI1, b.UseAltCPI2, b.UseAltCPI3};
    for (int c = 0; c < 3; ++c)
        batch.push_back({QString::fromStdString("Batch alternate CPI for " + category_name(c + 1)), yes_no(alt[c])});
    batch.push_back({"Batch with and without social security", yes_no(b.BothSSIs)});
    groups.push_back(batch);
    return groups;
}

// Whether `path` names the existing file `plan` (through any links).
bool is_the_plan(const QString& path, const QString& plan) {
    const QFileInfo a(path), b(plan);
    return !plan.isEmpty() && a.exists() && b.exists() && a.canonicalFilePath() == b.canonicalFilePath();
}

QString whole(uint32_t n) { return english().toString(uint(n)); }

QColor rate_colour(unsigned rate) { return QColor::fromRgb(rate > 79 ? RGB_GREEN : RGB_RED); }

// Page 1: the title block, the answer and the estate by age.
void first_page(Sheet& s, const RunFacts& f, const QString& plan, const QDate& date, ChartsWindow& charts) {
    double y = 0;
    y += s.text(0, y, s.width(), plan, 20, true, Heading);
    y += s.text(0, y, s.width(), "Kestrovanda retirement plan report", 10, false, Quiet) + 8;
    const std::pair<const char*, QString> title_rows[] = {
        {"Date", english().toString(date, "d MMMM yyyy")},
        {"Stash", money(params.start_amount)},
        {"Spending", year_one_spending()},
        {"Trials", whole(f.trials)},
        {"Return model", report_return_model()},
        {"Years",
         QString("age %1 in %2 to age %3 in %4").arg(f.first_age).arg(f.first_year).arg(f.last_age).arg(f.last_year)},
    };
    for (const auto& [label, value] : title_rows) {
        s.text(0, y, 90, label, 9.5, true);
        y += s.text(90, y, s.width() - 90, value, 9.5) + 3;
    }
    y += 10;

    y += s.heading(y, "How often the money lasts");
    for (int m = 0; m < 3; ++m) {
        const double top = y;
        const double rate_h = s.text(0, y - 2, 90, QString("%1%").arg(f.rate[m]), 26, true, rate_colour(f.rate[m]));
        double h = s.text(100, y, s.width() - 100, QString::fromLatin1(mode_meaning(m)), 10.5);
        h += s.text(100, y + h + 2, s.width() - 100,
                    QString("%1 of %2 trials end with money left.").arg(whole(f.successes[m]), whole(f.trials)), 9,
                    false, Quiet) +
             2;
        y = top + qMax(rate_h, h) + 8;
    }
    y += 6;

    y += s.heading(y, "Estate by age");
    y += s.text(0, y, s.width(),
                "Each year's estates of all trials: the darker band holds the middle half of them, the lighter one "
                "90 %; the line is the median. The three modes share one scale.",
                9, false, Quiet) +
         6;
    // Laid out as wide as the charts window shows them side by side, so that
    // every label and legend shows whole.
    const double gap = 6, w = (s.width() - 2 * gap) / 3, h = s.bottom() - y - 8;
    for (int m = 0; m < 3; ++m) s.chart(charts.estateChart(m), m * (w + gap), y, w, h, QSizeF(300, 300 * h / w));
}

// Page 2: money left at each age and the end estates' figures.
void second_page(Sheet& s, const RunFacts& f, ChartsWindow& charts) {
    double y = 0;
    y += s.heading(y, "Money left at each age");
    y += s.text(0, y, s.width(), "The share of trials whose estate is above zero at the end of each year.", 9, false,
                Quiet) +
         6;
    // Laid out wide enough for the legend to name each mode in full.
    const double h = 320;
    s.chart(charts.moneyLeftChart(), 0, y, s.width(), h, QSizeF(960, 960 * h / s.width()));
    y += h + 16;

    y += s.heading(y, "End estates");
    const double first = 130, rest = (s.width() - first) / 4;
    std::vector<QStringList> rows;
    for (int m = 0; m < 3; ++m)
        rows.push_back({ModeName[m], amount(f.summary[m].min), amount(f.summary[m].max), amount(f.summary[m].avg),
                        amount(f.summary[m].median)});
    y += s.table(y, {first, rest, rest, rest, rest}, {"Mode", "Smallest", "Largest", "Average", "Median"}, rows) + 16;

    y += s.heading(y, "End estates at percentiles");
    y += s.text(0, y, s.width(),
                "The end estate that the given share of trials falls short of: 10 % of the trials end below the "
                "10 % figure, half below the 50 % figure.",
                9, false, Quiet) +
         6;
    const double pw = (s.width() - first) / 5;
    rows.clear();
    for (int m = 0; m < 3; ++m) {
        QStringList row{ModeName[m]};
        for (int i = 0; i < 5; ++i) row << amount(f.percentile[m][i]);
        rows.push_back(row);
    }
    QStringList header{"Mode"};
    for (int p : ShownPercent) header << QString("%1 %").arg(p);
    s.table(y, {first, pw, pw, pw, pw, pw}, header, rows);
}

// After a run on history: every period, mode after mode, as the charts
// window's Periods view draws them, with each mode's worst and best
// starting years.
void periods_page(Sheet& s, ChartsWindow& charts) {
    double y = 0;
    y += s.heading(y, "Every historical period");
    y += s.text(0, y, s.width(),
                "One line for each period of history that the plan's years fit: its estate at the end of each "
                "year. Periods that ran out of money are red; the thick line is the median period.",
                9, false, Quiet) +
         4;
    y += s.text(0, y, s.width(), charts.periodsSummary(), 9) + 8;
    // Laid out as wide as the money-left chart, for the legend to show whole.
    const double gap = 8, h = (s.bottom() - y - 2 * gap) / 3;
    for (int m = 0; m < 3; ++m) {
        charts.setPeriodsMode(m);
        s.chart(charts.periodsChart(), 0, y + m * (h + gap), s.width(), h, QSizeF(880, 880 * h / s.width()));
    }
}

// The last page: every input of the run, as the summary report's source
// information block gives it, in two columns of groups.
void inputs_page(Sheet& s) {
    double y = 0;
    y += s.heading(y, "The plan's inputs");
    y += s.text(0, y, s.width(), "Every input of the run, by its name in the forms.", 9, false, Quiet) + 8;

    const auto groups = input_rows();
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
            const double label = qMin(label_w, s.width_of(r.label, 8.5) + 8);
            s.text(x, at, label_w, r.label, 8.5, false, Quiet);
            const double h = s.text(x + label, at, col_w - label, r.value, 8.5, false, Ink, Qt::AlignRight);
            at += qMax(row_h, h + 2);
        }
        s.rule(x, at + 1, col_w);
        at += 6;
        used += g.size() + 1;
    }
}

}  // namespace

QPageSize report_page_size(const QLocale& locale) {
    return QPageSize(locale.measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter : QPageSize::A4);
}

int report_pages() { return chart_figures().current && chart_figures().history ? ReportPages + 1 : ReportPages; }

bool report_ready() { return SimRun == 1 && chart_figures().current && results && num_results > 0; }

QString report_plan_name() {
    const QString name = QFileInfo(QFile::decodeName(srcfile)).fileName();
    return name.isEmpty() ? QStringLiteral("Untitled") : name;
}

QString report_return_model() {
    const QString model = QString::fromLatin1(return_model_name(params.return_model));
    if (params.return_model == RETURN_UNIFORM)
        return model +
               ": each year's rate is drawn evenly from its age phase's band, the average plus or minus the "
               "range";
    // The file as the run read it, with its years.
    QString file = QString::fromLocal8Bit(params.returns_file);
    if (plan_returns.years > 0 && plan_returns_for == params.returns_file)
        file += QString(" (%1-%2)").arg(plan_returns.first_year).arg(plan_returns.first_year + plan_returns.years - 1);
    QString kind = params.returns_real ? "real returns (after the year's inflation)" : "nominal returns";
    // Nominal returns with spending that never grows overstate what lasts.
    if (!params.returns_real && params.cat1_expense_inflation == 0 && params.cat2_expense_inflation == 0 &&
        params.cat3_expense_inflation == 0 && params.soc_sec_inflation == 0)
        kind += " (spending does not grow: check the inflation rates)";
    if (params.return_model == RETURN_BOOTSTRAP)
        return QString("%1: blocks of %2 years drawn at random from %3, %4")
            .arg(model)
            .arg(params.returns_block)
            .arg(file, kind);
    return QString("%1: every whole period of %2, oldest first, %3").arg(model, file, kind);
}

bool report_draw(QPagedPaintDevice* device, const QString& plan, const QDate& date) {
    if (!report_ready()) return false;
    const RunFacts facts = run_facts();
    // The charts window's charts of the same figures, never shown.
    ChartsWindow charts;
    charts.setEstateMode(ChartsWindow::AllModes);
    QPainter painter;
    if (!painter.begin(device)) return false;
    painter.setRenderHint(QPainter::Antialiasing);
    Sheet sheet(painter, device);
    const int pages = report_pages();
    const bool history = pages > ReportPages;
    for (int page = 1; page <= pages; ++page) {
        if (page > 1) device->newPage();
        if (page == 1)
            first_page(sheet, facts, plan, date, charts);
        else if (page == 2)
            second_page(sheet, facts, charts);
        else if (page == 3 && history)
            periods_page(sheet, charts);
        else
            inputs_page(sheet);
        sheet.footer(plan, page, pages);
    }
    return painter.end();
}

QString report_write_pdf(const QString& path, const QPageSize& size, const QString& plan, const QDate& date) {
    if (!report_ready()) return NeedRun;
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(size);
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setTitle(QString("%1: retirement plan report").arg(plan));
        writer.setCreator("Kestrovanda");
        if (!report_draw(&writer, plan, date)) return "The report could not be drawn.";
    }
    // Whole or not at all, through the same writer as every other file.
    const QByteArray name = QFile::encodeName(path);
    SafeFile file;
    if (safe_open(&file, name.constData()) != 0) return QString::fromLocal8Bit(std::strerror(errno));
#ifdef _WIN32
    _setmode(_fileno(file.stream), _O_BINARY);  // a PDF is bytes, not lines
#endif
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file.stream);
    if (safe_commit(&file) != 0) {
        const int why = errno;
        safe_discard(&file);
        return QString::fromLocal8Bit(std::strerror(why));
    }
    return QString();
}

void report_export(QWidget* owner) {
    if (!report_ready()) {
        msg_box(owner, NeedRun, MainWinName);
        return;
    }
    const QString plan = QFile::decodeName(srcfile);
    const QString base = plan.isEmpty() ? QString("report.pdf") : QFileInfo(plan).completeBaseName() + "-report.pdf";
    const QString proposed = plan.isEmpty() ? base : QFileInfo(plan).dir().filePath(base);
    const QString path = choose_save_file(owner, proposed, "PDF documents (*.pdf)");
    if (path.isEmpty()) return;
    // A report never takes the place of the plan it tells about.
    if (is_the_plan(path, plan)) {
        msg_box(owner, QString(MSG_REPORT_REPLACES_PLAN).arg(QDir::toNativeSeparators(path)), MainWinName);
        return;
    }
    const QString why = report_write_pdf(path, report_page_size(QLocale()), report_plan_name(), QDate::currentDate());
    if (!why.isEmpty())
        msg_box(owner, QString(MSG_REPORT_NOT_SAVED).arg(QDir::toNativeSeparators(path), why), MainWinName);
}

void report_print(QWidget* owner) {
    if (!report_ready()) {
        msg_box(owner, NeedRun, MainWinName);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(report_page_size(QLocale()));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    printer.setDocName(QString("%1: retirement plan report").arg(report_plan_name()));
    if (!choose_printer(owner, &printer)) return;
    if (!report_draw(&printer, report_plan_name(), QDate::currentDate()))
        msg_box(owner, MSG_REPORT_NOT_PRINTED, MainWinName);
}

bool report_requested(int argc, char** argv) { return argc > 1 && std::strcmp(argv[1], "--report") == 0; }

namespace {

int fail(int status, const QString& text) {
    std::fflush(stdout);
    std::fprintf(stderr, "kestrovanda: %s\n", text.toLocal8Bit().constData());
    return status;
}

}  // namespace

int report_main(const QStringList& args) {
    if (args.size() != 4 || args[1] != "--report") return fail(2, "usage: kestrovanda --report PLAN.ini OUT.pdf");
    const QString plan = args[2], out = args[3];
    if (QFileInfo(plan).isDir()) return fail(2, QString("cannot read the plan \"%1\": it is a folder").arg(plan));
    if (is_the_plan(out, plan))
        return fail(2, QString("the report \"%1\" would replace the plan itself").arg(QDir::toNativeSeparators(out)));

    init_params();
    errno = 0;
    const unsigned char rc = read_params(QFile::encodeName(plan).constData(), 1);
    const int why = errno;
    // The lines of the plan the program does not read are named, as the
    // command-line program names them.
    if (rc == 0 || rc == 100 || rc == 101)
        for (const std::string& w : plan_warnings(QFile::encodeName(plan).constData()))
            std::fprintf(stderr, "Warning: %s\n", w.c_str());
    switch (rc) {
        case 0:
            break;
        case 1:
            return fail(2,
                        QString("cannot open the plan \"%1\": %2")
                            .arg(plan, why ? QString::fromLocal8Bit(std::strerror(why)) : QString("cannot be read")));
        case 2:
            return fail(2, QString("the plan \"%1\" holds a malformed line (line %2)").arg(plan).arg(INI_ErrorLine()));
        default:
            return fail(3,
                        QString("the plan \"%1\" holds values in error; correct them in the program first").arg(plan));
    }

    // A run on history keeps every period's estates for the Periods page.
    std::vector<YearFigures> years;
    TrialEstates estates;
    crt_clear_error();
    if (run_sims_years(&years, &estates) != 0)
        return fail(4, QString("Simulation Errors!\nkestrovanda: the run of \"%1\" failed%2")
                           .arg(plan, *crt_last_error() ? QString("; the reason is above") : QString()));
    SimRun = 1;
    charts_take_run(std::move(years), std::move(estates));

    const QString written =
        report_write_pdf(out, report_page_size(QLocale()), QFileInfo(plan).fileName(), QDate::currentDate());
    if (!written.isEmpty())
        return fail(1, QString("cannot write the report \"%1\": %2").arg(QDir::toNativeSeparators(out), written));
    return 0;
}
