// dlg_saveres_test.cpp: the "Save Results" form of both save commands: the
// folder it shows, the settings it edits, the files OK writes, and failures.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <vector>

#include "crt.h"
#include "dlg_fields.h"
#include "dlg_support.h"
#include "gooey.h"
#include "mainwindow.h"
#include "msgbox.h"
#include "params.h"
#include "reports.h"

namespace {

// The tests reach the controls by number: 1003 shows the folder, 40074 takes the summary name,
// 40076 the histogram name, 40073 ticks the detail, 40077 ticks creating the histogram, 40068 is
// OK and 40067 is Cancel.
FieldEdit* field(QDialog* dlg, int id) { return ctl<FieldEdit>(dlg, id); }
void ok(QDialog* dlg) { click(ctl<QPushButton>(dlg, 40068)); }
void cancel(QDialog* dlg) { click(ctl<QPushButton>(dlg, 40067)); }

// A file that cannot be opened gives the text "<missing>" and not an empty array, so a comparison
// tells a report that was not written from one that was written empty.
QByteArray slurp(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

// snprintf cuts a path longer than the buffer and still ends it with a null. The path goes in as
// an argument to "%s", so a percent sign in it is copied as it stands.
void set_srcfile(const QString& path) {
    QByteArray b = path.toLocal8Bit();
    std::snprintf(srcfile, sizeof srcfile, "%s", b.constData());
}

using Form = int (*)(QWidget*);

}  // namespace

// Qt Test calls init() before each data row, so a row starts from fresh results, default names and
// an empty plan folder. A test opens the form through drive(), works it in the callback, and
// compares after drive() has returned. The callback keeps what it sees in locals because a failing
// QCOMPARE returns only from the function it stands in: inside the lambda it would not end the
// test.
class DlgSaveResTest : public QObject {
    Q_OBJECT

private:
    // The plan folder is one level below this one, so a report that climbs out with "../" lands
    // directly in tmp_, where a test can look for it. The folder and its contents go when the
    // object is destroyed.
    QTemporaryDir tmp_;
    QString plans_;  // the folder of the current plan
    // Copies of the results and summaries as init() simulated them. direct_report() puts them back
    // before it writes, so its report starts from the same numbers the form had.
    std::vector<SimResult> results_before_;
    ModeSummary summaries_before_[3];

    // What the reports of the same results and settings look like when the
    // core writes them straight into `folder`.
    QByteArray direct_report(const QString& folder, const char* name) {
        // Only the results and summaries are put back. The params stay as the form left them, so
        // the core writes with the file names and tick boxes that OK stored. Call this after the
        // form has closed.
        std::memcpy(results, results_before_.data(), results_before_.size() * sizeof(SimResult));
        std::memcpy(summaries, summaries_before_, sizeof summaries);
        // save_results() gets the global srcfile, so the plan's path is swapped for one in
        // `folder` and kept here meanwhile. 260 bytes are copied each way, so srcfile must be at
        // least that large.
        char saved[260];
        std::memcpy(saved, srcfile, sizeof saved);
        QDir().mkpath(folder);
        set_srcfile(folder + "/retire.ini");
        int rc = save_results(srcfile);
        // The path goes back before rc is looked at, so a failed save also leaves srcfile pointing
        // at the plan.
        std::memcpy(srcfile, saved, sizeof saved);
        if (rc != 0) return "<failed>";
        return slurp(folder + "/" + name);
    }

private slots:
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        plans_ = tmp_.path() + "/plans";
        QVERIFY(QDir().mkpath(plans_));
    }

    // The order matters: the form state is reset first, then the plan's values are set, then the
    // simulation runs, and only then are its results copied. The plan folder is emptied so that a
    // listing shows just what the current row wrote.
    void init() {
        reset_form_test();
        crt_clear_error();
        QDir(plans_).removeRecursively();
        QDir().mkpath(plans_);
        set_srcfile(plans_ + "/retire.ini");
        params.num_sims = 40;
        params.mkt_return_avg1 = 6;
        params.mkt_return_range1 = 10;
        params.cat1_expense_amount_min = 3;
        params.cat1_expense_amount_max = 5;
        QCOMPARE(run_sims(), 0);
        // The copy takes exactly num_results records, the count the run has just left, and so must
        // follow run_sims().
        results_before_.assign(results, results + num_results);
        std::memcpy(summaries_before_, summaries, sizeof summaries);
        // The value 1 stands for a single run and 2 for a batch run, as the rows of
        // through_the_commands_data() use them.
        SimRun = 1;
    }

    void shows_folder_and_settings_data() {
        QTest::addColumn<QString>("src");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<bool>("histogram");
        QTest::newRow("plan in a folder") << "/home/ann/plans/retire.ini"
                                          << "/home/ann/plans" << false << true;
        // The folder is the part before the last separator, without the separator itself:
        // "/home/ann/plans/retire.ini" gives "/home/ann/plans", while "/retire.ini" gives an empty
        // text and not "/".
        QTest::newRow("separator only at the start") << "/retire.ini"
                                                     << "" << true << false;
        QTest::newRow("no folder") << "retire.ini"
                                   << "" << true << true;
    }
    void shows_folder_and_settings() {
        QFETCH(QString, src);
        QFETCH(QString, folder);
        QFETCH(bool, detail);
        QFETCH(bool, histogram);
        set_srcfile(src);
        params.detail_summary = detail;
        params.histogram = histogram;
        // The histogram name is changed from its default, so the form can show "spread.csv" only
        // by reading the params; the summary name keeps its default.
        std::strcpy(params.HistogramFile, "spread.csv");
        QStringList shown;
        bool boxes[2] = {};
        bool folder_read_only = false;
        // Both save commands' forms are held to the same expectations, one after the other,
        // without a parent window.
        for (Form form : {&DlgSaveRes, &DlgSBatch}) {
            drive([&] { form(nullptr); },
                  [&](QDialog* dlg) {
                      // Each pass adds four texts in this order: title, folder, summary name,
                      // histogram name. The expected list below must keep the same order.
                      shown << dlg->windowTitle() << field(dlg, 1003)->text() << field(dlg, 40074)->text()
                            << field(dlg, 40076)->text();
                      boxes[0] = ctl<QCheckBox>(dlg, 40073)->isChecked();
                      boxes[1] = ctl<QCheckBox>(dlg, 40077)->isChecked();
                      // The folder counts as read-only when its field is both disabled and drawn
                      // without a frame.
                      folder_read_only = !field(dlg, 1003)->isEnabled() && !field(dlg, 1003)->hasFrame();
                      // The file name fields carry no error flags and are never coloured.
                      folder_read_only =
                          folder_read_only && !field(dlg, 40074)->has_colours() && !field(dlg, 40076)->has_colours();
                      cancel(dlg);
                  });
            QCOMPARE(boxes[0], detail);
            QCOMPARE(boxes[1], histogram);
            QVERIFY(folder_read_only);
        }
        const QStringList once = {"Save Results", folder, "Summary.txt", "spread.csv"};
        // Two forms with four texts each make eight entries, so the second form must repeat the
        // first exactly.
        QCOMPARE(shown, once + once);
    }

    // OK writes the reports next to the plan, just as the core writes them.
    void ok_writes_the_reports_data() {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("histogram");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<bool>("create");
        QTest::addColumn<bool>("batch");
        // An empty name in a row means the field is left alone and the default name is expected,
        // not that an empty name is typed.
        QTest::newRow("default names, summary only") << ""
                                                     << "" << false << false << false;
        QTest::newRow("with detail and histogram") << ""
                                                   << "" << true << true << false;
        QTest::newRow("other names") << "year-one.txt"
                                     << "spread.csv" << false << true << false;
        QTest::newRow("after a batch run") << ""
                                           << "" << true << true << true;
    }
    void ok_writes_the_reports() {
        QFETCH(QString, summary);
        QFETCH(QString, histogram);
        QFETCH(bool, detail);
        QFETCH(bool, create);
        QFETCH(bool, batch);
        // The batch row opens DlgSBatch directly while SimRun is still 1, and it works: matching
        // the kind of run to the command is checked through the main window in
        // through_the_commands().
        drive([&] { batch ? DlgSBatch(nullptr) : DlgSaveRes(nullptr); },
              [&](QDialog* dlg) {
                  if (!summary.isEmpty()) type_into(field(dlg, 40074), summary);
                  if (!histogram.isEmpty()) type_into(field(dlg, 40076), histogram);
                  // A click toggles the box. Both boxes start unticked after init(), so one click
                  // ticks them, and a row with false must find the setting still false.
                  if (detail) click_box(ctl<QCheckBox>(dlg, 40073));
                  if (create) click_box(ctl<QCheckBox>(dlg, 40077));
                  ok(dlg);
              });
        const QString summary_name = summary.isEmpty() ? "Summary.txt" : summary;
        const QString histogram_name = histogram.isEmpty() ? "Histogram.csv" : histogram;
        QCOMPARE(QString(params.SummaryFile), summary_name);
        QCOMPARE(QString(params.HistogramFile), histogram_name);
        QCOMPARE(params.detail_summary, detail);
        QCOMPARE(params.histogram, create);
        QVERIFY(msg_shown().empty());
        QCOMPARE(int(SimRun), 1);
        QStringList written = QDir(plans_).entryList(QDir::Files, QDir::Name);
        QStringList want = {summary_name};
        if (create) want << histogram_name;
        if (batch) want << "Summary grid.csv";  // after a batch, its grid goes beside the report
        // Both lists are put in name order before comparing. The batch row builds Summary.txt,
        // Histogram.csv, Summary grid.csv, which sorts to Histogram.csv, Summary grid.csv,
        // Summary.txt.
        want.sort();
        QCOMPARE(written, want);
        const QByteArray got_summary = slurp(plans_ + "/" + summary_name);
        const QByteArray got_histogram = create ? slurp(plans_ + "/" + histogram_name) : QByteArray();
        QVERIFY(!got_summary.isEmpty());
        const QString other = tmp_.path() + "/direct";
        // The folder for the direct reports is emptied first, so a file left by an earlier row
        // cannot stand in for one the core did not write this time.
        QDir(other).removeRecursively();
        QCOMPARE(direct_report(other, summary_name.toLocal8Bit().constData()), got_summary);
        // The direct histogram comes from the same save_results() call as the summary compared
        // just above, so this line must stay after direct_report().
        if (create) QCOMPARE(slurp(other + "/" + histogram_name), got_histogram);
    }

    // Cancel, the close box and Escape write nothing and keep the settings.
    void closing_without_ok_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("close box") << "close";
        QTest::newRow("Escape") << "escape";
    }
    void closing_without_ok() {
        QFETCH(QString, how);
        // Starts as true, so the Escape row fails unless the callback really saw the form closed
        // after the key.
        bool open_after_escape = true;
        bool closed = drive([] { DlgSaveRes(nullptr); },
                            [&](QDialog* dlg) {
                                // Both a name and a tick box are changed before closing, so a form
                                // that stored either of them on the way out would show up in the
                                // params.
                                type_into(field(dlg, 40074), "changed.txt");
                                click_box(ctl<QCheckBox>(dlg, 40077));
                                if (how == "cancel") cancel(dlg);
                                if (how == "close") dlg->close();
                                if (how == "escape") {
                                    // Escape closes the form as Cancel does.
                                    QTest::keyClick(field(dlg, 40074), Qt::Key_Escape);
                                    open_after_escape = dlg->isVisible();
                                }
                            });
        QVERIFY(closed);
        if (how == "escape") QVERIFY(!open_after_escape);
        QCOMPARE(QString(params.SummaryFile), QString("Summary.txt"));
        QCOMPARE(params.histogram, false);
        QCOMPARE(QDir(plans_).entryList(QDir::Files), QStringList{});
    }

    // Return pressed inside a name field must act as OK, with the text just typed: the one file in
    // the folder has to be enter.txt, not the default Summary.txt.
    void enter_is_ok() {
        drive([] { DlgSaveRes(nullptr); },
              [&](QDialog* dlg) {
                  type_into(field(dlg, 40074), "enter.txt");
                  QTest::keyClick(field(dlg, 40074), Qt::Key_Return);
              });
        QCOMPARE(QDir(plans_).entryList(QDir::Files), QStringList{"enter.txt"});
    }

    // A report that cannot be written is shown in a message box and the
    // program goes on; a path too long for its buffer is refused whole.
    void failures_are_reported_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("starts");
        QTest::addColumn<bool>("names_file");  // a file was tried: the box names it
        // (a name in a sub-folder that does not exist is refused by the form)
        QTest::newRow("a folder in the way") << "taken.txt"
                                             << "report file error: " << true;
        // With no name, the path to write is the folder itself, which cannot be opened as a file.
        // The box still names it, since a write was tried.
        QTest::newRow("empty name names the folder") << ""
                                                     << "report file error: " << true;
        // 240 characters fit the field's limit of 259, so the typed name is not cut. Only the
        // folder in front makes the path too long, and as no file is tried the box gives the
        // reason alone.
        QTest::newRow("path too long") << QString(240, 'n') << "report file error: " << false;
    }
    void failures_are_reported() {
        QFETCH(QString, name);
        QFETCH(QString, starts);
        QFETCH(bool, names_file);
        bool name_limited = false;
        // Makes a folder named taken.txt, so the report cannot be opened under that name. The
        // listing at the end asks for files only and does not count it.
        if (name == "taken.txt") QVERIFY(QDir(plans_).mkpath("taken.txt"));
        drive([] { DlgSaveRes(nullptr); },
              [&](QDialog* dlg) {
                  type_into(field(dlg, 40074), name);
                  name_limited = field(dlg, 40074)->maxLength() == 259;
                  ok(dlg);
              });
        QVERIFY(name_limited);
        // The count is checked before the first message is taken, since QCOMPARE leaves the test
        // here when the list is empty.
        QCOMPARE(int(msg_shown().size()), 1);
        const ShownMessage& m = msg_shown()[0];
        QCOMPARE(m.caption, QString(MainWinName));
        // init() cleared the error, so this text belongs to the current row. The box must show it,
        // followed by a blank line and the path when a file was tried.
        const QString reason = QString::fromLocal8Bit(crt_last_error());
        const QString file = QString::fromLocal8Bit(save_results_file());
        QCOMPARE(file.isEmpty(), !names_file);
        QCOMPARE(m.text, names_file ? reason + "\n\n" + file : reason);
        if (names_file) QVERIFY2(file.endsWith(name), qPrintable(file));
        QVERIFY2(m.text.startsWith(starts) && !m.text.isEmpty(), qPrintable(m.text));
        QCOMPARE(QDir(plans_).entryList(QDir::Files), QStringList{});
        // The typed name is stored even though the write failed, unlike a name the form refuses,
        // which leaves the params untouched.
        QCOMPARE(QString(params.SummaryFile), name);
    }

    // A name that would lead out of the plan's folder is refused before
    // anything is stored or written: the box names the key and the name, the
    // field turns red and the form stays open. A sub-folder of the plan's
    // folder is taken.
    void names_outside_the_folder_are_refused_data() {
        QTest::addColumn<int>("id");  // the field typed into
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("create");      // "Create it" ticked
        QTest::addColumn<QString>("refused");  // the key named, or "" when taken
        QTest::newRow("../x") << 40074 << "../x" << false << "SummaryFile";
        QTest::newRow("/abs/x") << 40074 << "/abs/x" << false << "SummaryFile";
        QTest::newRow("C:\\x") << 40074 << "C:\\x" << false << "SummaryFile";
        // Going into sub and up twice ends one level above the plan folder, so the name is refused
        // although it begins with a sub-folder that exists.
        QTest::newRow("sub/../../x") << 40074 << "sub/../../x" << false << "SummaryFile";
        QTest::newRow("histogram ../x") << 40076 << "../x" << true << "HistogramFile";
        QTest::newRow("histogram \\\\server\\x") << 40076 << "\\\\server\\x" << true << "HistogramFile";
        // The same name is taken when the histogram is not to be created, because no file would be
        // written under it.
        QTest::newRow("histogram ../x, not created") << 40076 << "../x" << false << "";
        QTest::newRow("sub/x") << 40074 << "sub/x" << false << "";
        QTest::newRow("histogram sub/x") << 40076 << "sub/x" << true << "";
    }
    void names_outside_the_folder_are_refused() {
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(bool, create);
        QFETCH(QString, refused);
        // The sub-folder must exist, or the rows with "sub/x" would be refused for a missing
        // folder instead of being taken.
        QVERIFY(QDir().mkpath(plans_ + "/sub"));
        // The starting values are the opposite of what a refused row expects, so such a row fails
        // if the callback never runs.
        bool open_after_ok = false, flagged = false, other_flagged = true;
        drive([] { DlgSaveRes(nullptr); },
              [&](QDialog* dlg) {
                  type_into(field(dlg, id), name);
                  if (create) click_box(ctl<QCheckBox>(dlg, 40077));
                  ok(dlg);
                  open_after_ok = dlg->isVisible();
                  // The field is read even when OK has closed the form, so the dialog object must
                  // live until the callback returns.
                  FieldEdit* edit = field(dlg, id);
                  // Having colours is not enough: the text colour must be the one edit_colours()
                  // gives for a field in error.
                  flagged = edit->has_colours() && edit->colours().text == edit_colours(true).text;
                  other_flagged = field(dlg, id == 40074 ? 40076 : 40074)->has_colours();
                  // A refused name leaves the form open, and it has to be closed here for the test
                  // to go on; after an accepted name it is already closed.
                  if (open_after_ok) cancel(dlg);
              });
        // Checked for refused and accepted rows alike. A report written to "../x" or "sub/../../x"
        // would appear as a file beside the plan folder.
        const QStringList outside = QDir(tmp_.path()).entryList(QDir::Files);
        QCOMPARE(outside, QStringList{});
        if (!refused.isEmpty()) {
            QVERIFY(open_after_ok);
            QVERIFY(flagged);
            QVERIFY(!other_flagged);
            QCOMPARE(int(msg_shown().size()), 1);
            const ShownMessage& m = msg_shown()[0];
            QCOMPARE(m.caption, QString(MainWinName));
            QVERIFY(m.owned);
            // The two-argument form of arg() fills both places in one pass, so a percent sign in
            // the typed name could not be taken for another place marker.
            QCOMPARE(m.text, QString("report file error: %1 \"%2\" names a file outside the plan's folder; give a "
                                     "file name in that folder (or in one of its sub-folders)")
                                 .arg(refused, name));
            // Nothing stored, nothing written.
            QCOMPARE(QString(params.SummaryFile), QString("Summary.txt"));
            // Both names and the tick box are checked whichever field was typed into: one refused
            // name must keep the whole form from being stored.
            QCOMPARE(QString(params.HistogramFile), QString("Histogram.csv"));
            QCOMPARE(params.histogram, false);
            QCOMPARE(QDir(plans_).entryList(QDir::Files), QStringList{});
            QCOMPARE(QDir(plans_ + "/sub").entryList(QDir::Files), QStringList{});
            return;
        }
        QVERIFY(!open_after_ok);
        QVERIFY(!flagged);
        QVERIFY2(msg_shown().empty(), msg_shown().empty() ? "" : qPrintable(msg_shown()[0].text));
        // When the histogram name is the one typed, the summary is still written under its default
        // name.
        const QString summary = id == 40074 ? name : "Summary.txt";
        QVERIFY(QFile::exists(plans_ + "/" + summary));
        // "sub/x" exists as a summary, or as a histogram that was ticked. For the unticked "../x"
        // row both conditions are false, so no such file may appear.
        QCOMPARE(QFile::exists(plans_ + "/sub/x"), create || id == 40074);
    }

    // A name in a sub-folder that does not exist is refused as the save
    // chooser refuses a missing folder: the form stays open, the field red,
    // the folder named; the histogram's only when it is to be written.
    void missing_sub_folder_is_refused_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("refused");  // the key, or "" when written
        QTest::newRow("summary") << 40074 << false << "SummaryFile";
        QTest::newRow("histogram") << 40076 << true << "HistogramFile";
        // An unticked histogram is not written, so its missing folder does not matter and the
        // summary is saved as usual.
        QTest::newRow("histogram, not created") << 40076 << false << "";
    }
    void missing_sub_folder_is_refused() {
        QFETCH(int, id);
        QFETCH(bool, create);
        QFETCH(QString, refused);
        bool open_after_ok = false, flagged = false;
        drive([] { DlgSaveRes(nullptr); },
              [&](QDialog* dlg) {
                  type_into(field(dlg, id), "nosuch/x.txt");
                  if (create) click_box(ctl<QCheckBox>(dlg, 40077));
                  ok(dlg);
                  open_after_ok = dlg->isVisible();
                  FieldEdit* edit = field(dlg, id);
                  flagged = edit->has_colours() && edit->colours().text == edit_colours(true).text;
                  if (open_after_ok) cancel(dlg);
              });
        // Holds for refused and accepted rows: the form never makes the missing folder itself.
        QVERIFY(!QFileInfo::exists(plans_ + "/nosuch"));
        if (refused.isEmpty()) {
            QVERIFY(!open_after_ok);
            QVERIFY(msg_shown().empty());
            QVERIFY(QFile::exists(plans_ + "/Summary.txt"));
            return;
        }
        QVERIFY(open_after_ok);
        QVERIFY(flagged);
        // The box shows the full path of the folder with the platform's separators, not the
        // relative name that was typed.
        QCOMPARE(shown_texts(), QStringList{QString("%1: the folder \"%2\" does not exist.")
                                                .arg(refused, QDir::toNativeSeparators(plans_ + "/nosuch"))});
        QCOMPARE(QDir(plans_).entryList(QDir::Files), QStringList{});
    }

    void places_controls_and_tab_order() {
        // From the first control; Cancel and OK last, then round again.
        const QStringList order = {"40073", "40074", "40077", "40076", "40067", "40068", "40073"};
        QStringList seen;
        QRect folder, summary, cancel_rect, form;
        TestUnits u{};
        drive([] { DlgSaveRes(nullptr); },
              [&](QDialog* dlg) {
                  // The units come from the form's own font, so the expected rectangles scale with
                  // it and the test does not depend on fixed pixel sizes.
                  u = units_of(dlg->font());
                  folder = field(dlg, 1003)->geometry();
                  summary = field(dlg, 40074)->geometry();
                  cancel_rect = ctl<QPushButton>(dlg, 40067)->geometry();
                  form = dlg->rect();
                  seen = focus_walk(dlg, order.size());
                  cancel(dlg);
              });
        QCOMPARE(seen, order);
        QCOMPARE(folder, u.rect(15, 15, 260, 14));
        QCOMPARE(summary, u.rect(75, 45, 122, 12));
        QCOMPARE(cancel_rect, u.rect(170, 110, 50, 14));
        // Only the size is compared, as where the form stands on the screen is not part of the
        // layout.
        QCOMPARE(form.size(), u.rect(0, 0, 283, 129).size());
    }

    // Through the menu: the save commands open the form only with a current
    // plan and the matching results; the form's own failure message follows.
    void through_the_commands_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("plan");
        QTest::addColumn<int>("run");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("save results") << int(CMD_SAVE_RESULTS) << true << 1 << "single.txt" << true << QStringList{};
        QTest::newRow("save batch results") << int(CMD_SAVE_BATCH) << true << 2 << "batch.txt" << true << QStringList{};
        QTest::newRow("no plan yet") << int(CMD_SAVE_RESULTS) << false << 1 << "x.txt" << false
                                     << QStringList{"Please load/save source data first."};
        QTest::newRow("batch results after a single run") << int(CMD_SAVE_BATCH) << true << 1 << "x.txt" << false
                                                          << QStringList{"Please run a batch simulation first."};
        QTest::newRow("results after a batch run") << int(CMD_SAVE_RESULTS) << true << 2 << "x.txt" << false
                                                   << QStringList{"Please run a single simulation first."};
        // "<error>" stands for whatever text the core gives as its last error, which the test
        // turns into this mark before comparing.
        QTest::newRow("a failure shows and the program goes on")
            << int(CMD_SAVE_RESULTS) << true << 1 << "taken.txt" << true << QStringList{"<error>"};
    }
    void through_the_commands() {
        QFETCH(int, command);
        QFETCH(bool, plan);
        QFETCH(int, run);
        QFETCH(QString, name);
        QFETCH(bool, opens);
        QFETCH(QStringList, messages);
        MainWindow w;
        // The window starts from the defaults; the results of init() stay.
        params.num_sims = 40;
        // An empty path is how the program knows that there is no current plan.
        if (!plan) srcfile[0] = '\0';
        if (name == "taken.txt") QVERIFY(QDir(plans_).mkpath("taken.txt"));  // a folder where the report would go
        // Only the kind of run is changed; the results are still those of init(). It must come
        // after init(), which sets it to 1.
        SimRun = (unsigned char)run;
        bool opened = false;
        // In the rows where the command is turned down no form appears, the callback is not called
        // and `opened` stays false.
        drive([&] { w.command(command); },
              [&](QDialog* dlg) {
                  opened = true;
                  type_into(field(dlg, 40074), name);
                  ok(dlg);
              });
        QCOMPARE(opened, opens);
        QStringList shown;
        for (const ShownMessage& m : msg_shown()) {
            // Every text starts with the empty string, so without the check for an empty last
            // error a plain message such as "Please run a batch simulation first." would be taken
            // for "<error>".
            const bool is_error =
                !crt_last_error()[0] ? false : m.text.startsWith(QString::fromLocal8Bit(crt_last_error()));
            shown << (is_error ? "<error>" : m.text);
            QCOMPARE(m.caption, QString(MainWinName));
            QVERIFY(m.owned);
        }
        QCOMPARE(shown, messages);
        // Saving must leave the kind of run as it was, whether it worked, failed or was turned
        // down.
        QCOMPARE(int(SimRun), run);
        QStringList want;
        // A file is expected only when the form opened and no message came; the failing row opens
        // the form but must leave no file.
        if (opens && messages.isEmpty()) want << name;
        // After a batch, its grid goes beside the report.
        if (opens && messages.isEmpty() && command == CMD_SAVE_BATCH)
            want << QString(name).replace(".txt", " grid.csv");
        // The report is added first, but "batch grid.csv" sorts before "batch.txt" because a space
        // comes before a dot.
        want.sort();
        QCOMPARE(QDir(plans_).entryList(QDir::Files, QDir::Name), want);
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(DlgSaveResTest)
#include "dlg_saveres_test.moc"
