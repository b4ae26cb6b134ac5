// dlg_flows_test.cpp: the "Cash Flows" form: its place in the menu, the plan's
// flows as table rows, rows added, edited and removed, cells in error red
// with their reasons, and the main window's line of counts.
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <cstring>

#include "Simulation.h"
#include "dlg_fields.h"
#include "dlg_support.h"
#include "engine_test_support.h"
#include "gooey.h"
#include "labels.h"
#include "mainwindow.h"
#include "paint.h"
#include "params.h"
#include "params_flows.h"
#include "returns_plan.h"

namespace {

QTableWidget* table_of(QDialog* dlg) { return dlg->findChild<QTableWidget*>("flows"); }

QString cell(QDialog* dlg, int row, int column) { return table_of(dlg)->item(row, column)->text(); }

bool red(QDialog* dlg, int row, int column) {
    return table_of(dlg)->item(row, column)->foreground().color() == QColor(255, 0, 0);
}

void press(QDialog* dlg, const char* name) { click(dlg->findChild<QPushButton*>(name)); }

}  // namespace

class DlgFlowsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        reset_form_test();
        SimRun = 0;
        plan_changed = false;
    }

    // Right after Market Returns, reached by Alt+S, F: no other item of the
    // Simulation menu has F as its mnemonic.
    void menu_position_and_mnemonic() {
        MainWindow w;
        const QList<QAction*> menus = w.menuBar()->actions();
        QCOMPARE(menus[1]->text(), QString("&Simulation"));
        const QList<QAction*> items = menus[1]->menu()->actions();
        QVERIFY(items.size() >= 3);
        QCOMPARE(items[1]->objectName(), QString::number(CMD_RETURNS));
        QCOMPARE(items[2]->objectName(), QString::number(CMD_FLOWS));
        QCOMPARE(items[2]->text(), QString("Cash &Flows..."));
        int f_count = 0;
        for (QAction* a : items) {
            const qsizetype amp = a->text().indexOf('&');
            if (amp >= 0 && a->text().mid(amp + 1, 1).compare("f", Qt::CaseInsensitive) == 0) ++f_count;
        }
        QCOMPARE(f_count, 1);
    }

    // The plan's flows whose amount is not 0, in their order, as the reports
    // show their values; Cancel changes nothing, even after edits.
    void rows_of_the_plan_and_cancel() {
        set_flow(0, "Pension", 18000, 60, 95, 1.5f);
        set_flow(1, "Unused", 0, 70, 80, 0);
        set_flow(4, "New roof", -30000, 72, 72, 0);
        const SimParams before = params;
        const bool done = drive([] { QCOMPARE(DlgFlows(nullptr), 0); },
                                [](QDialog* dlg) {
                                    QCOMPARE(dlg->windowTitle(), QString("Cash Flows"));
                                    QTableWidget* t = table_of(dlg);
                                    QCOMPARE(t->rowCount(), 2);
                                    QCOMPARE(t->columnCount(), 5);
                                    const QStringList row0 = {"Pension", "$18,000", "60", "95", "1.500"};
                                    const QStringList row1 = {"New roof", "-$30,000", "72", "72", "0.000"};
                                    for (int j = 0; j < 5; ++j) {
                                        QCOMPARE(cell(dlg, 0, j), row0[j]);
                                        QCOMPARE(cell(dlg, 1, j), row1[j]);
                                        QVERIFY(!red(dlg, 0, j));
                                    }
                                    t->item(0, FLOW_AMOUNT)->setText("-1");
                                    press(dlg, "cancel");
                                });
        QVERIFY(done);
        QCOMPARE(std::memcmp(&before, &params, sizeof params), 0);
        QVERIFY(!plan_changed);
    }

    // Add takes the first free slot, with the plan's ages; Remove empties
    // the slot of the selected row; the other rows keep their slots; OK stores
    // every row and notes the change.
    void add_edit_remove() {
        set_flow(0, "Pension", 18000, 60, 95, 1.5f);
        set_flow(2, "Car", -25000, 75, 75, 0);
        params.start_age = 62;
        params.end_age = 97;
        const bool done = drive([] { QCOMPARE(DlgFlows(nullptr), 1); },
                                [](QDialog* dlg) {
                                    QTableWidget* t = table_of(dlg);
                                    press(dlg, "add");
                                    QCOMPARE(t->rowCount(), 3);
                                    QCOMPARE(cell(dlg, 2, FLOW_FROM_AGE), QString("62"));
                                    QCOMPARE(cell(dlg, 2, FLOW_TO_AGE), QString("97"));
                                    t->item(2, FLOW_NAME)->setText("Travel");
                                    t->item(2, FLOW_AMOUNT)->setText("-$12,000");
                                    t->item(2, FLOW_TO_AGE)->setText("75");
                                    t->item(2, FLOW_GROWTH)->setText("-3.5");
                                    t->selectRow(0);
                                    press(dlg, "remove");
                                    QCOMPARE(t->rowCount(), 2);
                                    t->item(0, FLOW_AMOUNT)->setText("-30,000");  // the car's row, now first
                                    press(dlg, "ok");
                                });
        QVERIFY(done);
        QCOMPARE(params.flow[0].amount, 0.0f);  // removed: its slot is empty
        QCOMPARE(QString(params.flow[0].name), QString());
        QCOMPARE(params.flow[2].amount, -30000.0f);
        QCOMPARE(QString(params.flow[1].name), QString("Travel"));  // the first free slot
        QCOMPARE(params.flow[1].amount, -12000.0f);
        QCOMPARE(params.flow[1].from_age, 62u);
        QCOMPARE(params.flow[1].to_age, 75u);
        QCOMPARE(params.flow[1].growth, -3.5f);
        QVERIFY(plan_changed);
        QCOMPARE(int(Perror[0]), 0);
    }

    // Ten rows at most.
    void ten_rows_at_most() {
        ten_flows();
        const bool done = drive([] { DlgFlows(nullptr); },
                                [](QDialog* dlg) {
                                    QCOMPARE(table_of(dlg)->rowCount(), 10);
                                    QVERIFY(!dlg->findChild<QPushButton*>("add")->isEnabled());
                                    table_of(dlg)->selectRow(3);
                                    press(dlg, "remove");
                                    QVERIFY(dlg->findChild<QPushButton*>("add")->isEnabled());
                                    press(dlg, "add");
                                    QCOMPARE(table_of(dlg)->rowCount(), 10);
                                    QVERIFY(!dlg->findChild<QPushButton*>("add")->isEnabled());
                                    press(dlg, "cancel");
                                });
        QVERIFY(done);
    }

    void errors_red_with_reason_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("amount not a number") << int(FLOW_AMOUNT) << "-12x"
                                             << "'-12x' is not a number: only its start reads, as -12";
        QTest::newRow("a sign alone") << int(FLOW_AMOUNT) << "-"
                                      << "'-' is not a number";
        QTest::newRow("age not a number") << int(FLOW_FROM_AGE) << "6o"
                                          << "'6o' is not a number: only its start reads, as 6";
        QTest::newRow("signed age") << int(FLOW_TO_AGE) << "-80"
                                    << "'-80' is negative, which this value cannot be";
        QTest::newRow("last age below the first") << int(FLOW_TO_AGE) << "64"
                                                  << "the last age (64) is below the first age (65)";
        QTest::newRow("growth of -100") << int(FLOW_GROWTH) << "-100"
                                        << "the growth (-100%) must be above -100%";
        QTest::newRow("growth not a number") << int(FLOW_GROWTH) << "2.5%"
                                             << "'2.5%' is not a number: only its start reads, as 2.5";
    }
    // A cell in error turns red with its reason as it is typed; OK keeps the
    // values as read, flags them as a plan's reading would, and the window
    // tells of input errors.
    void errors_red_with_reason() {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        set_flow(3, "Job", 20000, 65, 70, 0);
        const bool done = drive([] { DlgFlows(nullptr); },
                                [&](QDialog* dlg) {
                                    table_of(dlg)->item(0, column)->setText(text);
                                    for (int j = 0; j < 5; ++j) QCOMPARE(red(dlg, 0, j), j == column);
                                    QCOMPARE(table_of(dlg)->item(0, column)->toolTip(), reason);
                                    press(dlg, "ok");
                                });
        QVERIFY(done);
        for (int j = 0; j < 5; ++j) QCOMPARE(int(Perror[flow_flag(3, j)]), j == column ? 1 : 0);
        QCOMPARE(int(Perror[0]), 1);
        QCOMPARE(flag_reason(Perror, flow_flag(3, column)), reason);
        // Messages name it by the form's row and column.
        const char* const columns[] = {"Name", "Amount", "From age", "To age", "Growth"};
        QCOMPARE(labels_in_error(), std::vector<std::string>{std::string("Cash flow 4, ") + columns[column]});
        // Opened again, the cell is still red with its reason.
        const bool again = drive([] { DlgFlows(nullptr); },
                                 [&](QDialog* dlg) {
                                     QCOMPARE(table_of(dlg)->rowCount(), 1);
                                     QCOMPARE(cell(dlg, 0, column), text);  // as typed
                                     QVERIFY(red(dlg, 0, column));
                                     QCOMPARE(table_of(dlg)->item(0, column)->toolTip(), reason);
                                     press(dlg, "cancel");
                                 });
        QVERIFY(again);
    }

    // The line under the mode lines, below the returns line when there is one.
    void results_line() {
        params.num_sims = 10;
        QCOMPARE(run_sims(), 0);
        SimRun = 1;
        QCOMPARE(results_drawing().size(), size_t(4));  // no flows: as before
        set_flow(0, "a", 1, 65, 70, 0);
        set_flow(1, "b", 2, 65, 70, 0);
        set_flow(5, "c", 3, 65, 70, 0);
        set_flow(6, "d", -4, 65, 70, 0);
        set_flow(9, "e", -5, 65, 70, 0);
        std::vector<DrawOp> ops = results_drawing();
        QCOMPARE(ops.size(), size_t(5));
        QCOMPARE(QString::fromStdString(describe(ops[4])),
                 QString("text 50 122 #000000 \"Cash flows: 3 incomes, 2 expenses\""));
        params.return_model = RETURN_BOOTSTRAP;
        std::strcpy(params.returns_file, "none.csv");
        ops = results_drawing();
        QCOMPARE(ops.size(), size_t(6));
        QCOMPARE(ops[5].y, 142);
        QCOMPARE(QString::fromStdString(ops[5].text), QString("Cash flows: 3 incomes, 2 expenses"));
    }
};

QTEST_MAIN(DlgFlowsTest)
#include "dlg_flows_test.moc"
