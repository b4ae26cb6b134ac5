// charts.cpp: the charts window: the core's per-year figures and end-estate
// buckets of the current single run drawn with Qt Charts, their tooltips,
// and the export of a view as PNG, SVG or to the clipboard.
#include "charts.h"

#include <QAreaSeries>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QStackedWidget>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "Simulation.h"
#include "choosers.h"
#include "gooey.h"
#include "msgbox.h"
#include "params.h"
#include "returns_plan.h"
#include "settings.h"
#include "util.h"

namespace {

ChartFigures figures;
QPointer<ChartsWindow> window;

const char* const NoRun = "Run a single simulation to see charts";

const QColor ModeColour[3] = {QColor(31, 119, 180), QColor(230, 120, 10), QColor(44, 150, 44)};

QLocale english() { return QLocale(QLocale::English, QLocale::UnitedStates); }

QString count_text(uint32_t n) { return english().toString(uint(n)); }

QColor with_alpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// The smallest of 1, 2 and 5 times a power of ten that is at least x, and at least 1.
double nice_step(double x) {
    double w = 1;
    while (w < x && std::isfinite(w)) {
        if (w * 2 >= x) return w * 2;
        if (w * 5 >= x) return w * 5;
        w *= 10;
    }
    return w;
}

// An amount axis over [low, high] with labels at round amounts: widened to
// the round amounts around it, or, with `exact`, over [low, high] itself
// with the round amounts inside it.
QCategoryAxis* amount_axis(double low, double high, const QString& title, bool exact = false) {
    if (!(high > low)) high = low + 1;
    const double step = nice_step((high - low) / 6);
    double first = std::floor(low / step) * step, last = std::ceil(high / step) * step;
    auto* axis = new QCategoryAxis;
    axis->setTitleText(title);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    if (exact) {
        if (first < low) first += step;
        if (last > high) last -= step;
    }
    axis->setStartValue(exact ? low : first);
    for (double v = first; v <= last + step / 2; v += step) axis->append(chart_amount(v), v);
    axis->setRange(exact ? low : first, exact ? high : last);
    return axis;
}

// The age axis below and the calendar year axis above, over the run's years.
// `history_year0` > 0: the years above are those of history from that year
// on (the years a historical period lived through), under `year_title`.
void add_age_axes(QChart* chart, const std::vector<YearFigures>& years, const QList<QAbstractSeries*>& by_age,
                  QValueAxis* vertical, int history_year0 = 0, const QString& year_title = "Year") {
    const double age0 = years.empty() ? params.start_age : years.front().age;
    const double age1 = years.empty() ? age0 : years.back().age;
    const double year0 = history_year0 > 0 ? history_year0 : years.empty() ? params.start_year : years.front().year;
    const double pad = age1 > age0 ? 0 : 0.5;
    auto* ages = new QValueAxis;
    ages->setTitleText("Age");
    auto* calendar = new QValueAxis;
    calendar->setObjectName("year_axis");
    calendar->setTitleText(year_title);
    for (QValueAxis* axis : {ages, calendar}) {
        axis->setLabelFormat("%.0f");
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(0);
    }
    // Five-year steps of age; ten of the calendar, whose labels are wider.
    ages->setTickInterval(age1 - age0 >= 10 ? 5 : 1);
    calendar->setTickInterval(age1 - age0 >= 20 ? 10 : age1 - age0 >= 10 ? 5 : 1);
    ages->setRange(age0 - pad, age1 + pad);
    calendar->setRange(year0 - pad, year0 + (age1 - age0) + pad);
    chart->addAxis(ages, Qt::AlignBottom);
    chart->addAxis(calendar, Qt::AlignTop);
    chart->addAxis(vertical, Qt::AlignLeft);
    for (QAbstractSeries* s : by_age) {
        s->attachAxis(ages);
        s->attachAxis(vertical);
    }
    // The year axis needs a series of its own: an invisible one along it.
    auto* along = new QLineSeries;
    along->setName("Year");
    along->append(calendar->min(), vertical->min());
    along->append(calendar->max(), vertical->min());
    along->setPen(Qt::NoPen);
    chart->addSeries(along);
    along->attachAxis(calendar);
    along->attachAxis(vertical);
    for (QLegendMarker* marker : chart->legend()->markers(along)) marker->setVisible(false);
}

// A title broken into lines of about 40 characters, so that three charts
// side by side show it whole.
QStringList title_lines(const QString& text) {
    QStringList lines;
    for (const QString& word : text.split(' ')) {
        if (!lines.isEmpty() && lines.last().size() + 1 + word.size() <= 40)
            lines.last() += ' ' + word;
        else
            lines << word;
    }
    return lines;
}

// The title of a mode's estate chart: as many lines as the longest of the
// three takes, so that the three plots side by side have equal heights.
QString estate_title(int mode) {
    qsizetype most = 0;
    for (int m = 0; m < 3; ++m) most = std::max(most, title_lines(chart_mode_name(m)).size());
    QStringList lines = title_lines(chart_mode_name(mode));
    while (lines.size() < most) lines << "&nbsp;";
    return lines.join("<br>");
}

QChart* new_chart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    return chart;
}

const char* const ViewName[4] = {"estate-by-age", "money-left", "end-estates", "periods"};

// Periods that end at or below zero.
const QColor WarningColour(214, 39, 40);

// One mode's periods ordered by their end estates, lowest first (the earlier
// period first on a tie).
std::vector<uint32_t> periods_by_end(const TrialEstates& e, int mode) {
    std::vector<uint32_t> order(e.trials);
    for (uint32_t t = 0; t < e.trials; ++t) order[t] = t;
    if (e.years == 0) return order;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return e.at(a, e.years - 1, mode) < e.at(b, e.years - 1, mode); });
    return order;
}

}  // namespace

const ChartFigures& chart_figures() { return figures; }

void charts_take_run(std::vector<YearFigures> years, TrialEstates estates) {
    figures.current = true;
    figures.history = params.return_model == RETURN_HISTORY && estates.trials > 0 && estates.years > 0;
    figures.first_year = plan_returns.first_year;
    figures.estates = std::move(estates);
    figures.trials = num_results;
    figures.years = std::move(years);
    estate_buckets(results, num_results, summaries, params.histogram, &figures.ends);
    if (window) window->refresh();
}

void charts_clear() {
    if (!figures.current) return;
    figures = ChartFigures();
    if (window) window->refresh();
}

void charts_show(QWidget* owner) {
    if (!window) window = new ChartsWindow(owner);
    window->show();
    window->raise();
    window->activateWindow();
}

ChartsWindow* charts_window() { return window; }

QString chart_mode_name(int mode) {
    switch (mode) {
        case 0:
            return "Mode 0: the full amounts every year";
        case 1:
            return "Mode 1: between the least and the full amounts as the return allows";
        default:
            return "Mode 2: a two-year cash reserve";
    }
}

QString chart_amount(double amount) {
    char buf[16];
    const double whole = std::trunc(amount);
    if (std::isfinite(whole) && std::fabs(whole) >= 2147483648.0 && std::fabs(whole) < 9.0e18) {
        // Beyond what the program's amount text holds, still in whole dollars.
        const qint64 v = qint64(whole);
        return QString(v < 0 ? "-$" : "$") + english().toString(v < 0 ? -v : v);
    }
    amount_text(buf, amount);
    return QString::fromLatin1(buf);
}

void ChartsWindow::hideEvent(QHideEvent* event) {
    settings_set_charts_size(size());
    QWidget::hideEvent(event);
}

ChartsWindow::ChartsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("Kestrovanda Charts");
    setObjectName("charts");
    // The size it had when last closed, when that was kept.
    const QSize kept = settings_charts_size();
    resize(kept.isValid() && !kept.isEmpty() ? kept : QSize(1000, 620));

    stack_ = new QStackedWidget(this);
    auto* note = new QLabel(NoRun);
    note->setObjectName("note");
    note->setAlignment(Qt::AlignCenter);
    stack_->addWidget(note);

    auto* page = new QWidget;
    tabs_ = new QTabWidget;
    tabs_->setObjectName("views");

    // Estate by age: a mode, or the three side by side on one scale.
    auto* estate_page = new QWidget;
    mode_choice_ = new QComboBox;
    mode_choice_->setObjectName("mode");
    mode_choice_->addItems({"Mode 0", "Mode 1", "Mode 2", "All three side by side"});
    mode_choice_->setCurrentIndex(AllModes);
    auto* choice_row = new QHBoxLayout;
    auto* show_label = new QLabel("&Show:");
    show_label->setBuddy(mode_choice_);
    choice_row->addWidget(show_label);
    choice_row->addWidget(mode_choice_);
    choice_row->addStretch();
    estate_row_ = new QWidget;
    auto* views = new QHBoxLayout(estate_row_);
    views->setContentsMargins(0, 0, 0, 0);
    for (int m = 0; m < 3; ++m) {
        estate_[m] = new QChartView(new QChart);
        estate_[m]->setObjectName(QString("estate%1").arg(m));
        estate_[m]->setRenderHint(QPainter::Antialiasing);
        estate_[m]->viewport()->installEventFilter(this);
        views->addWidget(estate_[m]);
    }
    auto* estate_layout = new QVBoxLayout(estate_page);
    estate_layout->addLayout(choice_row);
    estate_layout->addWidget(estate_row_, 1);
    tabs_->addTab(estate_page, "&Estate by age");

    money_left_ = new QChartView(new QChart);
    money_left_->setObjectName("money-left");
    money_left_->setRenderHint(QPainter::Antialiasing);
    money_left_->viewport()->installEventFilter(this);
    tabs_->addTab(money_left_, "&Money left at each age");
    ends_ = new QChartView(new QChart);
    ends_->setObjectName("end-estates");
    ends_->setRenderHint(QPainter::Antialiasing);
    ends_->viewport()->installEventFilter(this);
    tabs_->addTab(ends_, "E&nd estates");

    // Periods: every historical period's estate by age, one mode at a time.
    auto* periods_page = new QWidget;
    periods_mode_ = new QComboBox;
    periods_mode_->setObjectName("periods-mode");
    periods_mode_->setAccessibleName("Mode of the periods");
    periods_mode_->addItems({"Mode 0", "Mode 1", "Mode 2"});
    auto* periods_row = new QHBoxLayout;
    auto* periods_label = new QLabel("M&ode:");
    periods_label->setBuddy(periods_mode_);
    periods_row->addWidget(periods_label);
    periods_row->addWidget(periods_mode_);
    periods_row->addStretch();
    periods_area_ = new QWidget;
    periods_area_->setObjectName("periods-area");
    periods_ = new QChartView(new QChart);
    periods_->setObjectName("periods");
    periods_->setAccessibleName("Estate by age of every historical period");
    periods_->setRenderHint(QPainter::Antialiasing);
    periods_summary_ = new QLabel;
    periods_summary_->setObjectName("periods-summary");
    periods_summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* area_layout = new QVBoxLayout(periods_area_);
    area_layout->setContentsMargins(0, 0, 0, 0);
    area_layout->addWidget(periods_, 1);
    area_layout->addWidget(periods_summary_);
    auto* periods_layout = new QVBoxLayout(periods_page);
    periods_layout->addLayout(periods_row);
    periods_layout->addWidget(periods_area_, 1);
    tabs_->addTab(periods_page, "Perio&ds");
    connect(periods_mode_, &QComboBox::currentIndexChanged, this, [this] {
        if (figures.current) buildPeriods();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const struct {
        const char* name;
        const char* text;
        void (ChartsWindow::*slot)();
    } button_rows[] = {
        {"png", "Save as &PNG...", &ChartsWindow::savePngChosen},
        {"svg", "Save as S&VG...", &ChartsWindow::saveSvgChosen},
        {"copy", "&Copy", &ChartsWindow::copyView},
    };
    for (const auto& row : button_rows) {
        auto* button = new QPushButton(row.text);
        button->setObjectName(row.name);
        connect(button, &QPushButton::clicked, this, row.slot);
        buttons->addWidget(button);
    }
    auto* page_layout = new QVBoxLayout(page);
    page_layout->setContentsMargins(0, 0, 0, 0);
    page_layout->addWidget(tabs_, 1);
    page_layout->addLayout(buttons);
    stack_->addWidget(page);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(stack_);
    connect(mode_choice_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    // Escape puts the window away, as it does a dialog; so does the
    // desktop's key for closing a window.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)})
        new QShortcut(key, this, this, &QWidget::close);
    refresh();
}

bool ChartsWindow::showsCharts() const { return stack_->currentIndex() == 1; }

QString ChartsWindow::note() const { return showsCharts() ? QString() : QString(NoRun); }

void ChartsWindow::setView(int view) {
    if (view == PeriodsView && !periodsOffered()) return;
    tabs_->setCurrentIndex(view);
}
bool ChartsWindow::periodsOffered() const { return figures.current && figures.history; }
void ChartsWindow::setPeriodsMode(int mode) { periods_mode_->setCurrentIndex(mode); }
QString ChartsWindow::periodsSummary() const { return periods_summary_->text(); }

QString ChartsWindow::periodTip(int trial) const {
    const TrialEstates& e = figures.estates;
    if (!figures.history || trial < 0 || uint32_t(trial) >= e.trials) return QString();
    const int mode = periods_mode_->currentIndex();
    const uint32_t last = e.years - 1;
    const uint32_t age0 = figures.years.empty() ? params.start_age : figures.years.front().age;
    return QString("Period starting %1 (ages %2 to %3)\n%4\nEnd estate: %5")
        .arg(figures.first_year + trial)
        .arg(age0)
        .arg(age0 + last)
        .arg(chart_mode_name(mode), chart_amount(e.at(uint32_t(trial), last, mode)));
}

void ChartsWindow::buildPeriods() {
    const TrialEstates& e = figures.estates;
    if (!figures.history) {
        setChart(periods_, new QChart);
        periods_summary_->clear();
        return;
    }
    const int mode = periods_mode_->currentIndex();
    const uint32_t last = e.years - 1;
    const std::vector<uint32_t> order = periods_by_end(e, mode);
    const uint32_t median = order[order.size() / 2];
    uint32_t failed = 0;
    for (uint32_t t = 0; t < e.trials; ++t) failed += e.at(t, last, mode) <= 0;
    QChart* chart = new_chart(QString("Every historical period: %1 of %2 ran out<br>%3")
                                  .arg(failed)
                                  .arg(e.trials)
                                  .arg(chart_mode_name(mode)));
    const uint32_t age0 = figures.years.empty() ? params.start_age : figures.years.front().age;
    double low = 0, high = 0;
    for (float v : e.values) {
        low = std::min(low, double(v));
        high = std::max(high, double(v));
    }
    // The periods that kept money first, those that ran out above them, the
    // median period on top.
    QList<QAbstractSeries*> lines;
    bool named_ok = false, named_failed = false;
    for (int pass = 0; pass < 3; ++pass)
        for (uint32_t t = 0; t < e.trials; ++t) {
            const bool is_failed = e.at(t, last, mode) <= 0;
            const bool is_median = t == median;
            if (pass == 2 ? !is_median : (is_median || is_failed != (pass == 1))) continue;
            auto* line = new QLineSeries;
            line->setProperty("trial", t);
            for (uint32_t y = 0; y < e.years; ++y) line->append(age0 + y, e.at(t, y, mode));
            if (is_median) {
                line->setName(QString("Median period (from %1)").arg(figures.first_year + int(t)));
                line->setPen(QPen(ModeColour[mode].darker(170), 3.5));
            } else if (is_failed) {
                line->setName("Periods that ran out");
                line->setPen(QPen(WarningColour, 1.5));
            } else {
                line->setName("Periods");
                line->setPen(QPen(with_alpha(ModeColour[mode], 110), 1));
            }
            chart->addSeries(line);
            lines << line;
            const bool shown = is_median || (is_failed ? !named_failed : !named_ok);
            if (!is_median) (is_failed ? named_failed : named_ok) = true;
            for (QLegendMarker* marker : chart->legend()->markers(line)) marker->setVisible(shown);
        }
    // Above, the years of history the median period lived through: the plan's
    // own calendar years were lived by no period.
    const int median_start = figures.first_year + int(median);
    add_age_axes(chart, figures.years, lines, amount_axis(low, high, "Estate"), median_start,
                 QString("Year of history, median period (from %1)").arg(median_start));
    setChart(periods_, chart);
    for (QAbstractSeries* s : lines) {
        auto* line = static_cast<QLineSeries*>(s);
        const int trial = line->property("trial").toInt();
        connect(line, &QLineSeries::hovered, this, [this, trial](const QPointF&, bool on) {
            if (!on) {
                QToolTip::hideText();
                return;
            }
            last_tip_ = periodTip(trial);
            QToolTip::showText(QCursor::pos(), last_tip_, this);
        });
    }
    QStringList text;
    for (int m = 0; m < 3; ++m) {
        // The earlier period on a tie.
        uint32_t worst = 0, best = 0;
        for (uint32_t t = 1; t < e.trials; ++t) {
            if (e.at(t, last, m) < e.at(worst, last, m)) worst = t;
            if (e.at(t, last, m) > e.at(best, last, m)) best = t;
        }
        text << QString("Mode %1: worst start %2, end estate %3; best start %4, end estate %5")
                    .arg(m)
                    .arg(figures.first_year + int(worst))
                    .arg(chart_amount(e.at(worst, last, m)))
                    .arg(figures.first_year + int(best))
                    .arg(chart_amount(e.at(best, last, m)));
    }
    periods_summary_->setText(text.join('\n'));
}
int ChartsWindow::view() const { return tabs_->currentIndex(); }
void ChartsWindow::setEstateMode(int choice) { mode_choice_->setCurrentIndex(choice); }

void ChartsWindow::setChart(QChartView* view, QChart* chart) {
    if (hover_.view == view) hover_ = Hover();
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
}

void ChartsWindow::refresh() {
    if (!figures.current) {
        for (QChartView* v : {estate_[0], estate_[1], estate_[2], money_left_, ends_, periods_})
            setChart(v, new QChart);
        periods_summary_->clear();
        tabs_->setTabVisible(PeriodsView, false);
        stack_->setCurrentIndex(0);
        return;
    }
    // One scale for the modes shown, with zero always in sight.
    const int choice = mode_choice_->currentIndex();
    double low = 0, high = 0;
    for (int m = 0; m < 3; ++m) {
        estate_[m]->setVisible(choice == AllModes || choice == m);
        if (!estate_[m]->isVisibleTo(estate_row_)) continue;
        for (const YearFigures& y : figures.years) {
            low = std::min(low, double(y.quantile[m][0]));
            high = std::max(high, double(y.quantile[m][NQUANT - 1]));
        }
    }
    for (int m = 0; m < 3; ++m) buildEstate(m, low, high);
    buildMoneyLeft();
    buildEnds();
    buildPeriods();
    if (!figures.history && tabs_->currentIndex() == PeriodsView) tabs_->setCurrentIndex(EstateView);
    tabs_->setTabVisible(PeriodsView, figures.history);
    stack_->setCurrentIndex(1);
}

void ChartsWindow::buildEstate(int mode, double low, double high) {
    QChart* chart = new_chart(estate_title(mode));
    // The lines the bands lie between: 5, 25, 75 and 95 %; the median on top.
    const int band_quantile[4] = {0, 2, 4, 6};
    QLineSeries* edge[4];
    for (int i = 0; i < 4; ++i) edge[i] = new QLineSeries;
    auto* median = new QLineSeries;
    for (const YearFigures& y : figures.years) {
        for (int i = 0; i < 4; ++i) edge[i]->append(y.age, y.quantile[mode][band_quantile[i]]);
        median->append(y.age, y.quantile[mode][3]);
    }
    auto* outer = new QAreaSeries(edge[3], edge[0]);
    outer->setName("5-95 %");
    auto* inner = new QAreaSeries(edge[2], edge[1]);
    inner->setName("25-75 %");
    for (int i = 0; i < 4; ++i) edge[i]->setParent(i == 0 || i == 3 ? outer : inner);
    outer->setColor(with_alpha(ModeColour[mode], 60));
    inner->setColor(with_alpha(ModeColour[mode], 120));
    outer->setBorderColor(with_alpha(ModeColour[mode], 90));
    inner->setBorderColor(with_alpha(ModeColour[mode], 150));
    median->setName("Median");
    median->setPen(QPen(ModeColour[mode].darker(140), 2.5));
    auto* zero = new QLineSeries;
    zero->setName("Zero");
    if (!figures.years.empty()) {
        zero->append(figures.years.front().age, 0);
        zero->append(figures.years.back().age, 0);
    }
    zero->setPen(QPen(Qt::black, 1.5, Qt::DashLine));
    for (QAbstractSeries* s : std::initializer_list<QAbstractSeries*>{outer, inner, median, zero}) chart->addSeries(s);
    add_age_axes(chart, figures.years, {outer, inner, median, zero}, amount_axis(low, high, "Estate"));

    setChart(estate_[mode], chart);
    follow(outer, estate_[mode], EstateView, mode);
    follow(inner, estate_[mode], EstateView, mode);
    follow(median, estate_[mode], EstateView, mode);
}

void ChartsWindow::buildMoneyLeft() {
    QChart* chart = new_chart("Trials with money left at the end of each year");
    QList<QAbstractSeries*> lines;
    for (int m = 0; m < 3; ++m) {
        auto* line = new QLineSeries;
        line->setName(chart_mode_name(m));
        line->setPen(QPen(ModeColour[m], 2.5));
        for (const YearFigures& y : figures.years) line->append(y.age, y.above_zero_percent[m]);
        chart->addSeries(line);
        lines << line;
    }
    auto* percent = new QValueAxis;
    percent->setTitleText("Trials with money left");
    percent->setRange(0, 100);
    percent->setTickCount(11);
    percent->setLabelFormat("%.0f %%");
    add_age_axes(chart, figures.years, lines, percent);
    setChart(money_left_, chart);
    for (QAbstractSeries* line : lines) follow(static_cast<QLineSeries*>(line), money_left_, MoneyLeftView, AllModes);
}

void ChartsWindow::buildEnds() {
    const EstateBuckets& b = figures.ends;
    QChart* chart = new_chart(b.report_range ? QString("End estates in the summary report's 100 buckets")
                                             : QString("End estates in %1 buckets of %2")
                                                   .arg(b.count)
                                                   .arg(chart_amount(b.count ? b.edges[1] - b.edges[0] : 0)));
    uint32_t most = 0;
    QList<QAreaSeries*> areas;
    for (int m = 0; m < 3; ++m) {
        // Each bucket a flat step at its count, from its lower to its upper edge.
        auto* steps = new QLineSeries;
        for (uint32_t i = 0; i < b.count; ++i) {
            steps->append(b.edges[i], b.trials[m][i]);
            steps->append(b.edges[i + 1], b.trials[m][i]);
            most = std::max(most, b.trials[m][i]);
        }
        auto* area = new QAreaSeries(steps);
        steps->setParent(area);
        area->setName(chart_mode_name(m));
        // Outlines only: filled, the modes' overlaps would blend into colours
        // that the legend does not have.
        area->setBrush(Qt::NoBrush);
        area->setPen(QPen(ModeColour[m], 2));
        chart->addSeries(area);
        areas << area;
    }
    QCategoryAxis* amounts =
        b.count ? amount_axis(b.edges.front(), b.edges.back(), "End estate", true) : amount_axis(0, 1, "End estate");
    auto* trials = new QValueAxis;
    trials->setTitleText("Trials");
    trials->setRange(0, std::max<uint32_t>(most, 1));
    trials->setLabelFormat("%.0f");
    trials->applyNiceNumbers();
    chart->addAxis(amounts, Qt::AlignBottom);
    chart->addAxis(trials, Qt::AlignLeft);
    for (QAreaSeries* a : areas) {
        a->attachAxis(amounts);
        a->attachAxis(trials);
    }
    // The legend shows each mode's colour solid, as its outline is drawn.
    for (int m = 0; m < int(areas.size()); ++m)
        for (QLegendMarker* marker : chart->legend()->markers(areas[m])) marker->setBrush(QBrush(ModeColour[m]));
    setChart(ends_, chart);
    for (QAreaSeries* area : areas) follow(area, ends_, EndEstatesView, AllModes);
}

QString ChartsWindow::tipAt(int view, double x, int mode) const {
    if (view == EndEstatesView) {
        const EstateBuckets& b = figures.ends;
        if (b.count == 0) return QString();
        const auto above = std::upper_bound(b.edges.begin(), b.edges.end(), x);
        const uint32_t i = uint32_t(std::clamp<ptrdiff_t>(above - b.edges.begin() - 1, 0, ptrdiff_t(b.count) - 1));
        QString text = QString("%1 to %2").arg(chart_amount(b.edges[i]), chart_amount(b.edges[i + 1]));
        for (int m = 0; m < 3; ++m)
            text += QString("\n%1: %2 trials").arg(chart_mode_name(m), count_text(b.trials[m][i]));
        return text;
    }
    if (figures.years.empty()) return QString();
    const double first = figures.years.front().age;
    const size_t i = size_t(std::clamp<double>(std::round(x - first), 0, double(figures.years.size() - 1)));
    const YearFigures& y = figures.years[i];
    QString text = QString("Age %1 (%2)").arg(y.age).arg(y.year);
    if (view == MoneyLeftView) {
        for (int m = 0; m < 3; ++m)
            text += QString("\n%1: %2 of %3 trials (%4 %)")
                        .arg(chart_mode_name(m), count_text(y.above_zero[m]), count_text(figures.trials))
                        .arg(y.above_zero_percent[m]);
        return text;
    }
    // One mode's seven figures, or each mode's in turn.
    for (int m = 0; m < 3; ++m) {
        if (mode >= 0 && mode < 3 && m != mode) continue;
        text += "\n" + chart_mode_name(m);
        for (int q = NQUANT - 1; q >= 0; --q) {
            const QString label =
                year_quantile_percent[q] == 50 ? QString("Median") : QString("%1 %").arg(year_quantile_percent[q]);
            text += QString("\n%1: %2").arg(label, chart_amount(y.quantile[m][q]));
        }
    }
    return text;
}

template <class Series>
void ChartsWindow::follow(Series* series, QChartView* view, int kind, int mode) {
    connect(series, &Series::hovered, this, [=, this](const QPointF& point, bool on) {
        if (!on) {
            if (hover_.series == series) {
                hover_ = Hover();
                QToolTip::hideText();
            }
            return;
        }
        hover_ = Hover{series, view, kind, mode};
        showTip(point.x());
    });
}

void ChartsWindow::showTip(double x) {
    last_tip_ = tipAt(hover_.kind, x, hover_.mode);
    QToolTip::showText(QCursor::pos(), last_tip_, this);
}

// A series says only when the pointer comes and goes; while it stays on
// one, the tooltip follows the pointer to the year or bucket below it.
bool ChartsWindow::eventFilter(QObject* watched, QEvent* event) {
    const bool on_hovered_view = hover_.series && hover_.view && watched == hover_.view->viewport();
    if (event->type() == QEvent::MouseMove && on_hovered_view) {
        QChart* chart = hover_.view->chart();
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        showTip(chart->mapToValue(chart->mapFromScene(hover_.view->mapToScene(at)), hover_.series).x());
    }
    // Once the pointer rests, the window system asks the view for a tooltip;
    // left to the view, its scene finds no item with one and hides ours. On
    // a series, the series' tip is the answer.
    if (event->type() == QEvent::ToolTip && on_hovered_view) {
        QChart* chart = hover_.view->chart();
        const QPoint at = static_cast<QHelpEvent*>(event)->pos();
        showTip(chart->mapToValue(chart->mapFromScene(hover_.view->mapToScene(at)), hover_.series).x());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* ChartsWindow::viewWidget(int view) const {
    switch (view) {
        case EstateView:
            return estate_row_;
        case MoneyLeftView:
            return money_left_;
        case PeriodsView:
            return periods_area_;
        default:
            return ends_;
    }
}

QPixmap ChartsWindow::picture(int view) const { return viewWidget(view)->grab(); }

namespace {

// Writes `bytes` to `path` whole or not at all; false, with a message box
// naming the file and the reason, when it cannot be written.
bool write_whole(QWidget* owner, const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return true;
    msg_box(owner, QString(MSG_CHART_NOT_SAVED).arg(QDir::toNativeSeparators(path), file.errorString()), MainWinName);
    return false;
}

}  // namespace

bool ChartsWindow::savePng(int view, const QString& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture(view).save(&buffer, "PNG");
    return write_whole(this, path, bytes);
}

bool ChartsWindow::saveSvg(int view, const QString& path) {
    QWidget* widget = viewWidget(view);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(widget->size());
    svg.setViewBox(QRect(QPoint(0, 0), widget->size()));
    svg.setTitle(tabs_->tabText(view).remove('&'));
    svg.setDescription("Kestrovanda Charts");
    {
        QPainter painter(&svg);
        painter.setRenderHint(QPainter::Antialiasing);
        // Each chart drawn from its scene, where it stands in the view.
        QList<QChartView*> charts = widget->findChildren<QChartView*>();
        if (auto* self = qobject_cast<QChartView*>(widget)) charts = {self};
        for (QChartView* chart : charts) {
            if (!chart->isVisibleTo(widget) && chart != widget) continue;
            const QRect target(chart->mapTo(widget, QPoint(0, 0)), chart->size());
            chart->scene()->render(&painter, target, chart->sceneRect());
        }
        if (view == PeriodsView) periods_summary_->render(&painter, periods_summary_->mapTo(widget, QPoint(0, 0)));
    }
    return write_whole(this, path, bytes);
}

QString ChartsWindow::proposedName(int view, const char* suffix) const {
    const QString name = QString("%1.%2").arg(ViewName[view], suffix);
    const QString plan = QFile::decodeName(srcfile);
    return plan.isEmpty() ? name : QFileInfo(plan).dir().filePath(name);
}

void ChartsWindow::savePngChosen() {
    const QString path = choose_save_file(this, proposedName(view(), "png"), "PNG pictures (*.png)");
    if (!path.isEmpty()) savePng(view(), path);
}

void ChartsWindow::saveSvgChosen() {
    const QString path = choose_save_file(this, proposedName(view(), "svg"), "SVG drawings (*.svg)");
    if (!path.isEmpty()) saveSvg(view(), path);
}

void ChartsWindow::copyView() { QGuiApplication::clipboard()->setPixmap(picture(view())); }
