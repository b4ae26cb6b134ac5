// plan_file_test.cpp: which plan the window holds and which file it belongs
// to: New starts an untitled plan, Open shows exactly the file's plan, Save
// asks before it keeps values in error, and the title says which plan is open.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <cstring>

#include "choosers.h"
#include "crt.h"
#include "dlg_support.h"
#include "gooey.h"
#include "mainwindow.h"
#include "msgbox.h"
#include "params.h"

namespace {

QByteArray read_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write_bytes(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Types `text` into field `id` of the data form and presses OK.
void edit_field(MainWindow& w, int id, const QString& text) {
    drive([&] { w.command(CMD_INPUT); },
          [&](QDialog* dlg) {
              type_into(ctl<QLineEdit>(dlg, id), text);
              click(ctl<QPushButton>(dlg, 40068));
          });
}

}  // namespace

class PlanFileTest : public QObject {
    Q_OBJECT

private:
    CurrentTempDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(dir_.enter()); }
    void cleanupTestCase() { dir_.leave(); }
    void init() { reset_window_test(); }

    // New after a plan was opened: the plan is untitled, so an edit and Save
    // ask for a name instead of replacing the opened file, the unsaved-changes
    // question names "Untitled", and the result saves want a plan file first.
    void new_plan_is_untitled_data() {
        QTest::addColumn<QString>("then");
        QTest::newRow("save") << "save";
        QTest::newRow("question") << "question";
        QTest::newRow("save results") << "save results";
        QTest::newRow("save batch results") << "save batch results";
    }
    void new_plan_is_untitled() {
        QFETCH(QString, then);
        const QString opened = path("opened.ini");
        init_params();
        params.start_amount = 777777;
        QCOMPARE(save_params(qPrintable(opened)), 0);
        init_params();
        const QByteArray before = read_bytes(opened);

        MainWindow w;
        chooser_queue_path(opened);
        w.command(CMD_OPEN);
        QCOMPARE(QString(srcfile), opened);
        w.command(CMD_NEW);
        QCOMPARE(QString(srcfile), QString());
        msg_clear_shown();
        chooser_clear();

        if (then == "save") {
            edit_field(w, 40010, "1234");
            chooser_queue_path(QString());  // the name chooser cancelled
            w.command(CMD_SAVE);
            QCOMPARE(int(chooser_requests().size()), 1);
            QVERIFY(chooser_requests()[0].save);
            QCOMPARE(chooser_requests()[0].proposed, QString());
        } else if (then == "question") {
            edit_field(w, 40010, "1234");
            msg_clear_shown();
            msg_queue_answer(MsgAnswer::Cancel);
            w.command(CMD_NEW);
            QCOMPARE(shown_texts().value(0), QString("Save changes to Untitled?"));
        } else if (then == "save results") {
            params.num_sims = 20;
            w.command(CMD_RUN);
            w.waitForWork();
            QCOMPARE(int(SimRun), 1);
            msg_clear_shown();
            w.command(CMD_SAVE_RESULTS);
            QCOMPARE(shown_texts(), QStringList{"Please load/save source data first."});
        } else {
            params.num_sims = 20;
            w.command(CMD_BATCH_RUN);
            w.waitForWork();
            QCOMPARE(int(SimRun), 2);
            msg_clear_shown();
            w.command(CMD_SAVE_BATCH);
            QCOMPARE(shown_texts(), QStringList{"Please load/save source data first."});
        }
        QCOMPARE(read_bytes(opened), before);
    }

    // Opening a plan shows that file's plan: a key the file lacks takes its
    // default, whatever the plan open before held; a file that cannot be read
    // leaves the plan open before as it was.
    void open_reads_over_the_defaults_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("read");
        QTest::newRow("only the stash") << QByteArray("[Zelvaron]\nstart_amount = 5000\n") << true;
        QTest::newRow("empty section") << QByteArray("[Zelvaron]\n") << true;
        QTest::newRow("malformed line") << QByteArray("[Zelvaron]\n" + QByteArray(150, 'k') + " = 1\n") << false;
        QTest::newRow("no such file") << QByteArray("<none>") << false;
    }
    void open_reads_over_the_defaults() {
        QFETCH(QByteArray, file);
        QFETCH(bool, read);
        const QString plan = path("sparse.ini");
        QFile::remove(plan);
        if (file != "<none>") write_bytes(plan, file);

        MainWindow w;
        init_params();
        const SimParams defaults = params;
        const BatchParams batch_defaults = BatchDat;
        // The plan open before: every key away from its default.
        params.start_amount = 999;
        params.end_age = 99;
        params.num_sims = 4321;
        params.mkt_return_avg1 = 7;
        std::strcpy(params.cat1_expense_name, "Rent");
        params.soc_sec_use = true;
        std::strcpy(params.SummaryFile, "Other.txt");
        BatchDat.AltCPI = 4;
        BatchDat.BothSSIs = true;
        const SimParams before = params;
        const BatchParams batch_before = BatchDat;
        // Its flags: a value of each record in error.
        Perror[5] = Perror[0] = 1;
        Berror[3] = Berror[0] = 1;
        unsigned char perror_before[NPERROR], berror_before[NBERROR];
        std::memcpy(perror_before, Perror, sizeof Perror);
        std::memcpy(berror_before, Berror, sizeof Berror);

        chooser_queue_path(plan);
        w.command(CMD_OPEN);
        if (read) {
            SimParams expected = defaults;
            if (file.contains("start_amount")) expected.start_amount = 5000;
            QVERIFY(same_plan(params, BatchDat, expected, batch_defaults));
            QCOMPARE(QString(srcfile), plan);
            // The flags are the new file's: none.
            for (unsigned char f : Perror) QCOMPARE(int(f), 0);
            for (unsigned char f : Berror) QCOMPARE(int(f), 0);
        } else {
            QVERIFY(same_plan(params, BatchDat, before, batch_before));
            QCOMPARE(QString(srcfile), QString());
            QCOMPARE(std::memcmp(Perror, perror_before, sizeof Perror), 0);
            QCOMPARE(std::memcmp(Berror, berror_before, sizeof Berror), 0);
        }
    }

    // A plan holding values in error is saved only once the user says so:
    // Save and Save As name the values by their form labels and ask first; No, the default (and
    // what an unanswered question gives), writes nothing and asks for no
    // name.
    void save_with_values_in_error_asks_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("keys");
        const QByteArray one = "[Zelvaron]\nstart_amount = 12x\n";
        const QByteArray two = "[Zelvaron]\nstart_amount = 12x\nnum_sims = 5q\nAltCPI = 4x\n";
        QTest::newRow("save, no") << int(CMD_SAVE) << false << one << "Stash";
        QTest::newRow("save, yes") << int(CMD_SAVE) << true << one << "Stash";
        QTest::newRow("save as, no") << int(CMD_SAVE_AS) << false << two << "Stash, Number of Sims, Alternate CPI";
        QTest::newRow("save as, yes") << int(CMD_SAVE_AS) << true << two << "Stash, Number of Sims, Alternate CPI";
    }
    void save_with_values_in_error_asks() {
        QFETCH(int, command);
        QFETCH(bool, yes);
        QFETCH(QByteArray, file);
        QFETCH(QString, keys);
        const QString plan = path("flagged.ini"), other = path("flagged-copy.ini");
        write_bytes(plan, file);
        QFile::remove(other);

        MainWindow w;
        chooser_queue_path(plan);
        w.command(CMD_OPEN);
        QVERIFY(Perror[0]);
        msg_clear_shown();
        chooser_clear();
        if (yes) msg_queue_answer(true);
        // A name is ready for Save As either way: a save that skipped the
        // question writes it (and is caught below) instead of waiting on a
        // chooser that nobody answers.
        if (command == CMD_SAVE_AS) chooser_queue_path(other);
        w.command(command);

        QVERIFY(!msg_shown().empty());
        const ShownMessage& q = msg_shown()[0];
        QCOMPARE(q.text, QString("The plan holds values in error (%1). Save it as it is?").arg(keys));
        QVERIFY(q.question && !q.can_cancel && q.owned);
        QCOMPARE(q.caption, QString(MainWinName));
        const QString written = command == CMD_SAVE ? plan : other;
        if (yes) {
            // Saved as written: the value in error is not replaced by the 12 read from it.
            QVERIFY(read_bytes(written).contains("start_amount            = 12x\n"));
        } else {
            QVERIFY(chooser_requests().empty());
            QCOMPARE(read_bytes(plan), file);
            QVERIFY(!QFile::exists(other));
        }
    }

    // The title names the plan and marks unsaved changes; a save says so in
    // the status bar; message boxes keep the program's name as caption.
    void title_follows_the_plan() {
        const QString dash = QString::fromUtf8(" \u2014 ");
        const QString plan = path("titled.ini");
        init_params();
        QCOMPARE(save_params(qPrintable(plan)), 0);

        MainWindow w;
        QCOMPARE(w.windowTitle(), "Untitled" + dash + MainWinName);
        chooser_queue_path(plan);
        w.command(CMD_OPEN);
        QCOMPARE(w.windowTitle(), "titled.ini" + dash + MainWinName);
        edit_field(w, 40010, "4321");
        QCOMPARE(w.windowTitle(), "titled.ini*" + dash + MainWinName);
        QVERIFY(!w.statusBar()->isVisible() || w.statusBar()->currentMessage().isEmpty());
        w.show();
        w.command(CMD_SAVE);
        QCOMPARE(w.windowTitle(), "titled.ini" + dash + MainWinName);
        QCOMPARE(w.statusBar()->currentMessage(), "Saved " + QDir::toNativeSeparators(plan));
        QVERIFY(w.statusBar()->isVisible());
        msg_clear_shown();
        w.command(CMD_NEW);
        QCOMPARE(w.windowTitle(), "Untitled" + dash + MainWinName);
        // The title says it: no box.
        QCOMPARE(shown_texts(), QStringList());
    }

    // File > Open Example lists the shipped plans; each opens as an untitled
    // copy holding exactly the shipped file's plan, so a save asks for a name.
    void open_example_data() {
        QTest::addColumn<QString>("name");
        for (const QString& name : example_plans()) QTest::newRow(qPrintable(name)) << name;
    }
    void open_example() {
        QFETCH(QString, name);
        const QString shipped = QString(KV_TEST_DATA) + "/../../examples/" + name;
        QVERIFY(QFile::exists(shipped));
        init_params();
        QCOMPARE(int(read_params(qPrintable(shipped), 1)), 0);
        const SimParams expected = params;
        const BatchParams expected_batch = BatchDat;

        MainWindow w;
        auto* menu = w.findChild<QMenu*>("Open Example");
        QVERIFY(menu);
        QCOMPARE(menu->title(), QString("Open &Example"));
        QStringList listed;
        QAction* item = nullptr;
        for (QAction* a : menu->actions()) {
            listed << a->text();
            if (a->text() == name) item = a;
        }
        QCOMPARE(listed, example_plans());
        params.start_amount = 1;  // the plan open before
        params.num_sims = 3;
        SimRun = 1;
        item->trigger();
        QVERIFY(same_plan(params, BatchDat, expected, expected_batch));
        QCOMPARE(QString(srcfile), QString());
        QCOMPARE(int(SimRun), 0);
        QVERIFY(msg_shown().empty());
        chooser_queue_path(QString());
        w.command(CMD_SAVE);
        QCOMPARE(int(chooser_requests().size()), 1);
        QVERIFY(chooser_requests()[0].save);
    }
};

QTEST_MAIN(PlanFileTest)
#include "plan_file_test.moc"
