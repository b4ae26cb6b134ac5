// charts.h: the charts window of the desktop program: the estates of the
// current single run by age, the share of trials with money left at each
// age, and the spread of the end estates, each for the three spending modes;
// and the figures of that run, which the program keeps for it.
#pragma once

#include <QAbstractSeries>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "chart_model.h"

class QChartView;
class QComboBox;
class QLineSeries;
class QStackedWidget;
class QTabWidget;

// After a successful single run: keeps `years` and counts the end estates of
// `results` (the summary report's buckets when the plan's histogram is on).
// Every charts window shows them at once.
// `estates` are its trials' estates of every year, when the engine kept them.
void charts_take_run(std::vector<YearFigures> years, TrialEstates estates = TrialEstates());
// No single run is current any more: the figures go, the window says so.
void charts_clear();
// Opens the charts window, or raises it when it is open already. It belongs
// to `owner` (the main window) and closes with it.
void charts_show(QWidget* owner);
// The charts window, when one is open (tests).
class ChartsWindow* charts_window();

// A mode as the legends name it, in words as well as its number.
QString chart_mode_name(int mode);
// A money amount as the charts show it: $1,234,567, truncated toward zero.
QString chart_amount(double amount);

// A figure file is chosen through the chooser wrapper of choosers.h.
class ChartsWindow : public QWidget {
    Q_OBJECT
public:
    // PeriodsView is offered only for a history run.
    enum View {
        EstateView = CHART_ESTATE,
        MoneyLeftView = CHART_MONEY_LEFT,
        EndEstatesView = CHART_END_ESTATES,
        PeriodsView = CHART_PERIODS
    };
    // In the estate view: a mode 0, 1 or 2, or the three side by side.
    static constexpr int AllModes = CHART_ALL_MODES;

    explicit ChartsWindow(QWidget* parent = nullptr);

    // Shows chart_figures(): the three views, or the note that no single
    // run is current.
    void refresh();
    bool showsCharts() const;
    QString note() const;

    void setView(int view);
    int view() const;
    void setEstateMode(int choice);
    QChartView* estateChart(int mode) const { return estate_[mode]; }
    QChartView* moneyLeftChart() const { return money_left_; }
    QChartView* endEstatesChart() const { return ends_; }
    QChartView* periodsChart() const { return periods_; }
    // Whether the Periods view is offered (the current run is a history run).
    bool periodsOffered() const;
    // The mode the Periods view shows.
    void setPeriodsMode(int mode);
    // Below the Periods chart: each mode's worst and best starting years.
    QString periodsSummary() const;
    // The tooltip of the line of period `trial` in the Periods view.
    QString periodTip(int trial) const;

    // The view as a picture, and the same written as PNG or SVG (whole or
    // not at all; false with a message box when it cannot be written).
    QPixmap picture(int view) const;
    bool savePng(int view, const QString& path);
    bool saveSvg(int view, const QString& path);

    // The text of the last tooltip shown by hovering a series.
    QString lastTip() const { return last_tip_; }
    // What a hover at x shows in a view (age for the first two, amount for
    // the third); in the estate view the figures of `mode`, or of all three.
    QString tipAt(int view, double x, int mode = AllModes) const;

protected:
    // Keeps the window's size for the next time it opens.
    void hideEvent(QHideEvent* event) override;

public slots:
    void savePngChosen();
    void saveSvgChosen();
    void copyView();

private:
    QWidget* viewWidget(int view) const;
    // The series under the pointer, and what its tooltip shows.
    struct Hover {
        QPointer<QAbstractSeries> series;
        QChartView* view = nullptr;
        int kind = EstateView;
        int mode = AllModes;
    };
    template <class Series>
    void follow(Series* series, QChartView* view, int kind, int mode);
    void showTip(double x);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void buildEstate(int mode, double low, double high);
    void buildMoneyLeft();
    void buildEnds();
    void buildPeriods();
    // Draws `model` in `view`, its series' tooltips those of view `kind`.
    void build(QChartView* view, const ChartModel& model, int kind);
    void setChart(QChartView* view, class QChart* chart);
    QString proposedName(int view, const char* suffix) const;

    QStackedWidget* stack_;
    QTabWidget* tabs_;
    QComboBox* mode_choice_;
    QWidget* estate_row_;
    QChartView* estate_[3];
    QChartView* money_left_;
    QChartView* ends_;
    QWidget* periods_area_;
    QComboBox* periods_mode_;
    QChartView* periods_;
    class QLabel* periods_summary_;
    QString last_tip_;
    Hover hover_;
};
