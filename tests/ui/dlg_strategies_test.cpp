// dlg_strategies_test.cpp: the "Spending Strategies" form in Qt: its place in
// the menu, its boxes and rates from the plan, a list in error told in red,
// sentences that wrap inside the form, and OK and Cancel.
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <cstring>

#include "dlg_fields.h"
#include "dlg_support.h"
#include "gooey.h"
#include "mainwindow.h"
#include "params.h"
#include "params_strategies.h"

class DlgStrategiesTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        reset_form_test();
        plan_changed = false;
    }

    // Right after Cash Flows, reached by Alt+S, T: no other item of the
    // Simulation menu has T as its mnemonic (S is Save Results').
    void menu_position_and_mnemonic() {
        MainWindow w;
        const QList<QAction*> items = w.menuBar()->actions()[1]->menu()->actions();
        QVERIFY(items.size() >= 4);
        QCOMPARE(items[3]->objectName(), QString::number(CMD_STRATEGIES));
        QCOMPARE(items[3]->text(), QString("Spending S&trategies..."));
        int t_count = 0;
        for (QAction* a : items) {
            const qsizetype amp = a->text().indexOf('&');
            if (amp >= 0 && a->text().mid(amp + 1, 1).compare("t", Qt::CaseInsensitive) == 0) ++t_count;
        }
        QCOMPARE(t_count, 1);
    }

    // The boxes and rates of the plan; Cancel changes nothing, even after edits.
    void shows_the_plan_and_cancel() {
        params.strategies[0] = STRATEGY_DYNAMIC;
        params.vpw_rate = 3.75f;
        const SimParams before = params;
        const bool done = drive(
            [] { QCOMPARE(DlgStrategies(nullptr), 0); },
            [](QDialog* dlg) {
                QCOMPARE(dlg->windowTitle(), QString("Spending Strategies"));
                auto box = [dlg](int i) { return dlg->findChild<QCheckBox*>(QString::number(STRATEGY_TICK_IDS[i])); };
                QVERIFY(!box(0)->isChecked());
                QVERIFY(box(2)->isChecked());
                auto* vpw = dlg->findChild<FieldEdit*>("41112");
                QCOMPARE(vpw->text().trimmed(), QString("3.750"));
                QCOMPARE(dlg->findChild<QLabel*>(QString::number(STRATEGY_NOTE_ID))->text(), QString());
                // Each sentence stays inside the form, on lines of its own.
                for (QLabel* l : dlg->findChildren<QLabel*>())
                    if (l->text().startsWith("Spends")) {
                        QVERIFY(l->wordWrap());
                        QVERIFY2(l->geometry().right() < dlg->width(), qPrintable(l->text()));
                    }
                click_box(box(0));
                type_into(vpw, "5");
                click(dlg->findChild<QPushButton*>(QString::number(41198)));
            });
        QVERIFY(done);
        QCOMPARE(std::memcmp(&before, &params, sizeof params), 0);
        QVERIFY(!plan_changed);
    }

    // A list in error is told in red; ticking a box replaces it; OK stores
    // the rates, flags one out of range and notes the change.
    void list_in_error_and_ok() {
        const int kl = STRATEGY_FLAG0 + STRATEGY_LIST;
        Perror[0] = Perror[kl] = 1;
        note_flag_reason(Perror, kl, "'x' is not a strategy (guardrails, vpw, dynamic or percent)");
        note_error_text(Perror, kl, "x");
        const bool done = drive([] { QCOMPARE(DlgStrategies(nullptr), 1); },
                                [](QDialog* dlg) {
                                    QLabel* note = dlg->findChild<QLabel*>(QString::number(STRATEGY_NOTE_ID));
                                    QVERIFY(note->text().startsWith("The plan's list of strategies is in error: 'x'"));
                                    QVERIFY(note->styleSheet().contains("red"));
                                    click_box(dlg->findChild<QCheckBox*>(QString::number(STRATEGY_TICK_IDS[1])));
                                    type_into(dlg->findChild<FieldEdit*>("41117"), "101");
                                    click(dlg->findChild<QPushButton*>(QString::number(41199)));
                                });
        QVERIFY(done);
        QCOMPARE(QString::fromStdString(strategies_text(params)), QString("vpw"));
        QCOMPARE(int(Perror[kl]), 0);
        QCOMPARE(int(Perror[STRATEGY_FLAG0 + STRATEGY_GUARDRAILS_ADJUST]), 1);
        QCOMPARE(params.guardrails_adjust, 10.0f);
        QCOMPARE(int(Perror[0]), 1);
        QVERIFY(plan_changed);
    }
};

QTEST_MAIN(DlgStrategiesTest)
#include "dlg_strategies_test.moc"
