// as_written_test.cpp: the plan the desktop program shows, runs and saves is
// the one the user wrote: a value in error keeps its text until it is changed,
// runs ask before taking values in error, amounts stay within what the program
// can show, the Market Returns form keeps the mixes, result files are not
// replaced unasked, messages name the forms' fields and say why, and the forms
// behave alike (Escape, the first field, mnemonics).
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <cstring>

#include "access.h"
#include "dlg_fields.h"
#include "dlg_support.h"
#include "gooey.h"
#include "mainwindow.h"
#include "msgbox.h"
#include "params.h"
#include "returns_plan.h"

namespace {

FieldEdit* field(QDialog* dlg, int id) { return ctl<FieldEdit>(dlg, id); }
void ok(QDialog* dlg) { click(ctl<QPushButton>(dlg, 40068)); }

bool write_file(const QString& path, const QByteArray& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    return f.write(text) == text.size();
}

QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A control's text as it reads, without its mnemonic's "&".
QString shown(QString text) { return text.remove(QRegularExpression("&(?!&)")); }

const char* const InputErrors = "Errors in input data.  Fields in error are highlighted in red.";
const char* const FileErrors =
    "Errors data file.  Please check source data. Parameters in error are highlighted in red.";

}  // namespace

class AsWrittenTest : public QObject {
    Q_OBJECT

private:
    CurrentTempDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(dir_.enter()); }
    void cleanupTestCase() { dir_.leave(); }
    void init() {
        reset_window_test();
        clear_flag_reasons();
    }

    // A value in error shows again as it was typed, red with its reason; OK
    // on that text flags it again (the value stays what was read from it);
    // only a changed text clears it.
    void value_in_error_stays_until_changed_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("batch");  // the flag is Berror's
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("corrected");
        QTest::addColumn<double>("read");   // what the text in error reads as
        QTest::addColumn<double>("value");  // what the corrected text reads as
        QTest::newRow("stash 1.5M") << int(CMD_INPUT) << 40010 << false << 1 << "1.5M"
                                    << "$1,500,000" << 1.0 << 1500000.0;
        QTest::newRow("rate with a percent sign") << int(CMD_INPUT) << 1001 << false << 5 << "7.5%"
                                                  << "7.5" << 7.5 << 7.5;
        QTest::newRow("batch stash 12x") << int(CMD_BATCH_INPUT) << 40104 << true << 2 << "12x"
                                         << "$12" << 12.0 << 12.0;
    }
    void value_in_error_stays_until_changed() {
        QFETCH(int, command);
        QFETCH(int, id);
        QFETCH(bool, batch);
        QFETCH(int, flag);
        QFETCH(QString, typed);
        QFETCH(QString, corrected);
        QFETCH(double, read);
        QFETCH(double, value);
        MainWindow w;
        unsigned char* flags = batch ? Berror : Perror;
        float* stored = batch ? &BatchDat.Batch_Stash1 : flag == 1 ? &params.start_amount : &params.mkt_return_avg1;
        QVERIFY(drive([&] { w.command(command); },
                      [&](QDialog* dlg) {
                          type_into(field(dlg, id), typed);
                          ok(dlg);
                      }));
        QCOMPARE(int(flags[flag]), 1);
        QCOMPARE(double(*stored), read);
        const QString why = flag_reason(flags, flag);
        QVERIFY2(why.startsWith("'" + typed + "'"), qPrintable(why));

        // Shown again as typed, red, with its reason; OK leaves it in error.
        QString text, tip;
        QColor colour;
        QVERIFY(drive([&] { w.command(command); },
                      [&](QDialog* dlg) {
                          text = field(dlg, id)->text();
                          colour = field(dlg, id)->colours().text;
                          tip = field(dlg, id)->toolTip();
                          ok(dlg);
                      }));
        QCOMPARE(text, typed);
        QCOMPARE(colour, QColor(255, 0, 0));
        QCOMPARE(tip, why);
        QCOMPARE(int(flags[flag]), 1);
        QCOMPARE(int(flags[0]), 1);
        QCOMPARE(flag_reason(flags, flag), why);
        QCOMPARE(double(*stored), read);

        // Changed, it reads anew and the flag goes.
        QVERIFY(drive([&] { w.command(command); },
                      [&](QDialog* dlg) {
                          QCOMPARE(field(dlg, id)->text(), typed);
                          type_into(field(dlg, id), corrected);
                          ok(dlg);
                      }));
        QCOMPARE(int(flags[flag]), 0);
        QCOMPARE(double(*stored), value);
        QVERIFY(drive([&] { w.command(command); },
                      [&](QDialog* dlg) {
                          text = field(dlg, id)->text().trimmed();
                          colour = field(dlg, id)->colours().text;
                          dlg->reject();
                      }));
        QVERIFY2(text != typed, qPrintable(text));
        QCOMPARE(colour, QColor(0, 0, 0));
    }

    // A value of the plan's file that does not read shows as the file wrote
    // it, not as the number read from it.
    void file_text_in_error_shows_as_written() {
        QVERIFY(write_file(path("typo.ini"), "[Zelvaron]\nstart_amount = 1.5M\nnum_sims = 20\n"));
        MainWindow w;
        QVERIFY(w.openPlan(path("typo.ini")));
        QCOMPARE(int(Perror[1]), 1);
        QString text;
        QVERIFY(drive([&] { w.command(CMD_INPUT); },
                      [&](QDialog* dlg) {
                          text = field(dlg, 40010)->text();
                          ok(dlg);
                      }));
        QCOMPARE(text, QString("1.5M"));
        QCOMPARE(int(Perror[1]), 1);
    }

    // Run, Batch, Solve and Export Report ask first when the plan holds values
    // in error, naming them by their form labels in the forms' order; No
    // (the default answer) does nothing more.
    void runs_ask_before_values_in_error_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("named");
        const QString plan = "Stash, Min Spend, Housing";
        for (bool yes : {false, true}) {
            const char* answer = yes ? "yes" : "no";
            QTest::addRow("run, %s", answer) << int(CMD_RUN) << yes << plan;
            QTest::addRow("batch, %s", answer) << int(CMD_BATCH_RUN) << yes << plan + ", Alternate CPI";
            QTest::addRow("solve, %s", answer) << int(CMD_SOLVE) << yes << plan;
            QTest::addRow("report, %s", answer) << int(CMD_REPORT) << yes << plan;
        }
    }
    void runs_ask_before_values_in_error() {
        QFETCH(int, command);
        QFETCH(bool, yes);
        QFETCH(QString, named);
        MainWindow w;
        params.num_sims = 20;
        params.start_amount = 1000;
        std::strcpy(params.cat1_expense_name, "Housing");
        if (command == CMD_REPORT) {
            // A report needs a single run to report.
            w.command(CMD_RUN);
            w.waitForWork();
            QCOMPARE(int(SimRun), 1);
        }
        Perror[14] = Perror[1] = Perror[0] = 1;
        Berror[6] = Berror[0] = 1;
        msg_clear_shown();
        msg_queue_answer(yes);
        chooser_queue_path(QString());  // the report's chooser is cancelled
        const unsigned char before = SimRun;
        // Only Solve opens a form; a run's progress window must not be taken for one.
        bool form_shown = false;
        if (command == CMD_SOLVE)
            form_shown = drive([&] { w.command(command); }, [&](QDialog* dlg) { dlg->reject(); });
        else
            w.command(command);
        w.waitForWork();
        QVERIFY(!msg_shown().empty());
        const ShownMessage asked = msg_shown()[0];
        QCOMPARE(asked.text, QString("The plan holds values in error (%1). Run it as it is?").arg(named));
        QVERIFY(asked.question);
        QVERIFY(asked.owned);
        switch (command) {
            case CMD_RUN:
                QCOMPARE(int(SimRun), yes ? 1 : int(before));
                break;
            case CMD_BATCH_RUN:
                QCOMPARE(int(SimRun), yes ? 2 : int(before));
                break;
            case CMD_SOLVE:
                QCOMPARE(form_shown, yes);
                break;
            case CMD_REPORT:
                QCOMPARE(chooser_requests().size(), size_t(yes ? 1 : 0));
                break;
        }
    }

    // Retyping the returns file's name, or naming a file with the same
    // columns, keeps every phase's mix; a file without a column drops only
    // that column, and the phase's sum then shows red.
    void returns_form_keeps_the_mixes() {
        QVERIFY(write_file(path("ab.csv"), "year,a,b,cpi\n2000,10,0,2\n2001,-20,0,3\n2002,30,10,1\n"));
        QVERIFY(write_file(path("ab2.csv"), "year,a,b\n1990,1,2\n1991,3,4\n1992,5,6\n1993,7,8\n"));
        QVERIFY(write_file(path("ac.csv"), "year,a,c\n2000,1,2\n2001,3,4\n"));
        params.return_model = RETURN_BOOTSTRAP;
        std::strcpy(params.returns_file, "ab.csv");
        std::strcpy(params.returns_mix1, "a:60,b:40");
        std::strcpy(params.returns_mix2, "a:30,b:70");
        std::strcpy(params.returns_mix3, "b:100");
        std::strcpy(srcfile, QFile::encodeName(path("plan.ini")).constData());
        QVERIFY(load_plan_returns(QFile::encodeName(dir_.path()).toStdString()));
        auto weight = [](QDialog* dlg, int phase, const char* column) {
            auto* spin = dlg->findChild<QDoubleSpinBox*>(QString("mix%1_%2").arg(phase).arg(column));
            return spin ? spin->value() : -1.0;
        };
        const double want[3][2] = {{60, 40}, {30, 70}, {0, 100}};
        bool checked = false;
        QVERIFY(drive([] { DlgReturns(nullptr); },
                      [&](QDialog* dlg) {
                          QLineEdit* name = dlg->findChild<QComboBox*>("file")->lineEdit();
                          // Letter by letter: the names on the way read no file.
                          for (const char* typed : {"ab.csv", "ab2.csv", "ab.csv"}) {
                              type_into(name, typed);
                              for (int p = 1; p <= 3; ++p) {
                                  QCOMPARE(weight(dlg, p, "a"), want[p - 1][0]);
                                  QCOMPARE(weight(dlg, p, "b"), want[p - 1][1]);
                              }
                          }
                          // Column b is gone: phase 1 keeps a at 60, phase 3 has nothing.
                          type_into(name, "ac.csv");
                          QCOMPARE(weight(dlg, 1, "a"), 60.0);
                          QCOMPARE(weight(dlg, 1, "b"), -1.0);
                          QCOMPARE(weight(dlg, 2, "a"), 30.0);
                          QCOMPARE(weight(dlg, 3, "a"), 0.0);
                          QCOMPARE(weight(dlg, 3, "c"), 0.0);
                          for (const char* sum : {"sum1", "sum3"})
                              QVERIFY2(dlg->findChild<QLabel*>(sum)->styleSheet().contains("red"), sum);
                          checked = true;
                          click(dlg->findChild<QPushButton*>("ok"));
                      }));
        QVERIFY(checked);
        QCOMPARE(QString(params.returns_file), QString("ac.csv"));
        QCOMPARE(QString(params.returns_mix1), QString("a:60"));
        QCOMPARE(QString(params.returns_mix2), QString("a:30"));
        for (int k = 38; k <= 40; ++k) QVERIFY2(Perror[k], qPrintable(QString("flag %1").arg(k)));
    }

    // An amount the program cannot show (above $2,147,483,647) or a negative
    // one is flagged with the limit as the reason: the red field's tooltip and
    // the message after the form say it.
    void amounts_beyond_the_limit_are_flagged_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("batch");
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("line");  // in the message; "" for no flag
        QTest::newRow("stash of three billion")
            << int(CMD_INPUT) << 40010 << false << 1 << "3000000000"
            << "Stash: '3000000000' is more than the largest amount, $2,147,483,647";
        QTest::newRow("spending just past the limit")
            << int(CMD_INPUT) << 40056 << false << 14 << "$2,147,483,648"
            << "Min Spend, Group 1: '$2,147,483,648' is more than the largest amount, $2,147,483,647";
        QTest::newRow("two billion") << int(CMD_INPUT) << 40057 << false << 15 << "$2,000,000,000"
                                     << "";
        QTest::newRow("negative social security")
            << int(CMD_INPUT) << 40041 << false << 26 << "-5"
            << "Social Security Start Amount: '-5' is negative, which this amount cannot be";
        QTest::newRow("negative batch stash")
            << int(CMD_BATCH_INPUT) << 40103 << true << 1 << "-1,000"
            << "Batch stash, age 63: '-1,000' is negative, which this amount cannot be";
        // Not an amount, and not "not a number" either.
        QTest::newRow("negative ending age") << int(CMD_INPUT) << 1002 << false << 4 << "-3"
                                             << "Ending Age: '-3' is negative, which this value cannot be";
    }
    void amounts_beyond_the_limit_are_flagged() {
        QFETCH(int, command);
        QFETCH(int, id);
        QFETCH(bool, batch);
        QFETCH(int, flag);
        QFETCH(QString, typed);
        QFETCH(QString, line);
        MainWindow w;
        params.end_age = 95;
        QVERIFY(drive([&] { w.command(command); },
                      [&](QDialog* dlg) {
                          paste_into(field(dlg, id), typed);  // past the digits-only key filter
                          ok(dlg);
                      }));
        const unsigned char* flags = batch ? Berror : Perror;
        QCOMPARE(int(flags[flag]), line.isEmpty() ? 0 : 1);
        if (line.isEmpty()) {
            QCOMPARE(shown_texts(), QStringList());
            return;
        }
        QCOMPARE(shown_texts(), QStringList{QString(InputErrors) + "\n\n" + line});
        QString tip;
        QVERIFY(drive([&] { w.command(command); },
                      [&](QDialog* dlg) {
                          tip = field(dlg, id)->toolTip();
                          dlg->reject();
                      }));
        QCOMPARE(tip, line.mid(line.indexOf(": ") + 2));
    }

    // Save Results asks before it replaces a summary or histogram file (a
    // report of another plan, say); No, the default, keeps the file and the
    // form open for another name.
    void save_results_asks_before_replacing_data() {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<bool>("yes");
        QTest::newRow("summary, no") << "Summary.txt" << false;
        QTest::newRow("summary, yes") << "Summary.txt" << true;
        QTest::newRow("histogram, no") << "Histogram.csv" << false;
        QTest::newRow("histogram, yes") << "Histogram.csv" << true;
    }
    void save_results_asks_before_replacing() {
        QFETCH(QString, existing);
        QFETCH(bool, yes);
        const QString folder = path(QString("replace-%1-%2").arg(existing).arg(yes));
        QVERIFY(QDir().mkpath(folder));
        QFile::remove(QDir(folder).filePath("Summary.txt"));
        QFile::remove(QDir(folder).filePath("Histogram.csv"));
        MainWindow w;
        params.num_sims = 20;
        params.histogram = true;
        w.command(CMD_RUN);
        w.waitForWork();
        QCOMPARE(int(SimRun), 1);
        std::strcpy(srcfile, QFile::encodeName(QDir(folder).filePath("plan.ini")).constData());
        const QString target = QDir(folder).filePath(existing);
        QVERIFY(write_file(target, "another plan's report\n"));
        msg_clear_shown();
        msg_queue_answer(yes);
        bool open_after_ok = true;
        drive([&] { w.command(CMD_SAVE_RESULTS); },
              [&](QDialog* dlg) {
                  ok(dlg);
                  open_after_ok = dlg->isVisible();
              });
        QCOMPARE(
            shown_texts(),
            QStringList{
                QString("\"%1\" already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(target))});
        QVERIFY(msg_shown()[0].question);
        QCOMPARE(open_after_ok, !yes);
        QCOMPARE(read_file(target) == "another plan's report\n", !yes);
        // No writes nothing at all: the form waits for another name.
        QCOMPARE(QFile::exists(QDir(folder).filePath("Summary.txt")), yes || existing == "Summary.txt");
    }

    // A plan on a returns file greys the fields of the bands it never draws
    // from, and one on history the number of sims as well.
    void data_form_greys_what_the_model_ignores_data() {
        QTest::addColumn<int>("model");
        QTest::newRow("uniform") << int(RETURN_UNIFORM);
        QTest::newRow("bootstrap") << int(RETURN_BOOTSTRAP);
        QTest::newRow("history") << int(RETURN_HISTORY);
    }
    void data_form_greys_what_the_model_ignores() {
        QFETCH(int, model);
        params.return_model = uint32_t(model);
        params.mkt_return_avg1 = 6.5f;
        QStringList enabled;
        QVERIFY(drive([] { DlgData(nullptr); },
                      [&](QDialog* dlg) {
                          for (int id : {1001, 40048, 40050, 40051, 40053, 40054, 40049, 40052, 40043, 40010})
                              if (field(dlg, id)->isEnabled()) enabled << QString::number(id);
                          ok(dlg);
                      }));
        QStringList want{"40049", "40052", "40043", "40010"};
        if (model == RETURN_UNIFORM) want = QStringList{"1001", "40048", "40050", "40051", "40053", "40054"} + want;
        if (model == RETURN_HISTORY) want.removeAll("40043");
        QCOMPARE(enabled, want);
        // Greyed fields keep their values.
        QCOMPARE(params.mkt_return_avg1, 6.5f);
    }

    // The message after Open names each value in error by its form label and
    // says why.
    void open_message_names_fields_and_says_why_data() {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("said");
        QTest::newRow("an amount that reads partly") << "start_amount = 1.5M"
                                                     << "Stash: '1.5M' is not a number: only its start reads, as 1.5";
        QTest::newRow("a negative age") << "end_age = -3"
                                        << "Ending Age: '-3' is negative, which this value cannot be";
        QTest::newRow("real returns from a file without cpi")
            << "return_model = bootstrap\nreturns_file = nocpi.csv\nreturns_real = Y"
            << "After inflation: the returns file has no cpi column, which returns after inflation need";
    }
    void open_message_names_fields_and_says_why() {
        QFETCH(QString, lines);
        QFETCH(QString, said);
        QVERIFY(write_file(path("nocpi.csv"), "year,stocks\n2000,5\n2001,6\n"));
        QVERIFY(write_file(path("flagged.ini"), ("[Zelvaron]\nnum_sims = 20\n" + lines + "\n").toLocal8Bit()));
        MainWindow w;
        QVERIFY(w.openPlan(path("flagged.ini")));
        QCOMPARE(shown_texts(), QStringList{QString(FileErrors) + "\n\n" + said});
    }

    // After Open the message names every line the reader did not read, as
    // the command-line program warns of them; after values in error when
    // there are some.
    void open_shows_the_readers_warnings_data() {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("message");
        QTest::newRow("a misspelled key")
            << "start_amout = 1200000"
            << "Warning: warned.ini, line 3: unknown key 'start_amout' (did you mean start_amount?)";
        QTest::newRow("a misspelled key and a value in error")
            << "start_amout = 1200000\nend_age = 9x"
            << QString(FileErrors) +
                   "\n\nEnding Age: '9x' is not a number: only its start reads, as 9\n\n"
                   "Warning: warned.ini, line 3: unknown key 'start_amout' (did you mean start_amount?)";
    }
    void open_shows_the_readers_warnings() {
        QFETCH(QString, lines);
        QFETCH(QString, message);
        QVERIFY(write_file(path("warned.ini"), ("[Zelvaron]\nnum_sims = 20\n" + lines + "\n").toLocal8Bit()));
        MainWindow w;
        QVERIFY(w.openPlan(path("warned.ini")));
        QCOMPARE(shown_texts(), QStringList{message});
    }

    // New forgets the comments and unknown lines of the plan read before: a
    // new plan saved holds none of them.
    void new_forgets_the_kept_lines() {
        QVERIFY(write_file(path("commented.ini"), "[Zelvaron]\n# my own note\nnum_sims = 20\nmy_key = 7\n"));
        MainWindow w;
        QVERIFY(w.openPlan(path("commented.ini")));
        // Saved as it is, the plan keeps them.
        chooser_queue_path(path("kept.ini"));
        w.command(CMD_SAVE_AS);
        QVERIFY(read_file(path("kept.ini")).contains("# my own note"));
        QVERIFY(read_file(path("kept.ini")).contains("my_key = 7"));
        w.command(CMD_NEW);
        chooser_queue_path(path("fresh.ini"));
        w.command(CMD_SAVE_AS);
        const QByteArray fresh = read_file(path("fresh.ini"));
        QVERIFY2(!fresh.contains("my own note") && !fresh.contains("my_key"), fresh.constData());
        QVERIFY(fresh.contains("num_sims"));
    }

    // A run that fails shows one box: the fixed message with the engine's
    // reason, not a second box after the reason.
    void failed_run_shows_one_box() {
        MainWindow w;
        params.num_sims = 0;
        w.command(CMD_RUN);
        w.waitForWork();
        QCOMPARE(shown_texts(), QStringList{"Simulation Errors!\n\nSimulation error: the number of simulations is 0"});
    }

    // File > Open Example lists every plan of the examples folder.
    void open_example_lists_the_examples_folder() {
        const QStringList folder = QDir(KV_EXAMPLES_DIR).entryList({"*.ini"}, QDir::Files, QDir::Name);
        QVERIFY(folder.contains("history-65.ini"));
        QCOMPARE(example_plans(), folder);
        MainWindow w;
        QStringList listed;
        for (QAction* a : w.findChild<QMenu*>("Open Example")->actions()) listed << a->text();
        QCOMPARE(listed, folder);
    }

    // With no program for PDF documents, Contents says where the guide is
    // instead of starting an opener that shows nothing.
    void help_without_a_viewer_says_where_the_guide_is() {
        const QString here = path("no-viewer");
        QVERIFY(QDir().mkpath(here + "/bin"));
        QVERIFY(QDir::setCurrent(here));
        const QString guide = QDir(here).filePath(HelpFileName);
        QVERIFY(write_file(guide, "%PDF-1.4\n"));
        // Nothing on the path: no table of programs to ask.
        const QByteArray old_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(here + "/bin"));
        MainWindow::setHelpOpener(nullptr);
        MainWindow w;
        w.command(CMD_HELP);
        MainWindow::setHelpOpener([](const QUrl&) { return true; });
        qputenv("PATH", old_path);
        QVERIFY(QDir::setCurrent(dir_.path()));
        QCOMPARE(shown_texts(), QStringList{QString("The user guide \"%1\" could not be opened: no program on this "
                                                    "computer opened it.\nOpen it with a PDF viewer.")
                                                .arg(QDir::toNativeSeparators(guide))});
    }

    // Whether a PDF viewer is there is asked of the desktop's table of
    // programs: no table, or no program for PDF documents in it, is none.
    void pdf_viewer_known_asks_the_desktop_data() {
        QTest::addColumn<QString>("answer");  // what xdg-mime prints; "<none>": no xdg-mime at all
        QTest::addColumn<bool>("known");
        QTest::newRow("no table of programs") << "<none>" << false;
        QTest::newRow("no program for PDF") << "" << false;
        QTest::newRow("a viewer") << "org.gnome.Evince.desktop" << true;
    }
    void pdf_viewer_known_asks_the_desktop() {
        QFETCH(QString, answer);
        QFETCH(bool, known);
        const QString bin = path("viewer-" + QString(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(bin));
        if (answer != "<none>") {
            const QString script = bin + "/xdg-mime";
            QVERIFY(write_file(script, ("#!/bin/sh\n[ \"$*\" = \"query default application/pdf\" ] || exit 2\n" +
                                        (answer.isEmpty() ? QString() : "echo " + answer + "\n"))
                                           .toLocal8Bit()));
            QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QByteArray old_path = qgetenv("PATH");
        // The shell the script needs stays reachable.
        qputenv("PATH", QFile::encodeName(bin) + ":/bin:/usr/bin");
        if (answer == "<none>") qputenv("PATH", QFile::encodeName(bin));
        const bool got = MainWindow::pdfViewerKnown();
        qputenv("PATH", old_path);
        QCOMPARE(got, known);
    }

    // Save As adds ".ini" to a name typed without an extension; a name with
    // one is used as typed.
    void save_as_adds_the_extension_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "myplan"
                                      << "myplan.ini";
        QTest::newRow("an extension of its own") << "myplan.txt"
                                                 << "myplan.txt";
        QTest::newRow("already .ini") << "other.ini"
                                      << "other.ini";
    }
    void save_as_adds_the_extension() {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        const QString folder = path("save-as-" + typed);
        QVERIFY(QDir().mkpath(folder));
        MainWindow w;
        chooser_queue_path(QDir(folder).filePath(typed));
        w.command(CMD_SAVE_AS);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{written});
        QCOMPARE(QFile::decodeName(srcfile), QDir(folder).filePath(written));
    }

    // Escape closes every form as Cancel does: nothing is stored.
    void escape_closes_every_form_as_cancel_data() {
        QTest::addColumn<int>("command");
        QTest::newRow("Data Input") << int(CMD_INPUT);
        QTest::newRow("Batch variations") << int(CMD_BATCH_INPUT);
        QTest::newRow("Save Results") << int(CMD_SAVE_RESULTS);
        QTest::newRow("Market Returns") << int(CMD_RETURNS);
        QTest::newRow("Solve") << int(CMD_SOLVE);
    }
    void escape_closes_every_form_as_cancel() {
        QFETCH(int, command);
        MainWindow w;
        std::strcpy(srcfile, QFile::encodeName(path("plan.ini")).constData());
        SimRun = 1;
        // The batch form takes the plan's stash for its middle row whenever it opens.
        BatchDat.Batch_Stash2 = params.start_amount;
        const SimParams before_params = params;
        const BatchParams before_batch = BatchDat;
        bool closed = false;
        QVERIFY(drive([&] { w.command(command); },
                      [&](QDialog* dlg) {
                          // Something typed first, in the field that has the focus.
                          if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) type_into(edit, "7");
                          QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dlg,
                                          Qt::Key_Escape);
                          closed = !dlg->isVisible();
                      }));
        QVERIFY(closed);
        QVERIFY(same_plan(params, BatchDat, before_params, before_batch));
        QVERIFY(!plan_changed);
    }

    // Every form opens on its first field; its OK and Cancel, check boxes and
    // the labels of its fields have mnemonics, each label's taking the focus
    // to its field.
    void forms_open_on_their_first_field_with_mnemonics_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("first");
        QTest::newRow("Data Input") << int(CMD_INPUT) << "1000";
        QTest::newRow("Batch variations") << int(CMD_BATCH_INPUT) << "40103";
        QTest::newRow("Save Results") << int(CMD_SAVE_RESULTS) << "40073";
        QTest::newRow("Market Returns") << int(CMD_RETURNS) << "model";
        QTest::newRow("Solve") << int(CMD_SOLVE) << "quantity";
    }
    void forms_open_on_their_first_field_with_mnemonics() {
        QFETCH(int, command);
        QFETCH(QString, first);
        MainWindow w;
        std::strcpy(srcfile, QFile::encodeName(path("plan.ini")).constData());
        SimRun = 1;
        QString focused;
        QStringList without;  // controls without a mnemonic
        QVERIFY(drive([&] { w.command(command); },
                      [&](QDialog* dlg) {
                          dlg->activateWindow();
                          QVERIFY(QTest::qWaitForWindowActive(dlg));
                          QWidget* f = QApplication::focusWidget();
                          // A combo box's own line edit stands for it.
                          if (f && qobject_cast<QComboBox*>(f->parentWidget())) f = f->parentWidget();
                          focused = f ? f->objectName() : "<none>";
                          for (QAbstractButton* b : dlg->findChildren<QAbstractButton*>())
                              if (b->isVisible() && !b->text().contains('&'))
                                  without << b->metaObject()->className() + QString(" ") + b->text();
                          for (FieldEdit* e : dlg->findChildren<FieldEdit*>()) {
                              if (!e->isEnabled()) continue;
                              QLabel* label = label_of(dlg, e);
                              // A label over a column of fields takes the focus to the first.
                              if (label && (!label->buddy() || !label->text().contains('&'))) without << label->text();
                          }
                          for (QLabel* l : dlg->findChildren<QLabel*>())
                              if (l->buddy() && !l->objectName().isEmpty() && !l->text().contains('&'))
                                  without << l->text();
                          dlg->reject();
                      }));
        QCOMPARE(focused, first);
        QCOMPARE(without, QStringList());
    }

    // Tab stops only on controls the user can see take the focus: not on the
    // preview chart or text of the Market Returns form.
    void returns_form_has_no_invisible_tab_stops() {
        QStringList stops;
        QVERIFY(drive([] { DlgReturns(nullptr); },
                      [&](QDialog* dlg) {
                          dlg->activateWindow();
                          QVERIFY(QTest::qWaitForWindowActive(dlg));
                          for (int i = 0; i < 40; ++i) {
                              QWidget* f = QApplication::focusWidget();
                              if (!f) break;
                              const bool input = qobject_cast<QComboBox*>(f) || qobject_cast<QLineEdit*>(f) ||
                                                 qobject_cast<QAbstractButton*>(f) ||
                                                 qobject_cast<QAbstractSpinBox*>(f) ||
                                                 qobject_cast<QAbstractSpinBox*>(f->parentWidget());
                              if (!input || !f->isVisible())
                                  stops << f->metaObject()->className() + QString(" ") + f->objectName();
                              QTest::keyClick(f, Qt::Key_Tab);
                          }
                          dlg->reject();
                      }));
        QCOMPARE(stops, QStringList());
    }

    // The batch form names the expense categories by their names.
    void batch_form_names_categories() {
        std::strcpy(params.cat1_expense_name, "Housing");
        std::strcpy(params.cat3_expense_name, "Health");
        QStringList texts;
        QVERIFY(drive([] { DlgBatch(nullptr); },
                      [&](QDialog* dlg) {
                          for (int id : {40109, 40110, 40111}) texts << shown(ctl<QCheckBox>(dlg, id)->text());
                          dlg->reject();
                      }));
        QCOMPARE(texts, (QStringList{"Apply to Housing", "Apply to Group 2", "Apply to Health"}));
    }

    // New shows no box: the title says the plan is untitled.
    void new_shows_no_box() {
        MainWindow w;
        std::strcpy(srcfile, "/plans/before.ini");
        w.updateTitle();
        w.command(CMD_NEW);
        QCOMPARE(shown_texts(), QStringList());
        QVERIFY2(w.windowTitle().startsWith("Untitled"), qPrintable(w.windowTitle()));
    }
};

QTEST_MAIN(AsWrittenTest)
#include "as_written_test.moc"
