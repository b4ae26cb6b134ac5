// dlg_solve_test.cpp: the "Solve" form: it shows the core's answers for every
// quantity, solves off the window's thread with the main window's commands
// waiting, refuses a target it cannot read, stops on Cancel or when closed,
// and "Use this value" puts the chosen answer into the plan.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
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
#include "solve.h"

namespace {

// A plan whose answers lie well inside every search range: a million dollars,
// returns of 5 % give or take 15, spending of 30,000 to 50,000 growing by 3 %.
void small_plan() {
    params.start_amount = 1000000;
    params.mkt_return_avg1 = params.mkt_return_avg2 = params.mkt_return_avg3 = 5;
    params.mkt_return_range1 = params.mkt_return_range2 = params.mkt_return_range3 = 15;
    params.cat1_expense_amount_min = 30000;
    params.cat1_expense_amount_max = 50000;
    params.cat1_expense_inflation = 3;
    params.cat2_expense_amount_min = 1000;
    params.cat2_expense_amount_max = 2500;
    params.num_sims = 200;
}

// Every record a solve could touch, as raw bytes.
std::vector<unsigned char> records() {
    std::vector<unsigned char> all;
    auto add = [&all](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        all.insert(all.end(), b, b + n);
    };
    add(&params, sizeof params);
    add(Perror, sizeof Perror);
    add(summaries, sizeof summaries);
    add(batch_results, sizeof batch_results);
    add(&num_results, sizeof num_results);
    add(results, num_results * sizeof(SimResult));
    const uint32_t generator = crt_rand_state();
    add(&generator, sizeof generator);
    add(&SimRun, 1);
    return all;
}

QString grouped(int64_t n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(qlonglong(n)); }

// The texts the form is expected to show, made here from the core's numbers.
QString value_text(SolveFor what, int64_t v, double full_spending, bool with_spending) {
    if (what == SOLVE_STASH) return "$" + grouped(v);
    if (what == SOLVE_HORIZON) return QString("age %1").arg(v);
    QString text = QString("factor %1.%2").arg(v / 1000).arg(v % 1000, 3, 10, QChar('0'));
    if (with_spending) text += QString(" ($%1 a year)").arg(grouped(int64_t(full_spending)));
    return text;
}
// The rate to one decimal, truncated: the largest tenth t with t / 1000 <= s / trials.
QString successes_text(uint32_t s, uint32_t trials) {
    int t = 0;
    while (uint64_t(t + 1) * trials <= uint64_t(s) * 1000) ++t;
    return QString("%1 of %2 (%3 %)").arg(grouped(s), grouped(trials), QString::number(t / 10.0, 'f', 1));
}

QString cell(QDialog* dlg, int row, int column) {
    auto* table = dlg->findChild<QTableWidget*>("answers");
    return table && table->item(row, column) ? table->item(row, column)->text() : QString("<no cell>");
}

QPushButton* button(QDialog* dlg, const char* name) { return dlg->findChild<QPushButton*>(name); }

// Picks the quantity and the target, presses Solve and waits for the answers.
void solve_in_form(MainWindow& w, QDialog* dlg, int quantity, const QString& target) {
    dlg->findChild<QComboBox*>("quantity")->setCurrentIndex(quantity);
    type_into(dlg->findChild<QLineEdit*>("target"), target);
    click(button(dlg, "solve"));
    w.waitForWork();
}

// The main window's commands that stay usable while work is under way.
bool usable_while_working(int id) { return id == CMD_EXIT || id == CMD_HELP || id == CMD_ABOUT; }

}  // namespace

class DlgSolveTest : public QObject {
    Q_OBJECT

private:
    CurrentTempDir dir_;

private slots:
    void initTestCase() { QVERIFY(dir_.enter()); }
    void cleanupTestCase() { dir_.leave(); }
    void init() {
        reset_form_test();
        SimRun = 1;
        crt_clear_error();
    }

    void menu_item() {
        MainWindow w;
        const QList<QAction*> items = w.menuBar()->actions()[1]->menu()->actions();
        QAction* last = items.last();
        QCOMPARE(last->text(), QString("S&olve..."));
        QCOMPARE(last->objectName(), QString::number(CMD_SOLVE));
        QVERIFY(last->isEnabled());
        // The items before it keep their places.
        QCOMPARE(items[0]->objectName(), QString("40005"));
        QCOMPARE(items[1]->objectName(), QString("40022"));  // Market Returns
        QCOMPARE(items[2]->objectName(), QString("40023"));  // Cash Flows
        QCOMPARE(items[3]->objectName(), QString("40024"));  // Spending Strategies
        QCOMPARE(items[4]->objectName(), QString("40006"));
        QCOMPARE(items[5]->objectName(), QString("40009"));
    }

    void shows_the_core_answers_data() {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("target");
        QTest::addColumn<uint32_t>("tenths");
        QTest::addColumn<float>("scale");  // of the plan's spending
        QTest::newRow("stash at 90 %") << int(SOLVE_STASH) << "90" << 900u << 1.0f;
        QTest::newRow("spending at 87.5 %") << int(SOLVE_SPENDING) << "87.5" << 875u << 1.0f;
        QTest::newRow("ending age at 95 %") << int(SOLVE_HORIZON) << "95" << 950u << 1.0f;
        QTest::newRow("stash at 100 %") << int(SOLVE_STASH) << "100" << 1000u << 1.0f;
        // Spending far beyond the stash: factors below a tenth, whose
        // thousandths begin with a zero ("factor 0.045").
        QTest::newRow("spending of 30 times the plan's at 90 %") << int(SOLVE_SPENDING) << "90" << 900u << 30.0f;
    }
    // The table holds, for every mode, the core's answer, its successes, and
    // the step beyond with its successes; a solve changes no record and the
    // window shows what it showed.
    void shows_the_core_answers() {
        QFETCH(int, quantity);
        QFETCH(QString, target);
        QFETCH(uint32_t, tenths);
        QFETCH(float, scale);
        MainWindow w;
        small_plan();
        for (float* a : {&params.cat1_expense_amount_min, &params.cat1_expense_amount_max,
                         &params.cat2_expense_amount_min, &params.cat2_expense_amount_max})
            *a *= scale;
        // A count of trials whose tenths of a percent are not all whole: the
        // rates shown are truncated, never rounded.
        if (scale > 1) params.num_sims = 300;
        QCOMPARE(run_sims(), 0);
        SolveResult expect{};
        const auto what = SolveFor(quantity);
        QCOMPARE(solve(what, tenths, SOLVE_ALL_MODES, &expect), 0);
        const std::vector<unsigned char> before = records();

        QStringList rows[3];
        QString note;
        bool use_enabled = false;
        QVERIFY(drive([&] { w.command(CMD_SOLVE); },
                      [&](QDialog* dlg) {
                          QCOMPARE(dlg->windowTitle(), QString("Solve"));
                          QCOMPARE(dlg->findChild<QLineEdit*>("target")->text(), QString("90"));
                          solve_in_form(w, dlg, quantity, target);
                          for (int m = 0; m < 3; ++m)
                              for (int c = 0; c < 5; ++c) rows[m] << cell(dlg, m, c);
                          note = dlg->findChild<QLabel*>("note")->text();
                          use_enabled = button(dlg, "use")->isEnabled();
                          click(button(dlg, "close"));
                      }));

        bool any_reached = false;
        if (scale > 1) {
            QVERIFY(expect.mode[0].reached && expect.mode[0].value < 100);
            // At least one rate shown lies in the upper half of its tenth.
            bool upper_half = false;
            for (const SolveAnswer& a : expect.mode)
                for (uint32_t s : {a.successes, a.beyond_successes})
                    upper_half |= uint64_t(s) * 10000 / expect.trials % 10 >= 5;
            QVERIFY(upper_half);
        }
        for (int m = 0; m < 3; ++m) {
            const SolveAnswer& a = expect.mode[m];
            any_reached |= a.reached;
            // Each row names its mode, so a failure says which one.
            QCOMPARE(rows[m][0], QString("Mode %1").arg(m));
            QCOMPARE(rows[m][1], a.reached ? value_text(what, a.value, a.full_spending, true) : QString("not reached"));
            QCOMPARE(rows[m][2], successes_text(a.successes, expect.trials));
            QCOMPARE(rows[m][3], a.has_beyond ? value_text(what, a.beyond, 0, false)
                                 : a.reached  ? QString("none")
                                              : QString());
            QCOMPARE(rows[m][4], a.has_beyond ? successes_text(a.beyond_successes, expect.trials) : QString());
            if (!a.reached) QVERIFY2(note.contains(QString("Mode %1 does not reach").arg(m)), qPrintable(note));
            if (a.reached && !a.monotone) QVERIFY2(note.contains(QString("Mode %1: ").arg(m)), qPrintable(note));
        }
        QVERIFY2(note.contains(target + " %"), qPrintable(note));
        QCOMPARE(use_enabled, any_reached);  // the first mode that reaches it is chosen
        QVERIFY(records() == before);
        QCOMPARE(w.repaintRequests(), 0);
        QVERIFY(msg_shown().empty());
    }

    // A target that does not read, or lies outside 0 < rate <= 100, is
    // refused with a message and nothing is solved.
    void refuses_a_bad_target_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("zero") << "0";
        QTest::newRow("above 100") << "100.1";
        QTest::newRow("two decimals") << "90.55";
        QTest::newRow("letters") << "ninety";
        QTest::newRow("percent sign") << "90%";
        QTest::newRow("empty") << "";
    }
    void refuses_a_bad_target() {
        QFETCH(QString, target);
        MainWindow w;
        small_plan();
        QString answer;
        QVERIFY(drive([&] { w.command(CMD_SOLVE); },
                      [&](QDialog* dlg) {
                          solve_in_form(w, dlg, SOLVE_STASH, target);
                          answer = cell(dlg, 0, 1);
                          click(button(dlg, "close"));
                      }));
        QCOMPARE(answer, QString());
        QCOMPARE(msg_shown().size(), size_t(1));
        QCOMPARE(msg_shown()[0].text, QString("The target success rate must be a whole or one-decimal percent above 0 "
                                              "and at most 100, such as 90 or 87.5."));
        QCOMPARE(msg_shown()[0].caption, QString(MainWinName));
        QVERIFY(msg_shown()[0].owned);
    }

    // A plan that cannot be solved says why, in the core's words.
    void an_unsolvable_plan_says_why_data() {
        QTest::addColumn<int>("trials");
        QTest::addColumn<int>("end_age");
        QTest::addColumn<QString>("message");
        QTest::newRow("no trials") << 0 << 95 << "Solve error: the number of simulations is 0";
        QTest::newRow("ending before retiring")
            << 100 << 64 << "Solve error: the ending age is below the retirement age";
    }
    void an_unsolvable_plan_says_why() {
        QFETCH(int, trials);
        QFETCH(int, end_age);
        QFETCH(QString, message);
        MainWindow w;
        small_plan();
        params.num_sims = uint32_t(trials);
        params.start_age = 65;
        params.end_age = uint32_t(end_age);
        QVERIFY(drive([&] { w.command(CMD_SOLVE); },
                      [&](QDialog* dlg) {
                          solve_in_form(w, dlg, SOLVE_STASH, "90");
                          click(button(dlg, "close"));
                      }));
        QCOMPARE(msg_shown().size(), size_t(1));
        QCOMPARE(msg_shown()[0].text, message);
        QCOMPARE(msg_shown()[0].caption, QString(MainWinName));
    }

    // A spending so large that no stash in the range carries it: the modes
    // that cannot reach the target say so, with the best value's successes.
    void an_unreachable_target_is_named() {
        MainWindow w;
        small_plan();
        params.cat1_expense_amount_min = 3e9f;
        params.cat1_expense_amount_max = 3e9f;
        SolveResult expect{};
        QCOMPARE(solve(SOLVE_STASH, 900, SOLVE_ALL_MODES, &expect), 0);
        QVERIFY(!expect.mode[0].reached);
        QString note, answer;
        bool use_enabled = true;
        QVERIFY(drive([&] { w.command(CMD_SOLVE); },
                      [&](QDialog* dlg) {
                          solve_in_form(w, dlg, SOLVE_STASH, "90");
                          note = dlg->findChild<QLabel*>("note")->text();
                          answer = cell(dlg, 0, 1);
                          dlg->findChild<QTableWidget*>("answers")->selectRow(0);
                          use_enabled = button(dlg, "use")->isEnabled();
                          click(button(dlg, "close"));
                      }));
        QCOMPARE(answer, QString("not reached"));
        QVERIFY(!use_enabled);
        const QString best =
            QString("Mode 0 does not reach 90 % anywhere in the search range; its best, $%1, has %2.")
                .arg(grouped(expect.mode[0].value), successes_text(expect.mode[0].successes, expect.trials));
        QVERIFY2(note.contains(best), qPrintable(note));
    }

    void use_this_value_data() {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("mode");
        QTest::newRow("stash of mode 1") << int(SOLVE_STASH) << 1;
        QTest::newRow("spending of mode 0") << int(SOLVE_SPENDING) << 0;
        QTest::newRow("ending age of mode 2") << int(SOLVE_HORIZON) << 2;
    }
    // "Use this value" puts the chosen mode's answer into the plan, clears its
    // fields' error flags and the display; the next run shows exactly the
    // successes the form showed for that mode.
    void use_this_value() {
        QFETCH(int, quantity);
        QFETCH(int, mode);
        MainWindow w;
        small_plan();
        const auto what = SolveFor(quantity);
        SolveResult expect{};
        QCOMPARE(solve(what, 900, SOLVE_ALL_MODES, &expect), 0);
        QVERIFY(expect.mode[mode].reached);
        const SimParams planned = solve_plan_at(params, what, expect.mode[mode].value);
        // Flags of the fields the answer replaces, and one that stays.
        Perror[1] = Perror[4] = Perror[15] = Perror[23] = 1;
        Perror[8] = 1;
        Perror[0] = 1;
        plan_changed = false;
        msg_queue_answer(true);  // solve the plan as it is, values in error and all

        QVERIFY(drive([&] { w.command(CMD_SOLVE); },
                      [&](QDialog* dlg) {
                          solve_in_form(w, dlg, quantity, "90");
                          dlg->findChild<QTableWidget*>("answers")->selectRow(mode);
                          click(button(dlg, "use"));
                      }));

        QCOMPARE(std::memcmp(&params, &planned, sizeof params), 0);
        QVERIFY(plan_changed);  // New, Open and Exit ask before dropping it
        QCOMPARE(int(Perror[1]), quantity == SOLVE_STASH ? 0 : 1);
        QCOMPARE(int(Perror[4]), quantity == SOLVE_HORIZON ? 0 : 1);
        QCOMPARE(int(Perror[15]) + int(Perror[23]), quantity == SOLVE_SPENDING ? 0 : 2);
        QCOMPARE(int(Perror[8]), 1);
        QCOMPARE(int(SimRun), 0);
        QCOMPARE(w.repaintRequests(), 1);
        // First the question about the values in error; then, Perror[0] still
        // set (field 8), the main window says so, as after the data form.
        QCOMPARE(msg_shown().size(), size_t(2));
        QVERIFY(msg_shown()[0].question);
        QVERIFY(msg_shown()[1].text.startsWith("Errors in input data.  Fields in error are highlighted in red.\n\n"));
        QVERIFY(msg_shown()[1].text.contains("Stage 2 Interest"));

        msg_queue_answer(true);
        w.command(CMD_RUN);
        w.waitForWork();
        QCOMPARE(int(SimRun), 1);
        QCOMPARE(summaries[mode].successes, expect.mode[mode].successes);
    }

    // With no flag left, Use brings no message; Perror[0] follows the flags.
    void use_this_value_clears_the_last_flag() {
        MainWindow w;
        small_plan();
        Perror[1] = Perror[0] = 1;
        msg_queue_answer(true);  // solve the plan as it is
        QVERIFY(drive([&] { w.command(CMD_SOLVE); },
                      [&](QDialog* dlg) {
                          solve_in_form(w, dlg, SOLVE_STASH, "90");
                          click(button(dlg, "use"));  // the first mode that reaches it is chosen
                      }));
        QCOMPARE(int(Perror[0]), 0);
        // Only the question asked before the form.
        QCOMPARE(msg_shown().size(), size_t(1));
        QVERIFY(msg_shown()[0].question);
        QCOMPARE(int(SimRun), 0);
    }

    // Changing the quantity or the target takes the answers away, so that no
    // answer is used for another question than its own.
    void answers_follow_the_question() {
        MainWindow w;
        small_plan();
        QString after_quantity, after_target;
        bool use_after = true;
        QVERIFY(drive([&] { w.command(CMD_SOLVE); },
                      [&](QDialog* dlg) {
                          solve_in_form(w, dlg, SOLVE_STASH, "90");
                          dlg->findChild<QComboBox*>("quantity")->setCurrentIndex(SOLVE_HORIZON);
                          after_quantity = cell(dlg, 0, 1);
                          use_after = button(dlg, "use")->isEnabled();
                          solve_in_form(w, dlg, SOLVE_HORIZON, "90");
                          QTest::keyClicks(dlg->findChild<QLineEdit*>("target"), "5");
                          after_target = cell(dlg, 0, 1);
                          click(button(dlg, "close"));
                      }));
        QCOMPARE(after_quantity, QString());
        QVERIFY(!use_after);
        QCOMPARE(after_target, QString());
    }

    // A long solve runs off the window's thread: the form's buttons and the
    // main window's commands wait, the progress dialog shows, and its Cancel
    // stops the solve with nothing shown and nothing changed.
    void a_long_solve_can_be_cancelled() {
        MainWindow w;
        small_plan();
        params.num_sims = 3000000;
        params.end_age = 120;
        const std::vector<unsigned char> before = records();
        bool busy = false, form_waits = false, menus_wait = false, dialog_shown = false;
        QString answer = "<not read>";
        QVERIFY(drive([&] { w.command(CMD_SOLVE); },
                      [&](QDialog* dlg) {
                          click(button(dlg, "solve"));
                          busy = w.busy();
                          form_waits = !button(dlg, "solve")->isEnabled() && !button(dlg, "use")->isEnabled() &&
                                       !dlg->findChild<QComboBox*>("quantity")->isEnabled();
                          menus_wait = true;
                          for (QAction* a : w.findChildren<QAction*>()) {
                              bool ok = false;
                              const int id = a->objectName().toInt(&ok);
                              if (ok && a->isEnabled() != usable_while_working(id)) menus_wait = false;
                          }
                          QProgressDialog* progress = w.progressDialog();
                          if (!progress) return;
                          dialog_shown = QTest::qWaitFor([&] { return progress->isVisible(); }, 20000);
                          QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
                          w.waitForWork();
                          answer = cell(dlg, 0, 1);
                          click(button(dlg, "close"));
                      }));
        QVERIFY(busy);
        QVERIFY(form_waits);
        QVERIFY(menus_wait);
        QVERIFY(dialog_shown);
        QCOMPARE(answer, QString());
        QVERIFY(!w.busy());
        QVERIFY(msg_shown().empty());
        QVERIFY(records() == before);
    }

    // Closing the form during a solve stops it before the form goes.
    void closing_the_form_stops_the_solve() {
        MainWindow w;
        small_plan();
        params.num_sims = 3000000;
        const std::vector<unsigned char> before = records();
        bool busy = false;
        QVERIFY(drive([&] { w.command(CMD_SOLVE); },
                      [&](QDialog* dlg) {
                          click(button(dlg, "solve"));
                          busy = w.busy();
                          dlg->close();
                      }));
        QVERIFY(busy);
        QVERIFY(!w.busy());
        QVERIFY(records() == before);
        QCOMPARE(int(SimRun), 1);
        QCOMPARE(w.repaintRequests(), 0);
    }
};

QTEST_MAIN(DlgSolveTest)
#include "dlg_solve_test.moc"
