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

// The one charts window. The pointer turns null by itself when the window is destroyed, for
// example along with its owner, so a plain test of it suffices here and charts_show can then make
// a new one.
QPointer<ChartsWindow> window;

// Bound once at start-up and never fetched again. The whole drawing code counts on chart_figures()
// handing out the same object that chart_figures_take and chart_figures_clear change, since
// refresh() reads the new run through this reference.
const ChartFigures& figures = chart_figures();

// Takes 0xRRGGBB: 0x1F77B4 gives red 31, green 119, blue 180. Red is taken without a mask, so the
// value must not exceed 0xFFFFFF.
QColor rgb_colour(uint32_t rgb) { return QColor(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)); }

QString text_of(const std::string& text) { return QString::fromStdString(text); }

// An amount axis as the model lays it out.
QCategoryAxis* amount_axis(const AmountAxis& a, const QString& title) {
    auto* axis = new QCategoryAxis;
    axis->setTitleText(title);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setStartValue(a.min);
    // Each value is the upper end of a category, and Qt ignores one that does not exceed the
    // category before it, so the model's labels must come in ascending order and with different
    // texts.
    for (const AxisLabel& l : a.labels) axis->append(text_of(l.text), l.value);
    axis->setRange(a.min, a.max);
    return axis;
}

// The age axis below and the calendar year axis above.
void add_age_axes(QChart* chart, const AgeAxes& a, const QString& year_title, const QList<QAbstractSeries*>& by_age,
                  QValueAxis* vertical) {
    // The caller must have added the series to the chart already and set the range of `vertical`;
    // the axes are added here, before anything is attached to them, because Qt attaches an axis
    // only to a series of the same chart.
    auto* ages = new QValueAxis;
    ages->setTitleText("Age");
    auto* calendar = new QValueAxis;
    calendar->setObjectName("year_axis");
    calendar->setTitleText(year_title);
    for (QValueAxis* axis : {ages, calendar}) {
        axis->setLabelFormat("%.0f");
        // Dynamic ticks are counted from the anchor, not from the start of the range, so the
        // labels fall on multiples of the step: a range of 62 to 95 with step 5 is labelled 65, 70
        // and so on to 95.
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
    const double bottom = vertical->min();
    auto* along = new QLineSeries;
    along->setName("Year");
    // Both points lie on limits already set, the first and last year at the lowest amount, so the
    // line adds nothing outside the visible ranges.
    along->append(calendar->min(), bottom);
    along->append(calendar->max(), bottom);
    along->setPen(Qt::NoPen);
    chart->addSeries(along);
    along->attachAxis(calendar);
    along->attachAxis(vertical);
    // Without this the helper line would show up in the legend as "Year". It is not in the
    // caller's list of series either, so it gets no tooltip.
    for (QLegendMarker* marker : chart->legend()->markers(along)) marker->setVisible(false);
}

// A title of several lines, as rich text; an empty line holds its place.
QString title_text(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& l : lines) out << (l.empty() ? QString("&nbsp;") : text_of(l));
    return out.join("<br>");
}

// `darker` is a percentage as QColor::darker reads it: 100 leaves the colour alone and 200 halves
// its brightness. `alpha` runs from 0, transparent, to 255, opaque.
QColor series_colour(const ChartSeries& s, int alpha) {
    QColor c = rgb_colour(s.rgb);
    if (s.darker != 100) c = c.darker(s.darker);
    c.setAlpha(alpha);
    return c;
}

// The line has no parent yet. The caller has to give it an owner, either a chart through addSeries
// or an area series through setParent.
QLineSeries* line_of(const std::vector<ChartPoint>& points) {
    auto* line = new QLineSeries;
    for (const ChartPoint& p : points) line->append(p.x, p.y);
    return line;
}

// The Qt series of a model's series.
QAbstractSeries* qt_series(const ChartSeries& s) {
    // A new kind in ChartSeries needs a case of its own below, because `out` is used after the
    // switch without a test for null.
    QAbstractSeries* out = nullptr;
    switch (s.kind) {
        case ChartSeries::Line: {
            QLineSeries* line = line_of(s.points);
            line->setPen(QPen(series_colour(s, s.alpha), s.width, s.dashed ? Qt::DashLine : Qt::SolidLine));
            out = line;
            break;
        }
        case ChartSeries::Band: {
            QLineSeries* upper = line_of(s.points);
            QLineSeries* lower = line_of(s.lower);
            auto* area = new QAreaSeries(upper, lower);
            // The area only refers to its two edge lines. As its children they live as long as the
            // area does and are deleted with it when the chart goes.
            upper->setParent(area);
            lower->setParent(area);
            area->setColor(series_colour(s, s.fill_alpha));
            area->setBorderColor(series_colour(s, s.alpha));
            out = area;
            break;
        }
        case ChartSeries::Steps: {
            QLineSeries* steps = line_of(s.points);
            // With no lower line the area reaches down to the bottom of the plot. The empty brush
            // leaves just the outline, so several step outlines can overlap without hiding each
            // other.
            auto* area = new QAreaSeries(steps);
            steps->setParent(area);
            area->setBrush(Qt::NoBrush);
            area->setPen(QPen(series_colour(s, s.alpha), s.width));
            out = area;
            break;
        }
    }
    out->setName(text_of(s.name));
    return out;
}

// The chart belongs to nobody until setChart hands it to a view.
QChart* new_chart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    return chart;
}

}  // namespace

void charts_take_run(std::vector<YearFigures> years, TrialEstates estates) {
    // The figures are stored whether or not a window exists; a window opened later picks them up
    // through the refresh() at the end of its constructor.
    chart_figures_take(std::move(years), std::move(estates));
    if (window) window->refresh();
}

void charts_clear() {
    // The clearing must stand first in the condition: with the operands swapped, the figures of
    // the old run would stay whenever no window exists. Its result also spares the window a
    // needless redraw.
    if (chart_figures_clear() && window) window->refresh();
}

void charts_show(QWidget* owner) {
    // `owner` counts only when the window is created. Closing merely hides the window, so a later
    // call normally shows the same object again with its tab and choices as they were.
    if (!window) window = new ChartsWindow(owner);
    window->show();
    window->raise();
    window->activateWindow();
}

ChartsWindow* charts_window() { return window; }

QString chart_mode_name(int mode) { return text_of(chart_mode_text(mode)); }

QString chart_amount(double amount) { return text_of(chart_amount_text(amount)); }

void ChartsWindow::hideEvent(QHideEvent* event) {
    // Closing ends in a hide, so this is where the size is kept for the constructor of a later
    // window.
    settings_set_charts_size(size());
    QWidget::hideEvent(event);
}

ChartsWindow::ChartsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("Kestrovanda Charts");
    setObjectName("charts");
    // The size it had when last closed, when that was kept.
    const QSize kept = settings_charts_size();
    // A kept size with a zero side, such as 0 by 500, counts as empty and falls back to 1000 by
    // 620 too.
    resize(kept.isValid() && !kept.isEmpty() ? kept : QSize(1000, 620));

    // The order of the pages matters: index 0 is the note and index 1 the charts, and refresh()
    // and showsCharts() use these numbers directly.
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
    // The position in the list is the value of the choice: 0 to 2 name a mode, and the last entry
    // has to stand at AllModes. The signal is connected only further down, so this call does not
    // start a refresh before the other widgets exist.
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
        // A graphics view gets its mouse and tooltip events on its viewport, so the filter sits
        // there, and eventFilter() compares against the viewport as well.
        estate_[m]->viewport()->installEventFilter(this);
        views->addWidget(estate_[m]);
    }
    auto* estate_layout = new QVBoxLayout(estate_page);
    estate_layout->addLayout(choice_row);
    estate_layout->addWidget(estate_row_, 1);
    // The tabs must be added in the order of the View values, since setView(), view() and
    // refresh() use a tab's index as a View.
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
    // Holds the chart and the summary below it but not the mode choice, so that an exported
    // picture of this view contains the first two only.
    periods_area_ = new QWidget;
    periods_area_->setObjectName("periods-area");
    // No event filter here: the tip of a period line depends on the line alone, not on where along
    // it the pointer is.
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
    // Only this view depends on the choice, so the other charts stay as they are. Without a
    // current run there is nothing to draw, and refresh() builds the view once a run arrives.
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
    // A full refresh is needed, because the choice changes which charts are visible and with them
    // the amount scale they share.
    connect(mode_choice_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    // Escape puts the window away, as it does a dialog; so does the
    // desktop's key for closing a window.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)})
        new QShortcut(key, this, this, &QWidget::close);
    // Must come last, since refresh() touches the views, the tabs, the stack and both mode
    // choices.
    refresh();
}

bool ChartsWindow::showsCharts() const { return stack_->currentIndex() == 1; }

QString ChartsWindow::note() const { return showsCharts() ? QString() : QString(CHART_NO_RUN); }

void ChartsWindow::setView(int view) {
    // The tab is hidden when the current run has no history, so a request for it is ignored and
    // the present view stays.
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
    if (!figures.history) {
        // An empty chart takes the place of the lines of an earlier history run, which would
        // otherwise remain behind the hidden tab.
        setChart(periods_, new QChart);
        periods_summary_->clear();
        return;
    }
    build(periods_, chart_periods_model(figures, periods_mode_->currentIndex()), PeriodsView);
    periods_summary_->setText(text_of(chart_periods_summary(figures)));
}

int ChartsWindow::view() const { return tabs_->currentIndex(); }
// Redraws through the combo box's signal, which is sent only when the index really changes.
void ChartsWindow::setEstateMode(int choice) { mode_choice_->setCurrentIndex(choice); }

void ChartsWindow::setChart(QChartView* view, QChart* chart) {
    // The hovered series belongs to the chart about to be deleted. The whole record is reset, so
    // that no later mouse move is answered from a chart that is gone.
    if (hover_.view == view) hover_ = Hover();
    QChart* old = view->chart();
    view->setChart(chart);
    // The view takes ownership of the new chart and gives up the old one, which would leak without
    // this. It is deleted only after the swap, when the view no longer uses it.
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
    bool shown[3];
    for (int m = 0; m < 3; ++m) {
        estate_[m]->setVisible(choice == AllModes || choice == m);
        // Asks whether the view would be visible if its row were, which also holds while the
        // window is hidden or another tab is in front. isVisible() would be false for all three
        // modes then, as during construction, and leave no mode to set the scale.
        shown[m] = estate_[m]->isVisibleTo(estate_row_);
    }
    double low = 0, high = 0;
    chart_estate_range(figures, shown, &low, &high);
    // Hidden modes are built too, so none of the three keeps a chart from an earlier run.
    for (int m = 0; m < 3; ++m) buildEstate(m, low, high);
    buildMoneyLeft();
    buildEnds();
    buildPeriods();
    // The Periods tab is left before it is hidden, so the window lands on the estate view and not
    // on whichever tab Qt would pick.
    if (!figures.history && tabs_->currentIndex() == PeriodsView) tabs_->setCurrentIndex(EstateView);
    tabs_->setTabVisible(PeriodsView, figures.history);
    stack_->setCurrentIndex(1);
}

void ChartsWindow::buildEstate(int mode, double low, double high) {
    build(estate_[mode], chart_estate_model(figures, mode, low, high), EstateView);
}

void ChartsWindow::buildMoneyLeft() { build(money_left_, chart_money_left_model(figures), MoneyLeftView); }

void ChartsWindow::buildEnds() { build(ends_, chart_ends_model(figures), EndEstatesView); }

// The chart is put together on its own, first series, then axes, and handed to the view when
// complete. The hover connections come last, and `kind` tells tipAt() which view's figures to look
// up.
void ChartsWindow::build(QChartView* view, const ChartModel& model, int kind) {
    QChart* chart = new_chart(title_text(model.title));
    QList<QAbstractSeries*> series;
    for (const ChartSeries& s : model.series) {
        QAbstractSeries* q = qt_series(s);
        // The legend creates a series' markers when the series joins the chart, so they can be
        // asked for only after this.
        chart->addSeries(q);
        series << q;
        for (QLegendMarker* marker : chart->legend()->markers(q)) {
            marker->setVisible(s.in_legend);
            // An outline's colour shows solid in the legend, as it is drawn.
            if (s.kind == ChartSeries::Steps) marker->setBrush(QBrush(rgb_colour(s.rgb)));
        }
    }
    QValueAxis* vertical;  // a category axis is one too
    if (model.y_amounts) {
        vertical = amount_axis(model.y, text_of(model.y_title));
    } else {
        auto* plain = new QValueAxis;
        plain->setTitleText(text_of(model.y_title));
        plain->setRange(0, model.y_max);
        plain->setLabelFormat(text_of(model.y_format));
        // A positive count fixes the ticks and keeps the range at exactly 0 to y_max. Otherwise Qt
        // rounds range and ticks to even numbers, working from the range set above, and the axis
        // may end beyond y_max.
        if (model.y_ticks > 0)
            plain->setTickCount(model.y_ticks);
        else
            plain->applyNiceNumbers();
        vertical = plain;
    }
    if (model.by_age) {
        add_age_axes(chart, model.ages, text_of(model.year_title), series, vertical);
    } else {
        // Without ages the horizontal axis carries amounts. Here too the axes join the chart
        // before the series are attached to them.
        QCategoryAxis* amounts = amount_axis(model.x_amounts, "End estate");
        chart->addAxis(amounts, Qt::AlignBottom);
        chart->addAxis(vertical, Qt::AlignLeft);
        for (QAbstractSeries* q : series) {
            q->attachAxis(amounts);
            q->attachAxis(vertical);
        }
    }
    setChart(view, chart);
    // Each series tells what lies under the pointer.
    for (qsizetype i = 0; i < series.size(); ++i) {
        // The Qt series were appended in the model's order, so the same index finds the matching
        // description.
        const ChartSeries& s = model.series[size_t(i)];
        if (!s.hover) continue;
        // A trial number of zero or more marks the line of a single period. Such a series must be
        // of kind Line, as the cast does not check it.
        if (s.trial >= 0) {
            auto* line = static_cast<QLineSeries*>(series[i]);
            line->setProperty("trial", s.trial);
            // Copied because the lambda outlives `model`, to which `s` refers.
            const int trial = s.trial;
            connect(line, &QLineSeries::hovered, this, [this, trial](const QPointF&, bool on) {
                if (!on) {
                    QToolTip::hideText();
                    return;
                }
                last_tip_ = periodTip(trial);
                QToolTip::showText(QCursor::pos(), last_tip_, this);
            });
        } else if (s.kind == ChartSeries::Line) {
            // The casts are needed because `hovered` is declared by the line and area classes
            // separately and not by their common base; that is also why follow() is a template.
            follow(static_cast<QLineSeries*>(series[i]), view, kind, s.mode);
        } else {
            follow(static_cast<QAreaSeries*>(series[i]), view, kind, s.mode);
        }
    }
}

QString ChartsWindow::tipAt(int view, double x, int mode) const { return text_of(chart_tip(figures, view, x, mode)); }

template <class Series>
void ChartsWindow::follow(Series* series, QChartView* view, int kind, int mode) {
    connect(series, &Series::hovered, this, [=, this](const QPointF& point, bool on) {
        if (!on) {
            // When the pointer crosses from one series to another, the new one may report its
            // arrival before the old one reports the departure. The late report must not wipe the
            // new record or hide its tooltip.
            if (hover_.series == series) {
                hover_ = Hover();
                QToolTip::hideText();
            }
            return;
        }
        // Set before showTip(), which takes the view and the mode from this record.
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
    // The series pointer turns null when its chart is deleted, so the conversions below never run
    // on a dead series.
    const bool on_hovered_view = hover_.series && hover_.view && watched == hover_.view->viewport();
    if (event->type() == QEvent::MouseMove && on_hovered_view) {
        QChart* chart = hover_.view->chart();
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Goes from viewport pixels to the scene, to the chart and then to axis values. The
        // hovered series decides which axes count: the hidden year line would give a calendar year
        // for x instead of an age. The event is then passed on, so the view keeps noticing when
        // the pointer leaves.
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

// Returns what an export shows of a view, without its mode choice. Any value other than the three
// named ones means the end estates.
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
    // commit() is reached only when every byte was taken; until then the data sits in a temporary
    // file, and an existing file at `path` keeps its content if a step fails.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return true;
    // Both values are filled in by one call, so a "%2" that happens to be part of the path is not
    // taken for a placeholder.
    msg_box(owner, QString(MSG_CHART_NOT_SAVED).arg(QDir::toNativeSeparators(path), file.errorString()), MainWinName);
    return false;
}

}  // namespace

bool ChartsWindow::savePng(int view, const QString& path) {
    QByteArray bytes;
    // The picture is encoded in memory, so the file itself is touched only by write_whole().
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
    // The view box has the same size as the drawing, so one unit is one widget pixel and widget
    // positions can be used below unchanged.
    svg.setViewBox(QRect(QPoint(0, 0), widget->size()));
    // The tab text carries its shortcut mark: "E&nd estates" becomes "End estates".
    svg.setTitle(tabs_->tabText(view).remove('&'));
    svg.setDescription("Kestrovanda Charts");
    {
        // The block ends the painter before the bytes are used; the SVG is complete only once
        // painting has finished.
        QPainter painter(&svg);
        painter.setRenderHint(QPainter::Antialiasing);
        // Each chart drawn from its scene, where it stands in the view.
        QList<QChartView*> charts = widget->findChildren<QChartView*>();
        // findChildren() does not include the widget itself, so a view that is a single chart is
        // put in the list here.
        if (auto* self = qobject_cast<QChartView*>(widget)) charts = {self};
        for (QChartView* chart : charts) {
            // Leaves out the estate modes not chosen. The exported widget itself is drawn in any
            // case, even while its tab is not in front and it therefore counts as not visible.
            if (!chart->isVisibleTo(widget) && chart != widget) continue;
            const QRect target(chart->mapTo(widget, QPoint(0, 0)), chart->size());
            chart->scene()->render(&painter, target, chart->sceneRect());
        }
        // The summary is a label and not part of any chart scene, so it is drawn separately at its
        // place below the chart.
        if (view == PeriodsView) periods_summary_->render(&painter, periods_summary_->mapTo(widget, QPoint(0, 0)));
    }
    return write_whole(this, path, bytes);
}

QString ChartsWindow::proposedName(int view, const char* suffix) const {
    const QString name = QString("%1.%2").arg(chart_view_file_name(view), suffix);
    const QString plan = QFile::decodeName(srcfile);
    // Proposes the folder of the open plan: with a plan /plans/a.ini the picture goes to /plans.
    // With no plan the bare name is proposed.
    return plan.isEmpty() ? name : QFileInfo(plan).dir().filePath(name);
}

void ChartsWindow::savePngChosen() {
    const QString path = choose_save_file(this, proposedName(view(), "png"), "PNG pictures (*.png)");
    // An empty path means the choice was cancelled. The result of savePng() can be dropped because
    // a failure has already been told in a message box.
    if (!path.isEmpty()) savePng(view(), path);
}

void ChartsWindow::saveSvgChosen() {
    const QString path = choose_save_file(this, proposedName(view(), "svg"), "SVG drawings (*.svg)");
    if (!path.isEmpty()) saveSvg(view(), path);
}

void ChartsWindow::copyView() { QGuiApplication::clipboard()->setPixmap(picture(view())); }
