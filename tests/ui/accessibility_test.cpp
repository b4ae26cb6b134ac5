// accessibility_test.cpp: what assistive technology is told, walked through
// the accessible tree offscreen: the results of the main window as text (the
// mode lines, the grid's cells with their labels), a name for every control
// of every form, and a tab order that follows each form as it reads.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QGroupBox>
#include <QPushButton>
#include <QtTest>
#include <cstring>
#include <functional>

#include "Simulation.h"
#include "dlg_support.h"
#include "gooey.h"
#include "mainwindow.h"
#include "paint.h"
#include "params.h"

namespace {

// Every interface below `root`, depth first.
void walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit) {
    if (!root) return;
    visit(root);
    for (int i = 0; i < root->childCount(); ++i) walk(root->child(i), visit);
}

// The results area as found from the window's root, and its lines.
QStringList results_lines(MainWindow& w, QString* description = nullptr) {
    QAccessibleInterface* results = nullptr;
    walk(QAccessible::queryAccessibleInterface(&w), [&](QAccessibleInterface* i) {
        if (!results && i->role() == QAccessible::Pane && i->text(QAccessible::Name) == "Results") results = i;
    });
    if (!results) return {"<no results area>"};
    if (description) *description = results->text(QAccessible::Description);
    QStringList lines;
    for (int i = 0; i < results->childCount(); ++i) {
        QAccessibleInterface* line = results->child(i);
        if (line->role() != QAccessible::StaticText || line->parent() != results) return {"<not a text line>"};
        lines << line->text(QAccessible::Name);
    }
    return lines;
}

void set_cell(int i, const char* label, int r0, int r1, int r2) {
    std::strncpy(batch_results[i].label, label, sizeof batch_results[i].label);
    batch_results[i].success_rate[0] = (unsigned char)r0;
    batch_results[i].success_rate[1] = (unsigned char)r1;
    batch_results[i].success_rate[2] = (unsigned char)r2;
}

// A control of a form that takes input, with what it is told as.
struct Named {
    QString object;  // object name (the control id), or "" for a control without one
    QString name;
    QString description;
};

QList<Named> named_controls(QDialog* dlg, QStringList* unnamed) {
    QList<Named> found;
    walk(QAccessible::queryAccessibleInterface(dlg), [&](QAccessibleInterface* i) {
        switch (i->role()) {
            case QAccessible::EditableText:
            case QAccessible::CheckBox:
            case QAccessible::PushButton:
            case QAccessible::ComboBox:
            case QAccessible::Table:
                break;
            default:
                return;
        }
        const QString object = i->object() ? i->object()->objectName() : QString();
        // On Linux a combo box's name is its current text; its label comes
        // through the "labelled by" relation, as a buddy label gives it.
        QString name = i->text(QAccessible::Name);
        if (i->role() == QAccessible::ComboBox) {
            const auto labels = i->relations(QAccessible::Label);
            name = labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
        }
        if (name.trimmed().isEmpty()) *unnamed << QString("%1 (role %2)").arg(object).arg(i->role());
        found << Named{object, name, i->text(QAccessible::Description)};
    });
    return found;
}

Named named(const QList<Named>& all, const QString& object) {
    for (const Named& n : all)
        if (n.object == object) return n;
    return {object, "<missing>", "<missing>"};
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private:
    CurrentTempDir dir_;

private slots:
    void initTestCase() { QVERIFY(dir_.enter()); }
    void init() {
        reset_form_test();
        SimRun = 0;
        srcfile[0] = '\0';
        nbatchc = 1;
        nbatchs = 1;
        std::memset(summaries, 0, sizeof summaries);
        std::memset(batch_results, 0, sizeof batch_results);
    }

    // The lines of a single run: the heading and each mode's line with its
    // counts and rate, right-aligned as drawn.
    void single_run_as_text() {
        MainWindow w;
        w.show();
        QCOMPARE(results_lines(w), QStringList{"Simulation Not Run Yet"});
        params.num_sims = 500;
        summaries[0].successes = 450;
        summaries[1].successes = 400;
        summaries[2].successes = 399;
        SimRun = 1;
        QString description;
        const QStringList expected = {
            "Single Simulation Summary:", "Mode 0:   450 of   500 successes for  90% success rate.",
            "Mode 1:   400 of   500 successes for  80% success rate.",
            "Mode 2:   399 of   500 successes for  79% success rate."};
        QCOMPARE(results_lines(w, &description), expected);
        QCOMPARE(description, expected.join('\n'));
    }

    // The grid: one line per cell in the batch's order, each with its label.
    void batch_grid_as_text() {
        MainWindow w;
        w.show();
        nbatchc = 2;
        nbatchs = 1;
        const char* labels[10] = {
            "Retire in 2025, Age 60, CPI  3.00%, +SSI", "Retire in 2025, Age 60, CPI  5.00%, +SSI",
            "Retire in 2026, Age 61, CPI  3.00%, +SSI", "Retire in 2026, Age 61, CPI  5.00%, +SSI",
            "Retire in 2027, Age 62, CPI  3.00%, +SSI", "Retire in 2027, Age 62, CPI  5.00%, +SSI",
            "Retire in 2028, Age 63, CPI  3.00%, +SSI", "Retire in 2028, Age 63, CPI  5.00%, +SSI",
            "Retire in 2029, Age 64, CPI  3.00%, +SSI", "Retire in 2029, Age 64, CPI  5.00%, +SSI"};
        for (int i = 0; i < 10; ++i) set_cell(i, labels[i], 50 + i, 100 - i, 7 * i);
        SimRun = 2;
        const QStringList lines = results_lines(w);
        QCOMPARE(lines.size(), 11);
        QCOMPARE(lines[0], QString("Batch Simulation Summary"));
        QCOMPARE(lines[1], QString("Retire in 2025, Age 60, CPI  3.00%, +SSI: mode 0 50%, mode 1 100%, mode 2 0%"));
        QCOMPARE(lines[6], QString("Retire in 2027, Age 62, CPI  5.00%, +SSI: mode 0 55%, mode 1 95%, mode 2 35%"));
        QCOMPARE(lines[10], QString("Retire in 2029, Age 64, CPI  5.00%, +SSI: mode 0 59%, mode 1 91%, mode 2 63%"));
    }

    // While work writes the records the area keeps telling what it shows.
    void frozen_results_keep_their_text() {
        MainWindow w;
        w.show();
        params.num_sims = 10;
        summaries[0].successes = 10;
        SimRun = 1;
        w.resultsView()->freeze(results_drawing());
        SimRun = 0;
        QCOMPARE(results_lines(w).value(1), QString("Mode 0:    10 of    10 successes for 100% success rate."));
        w.resultsView()->thaw();
        QCOMPARE(results_lines(w), QStringList{"Simulation Not Run Yet"});
    }

    // Every control of every form has a name; an edit field is named by the
    // label beside it (or its group), and told apart by its group.
    void forms_name_their_controls_data() {
        QTest::addColumn<int>("form");              // 0 data, 1 batch, 2 save results, 3 solve
        QTest::addColumn<QStringList>("expected");  // "object|name|description"
        QTest::newRow("Data Input") << 0
                                    << QStringList{"1000|Retirement Age|Retirement Start and End",
                                                   "40010|Stash|Retirement Start and End",
                                                   "40041|Start Amount|Social Security",
                                                   "1003|Use It|Social Security",
                                                   "40043|Number of Sims|Simulation Controls",
                                                   "1001|Interest|Stage 1 Returns",
                                                   "40052|Age|Stage 3 Returns",
                                                   "40056|Min Spend|Group 1 Expenses",
                                                   "40060|Min Spend|Group 2 Expenses",
                                                   "40063|Name|Group 3 Expenses",
                                                   "40068|OK|",
                                                   "40067|Cancel|"};
        QTest::newRow("Batch variations")
            << 1
            << QStringList{"40103|Stash|Retiring at age 58 in 2023", "40107|Stash|Retiring at age 62 in 2027",
                           "40108|Alternate CPI|", "40110|Apply to Group 2|Base and Alternate CPI",
                           "40112|Social Security in and out|"};
        QTest::newRow("Save Results") << 2
                                      << QStringList{"40074|Summary text file|Summary text file",
                                                     "40076|Histogram file|Histogram file",
                                                     "40073|More Detail|Summary text file"};
        QTest::newRow("Solve") << 3
                               << QStringList{"target|Target success rate|", "quantity|Solve for:|", "answers|Answers|",
                                              "use|Use this value|"};
    }
    void forms_name_their_controls() {
        QFETCH(int, form);
        QFETCH(QStringList, expected);
        std::strcpy(srcfile, qPrintable(dir_.filePath("plan.ini")));
        SimRun = 1;
        MainWindow w;  // sets the defaults
        params.start_age = 60;
        params.start_year = 2025;
        const int commands[] = {40005, 40010, 40009, CMD_SOLVE};
        QStringList unnamed;
        QList<Named> all;
        QVERIFY(drive([&] { w.command(commands[form]); },
                      [&](QDialog* dlg) {
                          all = named_controls(dlg, &unnamed);
                          dlg->reject();
                      }));
        QVERIFY(all.size() >= expected.size());
        QCOMPARE(unnamed, QStringList());
        for (const QString& row : expected) {
            const QStringList want = row.split('|');
            const Named got = named(all, want[0]);
            QCOMPARE(got.name + "|" + got.description, want[1] + "|" + want[2]);
        }
        msg_clear_shown();
    }

    // Tab goes from the form's first field (where it opens) through every field
    // once, group by group, each group's fields top to bottom, and ends on
    // Cancel and OK, which sit last at the bottom right.
    void forms_tab_in_reading_order_data() {
        QTest::addColumn<int>("command");
        QTest::newRow("Data Input") << 40005;
        QTest::newRow("Batch variations") << 40010;
        QTest::newRow("Save Results") << 40009;
    }
    void forms_tab_in_reading_order() {
        QFETCH(int, command);
        std::strcpy(srcfile, qPrintable(dir_.filePath("plan.ini")));
        SimRun = 1;
        MainWindow w;
        // Each control as Tab reaches it: its name, place and group box.
        struct Stop {
            QString name;
            QRect place;
            QString group;
        };
        QList<Stop> seen;
        QStringList focusable;
        drive([&] { w.command(command); },
              [&](QDialog* dlg) {
                  const auto group_of = [dlg](QWidget* c) {
                      for (QGroupBox* g : dlg->findChildren<QGroupBox*>())
                          if (g != c && g->geometry().contains(c->geometry().center())) return g->title();
                      return QString();
                  };
                  for (QWidget* c : dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                      if ((c->focusPolicy() & Qt::TabFocus) && c->isEnabled()) focusable << c->objectName();
                  dlg->activateWindow();
                  if (!QTest::qWaitForWindowActive(dlg)) return;
                  for (qsizetype i = 0; i <= focusable.size(); ++i) {
                      QWidget* f = QApplication::focusWidget();
                      if (!f) break;
                      seen << Stop{f->objectName(), f->geometry(), group_of(f)};
                      QTest::keyClick(f, Qt::Key_Tab);
                  }
                  dlg->reject();
              });
        msg_clear_shown();
        QVERIFY(focusable.size() >= 6);
        QCOMPARE(seen.size(), focusable.size() + 1);
        // Starts on the first field and comes back to it; Cancel and OK just before.
        QCOMPARE(seen.last().name, seen.first().name);
        QCOMPARE(seen[seen.size() - 2].name, QString("40068"));
        QCOMPARE(seen[seen.size() - 3].name, QString("40067"));
        // Every control once.
        QStringList once;
        for (qsizetype i = 0; i < focusable.size(); ++i) once << seen[i].name;
        once.sort();
        focusable.sort();
        QCOMPARE(once, focusable);
        // The first field is the top-left one: no control lies above it and
        // further left.
        const QRect first = seen[0].place;
        for (const Stop& s : seen)
            QVERIFY2(!(s.place.top() < first.top() && s.place.left() <= first.left()), qPrintable(s.name));
        // Each group's fields come together, top to bottom.
        QStringList finished;
        for (qsizetype i = 1; i < seen.size() - 1; ++i) {
            const Stop& a = seen[i - 1];
            const Stop& b = seen[i];
            if (b.group != a.group && !a.group.isEmpty()) finished << a.group;
            QVERIFY2(b.group.isEmpty() || !finished.contains(b.group), qPrintable(b.name + " comes back to its group"));
            // Within a group: rightwards along a line (controls whose heights
            // overlap), else downwards.
            if (!b.group.isEmpty() && b.group == a.group) {
                const bool same_line = b.place.top() <= a.place.bottom() && a.place.top() <= b.place.bottom();
                QVERIFY2(same_line ? b.place.left() > a.place.left() : b.place.top() > a.place.top(),
                         qPrintable(b.name + " comes before " + a.name + " on the form"));
            }
        }
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
