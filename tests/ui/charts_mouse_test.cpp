// charts_mouse_test.cpp: the charts window under the mouse and to the eye:
// tooltips that follow mouse moves sent to the views as the window system
// sends them, equal heights of the three plots side by side, and an
// end-estates chart whose modes do not blend into colours the legend lacks.
#include <QAbstractSeries>
#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QTest>
#include <QToolTip>
#include <cstring>

#include "Simulation.h"
#include "charts.h"
#include "crt.h"
#include "dlg_support.h"
#include "gooey.h"
#include "mainwindow.h"
#include "msgbox.h"
#include "params.h"
#include "plan_support.h"

namespace {

// A plan whose trials spread, run in the main window with the charts open.
struct Charted {
    MainWindow main;
    ChartsWindow* charts = nullptr;
    Charted() {
        params.start_amount = 1200000;
        params.start_year = 2027;
        params.start_age = 62;
        params.mkt_return_avg1 = 6.5f;
        params.mkt_return_range1 = 14;
        couple_spending();
        main.command(CMD_RUN);
        main.waitForWork();
        main.command(CMD_CHARTS);
        charts = charts_window();
        charts->resize(1200, 600);
        charts->show();
    }
};

// The viewport point of value `value` of `series` in `view`.
QPoint point_of(QChartView* view, QAbstractSeries* series, QPointF value) {
    const QPointF at = view->chart()->mapToPosition(value, series);
    return view->mapFromScene(view->chart()->mapToScene(at));
}

template <class Series>
Series* series_named(QChartView* view, const QString& name) {
    for (QAbstractSeries* s : view->chart()->series())
        if (s->name() == name) return qobject_cast<Series*>(s);
    return nullptr;
}

}  // namespace

class ChartsMouseTest : public QObject {
    Q_OBJECT

private:
    CurrentTempDir dir_;

private slots:
    void initTestCase() { QVERIFY(dir_.enter()); }
    void cleanupTestCase() { dir_.leave(); }
    void init() {
        reset_form_test();
        SimRun = 0;
        srcfile[0] = '\0';
        charts_clear();
    }

    // The mouse moved onto a band, a line or a bar, the way the window
    // system delivers it: the tooltip shows that place's figures.
    void tooltips_under_the_mouse_data() {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("series");
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("starts");
        QTest::newRow("estate band") << int(ChartsWindow::EstateView) << "25-75 %" << 70.0 << "Age 70 (2035)";
        QTest::newRow("money left line") << int(ChartsWindow::MoneyLeftView) << chart_mode_name(1) << 75.0
                                         << "Age 75 (2040)";
        QTest::newRow("end estates bar") << int(ChartsWindow::EndEstatesView) << chart_mode_name(0) << -1.0 << "";
    }
    void tooltips_under_the_mouse() {
        QFETCH(int, view);
        QFETCH(QString, series);
        QFETCH(double, x);
        QFETCH(QString, starts);
        Charted c;
        c.charts->setView(view);
        QVERIFY(QTest::qWaitForWindowExposed(c.charts));
        c.charts->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(c.charts));
        QChartView* chart = view == ChartsWindow::EstateView      ? c.charts->estateChart(1)
                            : view == ChartsWindow::MoneyLeftView ? c.charts->moneyLeftChart()
                                                                  : c.charts->endEstatesChart();
        QAbstractSeries* target = series_named<QAbstractSeries>(chart, series);
        QVERIFY(target);
        QPointF value;
        if (view == ChartsWindow::EstateView) {
            // Amid the band: halfway between its two edges at that age.
            auto* band = qobject_cast<QAreaSeries*>(target);
            const QList<QPointF> up = band->upperSeries()->points(), low = band->lowerSeries()->points();
            const int i = int(x) - 62;
            value = QPointF(x, (up[i].y() + low[i].y()) / 2);
        } else if (view == ChartsWindow::MoneyLeftView) {
            const QList<QPointF> pts = qobject_cast<QLineSeries*>(target)->points();
            value = pts[int(x) - 62];
        } else {
            // The tallest bucket of mode 0, half way up.
            const QList<QPointF> pts = qobject_cast<QAreaSeries*>(target)->upperSeries()->points();
            int best = 0;
            for (int i = 0; i < pts.size(); i += 2)
                if (pts[i].y() > pts[best].y()) best = i;
            value = QPointF((pts[best].x() + pts[best + 1].x()) / 2, pts[best].y() / 2);
        }
        const QPoint at = point_of(chart, target, value);
        QVERIFY(chart->viewport()->rect().contains(at));
        // From outside the plot onto the place, as a hand would move.
        QTest::mouseMove(chart->viewport(), QPoint(2, 2));
        QTest::mouseMove(chart->viewport(), (QPoint(2, 2) + at) / 2);
        QTest::mouseMove(chart->viewport(), at);
        QTRY_VERIFY2(c.charts->lastTip().startsWith(starts) && !c.charts->lastTip().isEmpty(),
                     qPrintable(c.charts->lastTip()));
        if (starts.isEmpty()) QVERIFY(c.charts->lastTip().contains(" to ") && c.charts->lastTip().contains(" trials"));
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), c.charts->lastTip());
        // The pointer rests: past the moment the window system asks the view
        // under it for a tooltip, the series' tip is still shown.
        QTest::qWait(1500);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), c.charts->lastTip());
    }

    // The three estate plots side by side have equal heights whatever the
    // length of their modes' titles.
    void side_by_side_plots_have_equal_heights() {
        Charted c;
        c.charts->setView(ChartsWindow::EstateView);
        c.charts->setEstateMode(ChartsWindow::AllModes);
        QVERIFY(QTest::qWaitForWindowExposed(c.charts));
        QTRY_VERIFY(c.charts->estateChart(0)->chart()->plotArea().height() > 50);
        const QRectF first = c.charts->estateChart(0)->chart()->plotArea();
        for (int m = 1; m < 3; ++m) {
            const QRectF plot = c.charts->estateChart(m)->chart()->plotArea();
            QCOMPARE(plot.top(), first.top());
            QCOMPARE(plot.height(), first.height());
        }
    }

    // Where the modes' end estates overlap, the chart shows no colour that
    // the legend lacks: every mode is drawn in its own colour without a
    // see-through fill, and its legend marker has that colour.
    void end_estates_do_not_blend() {
        Charted c;
        c.charts->setView(ChartsWindow::EndEstatesView);
        QChart* chart = c.charts->endEstatesChart()->chart();
        int areas = 0;
        QList<QColor> colours;
        for (QAbstractSeries* s : chart->series()) {
            auto* area = qobject_cast<QAreaSeries*>(s);
            if (!area) continue;
            ++areas;
            QCOMPARE(area->brush().style(), Qt::NoBrush);
            QCOMPARE(area->pen().color().alpha(), 255);
            QVERIFY(!colours.contains(area->pen().color()));
            colours << area->pen().color();
            const QList<QLegendMarker*> markers = chart->legend()->markers(area);
            QCOMPARE(markers.size(), 1);
            QCOMPARE(markers[0]->brush().style(), Qt::SolidPattern);
            QCOMPARE(markers[0]->brush().color(), area->pen().color());
        }
        QCOMPARE(areas, 3);
    }
};

QTEST_MAIN(ChartsMouseTest)
#include "charts_mouse_test.moc"
