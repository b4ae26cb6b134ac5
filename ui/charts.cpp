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

QPointer<ChartsWindow> window;

const ChartFigures& figures = chart_figures();

QColor rgb_colour(uint32_t rgb) { return QColor(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)); }

QColor mode_colour(int mode) { return rgb_colour(chart_mode_rgb(mode)); }

QString text_of(const std::string& text) { return QString::fromStdString(text); }

QColor with_alpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// An amount axis over [low, high] with labels at round amounts: widened to
// the round amounts around it, or, with `exact`, over [low, high] itself
// with the round amounts inside it.
QCategoryAxis* amount_axis(double low, double high, const QString& title, bool exact = false) {
    const AmountAxis a = chart_amount_axis(low, high, exact);
    auto* axis = new QCategoryAxis;
    axis->setTitleText(title);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setStartValue(a.min);
    for (const AxisLabel& l : a.labels) axis->append(text_of(l.text), l.value);
    axis->setRange(a.min, a.max);
    return axis;
}

// The age axis below and the calendar year axis above, over the run's years.
// `history_year0` > 0: the years above are those of history from that year
// on (the years a historical period lived through), under `year_title`.
void add_age_axes(QChart* chart, const std::vector<YearFigures>& years, const QList<QAbstractSeries*>& by_age,
                  QValueAxis* vertical, int history_year0 = 0, const QString& year_title = "Year") {
    const AgeAxes a = chart_age_axes(years, history_year0);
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
    ages->setTickInterval(a.age_step);
    calendar->setTickInterval(a.year_step);
    ages->setRange(a.age_min, a.age_max);
    calendar->setRange(a.year_min, a.year_max);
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

// A title of several lines, as rich text; an empty line holds its place.
QString title_text(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& l : lines) out << (l.empty() ? QString("&nbsp;") : text_of(l));
    return out.join("<br>");
}

QChart* new_chart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    return chart;
}

}  // namespace

void charts_take_run(std::vector<YearFigures> years, TrialEstates estates) {
    chart_figures_take(std::move(years), std::move(estates));
    if (window) window->refresh();
}

void charts_clear() {
    if (chart_figures_clear() && window) window->refresh();
}

void charts_show(QWidget* owner) {
    if (!window) window = new ChartsWindow(owner);
    window->show();
    window->raise();
    window->activateWindow();
}

ChartsWindow* charts_window() { return window; }

QString chart_mode_name(int mode) { return text_of(chart_mode_text(mode)); }

QString chart_amount(double amount) { return text_of(chart_amount_text(amount)); }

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
    auto* note = new QLabel(CHART_NO_RUN);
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

QString ChartsWindow::note() const { return showsCharts() ? QString() : QString(CHART_NO_RUN); }

void ChartsWindow::setView(int view) {
    if (view == PeriodsView && !periodsOffered()) return;
    tabs_->setCurrentIndex(view);
}
bool ChartsWindow::periodsOffered() const { return figures.current && figures.history; }
void ChartsWindow::setPeriodsMode(int mode) { periods_mode_->setCurrentIndex(mode); }
QString ChartsWindow::periodsSummary() const { return periods_summary_->text(); }

QString ChartsWindow::periodTip(int trial) const {
    return text_of(chart_period_tip(figures, periods_mode_->currentIndex(), trial));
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
    const uint32_t median = chart_median_period(e, mode);
    QChart* chart = new_chart(title_text(chart_periods_title(figures, mode)));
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
                line->setPen(QPen(mode_colour(mode).darker(170), 3.5));
            } else if (is_failed) {
                line->setName("Periods that ran out");
                line->setPen(QPen(rgb_colour(CHART_WARNING_RGB), 1.5));
            } else {
                line->setName("Periods");
                line->setPen(QPen(with_alpha(mode_colour(mode), 110), 1));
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
    periods_summary_->setText(text_of(chart_periods_summary(figures)));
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
    QChart* chart = new_chart(title_text(chart_estate_title(mode)));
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
    outer->setColor(with_alpha(mode_colour(mode), 60));
    inner->setColor(with_alpha(mode_colour(mode), 120));
    outer->setBorderColor(with_alpha(mode_colour(mode), 90));
    inner->setBorderColor(with_alpha(mode_colour(mode), 150));
    median->setName("Median");
    median->setPen(QPen(mode_colour(mode).darker(140), 2.5));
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
    QChart* chart = new_chart(CHART_MONEY_LEFT_TITLE);
    QList<QAbstractSeries*> lines;
    for (int m = 0; m < 3; ++m) {
        auto* line = new QLineSeries;
        line->setName(chart_mode_name(m));
        line->setPen(QPen(mode_colour(m), 2.5));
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
    QChart* chart = new_chart(text_of(chart_ends_title(b)));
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
        area->setPen(QPen(mode_colour(m), 2));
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
        for (QLegendMarker* marker : chart->legend()->markers(areas[m])) marker->setBrush(QBrush(mode_colour(m)));
    setChart(ends_, chart);
    for (QAreaSeries* area : areas) follow(area, ends_, EndEstatesView, AllModes);
}

QString ChartsWindow::tipAt(int view, double x, int mode) const { return text_of(chart_tip(figures, view, x, mode)); }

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
    const QString name = QString("%1.%2").arg(chart_view_file_name(view), suffix);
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
