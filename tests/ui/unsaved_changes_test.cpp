// unsaved_changes_test.cpp: the question New, Open and Exit ask before they
// drop a plan that a form changed in memory, and what each answer does.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cstring>

#include "Simulation.h"
#include "choosers.h"
#include "crt.h"
#include "dlg_support.h"
#include "gooey.h"
#include "mainwindow.h"
#include "msgbox.h"
#include "params.h"

namespace {

QByteArray read_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A plan file holding the defaults with another stash.
void write_plan(const QString& path, float stash) {
    const SimParams kept = params;
    init_params();
    params.start_amount = stash;
    QCOMPARE(save_params(qPrintable(path)), 0);
    params = kept;
}

// The stash the plan file at `path` holds; -1 when it does not read.
float stash_in(const QString& path) {
    const SimParams kept = params;
    const float stash = read_params(qPrintable(path), 1) == 0 ? params.start_amount : -1;
    params = kept;
    return stash;
}

// Types `text` into field `id` of the form that command `command` opens (a
// null text types nothing), and presses OK (or Cancel).
void through_form(MainWindow& w, int command, int id, const QString& text, bool ok = true) {
    drive([&] { w.command(command); },
          [&](QDialog* dlg) {
              if (!text.isNull()) type_into(ctl<QLineEdit>(dlg, id), text);
              click(ctl<QPushButton>(dlg, ok ? 40068 : 40067));
          });
}

// The stash changed through the data input form.
void edit_stash(MainWindow& w, const QString& text = "4321") { through_form(w, CMD_INPUT, 40010, text); }

// Ends the window by the menu's Exit or by the close box.
void run(MainWindow& w, const QString& how) {
    if (how == "new") w.command(CMD_NEW);
    if (how == "open") w.command(CMD_OPEN);
    if (how == "exit") w.command(CMD_EXIT);
    if (how == "close box") w.close();
}

}  // namespace

class UnsavedChangesTest : public QObject {
    Q_OBJECT

private:
    CurrentTempDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(dir_.enter()); }  // where a run may write its files
    void cleanupTestCase() { dir_.leave(); }
    void init() {
        reset_window_test();
        QFile::remove(path("current.ini"));
        QFile::remove(path("other.ini"));
        QFile::remove(path("saved-as.ini"));
    }

    // After the stash was changed in the data input form: the question names
    // the plan, and Yes saves it where Save would (Save As with no file yet)
    // before the command goes on, No goes on without saving, Cancel keeps
    // everything.
    void each_answer_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("with_file");
        const char* hows[] = {"new", "open", "exit", "close box"};
        const char* answers[] = {"yes", "no", "cancel"};
        for (const char* how : hows)
            for (int a = 0; a < 3; ++a)
                for (bool with_file : {true, false})
                    QTest::addRow("%s, %s, %s", how, answers[a], with_file ? "current file" : "no file yet")
                        << QString(how) << a << with_file;
    }
    void each_answer() {
        QFETCH(QString, how);
        QFETCH(int, answer);
        QFETCH(bool, with_file);
        const MsgAnswer given = answer == 0 ? MsgAnswer::Yes : answer == 1 ? MsgAnswer::No : MsgAnswer::Cancel;
        const QString current = path("current.ini"), other = path("other.ini"), save_as = path("saved-as.ini");
        write_plan(current, 1000);
        write_plan(other, 2222);
        const QByteArray current_before = read_text(current);

        MainWindow w;
        w.show();
        QSignalSpy closed(&w, &MainWindow::closed);
        if (with_file) {
            QCOMPARE(int(read_params(qPrintable(current), 1)), 0);
            std::strcpy(srcfile, qPrintable(current));
        }
        edit_stash(w);
        QCOMPARE(params.start_amount, 4321.0f);
        SimRun = 1;
        msg_clear_shown();
        chooser_clear();
        msg_queue_answer(given);
        if (given == MsgAnswer::Yes && !with_file) chooser_queue_path(save_as);
        if (how == "open" && given != MsgAnswer::Cancel) chooser_queue_path(other);

        run(w, how);

        QVERIFY(!msg_shown().empty());
        const ShownMessage& q = msg_shown()[0];
        QCOMPARE(q.text, QString("Save changes to %1?").arg(with_file ? "current.ini" : "Untitled"));
        QCOMPARE(q.caption, QString(MainWinName));
        QVERIFY(q.question && q.can_cancel && q.owned);
        QVERIFY(w.windowTitle().endsWith(MainWinName));

        if (given == MsgAnswer::Cancel) {
            QCOMPARE(int(msg_shown().size()), 1);
            QVERIFY(chooser_requests().empty());
            QCOMPARE(params.start_amount, 4321.0f);
            QCOMPARE(int(SimRun), 1);
            QCOMPARE(closed.count(), 0);
            QVERIFY(w.isVisible());
            QCOMPARE(read_text(current), current_before);
            QVERIFY(!QFile::exists(save_as));
            QCOMPARE(QString(srcfile), with_file ? current : QString());
            // The changes are still unsaved: the next New asks again.
            msg_clear_shown();
            msg_queue_answer(MsgAnswer::Cancel);
            w.command(CMD_NEW);
            QCOMPARE(int(msg_shown().size()), 1);
            QVERIFY(msg_shown()[0].can_cancel);
            return;
        }

        const QString saved_to = with_file ? current : save_as;
        if (given == MsgAnswer::Yes) {
            QCOMPARE(stash_in(saved_to), 4321.0f);
        } else {
            QCOMPARE(read_text(current), current_before);
            QVERIFY(!QFile::exists(save_as));
        }
        if (how == "new") QCOMPARE(params.start_amount, 100.0f);
        if (how == "open") {
            QCOMPARE(params.start_amount, 2222.0f);
            QCOMPARE(QString(srcfile), other);
        }
        if (how == "new" || how == "open") {
            QCOMPARE(int(SimRun), 0);
            QCOMPARE(closed.count(), 0);
        } else {
            QCOMPARE(closed.count(), 1);
        }
        // Saved, reset or replaced: nothing is left to ask about.
        if (how == "new" || how == "open") {
            msg_clear_shown();
            w.command(CMD_NEW);
            // No question, and New itself shows no box: the plan is new.
            QVERIFY(msg_shown().empty());
            QCOMPARE(QString(srcfile), QString());
        }
    }

    // Yes whose save does not happen (the name chooser cancelled, a folder
    // that does not exist, a current file that can no longer be written)
    // stays where it was: nothing is dropped.
    void yes_without_a_save_stays() {
        QFETCH(QString, how);
        QFETCH(QString, chosen);  // "" with a current file that cannot be written; "-" cancels the chooser
        MainWindow w;
        w.show();
        QSignalSpy closed(&w, &MainWindow::closed);
        if (chosen.isEmpty()) std::strcpy(srcfile, qPrintable(path("gone/current.ini")));
        edit_stash(w);
        msg_clear_shown();
        msg_queue_answer(MsgAnswer::Yes);
        if (!chosen.isEmpty()) chooser_queue_path(chosen == "-" ? QString() : path(chosen));
        if (how == "open") chooser_queue_path(path("never-read.ini"));
        run(w, how);
        QCOMPARE(params.start_amount, 4321.0f);
        QCOMPARE(closed.count(), 0);
        QVERIFY(w.isVisible());
        QVERIFY(plan_changed);
        // The save's failure was shown after the question (not for a cancel).
        QCOMPARE(int(msg_shown().size()), chosen == "-" ? 1 : 2);
        if (chosen != "-") QVERIFY(msg_shown()[1].text.startsWith("The parameters could not be saved to"));
    }
    void yes_without_a_save_stays_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("chosen");
        for (const char* how : {"new", "open", "exit"}) {
            QTest::addRow("%s, chooser cancelled", how) << QString(how) << "-";
            QTest::addRow("%s, no such folder", how) << QString(how) << "missing/plan.ini";
            QTest::addRow("%s, current file unwritable", how) << QString(how) << "";
        }
    }

    // No question when no form changed the plan, or when it was saved since.
    void no_question_without_unsaved_changes_data() {
        QTest::addColumn<QString>("before");
        QTest::newRow("nothing done") << "";
        QTest::newRow("data form OK without a change") << "same";
        QTest::newRow("data form cancelled after typing") << "cancel";
        QTest::newRow("batch form OK without a change") << "batch same";
        QTest::newRow("changed, then saved") << "save";
        QTest::newRow("changed, then another plan opened") << "open";
        QTest::newRow("changed, then New without saving") << "new";
    }
    void no_question_without_unsaved_changes() {
        QFETCH(QString, before);
        MainWindow w;
        w.show();
        QSignalSpy closed(&w, &MainWindow::closed);
        const QString current = path("current.ini");
        write_plan(current, 1000);
        if (before == "same") edit_stash(w, QString());
        if (before == "cancel") through_form(w, CMD_INPUT, 40010, "4321", false);
        if (before == "batch same") through_form(w, CMD_BATCH_INPUT, 40103, QString());
        if (before == "save") {
            std::strcpy(srcfile, qPrintable(current));
            edit_stash(w);
            w.command(CMD_SAVE);
            QCOMPARE(stash_in(current), 4321.0f);
        }
        if (before == "open") {
            edit_stash(w);
            msg_queue_answer(MsgAnswer::No);
            chooser_queue_path(current);
            w.command(CMD_OPEN);
            QCOMPARE(params.start_amount, 1000.0f);
        }
        if (before == "new") {
            edit_stash(w);
            msg_queue_answer(MsgAnswer::No);
            w.command(CMD_NEW);
        }
        msg_clear_shown();
        w.command(CMD_NEW);
        // No question, and New itself shows no box: the plan is new.
        QVERIFY(msg_shown().empty());
        QCOMPARE(QString(srcfile), QString());
        msg_clear_shown();
        w.command(CMD_EXIT);
        QVERIFY(msg_shown().empty());
        QCOMPARE(closed.count(), 1);
    }

    // Each of the three forms that edit the plan makes it changed with OK.
    void every_form_counts_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("data input") << int(CMD_INPUT) << 1002 << "90";
        QTest::newRow("batch") << int(CMD_BATCH_INPUT) << 40105 << "5000";
        QTest::newRow("save results") << int(CMD_SAVE_RESULTS) << 40074 << "Other.txt";
    }
    void every_form_counts() {
        QFETCH(int, command);
        QFETCH(int, field);
        QFETCH(QString, text);
        MainWindow w;
        const QString current = path("current.ini");
        write_plan(current, 1000);
        std::strcpy(srcfile, qPrintable(current));
        if (command == CMD_SAVE_RESULTS) {
            w.command(CMD_RUN);
            w.waitForWork();
            QCOMPARE(int(SimRun), 1);
        }
        through_form(w, command, field, text);
        msg_clear_shown();
        w.command(CMD_NEW);  // answered No, as with none queued
        QCOMPARE(msg_shown().size(), size_t(1));
        QCOMPARE(msg_shown()[0].text, QString("Save changes to current.ini?"));
    }
};

QTEST_MAIN(UnsavedChangesTest)
#include "unsaved_changes_test.moc"
