// dlg_returns_test.cpp: the "Market Returns" form against the plan's returns
// keys: each model, the mixes and their sum, real returns, a missing file,
// the preview's figures, OK and Cancel, and the line the results area adds.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <cstring>

#include "Simulation.h"
#include "dlg_support.h"
#include "gooey.h"
#include "mainwindow.h"
#include "paint.h"
#include "params.h"
#include "returns_plan.h"

namespace {

// Three years whose figures are easy to work out by hand. A 50/50 mix of a
// and b gives 5, -10 and 20: mean 5, deviations 0, -15, 15, so the sample
// standard deviation is sqrt(450 / 2) = 15; the worst year is 2001; the
// geometric mean is (1.05 * 0.90 * 1.20)^(1/3) - 1 = 1.134^(1/3) - 1 = 4.28 %.
const char* const with_cpi = "year,a,b,cpi\n2000,10,0,2\n2001,-20,0,3\n2002,30,10,1\n";
const char* const without_cpi = "year,a,b\n2000,10,0\n2001,-20,0\n2002,30,10\n";

QString find_text(QDialog* dlg, const char* name) {
    auto* label = dlg->findChild<QLabel*>(name);
    return label ? label->text() : QString("<no %1>").arg(name);
}

QDoubleSpinBox* weight(QDialog* dlg, int phase, const char* column) {
    return dlg->findChild<QDoubleSpinBox*>(QString("mix%1_%2").arg(phase).arg(column));
}

void press_ok(QDialog* dlg) { click(dlg->findChild<QPushButton*>("ok")); }

}  // namespace

class DlgReturnsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString write(const char* name, const char* text) {
        QFile f(dir_.filePath(name));
        if (!f.open(QIODevice::WriteOnly)) return QString();
        f.write(text);
        return f.fileName();
    }

    // A plan saved in the temporary folder, naming `file` with `model`.
    void plan_with(uint32_t model, const char* file) {
        params.return_model = model;
        std::strcpy(params.returns_file, file);
        params.returns_mix1[0] = params.returns_mix2[0] = params.returns_mix3[0] = '\0';
        params.returns_block = 3;
        params.returns_real = false;
        const QByteArray plan = QFile::encodeName(dir_.filePath("plan.ini"));
        std::strcpy(srcfile, plan.constData());
        load_plan_returns(QFile::encodeName(dir_.path()).toStdString());
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY(!write("cpi.csv", with_cpi).isEmpty());
        QVERIFY(!write("nocpi.csv", without_cpi).isEmpty());
    }
    void init() {
        reset_form_test();
        SimRun = 0;
        plan_changed = false;
    }

    // The menu item sits right after the data form's and is reached by Alt+S, M:
    // no other item of the Simulation menu has M as its mnemonic.
    void menu_position_and_mnemonic() {
        MainWindow w;
        const QList<QAction*> menus = w.menuBar()->actions();
        QCOMPARE(menus[1]->text(), QString("&Simulation"));
        const QList<QAction*> items = menus[1]->menu()->actions();
        QVERIFY(items.size() >= 2);
        QCOMPARE(items[0]->objectName(), QString::number(CMD_INPUT));
        QCOMPARE(items[1]->objectName(), QString::number(CMD_RETURNS));
        QCOMPARE(items[1]->text(), QString("&Market Returns..."));
        int m_count = 0;
        for (QAction* a : items) {
            const qsizetype amp = a->text().indexOf('&');
            if (amp >= 0 && a->text().mid(amp + 1, 1).compare("m", Qt::CaseInsensitive) == 0) ++m_count;
        }
        QCOMPARE(m_count, 1);
    }

    // Each model stored by OK, with the fields it does not use disabled.
    void models_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("file_on");
        QTest::addColumn<bool>("block_on");
        QTest::newRow("uniform") << int(RETURN_UNIFORM) << false << false;
        QTest::newRow("bootstrap") << int(RETURN_BOOTSTRAP) << true << true;
        QTest::newRow("history") << int(RETURN_HISTORY) << true << false;
    }
    void models() {
        QFETCH(int, model);
        QFETCH(bool, file_on);
        QFETCH(bool, block_on);
        plan_with(RETURN_UNIFORM, "cpi.csv");
        QVERIFY(drive([] { DlgReturns(nullptr); },
                      [&](QDialog* dlg) {
                          dlg->findChild<QComboBox*>("model")->setCurrentIndex(model);
                          QCOMPARE(dlg->findChild<QComboBox*>("file")->isEnabled(), file_on);
                          QCOMPARE(dlg->findChild<QPushButton*>("browse")->isEnabled(), file_on);
                          QCOMPARE(weight(dlg, 2, "b")->isEnabled(), file_on);
                          QCOMPARE(dlg->findChild<QCheckBox*>("real")->isEnabled(), file_on);
                          QCOMPARE(dlg->findChild<QSpinBox*>("block")->isEnabled(), block_on);
                          // Disabled fields are still there, never hidden.
                          QVERIFY(!dlg->findChild<QSpinBox*>("block")->isHidden());
                          dlg->findChild<QSpinBox*>("block")->setValue(7);
                          press_ok(dlg);
                      }));
        QCOMPARE(params.return_model, uint32_t(model));
        QCOMPARE(params.returns_block, 7u);
        QCOMPARE(QString(params.returns_file), QString("cpi.csv"));
        QCOMPARE(Perror[0], 0);
    }

    // The weights typed become the mix keys; a mix not summing to 100 is
    // shown so, stored as typed and flagged as a plan's reading flags it.
    void mixes_data() {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("60/40") << 60.0 << 40.0 << "a:60,b:40" << false;
        QTest::newRow("all b") << 0.0 << 100.0 << "b:100" << false;
        QTest::newRow("fractions") << 37.5 << 62.5 << "a:37.5,b:62.5" << false;
        QTest::newRow("sum 90") << 60.0 << 30.0 << "a:60,b:30" << true;
        QTest::newRow("sum 0") << 0.0 << 0.0 << "a:0" << true;
    }
    void mixes() {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(QString, key);
        QFETCH(bool, flagged);
        plan_with(RETURN_HISTORY, "cpi.csv");
        QString sum_text;
        QVERIFY(drive([] { DlgReturns(nullptr); },
                      [&](QDialog* dlg) {
                          weight(dlg, 2, "a")->setValue(a);
                          weight(dlg, 2, "b")->setValue(b);
                          sum_text = find_text(dlg, "sum2");
                          press_ok(dlg);
                      }));
        QCOMPARE(sum_text.contains("must be 100"), flagged);
        QVERIFY(sum_text.startsWith(QString("Sum %1").arg(a + b)));
        QCOMPARE(QString(params.returns_mix2), key);
        // The other phases keep the file's first column, as the plan said.
        QCOMPARE(QString(params.returns_mix1), QString());
        QCOMPARE(QString(params.returns_mix3), QString());
        QCOMPARE(Perror[39], flagged ? 1 : 0);
        QCOMPARE(Perror[0], flagged ? 1 : 0);
        QCOMPARE(Perror[38] + Perror[40], 0);
    }

    // Real returns are offered only when the file has a cpi column.
    void real_needs_cpi_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("offered");
        QTest::newRow("with cpi") << "cpi.csv" << true;
        QTest::newRow("without cpi") << "nocpi.csv" << false;
    }
    void real_needs_cpi() {
        QFETCH(QString, file);
        QFETCH(bool, offered);
        plan_with(RETURN_HISTORY, "cpi.csv");
        bool enabled = !offered;
        bool cpi_spin = true;
        QVERIFY(drive([] { DlgReturns(nullptr); },
                      [&](QDialog* dlg) {
                          auto* real = dlg->findChild<QCheckBox*>("real");
                          real->setChecked(true);
                          dlg->findChild<QComboBox*>("file")->setEditText(file);
                          enabled = real->isEnabled();
                          // cpi is inflation, not a holding: it gets no weight.
                          cpi_spin = weight(dlg, 1, "cpi") != nullptr;
                          if (offered) real->setChecked(true);
                          press_ok(dlg);
                      }));
        QCOMPARE(enabled, offered);
        QVERIFY(!cpi_spin);
        QCOMPARE(params.returns_real, offered);
        QCOMPARE(QString(params.returns_file), file);
        QCOMPARE(Perror[42], 0);
        QCOMPARE(Perror[0], 0);
    }

    // A file that cannot be read is said in the form, and OK flags the file
    // key; through the menu the usual message follows.
    void missing_file() {
        MainWindow w;  // sets the plan to its defaults
        plan_with(RETURN_HISTORY, "cpi.csv");
        QString note;
        QVERIFY(drive([&] { w.command(CMD_RETURNS); },
                      [&](QDialog* dlg) {
                          dlg->findChild<QComboBox*>("file")->setEditText("gone.csv");
                          note = find_text(dlg, "file_note");
                          press_ok(dlg);
                      }));
        QVERIFY2(note.contains("gone.csv"), qPrintable(note));
        QCOMPARE(QString(params.returns_file), QString("gone.csv"));
        QCOMPARE(Perror[37], 1);
        QCOMPARE(Perror[0], 1);
        // The message names the field by its label and says why.
        QCOMPARE(shown_texts().size(), 1);
        QVERIFY2(
            shown_texts()[0].startsWith("Errors in input data.  Fields in error are highlighted in red.\n\nFile: "),
            qPrintable(shown_texts()[0]));
        QVERIFY2(shown_texts()[0].contains("gone.csv"), qPrintable(shown_texts()[0]));
    }

    // OK speaks anew for the keys the form stores: their flags are those of
    // what it stored (all clear for a good setup), a flag of another key
    // stays, and the any-error flag follows them. Cancel leaves every flag.
    void flags_after_ok_and_cancel_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("other");  // a flag of another key is set
        QTest::newRow("ok") << true << false;
        QTest::newRow("ok, another key flagged") << true << true;
        QTest::newRow("cancel") << false << true;
    }
    void flags_after_ok_and_cancel() {
        QFETCH(bool, ok);
        QFETCH(bool, other);
        plan_with(RETURN_BOOTSTRAP, "cpi.csv");
        for (int k = 36; k <= 42; ++k) Perror[k] = 1;
        if (other) Perror[5] = 1;
        Perror[0] = 1;
        unsigned char before[NPERROR];
        std::memcpy(before, Perror, sizeof before);
        QVERIFY(drive([] { DlgReturns(nullptr); },
                      [&](QDialog* dlg) {
                          if (ok)
                              press_ok(dlg);
                          else
                              click(dlg->findChild<QPushButton*>("cancel"));
                      }));
        if (!ok) {
            QCOMPARE(std::memcmp(Perror, before, sizeof before), 0);
            return;
        }
        for (int k = 36; k <= 42; ++k) QVERIFY2(Perror[k] == 0, qPrintable(QString("flag %1").arg(k)));
        QCOMPARE(int(Perror[5]), other ? 1 : 0);
        QCOMPARE(int(Perror[0]), other ? 1 : 0);
    }

    // A file that cannot be read says nothing of cpi: OK keeps the plan's
    // choice of real returns as it was, whichever it was.
    void unreadable_file_keeps_real_data() {
        QTest::addColumn<bool>("real");
        QTest::newRow("real") << true;
        QTest::newRow("nominal") << false;
    }
    void unreadable_file_keeps_real() {
        QFETCH(bool, real);
        plan_with(RETURN_HISTORY, "cpi.csv");
        params.returns_real = real;
        QVERIFY(drive([] { DlgReturns(nullptr); },
                      [&](QDialog* dlg) {
                          dlg->findChild<QComboBox*>("file")->setEditText("gone.csv");
                          press_ok(dlg);
                      }));
        QCOMPARE(QString(params.returns_file), QString("gone.csv"));
        QCOMPARE(params.returns_real, real);
        QCOMPARE(int(Perror[37]), 1);
        QCOMPARE(int(Perror[42]), 0);
    }

    // Cancel and Escape change nothing, not even the results shown; OK on an
    // untouched form keeps the plan as it was (the mix texts as written) and
    // clears the results.
    void ok_and_cancel_data() {
        QTest::addColumn<int>("how");  // 0 Cancel, 1 Escape, 2 OK
        QTest::newRow("cancel") << 0;
        QTest::newRow("escape") << 1;
        QTest::newRow("ok") << 2;
    }
    void ok_and_cancel() {
        QFETCH(int, how);
        MainWindow w;  // sets the plan to its defaults
        plan_with(RETURN_BOOTSTRAP, "cpi.csv");
        std::strcpy(params.returns_mix1, " a : 50 , b : 50 ");
        const SimParams before = params;
        SimRun = 1;
        QVERIFY(drive([&] { w.command(CMD_RETURNS); },
                      [&](QDialog* dlg) {
                          dlg->findChild<QComboBox*>("model")->setCurrentIndex(how == 2 ? RETURN_BOOTSTRAP
                                                                                        : RETURN_HISTORY);
                          if (how == 0) click(dlg->findChild<QPushButton*>("cancel"));
                          if (how == 1) QTest::keyClick(dlg, Qt::Key_Escape);
                          if (how == 2) press_ok(dlg);
                      }));
        QVERIFY(same_plan(before, BatchDat, params, BatchDat));
        QCOMPARE(QString(params.returns_mix1), QString(" a : 50 , b : 50 "));
        QVERIFY(!plan_changed);
        QCOMPARE(int(SimRun), how == 2 ? 0 : 1);
    }

    // The preview's figures of a phase are those of its mix, worked out by hand
    // (see the file above); the history model also counts the periods.
    void preview_figures() {
        plan_with(RETURN_HISTORY, "cpi.csv");
        params.start_age = 65;
        params.end_age = 66;  // two years: 3 - 2 + 1 = 2 periods
        QString text;
        QVERIFY(drive([] { DlgReturns(nullptr); },
                      [&](QDialog* dlg) {
                          weight(dlg, 1, "a")->setValue(50);
                          weight(dlg, 1, "b")->setValue(50);
                          text = find_text(dlg, "preview");
                          dlg->reject();
                      }));
        QVERIFY2(text.contains("2000 to 2002: 3 years"), qPrintable(text));
        QVERIFY2(text.contains("2 historical periods of 2 years"), qPrintable(text));
        QVERIFY2(
            text.contains("Phase 1: mean 5.00%, geometric mean 4.28%, standard deviation 15.00%, worst -10.00% (2001)"),
            qPrintable(text));
        // Phase 2 is still all a: 10, -20, 30: mean 6.67, worst -20 in 2001.
        QVERIFY2(text.contains("Phase 2: mean 6.67%"), qPrintable(text));
        QVERIFY2(text.contains("worst -20.00% (2001)"), qPrintable(text));
    }

    // The single run's display names the model and the file below the mode
    // lines; a uniform plan's shows no such line. us-returns.csv holds 1928 to
    // 2024, 97 years; history-65 plans ages 65 to 95, 31 years: 67 periods,
    // after inflation.
    void results_line() {
        CurrentTempDir here;
        QVERIFY(here.enter());
        QCOMPARE(int(read_params(KV_EXAMPLES_DIR "/history-65.ini", 1)), 0);
        QCOMPARE(run_sims(), 0);
        SimRun = 1;
        const std::vector<DrawOp> ops = results_drawing();
        QCOMPARE(ops.size(), size_t(5));
        QCOMPARE(QString::fromStdString(describe(ops[4])),
                 QString("text 50 122 #000000 \"History of us-returns.csv, 1928-2024 after inflation: 67 periods\""));
        params.return_model = RETURN_BOOTSTRAP;
        params.returns_block = 5;
        params.returns_real = false;
        QCOMPARE(QString::fromStdString(results_drawing()[4].text),
                 QString("Bootstrap from us-returns.csv, 1928-2024: blocks of 5 years"));
        params.return_model = RETURN_UNIFORM;
        QCOMPARE(results_drawing().size(), size_t(4));
        here.leave();
    }
};

QTEST_MAIN(DlgReturnsTest)
#include "dlg_returns_test.moc"
