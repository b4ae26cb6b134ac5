// long_work_test.cpp: runs and batches off the window's thread: the window
// keeps painting what it showed, the commands that touch the records wait,
// a progress dialog follows after half a second, and its Cancel or closing the
// window stops the work with every record as it was.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <cstring>
#include <vector>

#include "Simulation.h"
#include "crt.h"
#include "dlg_support.h"
#include "gooey.h"
#include "mainwindow.h"
#include "msgbox.h"
#include "params.h"

namespace {

// Everything a run or a batch may write, taken whole so that a test can tell
// that nothing changed at all.
struct Records {
    std::vector<unsigned char> params_bytes, batch_params, results_bytes, summaries_bytes, batch_bytes;
    uint32_t trials;
    unsigned char grid_c, grid_s, simrun;
    uint32_t generator;

    static Records take() {
        auto bytes = [](const void* p, size_t n) {
            const auto* b = static_cast<const unsigned char*>(p);
            return std::vector<unsigned char>(b, b + n);
        };
        Records r;
        r.params_bytes = bytes(&params, sizeof params);
        r.batch_params = bytes(&BatchDat, sizeof BatchDat);
        r.results_bytes = bytes(results, num_results * sizeof(SimResult));
        r.trials = num_results;
        r.summaries_bytes = bytes(summaries, sizeof summaries);
        r.batch_bytes = bytes(batch_results, sizeof batch_results);
        r.grid_c = nbatchc;
        r.grid_s = nbatchs;
        r.simrun = SimRun;
        r.generator = crt_rand_state();
        return r;
    }
    bool operator==(const Records&) const = default;
    QString diff(const Records& o) const {
        QStringList d;
        if (params_bytes != o.params_bytes) d << "params";
        if (batch_params != o.batch_params) d << "BatchDat";
        if (results_bytes != o.results_bytes) d << "results";
        if (summaries_bytes != o.summaries_bytes) d << "summaries";
        if (batch_bytes != o.batch_bytes) d << "batch_results";
        if (trials != o.trials) d << "num_results";
        if (grid_c != o.grid_c || grid_s != o.grid_s) d << "grid shape";
        if (simrun != o.simrun) d << "SimRun";
        if (generator != o.generator) d << "generator";
        return d.join(", ");
    }
};

// The state every test starts from: a finished small single run on screen,
// and a batch grid left from an earlier batch.
void small_run_on_screen() {
    init_params();
    std::memset(Perror, 0, sizeof Perror);
    std::memset(Berror, 0, sizeof Berror);
    srcfile[0] = '\0';
    params.num_sims = 40;
    params.mkt_return_avg1 = params.mkt_return_avg2 = params.mkt_return_avg3 = 5;
    params.mkt_return_range1 = params.mkt_return_range2 = params.mkt_return_range3 = 15;
    params.cat1_expense_amount_min = 3;
    params.cat1_expense_amount_max = 6;
    QCOMPARE(run_sims(), 0);
    std::strcpy(batch_results[0].label, "Retire in 2026, Age 63, CPI  3.00%, -SSI");
    batch_results[0].success_rate[1] = 55;
    SimRun = 1;
    msg_clear_shown();
    crt_clear_error();
}

// Work that lasts seconds on a fast machine too, so that a cancel always finds
// it under way: four million trials to age 120, in a run or in each batch
// cell, with stashes that keep every trial alive to its last year (a batch
// cell of the default zero stash fails every trial in its first year and is
// over in a moment).
void make_plan_large(int) {
    params.end_age = 120;
    params.num_sims = 4000000;
    params.start_amount = 1e8f;
    for (float* stash : {&BatchDat.Batch_Stash0, &BatchDat.Batch_Stash1, &BatchDat.Batch_Stash2, &BatchDat.Batch_Stash3,
                         &BatchDat.Batch_Stash4})
        *stash = 1e8f;
}

bool usable_while_working(int id) { return id == CMD_EXIT || id == CMD_HELP || id == CMD_ABOUT; }

// Every menu command is enabled when `idle`; while work is under way only
// exit, help and about are.
void verify_menu_state(const MainWindow& w, bool idle) {
    int commands = 0;
    for (QAction* action : w.findChildren<QAction*>()) {
        bool is_command = false;
        const int id = action->objectName().toInt(&is_command);
        // A recent-plan slot with no plan in it is hidden and cannot be chosen.
        if (!is_command || !action->isVisible()) continue;
        ++commands;
        QVERIFY2(action->isEnabled() == (idle || usable_while_working(id)),
                 qPrintable(action->objectName() + " " + action->text()));
    }
    QVERIFY(commands >= 13);
}

QImage shown(const MainWindow& w) { return w.resultsView()->grab().toImage(); }

}  // namespace

class LongWorkTest : public QObject {
    Q_OBJECT

private:
    CurrentTempDir dir_;

private slots:
    void initTestCase() {
        QVERIFY(dir_.enter());  // Batch.txt goes here
        msg_set_headless(true);
    }
    void cleanupTestCase() { dir_.leave(); }
    void init() { small_run_on_screen(); }

    void cancel_from_the_progress_dialog_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("escape");  // Escape on the dialog instead of its button
        QTest::newRow("single run, Cancel") << int(CMD_RUN) << false;
        QTest::newRow("batch, Cancel") << int(CMD_BATCH_RUN) << false;
        QTest::newRow("single run, Escape") << int(CMD_RUN) << true;
    }
    // A large run started from the menu: the command returns at once, the
    // window goes on painting the earlier results, the progress dialog shows
    // after half a second and moves; its Cancel stops the work with every
    // record, the display and the generator as they were.
    void cancel_from_the_progress_dialog() {
        QFETCH(int, id);
        QFETCH(bool, escape);
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        make_plan_large(id);
        const Records before = Records::take();
        const QImage before_image = shown(w);

        QElapsedTimer clock;
        clock.start();
        w.command(id);
        QVERIFY(w.busy());
        verify_menu_state(w, false);
        QPointer<QProgressDialog> dlg = w.progressDialog();
        QVERIFY(dlg);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(shown(w), before_image);

        QTRY_VERIFY_WITH_TIMEOUT(dlg && dlg->isVisible(), 20000);
        // Half a second, less the 5 % early that the toolkit's timers allow.
        QVERIFY2(clock.elapsed() >= 475, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(w.busy());  // the plan is far too large to be done yet
        QCOMPARE(dlg->windowModality(), Qt::NonModal);
        QTRY_VERIFY_WITH_TIMEOUT(dlg && dlg->value() > 0, 20000);
        QCOMPARE(shown(w), before_image);

        auto* cancel = dlg->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QString("Cancel"));
        if (escape)
            QTest::keyClick(dlg, Qt::Key_Escape);
        else
            QTest::mouseClick(cancel, Qt::LeftButton);
        w.waitForWork();

        QVERIFY(!w.busy());
        QCOMPARE(w.progressDialog(), nullptr);
        QCOMPARE(Records::take().diff(before), QString());
        QVERIFY(msg_shown().empty());
        QCOMPARE(w.repaintRequests(), 0);
        verify_menu_state(w, true);
        QCOMPARE(shown(w), before_image);
    }

    // While work is under way, a command that would touch the records does
    // nothing, from the menu or called directly; help and about still answer.
    void commands_wait_for_the_work() {
        MainWindow w;
        make_plan_large(CMD_RUN);
        const Records before = Records::take();
        QList<QUrl> opened;
        // A guide where help looks for it first, so that help opens it.
        QFile guide(dir_.filePath("Zelvaron Help.pdf"));
        QVERIFY(guide.open(QIODevice::WriteOnly));
        guide.close();
        MainWindow::setHelpOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });

        w.command(CMD_RUN);
        QVERIFY(w.busy());
        for (int id : {CMD_NEW, CMD_OPEN, CMD_SAVE, CMD_SAVE_AS, CMD_INPUT, CMD_RUN, CMD_SAVE_RESULTS, CMD_BATCH_INPUT,
                       CMD_BATCH_RUN, CMD_SAVE_BATCH}) {
            w.command(id);
            w.findChild<QAction*>(QString::number(id))->trigger();
        }
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(msg_shown().empty());
        w.command(CMD_HELP);
        w.command(CMD_ABOUT);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(msg_shown().size(), size_t(1));
        QCOMPARE(msg_shown()[0].caption, QString("About Kestrovanda"));
        QVERIFY(w.busy());

        w.progressDialog()->findChild<QPushButton*>()->click();
        w.waitForWork();
        MainWindow::setHelpOpener([](const QUrl&) { return true; });
        QVERIFY(guide.remove());
        QCOMPARE(Records::take().diff(before), QString());
        verify_menu_state(w, true);
    }

    // Closing the window during work cancels it and waits for it: when the
    // close returns, nothing runs any more and the records are as they were.
    void closing_cancels_the_work_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("by_exit");
        QTest::newRow("run, close box") << int(CMD_RUN) << false;
        QTest::newRow("batch, exit") << int(CMD_BATCH_RUN) << true;
    }
    void closing_cancels_the_work() {
        QFETCH(int, id);
        QFETCH(bool, by_exit);
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy closed(&w, &MainWindow::closed);
        make_plan_large(id);
        const Records before = Records::take();
        w.command(id);
        QVERIFY(w.busy());
        QTest::qWait(100);
        if (by_exit)
            w.command(CMD_EXIT);
        else
            w.close();
        QVERIFY(!w.busy());
        QCOMPARE(closed.count(), 1);
        QVERIFY(!w.isVisible());
        QCOMPARE(Records::take().diff(before), QString());
        QVERIFY(msg_shown().empty());
    }

    // A window destroyed while it works stops the work before it goes.
    void destroying_the_window_stops_the_work() {
        Records before;
        {
            MainWindow w;  // sets the defaults
            make_plan_large(CMD_RUN);
            before = Records::take();
            w.command(CMD_RUN);
            QVERIFY(w.busy());
        }
        QCOMPARE(Records::take().diff(before), QString());
        // The core takes new work again.
        MainWindow w;
        params.num_sims = 30;
        w.command(CMD_RUN);
        w.waitForWork();
        QCOMPARE(num_results, 30u);
        QCOMPARE(int(SimRun), 1);
    }
};

QTEST_MAIN(LongWorkTest)
#include "long_work_test.moc"
