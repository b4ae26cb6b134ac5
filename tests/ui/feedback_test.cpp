// feedback_test.cpp: what the program tells the user about a plan and about
// work that failed: why a red field is red, which keys a file holds in error,
// which result names cannot be used, and no progress window over a message.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstring>

#include "choosers.h"
#include "crt.h"
#include "dlg_support.h"
#include "gooey.h"
#include "mainwindow.h"
#include "msgbox.h"
#include "params.h"

namespace {

void write_bytes(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

const char* const OpenErrors =
    "Errors data file.  Please check source data. Parameters in error are highlighted in red.";

}  // namespace

class FeedbackTest : public QObject {
    Q_OBJECT

private:
    CurrentTempDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(dir_.enter()); }
    void cleanupTestCase() { dir_.leave(); }
    void init() { reset_window_test(); }

    // A red field says why it is red: the text that was read from the file
    // (or typed) and what is wrong with it; the message after Open lists
    // the values in error by their labels, each with why; a field without a
    // flag has no such tooltip.
    void red_fields_say_why_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("typed");  // typed into field `id` with OK, then the form opened again; null: none
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("keys");  // listed after Open's message, one a line
        // The form's order: Number of Sims comes before the stages.
        const QString from_file =
            "Number of Sims: '9z' is not a number: only its start reads, as 9\n"
            "Stage 1 Interest: '7.5%' is not a number: only its start reads, as 7.5";
        QTest::newRow("stash from the file") << QByteArray("[Zelvaron]\nstart_amount = 12x\n") << QString() << 40010
                                             << "'12x' is not a number: only its start reads, as 12"
                                             << "Stash: '12x' is not a number: only its start reads, as 12";
        QTest::newRow("rate from the file")
            << QByteArray("[Zelvaron]\nmkt_return_avg1 = 7.5%\nnum_sims = 9z\n") << QString() << 1001
            << "'7.5%' is not a number: only its start reads, as 7.5" << from_file;
        QTest::newRow("trials from the file")
            << QByteArray("[Zelvaron]\nmkt_return_avg1 = 7.5%\nnum_sims = 9z\n") << QString() << 40043
            << "'9z' is not a number: only its start reads, as 9" << from_file;
        QTest::newRow("ending age below the retirement age")
            << QByteArray("[Zelvaron]\nstart_age = 65\nend_age = 60\n") << QString() << 1002
            << "the ending age (60) is below the retirement age (65)"
            << "Ending Age: the ending age (60) is below the retirement age (65)";
        QTest::newRow("least above full")
            << QByteArray("[Zelvaron]\ncat1_expense_amount_min = 5000\ncat1_expense_amount_max = 4000\n") << QString()
            << 40057 << "the least amount ($5,000) is above the full amount ($4,000)"
            << "Min Spend, Group 1: the least amount ($5,000) is above the full amount ($4,000)\n"
               "Max Spend, Group 1: the least amount ($5,000) is above the full amount ($4,000)";
        QTest::newRow("typed in the form") << QByteArray("[Zelvaron]\n") << "1,000.50" << 40041
                                           << "'1,000.50' is not a number: only its start reads, as 1000"
                                           << "";
        QTest::newRow("unflagged field") << QByteArray("[Zelvaron]\nstart_amount = 12x\n") << QString() << 1000 << ""
                                         << "Stash: '12x' is not a number: only its start reads, as 12";
    }
    void red_fields_say_why() {
        QFETCH(QByteArray, file);
        QFETCH(QString, typed);
        QFETCH(int, id);
        QFETCH(QString, tip);
        QFETCH(QString, keys);
        const QString plan = path("why.ini");
        write_bytes(plan, file);
        MainWindow w;
        chooser_queue_path(plan);
        w.command(CMD_OPEN);
        if (keys.isEmpty())
            QVERIFY(shown_texts().isEmpty());
        else
            QCOMPARE(shown_texts(), QStringList{QString(OpenErrors) + "\n\n" + keys});
        auto open_form = [&](const std::function<void(QDialog*)>& act) { drive([&] { w.command(CMD_INPUT); }, act); };
        if (!typed.isNull())
            open_form([&](QDialog* dlg) {
                type_into(ctl<QLineEdit>(dlg, id), typed);
                click(ctl<QPushButton>(dlg, 40068));
            });
        QString shown = "<form not shown>";
        open_form([&](QDialog* dlg) { shown = ctl<QLineEdit>(dlg, id)->toolTip(); });
        QCOMPARE(shown, tip);
    }

    // The number of trials shows all ten digits of a count of that length.
    void trials_field_shows_ten_digits() {
        MainWindow w;
        params.num_sims = 2147483647u;  // ten digits, the largest the field shows as typed
        int room = -1, needed = 0;
        drive([&] { w.command(CMD_INPUT); },
              [&](QDialog* dlg) {
                  QLineEdit* edit = ctl<QLineEdit>(dlg, 40043);
                  QCOMPARE(edit->text(), QString("2147483647"));
                  // What the field shows: its width inside the frame and the
                  // line edit's own margins of 2 pixels a side.
                  const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
                  const QMargins m = edit->textMargins();
                  room = edit->width() - 2 * frame - 4 - m.left() - m.right();
                  needed = edit->fontMetrics().horizontalAdvance(edit->text());
              });
        QVERIFY2(needed <= room, qPrintable(QString("needs %1 pixels, has %2").arg(needed).arg(room)));
    }

    // A result name in a sub-folder of the plan's folder that does not exist
    // is refused like a name that leads out of it: the field turns red, the
    // reason is shown and the form stays open; nothing is written.
    void save_results_refuses_missing_sub_folder_data() {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("refused");
        QTest::newRow("missing sub-folder") << "nowhere/Summary.txt" << true;
        QTest::newRow("existing sub-folder") << "here/Summary.txt" << false;
        QTest::newRow("plain name") << "Summary.txt" << false;
    }
    void save_results_refuses_missing_sub_folder() {
        QFETCH(QString, summary);
        QFETCH(bool, refused);
        QDir(dir_.path()).mkpath("plans/here");
        const QString plan = path("plans/plan.ini");
        init_params();
        params.num_sims = 20;
        QCOMPARE(save_params(qPrintable(plan)), 0);
        MainWindow w;
        chooser_queue_path(plan);
        w.command(CMD_OPEN);
        w.command(CMD_RUN);
        w.waitForWork();
        QCOMPARE(int(SimRun), 1);
        msg_clear_shown();
        bool open_after_ok = false;
        QColor colour;
        drive([&] { w.command(CMD_SAVE_RESULTS); },
              [&](QDialog* dlg) {
                  type_into(ctl<QLineEdit>(dlg, 40074), summary);
                  click(ctl<QPushButton>(dlg, 40068));
                  open_after_ok = dlg->isVisible();
                  colour = ctl<QLineEdit>(dlg, 40074)->palette().color(QPalette::Text);
              });
        QCOMPARE(open_after_ok, refused);
        if (refused) {
            QCOMPARE(colour, QColor(255, 0, 0));
            const QString folder = QDir::toNativeSeparators(path("plans/nowhere"));
            QCOMPARE(shown_texts(), QStringList{QString("SummaryFile: the folder \"%1\" does not exist.").arg(folder)});
            QVERIFY(!QFile::exists(path("plans/nowhere")));
        } else {
            QVERIFY(shown_texts().isEmpty());
            QVERIFY(QFile::exists(path("plans/" + summary)));
        }
    }

    // Work that fails at once: its progress window never shows, not even
    // while the messages that follow are open (half a second after the start,
    // when it would have shown itself).
    void failed_run_leaves_no_progress_window() {
        msg_set_headless(false);
        MainWindow w;
        params.start_age = 70;
        params.end_age = 60;
        w.show();
        int boxes = 0, progress_seen = 0;
        QElapsedTimer since;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (qobject_cast<QProgressDialog*>(top) && top->isVisible()) ++progress_seen;
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (!since.isValid()) since.start();
            if (since.elapsed() < 800) return;  // past the progress window's delay
            since.invalidate();
            ++boxes;
            box->accept();
        });
        watch.start();
        w.command(CMD_RUN);
        w.waitForWork();
        watch.stop();
        msg_set_headless(true);
        QCOMPARE(boxes, 1);  // "Simulation Errors!" with the reason
        QCOMPARE(progress_seen, 0);
    }
};

QTEST_MAIN(FeedbackTest)
#include "feedback_test.moc"
