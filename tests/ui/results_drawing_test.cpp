// results_drawing_test.cpp: what the results area draws in each state, as
// the exact list of texts and lines, and one rendered picture that shows the
// painter follows the list.
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QToolTip>
#include <QtTest>
#include <cstdio>
#include <cstring>

#include "Simulation.h"
#include "gooey.h"
#include "mainwindow.h"
#include "msgbox.h"
#include "paint.h"
#include "params.h"

namespace {

// The drawing is built from global state, so this puts back the parts the tests change most.
// SimRun = 0 selects the state with nothing run, and the cleared summaries and batch results make
// each rate 0 until a test fills them in. One CPI and one column is the smallest grid: five cells,
// one for each row.
void reset_results() {
    init_params();
    SimRun = 0;
    std::memset(summaries, 0, sizeof summaries);
    results_nstrategies = 0;
    std::memset(batch_results, 0, sizeof batch_results);
    nbatchc = 1;
    nbatchs = 1;
}

void set_label(BatchCell& cell, int year, int age, double cpi, bool ssi) {
    std::snprintf(cell.label, sizeof cell.label, "Retire in %4d, Age %2d, CPI %5.2f%%, %cSSI", year, age, cpi,
                  ssi ? '+' : '-');
}

// Keeps the records in drawing order, so a comparison also fails when the right items are drawn in
// the wrong order.
QStringList described(const std::vector<DrawOp>& ops) {
    QStringList lines;
    for (const DrawOp& op : ops) lines << QString::fromStdString(describe(op));
    return lines;
}

// Compares line by line, so that a failure names the first record that differs.
void compare_drawing(const QStringList& got, const QStringList& want) {
    // Runs only to the end of the shorter list, so neither index can go out of range.
    for (int i = 0; i < qMin(got.size(), want.size()); ++i)
        QVERIFY2(got[i] == want[i], qPrintable(QString("record %1: got %2, want %3").arg(i).arg(got[i], want[i])));
    // Reached only when the common part agrees, and catches records missing or added at the end.
    // The check macros return from this helper and not from the calling test, so callers use it as
    // their last step.
    QCOMPARE(got.size(), want.size());
}

// An unreadable file gives one line with its path, which then shows up in the failed comparison
// instead of an empty list. Empty lines at the end are dropped, because splitting after the final
// newline leaves one that matches no record.
QStringList expected_file(const QString& name) {
    QFile f(QString(KV_TEST_DATA) + "/ui/" + name);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {"<cannot read " + f.fileName() + ">"};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Pixels of exactly `rgb` inside `area`.
int count_pixels(const QImage& image, const QRect& area, QRgb rgb) {
    // Both loops include the far edge, since bottom() and right() of a QRect are the last pixels
    // inside it. The mask drops the alpha byte, so only red, green and blue count. The area must
    // lie within the image.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF)) ++n;
    return n;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data supplies the rows for
// the slot without that ending, which then runs once for each row.
class ResultsDrawingTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the counts or grid sizes of the one before.
    void init() { reset_results(); }

    void nothing_run_yet() {
        compare_drawing(described(results_drawing()), {"text 50 42 #000000 \"Simulation Not Run Yet\""});
    }

    // Each row gives the number of trials, the successes of modes 0 to 2 and the exact lines
    // expected. The rows fix the rounding (always down), the colour border (green from 80) and the
    // column widths.
    void single_run_data() {
        QTest::addColumn<uint32_t>("sims");
        QTest::addColumn<QList<uint32_t>>("successes");
        QTest::addColumn<QStringList>("lines");  // the three mode lines
        // 399 of 500 is 79.8 %, which is cut to 79 and so drawn in red; 400 of 500 is exactly 80
        // and green. Rounding to nearest would turn the third line green.
        QTest::newRow("90, 80 and 79 percent")
            << 500u << QList<uint32_t>{450, 400, 399}
            << QStringList{"text 50 62 #008000 \"Mode 0:   450 of   500 successes for  90% success rate.\"",
                           "text 50 82 #008000 \"Mode 1:   400 of   500 successes for  80% success rate.\"",
                           "text 50 102 #FF0000 \"Mode 2:   399 of   500 successes for  79% success rate.\""};
        // 999 of 1000 is 99.9 % but reads 99, so 100 % appears only when every trial succeeded.
        QTest::newRow("all and none")
            << 1000u << QList<uint32_t>{1000, 0, 999}
            << QStringList{"text 50 62 #008000 \"Mode 0:  1000 of  1000 successes for 100% success rate.\"",
                           "text 50 82 #FF0000 \"Mode 1:     0 of  1000 successes for   0% success rate.\"",
                           "text 50 102 #008000 \"Mode 2:   999 of  1000 successes for  99% success rate.\""};
        // Counts are padded to five places but never cut, so seven digits widen the line. 1579999
        // of 2000000 is 78.99995 %, which must read 78 although it is one success short of 79.
        QTest::newRow("counts wider than five places")
            << 2000000u << QList<uint32_t>{1999999, 1580000, 1579999}
            << QStringList{"text 50 62 #008000 \"Mode 0: 1999999 of 2000000 successes for  99% success rate.\"",
                           "text 50 82 #FF0000 \"Mode 1: 1580000 of 2000000 successes for  79% success rate.\"",
                           "text 50 102 #FF0000 \"Mode 2: 1579999 of 2000000 successes for  78% success rate.\""};
        // successes * 100 passes 2^32 here; the rate must not wrap around.
        QTest::newRow("a count whose hundredfold passes 32 bits")
            << 50000000u << QList<uint32_t>{45000000, 43000000, 0}
            << QStringList{"text 50 62 #008000 \"Mode 0: 45000000 of 50000000 successes for  90% success rate.\"",
                           "text 50 82 #008000 \"Mode 1: 43000000 of 50000000 successes for  86% success rate.\"",
                           "text 50 102 #FF0000 \"Mode 2:     0 of 50000000 successes for   0% success rate.\""};
        // With 0 trials the rate cannot be computed by dividing, so the expected result is a fixed
        // 0 %, in red like other rates below 80.
        QTest::newRow("no trials: no division, rate 0")
            << 0u << QList<uint32_t>{0, 0, 0}
            << QStringList{"text 50 62 #FF0000 \"Mode 0:     0 of     0 successes for   0% success rate.\"",
                           "text 50 82 #FF0000 \"Mode 1:     0 of     0 successes for   0% success rate.\"",
                           "text 50 102 #FF0000 \"Mode 2:     0 of     0 successes for   0% success rate.\""};
    }
    // The heading is the same for each row, so it is added here and the rows hold only the three
    // mode lines. The types named in QFETCH must be those given to addColumn.
    void single_run() {
        QFETCH(uint32_t, sims);
        QFETCH(QList<uint32_t>, successes);
        QFETCH(QStringList, lines);
        SimRun = 1;
        params.num_sims = sims;
        for (int m = 0; m < 3; ++m) summaries[m].successes = successes[m];
        compare_drawing(described(results_drawing()),
                        QStringList{"text 50 42 #000000 \"Single Simulation Summary:\""} + lines);
    }

    // The strategy modes follow mode 2, each with its name, and push the
    // lines below them down.
    void single_run_with_strategies() {
        SimRun = 1;
        params.num_sims = 1000;
        for (int m = 0; m < 3; ++m) summaries[m].successes = 900;
        results_nstrategies = 2;
        results_strategies[0] = STRATEGY_VPW;
        results_strategies[1] = STRATEGY_GUARDRAILS;
        // 1000 of 1000 gives 100 % in green; 795 of 1000 is 79.5 %, cut to 79 and red. The
        // strategy lines follow the same rounding and colour rule as the three modes.
        strategy_summaries[0].successes = 1000;
        strategy_summaries[1].successes = 795;
        params.cat1_expense_amount_max = 1000;
        // An amount above zero that runs to age 70 makes the cash flow line appear, counted as one
        // income. It stands at y = 162, 20 below the last strategy line at 142, which shows that
        // the strategies moved it down.
        params.flow[0].amount = 5000;
        params.flow[0].to_age = 70;
        // The list is taken while the two strategies are still set, and only then is their number
        // put back to 0.
        const QStringList got = described(results_drawing());
        results_nstrategies = 0;
        // Skips the heading and the lines of modes 0 to 2, which single_run checks.
        compare_drawing(got.mid(4),
                        {"text 50 122 #008000 \"Mode 3:  1000 of  1000 successes for 100% success rate. (vpw)\"",
                         "text 50 142 #FF0000 \"Mode 4:   795 of  1000 successes for  79% success rate. "
                         "(guardrails)\"",
                         "text 50 162 #000000 \"Cash flows: 1 income\""});
    }

    // Whole grids against files that list every record.
    void batch_grid_data() {
        // The expected file is named after CPIs by columns: 2x2 means 5 * 2 * 2 = 20 cells, 1x1
        // means 5. With a single column, soc_sec_use decides whether its labels say +SSI or -SSI.
        QTest::addColumn<bool>("alt_cpi");
        QTest::addColumn<bool>("both_ssis");
        QTest::addColumn<bool>("soc_sec_use");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two CPIs, with and without social security") << true << true << false << "batch-2x2.txt";
        QTest::newRow("one CPI, social security on") << false << false << true << "batch-1x1-ssi.txt";
        QTest::newRow("one CPI, social security off") << false << false << false << "batch-1x1-nossi.txt";
        QTest::newRow("two CPIs, one column") << true << false << false << "batch-2x1.txt";
    }
    void batch_grid() {
        QFETCH(bool, alt_cpi);
        QFETCH(bool, both_ssis);
        QFETCH(bool, soc_sec_use);
        QFETCH(QString, expected);
        SimRun = 2;
        BatchDat.BothSSIs = both_ssis;
        params.soc_sec_use = soc_sec_use;
        // The two counts must agree with the flags, since together they fix how many cells are
        // filled below and where each one belongs.
        nbatchc = alt_cpi ? 2 : 1;
        nbatchs = both_ssis ? 2 : 1;
        // Cells in the batch run's order; rates that step through the
        // green/red border (79 red, 80 green).
        int cell = 0;
        // The column changes fastest, then the CPI, then the year, so a cell's index is (r *
        // nbatchc + k) * nbatchs + s. In the 2x2 grid, r = 1, k = 0, s = 1 is cell 5.
        for (int r = 0; r < 5; ++r)
            for (int k = 0; k < nbatchc; ++k)
                for (int s = 0; s < nbatchs; ++s, ++cell) {
                    // With two columns the left one is without social security and the right one
                    // with it.
                    const bool ssi = both_ssis ? s == 1 : soc_sec_use;
                    set_label(batch_results[cell], 2028 + r, 63 + r, k == 0 ? 3.0 : 4.25, ssi);
                    // Cell 2 gives mode 0 a rate of 79 and cell 3 gives it 80, so the two colours
                    // meet in neighbouring cells. The remainder keeps rates within 0 to 100: cell
                    // 10, mode 2 is 77 + 10 + 14 = 101, which becomes 0.
                    for (int m = 0; m < 3; ++m)
                        batch_results[cell].success_rate[m] = static_cast<unsigned char>((77 + cell + m * 7) % 101);
                }
        compare_drawing(described(results_drawing()), expected_file(expected));
    }

    // The three pieces of a row's first label, also when a value is wider
    // than the usual layout.
    void batch_label_pieces_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("age");
        QTest::addColumn<double>("cpi");
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("age_text");
        QTest::addColumn<QString>("cpi_text");
        QTest::newRow("usual") << 2030 << 65 << 3.0 << "Retire in 2030"
                               << "Age 65"
                               << "3.00%";
        // The age keeps its padding, so two blanks stand before the 7, while the blank that pads
        // 0.50 to five places is not drawn.
        QTest::newRow("one-digit age") << 2030 << 7 << 0.5 << "Retire in 2030"
                                       << "Age  7"
                                       << "0.50%";
        // 12.50 fills all five places, so here no blank stands between "CPI" and the number.
        QTest::newRow("rate of ten or more") << 2030 << 65 << 12.5 << "Retire in 2030"
                                             << "Age 65"
                                             << "12.50%";
        // The year is one character wider than usual and so is the age, so the CPI starts two
        // characters further right. Cutting the label at fixed positions would give wrong pieces.
        QTest::newRow("five-digit year, three-digit age") << 12030 << 105 << 2.0 << "Retire in 12030"
                                                          << "Age 105"
                                                          << "2.00%";
    }
    void batch_label_pieces() {
        QFETCH(int, year);
        QFETCH(int, age);
        QFETCH(double, cpi);
        QFETCH(QString, when);
        QFETCH(QString, age_text);
        QFETCH(QString, cpi_text);
        SimRun = 2;
        // With one CPI and one column the grid has five cells. All get the same label, though only
        // the first row is looked at.
        for (int r = 0; r < 5; ++r) set_label(batch_results[r], year, age, cpi, false);
        const std::vector<DrawOp> ops = results_drawing();
        // Finds the first text placed at exactly this corner. If there is none, the marker it
        // returns makes the comparison show that the piece is missing.
        auto text_at = [&](int x, int y) {
            for (const DrawOp& op : ops)
                if (op.kind == DrawOp::Text && op.x == x && op.y == y) return QString::fromStdString(op.text);
            return QString("<nothing>");
        };
        QCOMPARE(text_at(50, 62), when);
        QCOMPARE(text_at(50, 82), age_text);
        QCOMPARE(text_at(180, 82), cpi_text);
    }

    // Hovering over a mode's line, in a single run's summary or a grid cell,
    // shows what the mode does; anywhere else shows no tooltip. (The drawing
    // itself is the exact list checked above.)
    void mode_tooltips() {
        msg_set_headless(true);
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ResultsView* view = w.resultsView();
        // The areas that react to the mouse depend on text widths, so they are measured in the
        // view's own font.
        const QFontMetrics fm(view->font());
        const QString meaning[3] = {
            "Mode 0 (normal) spends the full amounts every year.",
            "Mode 1 (integrated) spends between the least and the full amounts, as the year's return allows.",
            "Mode 2 (cache) keeps two years of spending in a cash reserve that the returns refill.",
        };
        // Mismatches are collected and checked once at the end, so one run lists all the wrong
        // positions rather than stopping at the first.
        QStringList wrong;
        auto expect_tip = [&](int x, int y, const QString& tip) {
            const QString got = view->toolTipAt(QPoint(x, y));
            if (got != tip) wrong << QString("(%1, %2): \"%3\"").arg(x).arg(y).arg(got);
        };
        // A line's corners and middle tell its mode; just outside it, nothing.
        auto expect_line = [&](int x, int y, const QString& text, int m) {
            // The last pixel inside is at x + width - 1, and x + width is already outside. Testing
            // both sides of each edge catches an area that is one pixel too wide or too narrow.
            const int width = fm.horizontalAdvance(text), height = fm.height();
            expect_tip(x, y, meaning[m]);
            expect_tip(x + width / 2, y + height / 2, meaning[m]);
            expect_tip(x + width - 1, y + height - 1, meaning[m]);
            expect_tip(x - 1, y + height / 2, "");
            expect_tip(x + width, y + height / 2, "");
        };

        SimRun = 0;
        // The point lies on the text shown before a run, which belongs to no mode.
        expect_tip(60, 48, "");

        SimRun = 1;
        params.num_sims = 500;
        for (int m = 0; m < 3; ++m) summaries[m].successes = 100u * uint32_t(m + 2);
        // Record 0 is the heading, so mode m is record 1 + m. Its drawn text is used for
        // measuring, because the width changes with the counts.
        for (int m = 0; m < 3; ++m)
            expect_line(50, 62 + 20 * m, QString::fromStdString(results_drawing()[size_t(1 + m)].text), m);
        expect_tip(60, 48, "");  // the heading

        SimRun = 2;
        BatchDat.BothSSIs = true;
        nbatchc = nbatchs = 2;
        // Four cells make up one year, hence cell / 4, and odd cells are the ones with social
        // security. The rates differ from cell to cell: cell 19 gets 95, 96 and 97.
        for (int cell = 0; cell < NBATCH; ++cell) {
            set_label(batch_results[cell], 2028 + cell / 4, 63 + cell / 4, 3.0, cell % 2 == 1);
            for (int m = 0; m < 3; ++m) batch_results[cell].success_rate[m] = static_cast<unsigned char>(cell * 5 + m);
        }
        for (int r = 0; r < 5; ++r)
            for (int k = 0; k < 2; ++k)
                for (int s = 0; s < 2; ++s)
                    for (int m = 0; m < 3; ++m) {
                        const int rate = batch_results[(r * 2 + k) * 2 + s].success_rate[m];
                        // A year takes 120 pixels, each CPI half of that, and each mode 20. For r
                        // = 1, k = 1, m = 2 the line starts at y = 60 + 120 + 60 + 2 + 40 = 282.
                        // The text has to match the drawn one, with the rate padded to three
                        // places, or the edges would be measured wrongly.
                        expect_line(240 + 65 * s, 60 + 120 * r + 60 * k + 2 + 20 * m,
                                    QString("%1: %2%").arg(m).arg(rate, 3), m);
                    }
        expect_tip(60, 64, "");   // "Retire in 2028"
        expect_tip(185, 84, "");  // the CPI
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));

        // The window's own tooltip event shows it.
        SimRun = 1;
        // Mode 1's line starts at (50, 82), so this point is inside it.
        const QPoint on_mode1(60, 85);
        QHelpEvent hover(QEvent::ToolTip, on_mode1, view->mapToGlobal(on_mode1));
        QApplication::sendEvent(view, &hover);
        // Showing and hiding may take a moment, so both are polled rather than checked once.
        QTRY_COMPARE(QToolTip::text(), meaning[1]);
        QHelpEvent away(QEvent::ToolTip, QPoint(5, 5), view->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(view, &away);
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // The painter puts the texts where the list says, in its colours, on the
    // text background, and the lines in black.
    void rendered_picture() {
        msg_set_headless(true);
        MainWindow w;
        QFont font = w.resultsView()->font();
        font.setStyleStrategy(QFont::NoAntialias);  // exact colours, no blending
        // Set before the window is shown, and the same font is measured below, so the boxes fit
        // what is painted.
        w.resultsView()->setFont(font);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QFontMetrics fm(font);

        SimRun = 1;
        params.num_sims = 500;
        // 450, 399 and 400 of 500 are 90, 79 and 80 %. The red line stands between two green ones,
        // so a colour carried over from one line to the next would be found in the wrong box.
        summaries[0].successes = 450;  // green
        summaries[1].successes = 399;  // red
        summaries[2].successes = 400;  // green
        const std::vector<DrawOp> ops = results_drawing();
        const QImage image = w.resultsView()->grab().toImage();
        // A point away from all texts shows the plain background of the area, a lighter grey than
        // the one behind the texts.
        QCOMPARE(QColor(image.pixel(5, 5)), QColor(200, 200, 200));
        for (int m = 0; m < 3; ++m) {
            const DrawOp& op = ops[size_t(1 + m)];
            const QRect box(op.x, op.y, fm.horizontalAdvance(QString::fromStdString(op.text)), fm.height());
            const int green = count_pixels(image, box, qRgb(0, 128, 0));
            const int red = count_pixels(image, box, qRgb(255, 0, 0));
            // The number of coloured pixels depends on the font, so 50 only proves that text was
            // painted. The other colour must be absent altogether.
            QVERIFY2(m == 1 ? red > 50 && green == 0 : green > 50 && red == 0,
                     qPrintable(QString("mode %1: %2 green, %3 red").arg(m).arg(green).arg(red)));
            // More pixels than one row of the box can hold, so the text background is an area and
            // not just a line.
            QVERIFY(count_pixels(image, box, qRgb(190, 190, 190)) > box.width());
            // Nothing of the text above or left of its corner.
            QCOMPARE(count_pixels(image, QRect(op.x - 3, op.y - 1, 3, 1), qRgb(200, 200, 200)), 3);
        }

        SimRun = 2;
        // The rates are left at the 0 set by reset_results, which the colour checks below rely on.
        for (int r = 0; r < 5; ++r) set_label(batch_results[r], 2028 + r, 63 + r, 2.0, false);
        const QImage grid = w.resultsView()->grab().toImage();
        // Points on the grid's lines, each of which must be pure black. (300, 120) is on the line
        // that halves the first row, which does not reach as far left as x = 100.
        for (const QPoint& p : {QPoint(40, 300), QPoint(200, 60), QPoint(295, 640), QPoint(364, 660), QPoint(300, 120)})
            QVERIFY2(QColor(grid.pixel(p)) == QColor(Qt::black), qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
        // Left of the half-row line nothing is drawn.
        QCOMPARE(QColor(grid.pixel(100, 120)), QColor(200, 200, 200));
        // Every rate is 0 %: red, and no green anywhere.
        QVERIFY(count_pixels(grid, QRect(240, 62, 60, 60), qRgb(255, 0, 0)) > 50);
        QCOMPARE(count_pixels(grid, grid.rect(), qRgb(0, 128, 0)), 0);
    }
};

// MainWindow is a widget, so the tests need the full QApplication that this macro creates. The moc
// file is included last because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(ResultsDrawingTest)
#include "results_drawing_test.moc"
