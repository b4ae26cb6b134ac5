// charts_test.cpp: the charts window headless: its series against the core's
// figures of the run, following the current single run through the main
// window's commands, the tooltips, and the export of each view.
#include "charts.h"

#include <QAction>
#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTimer>
#include <QValueAxis>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Simulation.h"
#include "choosers.h"
#include "crt.h"
#include "dlg_support.h"
#include "estate_buckets.h"
#include "gooey.h"
#include "mainwindow.h"
#include "msgbox.h"
#include "params.h"
#include "plan_support.h"
#include "util.h"
#include "yearly.h"

namespace {

// The core's figure drawn as it is, bit for bit (QCOMPARE of doubles is fuzzy).
#define COMPARE_BITS(got, want)                                                                      \
    do {                                                                                             \
        const double got_ = (got), want_ = (want);                                                   \
        QVERIFY2(std::memcmp(&got_, &want_, sizeof got_) == 0,                                       \
                 qPrintable(QString("%1 against %2").arg(got_, 0, 'g', 17).arg(want_, 0, 'g', 17))); \
    } while (false)

const char* const NoRun = "Run a single simulation to see charts";

void reset_state() {
    init_params();
    SimRun = 0;
    srcfile[0] = '\0';
    std::memset(Perror, 0, sizeof Perror);
    std::memset(Berror, 0, sizeof Berror);
    msg_clear_shown();
    chooser_clear();
    crt_clear_error();
    charts_clear();
}

template <class Series>
Series* series_named(QChartView* view, const QString& name) {
    for (QAbstractSeries* s : view->chart()->series())
        if (s->name() == name) return qobject_cast<Series*>(s);
    return nullptr;
}

QString amount(double v) {
    char buf[16];
    amount_text(buf, v);
    return QString::fromLatin1(buf);
}

// A plan whose trials spread: random returns in three phases, spending in
// all three categories, social security from 67.
void varied_plan(float stash) {
    params.start_amount = stash;
    params.mkt_return_avg1 = 6.5f;
    params.mkt_return_range1 = 14;
    params.age_ror_phase2 = 75;
    params.mkt_return_avg2 = 5;
    params.mkt_return_range2 = 10;
    params.age_ror_phase3 = 85;
    params.mkt_return_avg3 = 4;
    params.mkt_return_range3 = 6;
    couple_spending();
    params.soc_sec_age_start = 67;
    params.soc_sec_amt = 30000;
    params.soc_sec_inflation = 2;
    params.soc_sec_use = true;
}

// The main window with its charts window open, as the user has it.
struct Charted {
    MainWindow main;
    ChartsWindow* charts;
    Charted() {
        main.command(CMD_CHARTS);
        charts = charts_window();
    }
};

// The run the main window just made, again from the same generator state,
// with its figures straight from the core.
struct Reference {
    std::vector<YearFigures> years;
    EstateBuckets ends;
};
bool rerun(uint32_t before, Reference* ref) {
    const uint32_t after = crt_rand_state();
    crt_rand_set_state(before);
    if (run_sims_years(&ref->years) != 0) return false;
    if (crt_rand_state() != after) return false;
    estate_buckets(results, num_results, summaries, params.histogram, &ref->ends);
    return true;
}

}  // namespace

class ChartsTest : public QObject {
    Q_OBJECT

private:
    CurrentTempDir dir_;

private slots:
    void initTestCase() {
        QVERIFY(dir_.enter());
        msg_set_headless(true);
    }
    void cleanupTestCase() { dir_.leave(); }
    void init() { reset_state(); }

    // "Show &Charts" opens one window beside the main one, which stays usable.
    void opens_from_the_menu() {
        MainWindow w;
        auto* action = w.findChild<QAction*>(QString::number(CMD_CHARTS));
        QVERIFY(action);
        QCOMPARE(action->text(), QString("Show &Charts"));
        action->trigger();
        ChartsWindow* charts = charts_window();
        QVERIFY(charts);
        QVERIFY(charts->isVisible());
        QVERIFY(charts->isWindow());
        QVERIFY(!charts->isModal());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(charts->windowTitle(), QString("Kestrovanda Charts"));
        QVERIFY(!charts->showsCharts());
        auto* note = charts->findChild<QLabel*>("note");
        QVERIFY(note && note->isVisible());
        QCOMPARE(note->text(), QString(NoRun));
        QVERIFY(msg_shown().empty());
        charts->close();
        w.command(CMD_CHARTS);
        QCOMPARE(charts_window(), charts);
        QVERIFY(charts->isVisible());
        // Escape puts it away; the command brings the same window back.
        charts->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(charts));
        QTest::keyClick(charts, Qt::Key_Escape);
        QVERIFY(!charts->isVisible());
        w.command(CMD_CHARTS);
        QCOMPARE(charts_window(), charts);
        QVERIFY(charts->isVisible());
    }

    // Every point of every series is the core's figure of that year or
    // bucket, unrounded, on plans that keep, lose and run out of money.
    void series_hold_the_core_figures_data() {
        QTest::addColumn<float>("stash");
        QTest::addColumn<int>("trials");
        QTest::addColumn<int>("end_age");
        QTest::addColumn<bool>("histogram");
        // The end estates' buckets: the summary report's 100 with the histogram
        // on; without it (0 here) as many as the chart's rule gives for the
        // run's end estates, worked out below.
        QTest::addColumn<int>("buckets");
        QTest::newRow("a stash of $100, 500 trials") << 100.0f << 500 << 95 << false << 0;
        QTest::newRow("a stash that lasts for most") << 1500000.0f << 1999 << 95 << false << 0;
        QTest::newRow("money running out, histogram on") << 700000.0f << 1000 << 100 << true << 100;
        QTest::newRow("one year, one trial") << 800000.0f << 1 << 65 << true << 100;
    }
    void series_hold_the_core_figures() {
        QFETCH(float, stash);
        QFETCH(int, trials);
        QFETCH(int, end_age);
        QFETCH(bool, histogram);
        QFETCH(int, buckets);
        Charted c;  // sets the parameters to their defaults first
        varied_plan(stash);
        params.num_sims = uint32_t(trials);
        params.end_age = uint32_t(end_age);
        params.histogram = histogram;
        const uint32_t before = crt_rand_state();
        c.main.command(CMD_RUN);
        c.main.waitForWork();
        QCOMPARE(int(SimRun), 1);
        QVERIFY(c.charts->showsCharts());
        Reference ref;
        QVERIFY(rerun(before, &ref));
        const size_t n = ref.years.size();
        QCOMPARE(n, size_t(end_age - 65 + 1));
        // The last year is the run's end: its shares are the success counts.
        for (int m = 0; m < 3; ++m) QCOMPARE(ref.years.back().above_zero[m], summaries[m].successes);

        for (int m = 0; m < 3; ++m) {
            QChartView* view = c.charts->estateChart(m);
            QCOMPARE(view->chart()->title().remove("<br>&nbsp;").replace("<br>", " "), chart_mode_name(m));
            auto* outer = series_named<QAreaSeries>(view, "5-95 %");
            auto* inner = series_named<QAreaSeries>(view, "25-75 %");
            auto* median = series_named<QLineSeries>(view, "Median");
            QVERIFY(outer && inner && median);
            const struct {
                QLineSeries* line;
                int quantile;
            } lines[] = {{outer->lowerSeries(), 0},
                         {inner->lowerSeries(), 2},
                         {median, 3},
                         {inner->upperSeries(), 4},
                         {outer->upperSeries(), 6}};
            for (const auto& l : lines) {
                QCOMPARE(size_t(l.line->count()), n);
                for (size_t i = 0; i < n; ++i) {
                    QCOMPARE(l.line->at(int(i)).x(), double(ref.years[i].age));
                    COMPARE_BITS(l.line->at(int(i)).y(), double(ref.years[i].quantile[m][l.quantile]));
                }
            }
            auto* zero = series_named<QLineSeries>(view, "Zero");
            QVERIFY(zero);
            QCOMPARE(zero->count(), 2);
            QCOMPARE(zero->at(0).y(), 0.0);

            auto* left = series_named<QLineSeries>(c.charts->moneyLeftChart(), chart_mode_name(m));
            QVERIFY(left);
            QCOMPARE(size_t(left->count()), n);
            for (size_t i = 0; i < n; ++i) {
                QCOMPARE(left->at(int(i)).x(), double(ref.years[i].age));
                COMPARE_BITS(left->at(int(i)).y(), double(ref.years[i].above_zero_percent[m]));
            }

            auto* ends = series_named<QAreaSeries>(c.charts->endEstatesChart(), chart_mode_name(m));
            QVERIFY(ends);
            QLineSeries* steps = ends->upperSeries();
            QCOMPARE(uint32_t(steps->count()), 2 * ref.ends.count);
            for (uint32_t b = 0; b < ref.ends.count; ++b) {
                QCOMPARE(steps->at(int(2 * b)), QPointF(ref.ends.edges[b], ref.ends.trials[m][b]));
                QCOMPARE(steps->at(int(2 * b + 1)), QPointF(ref.ends.edges[b + 1], ref.ends.trials[m][b]));
            }
        }
        // The chart's own buckets (two points of its steps each) against the
        // expected number. Without the histogram: about the square root of the
        // trials (10 to 50) over the end estates' range, each of the smallest
        // width of 1, 2 or 5 times a power of ten that covers it so, edges at
        // whole multiples of that width.
        if (buckets == 0) {
            float lowest = results[0].estate[0], highest = results[0].estate[0];
            for (uint32_t t = 0; t < num_results; ++t)
                for (int k = 0; k < 3; ++k) {
                    lowest = std::min(lowest, results[t].estate[k]);
                    highest = std::max(highest, results[t].estate[k]);
                }
            const double wanted = std::clamp(std::round(std::sqrt(double(trials))), 10.0, 50.0);
            double width = 0;
            for (double decade = 1; width == 0; decade *= 10)
                for (double w : {decade, 2 * decade, 5 * decade})
                    if (width == 0 && w * wanted >= double(highest) - double(lowest)) width = w;
            buckets = int(std::floor(double(highest) / width) - std::floor(double(lowest) / width)) + 1;
        }
        for (int m = 0; m < 3; ++m) {
            auto* ends = series_named<QAreaSeries>(c.charts->endEstatesChart(), chart_mode_name(m));
            QCOMPARE(ends->upperSeries()->count(), 2 * buckets);
        }
        QCOMPARE(ref.ends.report_range, histogram);

        // The legends name the modes in words.
        for (QChartView* view : {c.charts->moneyLeftChart(), c.charts->endEstatesChart()}) {
            QStringList labels;
            for (QLegendMarker* marker : view->chart()->legend()->markers())
                if (marker->isVisible()) labels << marker->label();
            QCOMPARE(labels, (QStringList{chart_mode_name(0), chart_mode_name(1), chart_mode_name(2)}));
        }
    }

    // The window follows the current single run: each run refreshes it;
    // a batch run, New, Open and the input form clear it; a failed run keeps
    // the earlier run, which is still current.
    void follows_the_current_single_run() {
        Charted c;
        auto median_start = [&](int mode) {
            return series_named<QLineSeries>(c.charts->estateChart(mode), "Median")->at(0).y();
        };
        auto run = [&](float stash) {
            varied_plan(stash);
            c.main.command(CMD_RUN);
            c.main.waitForWork();
            return c.charts->showsCharts() && chart_figures().current &&
                   median_start(0) == double(chart_figures().years.front().quantile[0][3]);
        };

        QVERIFY(run(900000));
        const double first = median_start(0);
        QVERIFY(run(1800000));
        QVERIFY(median_start(0) != first);  // refreshed, not a stale chart

        c.main.command(CMD_BATCH_RUN);

        c.main.waitForWork();
        QCOMPARE(int(SimRun), 2);
        QVERIFY(!c.charts->showsCharts());
        QCOMPARE(c.charts->note(), QString(NoRun));
        QVERIFY(!chart_figures().current);

        QVERIFY(run(900000));
        c.main.command(CMD_NEW);
        QVERIFY(!c.charts->showsCharts());

        QVERIFY(run(900000));
        chooser_queue_path(QString());  // Open, cancelled
        c.main.command(CMD_OPEN);
        QVERIFY(!c.charts->showsCharts());

        QVERIFY(run(900000));
        const QString plan = QDir(dir_.path()).filePath("plan.ini");
        QVERIFY(save_params(QFile::encodeName(plan).constData()) == 0);
        chooser_queue_path(plan);
        c.main.command(CMD_OPEN);
        QCOMPARE(QString(srcfile), plan);
        QVERIFY(!c.charts->showsCharts());

        QVERIFY(run(900000));
        QTimer::singleShot(0, [] {
            if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dlg->reject();
        });
        c.main.command(CMD_INPUT);
        QVERIFY(!c.charts->showsCharts());

        // A run that fails leaves the earlier one current, and its charts.
        QVERIFY(run(900000));
        const double kept = median_start(2);
        params.num_sims = 0;
        c.main.command(CMD_RUN);
        c.main.waitForWork();
        QCOMPARE(int(SimRun), 1);
        QVERIFY(c.charts->showsCharts());
        QCOMPARE(median_start(2), kept);

        // Saving the results sorts them in place; the charts stay as they were.
        params.num_sims = 500;
        QVERIFY(run(900000));
        std::strcpy(srcfile, QFile::encodeName(plan).constData());
        const EstateBuckets ends = chart_figures().ends;
        QTimer::singleShot(0, [] {
            if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dlg->reject();
        });
        c.main.command(CMD_SAVE_RESULTS);
        QVERIFY(c.charts->showsCharts());
        for (int m = 0; m < 3; ++m) QCOMPARE(chart_figures().ends.trials[m], ends.trials[m]);
    }

    // Hovering a series shows the figures of the year or bucket under the
    // pointer, amounts as the program writes them.
    void hovering_shows_the_values() {
        Charted c;
        varied_plan(1200000);
        params.start_year = 2027;
        params.start_age = 62;
        c.main.command(CMD_RUN);
        c.main.waitForWork();
        const ChartFigures& f = chart_figures();
        const YearFigures& y = f.years[5];  // age 67

        emit series_named<QLineSeries>(c.charts->estateChart(1), "Median")->hovered(QPointF(67.3, 0), true);
        QString expected = "Age 67 (2032)\n" + chart_mode_name(1);
        const char* const labels[NQUANT] = {"5 %", "10 %", "25 %", "Median", "75 %", "90 %", "95 %"};
        for (int q = NQUANT - 1; q >= 0; --q) expected += QString("\n%1: %2").arg(labels[q], amount(y.quantile[1][q]));
        QCOMPARE(c.charts->lastTip(), expected);
        // While the pointer stays on the series, the tip follows it along.
        c.charts->resize(900, 560);
        c.charts->setView(ChartsWindow::EstateView);
        QVERIFY(QTest::qWaitForWindowExposed(c.charts));
        auto move_to_age = [&](int age) {
            QChartView* view = c.charts->estateChart(1);
            QAbstractSeries* median = series_named<QLineSeries>(view, "Median");
            const QPointF at = view->chart()->mapToPosition(QPointF(age, 0), median);
            const QPoint local = view->mapFromScene(view->chart()->mapToScene(at));
            QMouseEvent move(QEvent::MouseMove, local, view->viewport()->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &move);
        };
        move_to_age(80);
        QVERIFY2(c.charts->lastTip().startsWith("Age 80 (2045)\n" + chart_mode_name(1)),
                 qPrintable(c.charts->lastTip()));
        emit series_named<QLineSeries>(c.charts->estateChart(1), "Median")->hovered(QPointF(80, 0), false);
        move_to_age(90);  // no longer on the series: the tip stays as it was
        QVERIFY(c.charts->lastTip().startsWith("Age 80 (2045)"));

        // Asked for no one mode, the estate view lists each mode's figures.
        const QString all = c.charts->tipAt(ChartsWindow::EstateView, 67, ChartsWindow::AllModes);
        QVERIFY(all.contains(expected.section('\n', 1)));
        QCOMPARE(all.count("Median: "), 3);

        emit series_named<QLineSeries>(c.charts->moneyLeftChart(), chart_mode_name(0))
            ->hovered(QPointF(66.6, 50), true);
        expected = "Age 67 (2032)";
        for (int m = 0; m < 3; ++m)
            expected += QString("\n%1: %2 of 500 trials (%3 %)")
                            .arg(chart_mode_name(m))
                            .arg(y.above_zero[m])
                            .arg(y.above_zero_percent[m]);
        QCOMPARE(c.charts->lastTip(), expected);

        const EstateBuckets& b = f.ends;
        const uint32_t i = b.count / 2;
        emit series_named<QAreaSeries>(c.charts->endEstatesChart(), chart_mode_name(2))
            ->hovered(QPointF((b.edges[i] + b.edges[i + 1]) / 2, 1), true);
        expected = amount(b.edges[i]) + " to " + amount(b.edges[i + 1]);
        for (int m = 0; m < 3; ++m) expected += QString("\n%1: %2 trials").arg(chart_mode_name(m)).arg(b.trials[m][i]);
        QCOMPARE(c.charts->lastTip(), expected);
    }

    void amounts_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "$0";
        QTest::newRow("cents are cut") << 1234567.99 << "$1,234,567";
        QTest::newRow("below zero") << -24000.0 << "-$24,000";
        QTest::newRow("largest 32-bit") << 2147483647.0 << "$2,147,483,647";
        QTest::newRow("beyond 32 bits") << 3.0e9 << "$3,000,000,000";
        QTest::newRow("beyond 32 bits, below zero") << -5.0e10 << "-$50,000,000,000";
    }
    void amounts() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(chart_amount(value), text);
    }

    // Each view saves as a PNG and an SVG that read back, and copies to the
    // clipboard; the file is chosen through the chooser, next to the plan.
    void export_each_view_data() {
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::newRow("estate, side by side") << 0 << int(ChartsWindow::AllModes) << "estate-by-age";
        QTest::newRow("estate, mode 1") << 0 << 1 << "estate-by-age";
        QTest::newRow("money left") << 1 << 0 << "money-left";
        QTest::newRow("end estates") << 2 << 0 << "end-estates";
    }
    void export_each_view() {
        QFETCH(int, view);
        QFETCH(int, mode);
        QFETCH(QString, name);
        std::strcpy(srcfile, QFile::encodeName(QDir(dir_.path()).filePath("plan.ini")).constData());
        Charted c;
        c.main.command(CMD_RUN);
        c.main.waitForWork();
        c.charts->resize(900, 560);
        QVERIFY(QTest::qWaitForWindowExposed(c.charts));
        c.charts->setView(view);
        c.charts->setEstateMode(mode);
        const QPixmap shown = c.charts->picture(view);
        QVERIFY(!shown.isNull());

        const QString png = QDir(dir_.path()).filePath(name + "-test.png");
        const QString svg = QDir(dir_.path()).filePath(name + "-test.svg");
        QFile::remove(png);
        QFile::remove(svg);
        chooser_queue_path(png);
        c.charts->findChild<QPushButton*>("png")->click();
        chooser_queue_path(svg);
        c.charts->findChild<QPushButton*>("svg")->click();
        QVERIFY2(msg_shown().empty(), qPrintable(shown_texts().join("|")));
        QCOMPARE(chooser_requests().size(), size_t(2));
        QCOMPARE(chooser_requests()[0].proposed, QDir(dir_.path()).filePath(name + ".png"));
        QCOMPARE(chooser_requests()[0].filter, QString("PNG pictures (*.png)"));
        QCOMPARE(chooser_requests()[1].proposed, QDir(dir_.path()).filePath(name + ".svg"));

        QImage image;
        QVERIFY(image.load(png, "PNG"));
        QCOMPARE(image.size(), shown.size());
        QSvgRenderer drawing(svg);
        QVERIFY(drawing.isValid());
        QCOMPARE(drawing.viewBox().size(), shown.size() / shown.devicePixelRatio());

        c.charts->findChild<QPushButton*>("copy")->click();
        QCOMPARE(QGuiApplication::clipboard()->image().size(), shown.size());
    }

    // A history run's Periods view: one line per period holding the engine's
    // estates of that period, the periods that ran out in the warning colour
    // above the rest, the median period on top, each line's tooltip naming its
    // first calendar year, and each mode's worst and best starting years.
    void periods_view() {
        Charted c;  // the main window sets the plan to its defaults first
        QCOMPARE(int(read_params(KV_EXAMPLES_DIR "/history-65.ini", 1)), 0);
        params.start_amount = 900000;  // some periods run out
        c.main.command(CMD_RUN);
        c.main.waitForWork();
        QVERIFY(c.charts->periodsOffered());
        std::vector<YearFigures> years;
        TrialEstates e;
        QCOMPARE(run_sims_years(&years, &e), 0);
        // us-returns.csv holds 1928 to 2024 (97 years); ages 65 to 95 are 31: 67 periods.
        QCOMPARE(e.trials, 67u);
        QCOMPARE(e.years, 31u);
        c.charts->setView(ChartsWindow::PeriodsView);
        QCOMPARE(c.charts->view(), int(ChartsWindow::PeriodsView));
        const uint32_t last = e.years - 1;
        QStringList summary;
        int failed_total = 0;
        for (int mode = 0; mode < 3; ++mode) {
            c.charts->setPeriodsMode(mode);
            std::vector<std::pair<float, uint32_t>> ends;
            for (uint32_t t = 0; t < e.trials; ++t) ends.push_back({e.at(t, last, mode), t});
            std::stable_sort(ends.begin(), ends.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            const uint32_t median = ends[ends.size() / 2].second;
            QList<QLineSeries*> lines;
            for (QAbstractSeries* s : c.charts->periodsChart()->chart()->series())
                if (s->property("trial").isValid()) lines << qobject_cast<QLineSeries*>(s);
            QCOMPARE(lines.size(), qsizetype(e.trials));
            bool seen_failed = false;
            std::vector<bool> drawn(e.trials);
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const uint32_t t = lines[i]->property("trial").toUInt();
                QVERIFY(t < e.trials && !drawn[t]);
                drawn[t] = true;
                QCOMPARE(lines[i]->count(), qsizetype(e.years));
                for (uint32_t y = 0; y < e.years; ++y) {
                    QCOMPARE(lines[i]->at(y).x(), double(65 + y));
                    COMPARE_BITS(lines[i]->at(y).y(), double(e.at(t, y, mode)));
                }
                const bool failed = e.at(t, last, mode) <= 0;
                const bool is_median = t == median;
                // The median period last, those that ran out after all the rest.
                QCOMPARE(is_median, i == lines.size() - 1);
                if (!is_median) {
                    QCOMPARE(lines[i]->pen().color() == QColor(214, 39, 40), failed);
                    QVERIFY(!seen_failed || failed);
                    seen_failed = seen_failed || failed;
                    failed_total += failed;
                } else {
                    QVERIFY(lines[i]->pen().widthF() > 2 * lines[0]->pen().widthF());
                }
                QVERIFY(c.charts->periodTip(int(t)).startsWith(QString("Period starting %1 ").arg(1928 + t)));
            }
            // Above, the years of history the median period lived through,
            // not the plan's own calendar years.
            QValueAxis* years = nullptr;
            for (QAbstractAxis* axis : c.charts->periodsChart()->chart()->axes(Qt::Horizontal))
                if (axis->objectName() == "year_axis") years = qobject_cast<QValueAxis*>(axis);
            QVERIFY(years);
            QCOMPARE(years->min(), double(1928 + median));
            QCOMPARE(years->max(), double(1928 + median + last));
            QCOMPARE(years->titleText(), QString("Year of history, median period (from %1)").arg(1928 + median));
            uint32_t worst = 0, best = 0;
            for (uint32_t t = 0; t < e.trials; ++t) {
                if (e.at(t, last, mode) < e.at(worst, last, mode)) worst = t;
                if (e.at(t, last, mode) > e.at(best, last, mode)) best = t;
            }
            summary << QString("Mode %1: worst start %2, end estate %3; best start %4, end estate %5")
                           .arg(mode)
                           .arg(1928 + worst)
                           .arg(chart_amount(e.at(worst, last, mode)))
                           .arg(1928 + best)
                           .arg(chart_amount(e.at(best, last, mode)));
        }
        QVERIFY(failed_total > 0);  // the warning colour was put to the test
        QCOMPARE(c.charts->periodsSummary(), summary.join('\n'));

        // Exported as the other views are.
        c.charts->resize(900, 560);
        QVERIFY(QTest::qWaitForWindowExposed(c.charts));
        const QPixmap shown = c.charts->picture(ChartsWindow::PeriodsView);
        const QString png = QDir(dir_.path()).filePath("periods-test.png");
        const QString svg = QDir(dir_.path()).filePath("periods-test.svg");
        QVERIFY(c.charts->savePng(ChartsWindow::PeriodsView, png));
        QVERIFY(c.charts->saveSvg(ChartsWindow::PeriodsView, svg));
        QImage image;
        QVERIFY(image.load(png, "PNG"));
        QCOMPARE(image.size(), shown.size());
        QVERIFY(QSvgRenderer(svg).isValid());
        c.charts->findChild<QPushButton*>("copy")->click();
        QCOMPARE(QGuiApplication::clipboard()->image().size(), shown.size());

        // A run of the uniform model offers no Periods view.
        init_params();
        varied_plan(900000);
        c.main.command(CMD_RUN);
        c.main.waitForWork();
        QVERIFY(c.charts->showsCharts());
        QVERIFY(!c.charts->periodsOffered());
        QVERIFY(!c.charts->findChild<QTabWidget*>("views")->isTabVisible(ChartsWindow::PeriodsView));
        QVERIFY(c.charts->view() != int(ChartsWindow::PeriodsView));
        c.charts->setView(ChartsWindow::PeriodsView);
        QVERIFY(c.charts->view() != int(ChartsWindow::PeriodsView));
    }

    // A cancelled choice writes nothing; a file that cannot be written is
    // named with the reason, and an earlier file of that name stays whole.
    void export_cancelled_or_failing() {
        Charted c;
        c.main.command(CMD_RUN);
        c.main.waitForWork();
        chooser_queue_path(QString());
        c.charts->findChild<QPushButton*>("png")->click();
        QVERIFY(msg_shown().empty());

        const QString missing = QDir(dir_.path()).filePath("no-such-folder/chart.png");
        chooser_queue_path(missing);
        c.charts->findChild<QPushButton*>("png")->click();
        QCOMPARE(msg_shown().size(), size_t(1));
        QVERIFY(msg_shown()[0].text.startsWith("The chart could not be saved to \"" +
                                               QDir::toNativeSeparators(missing) + "\".\n"));
        QCOMPARE(msg_shown()[0].caption, QString(MainWinName));
        QVERIFY(!QFile::exists(missing));

        // A folder in the file's place cannot be replaced.
        const QString folder = QDir(dir_.path()).filePath("taken.svg");
        QVERIFY(QDir().mkpath(folder));
        chooser_queue_path(folder);
        c.charts->findChild<QPushButton*>("svg")->click();
        QCOMPARE(msg_shown().size(), size_t(2));
        QVERIFY(QFileInfo(folder).isDir());
    }
};

QTEST_MAIN(ChartsTest)
#include "charts_test.moc"
