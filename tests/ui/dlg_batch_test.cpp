// dlg_batch_test.cpp: the "Batch variations" form: rows around the planned
// year, the middle stash, what it stores, its flags, keys, layout and command.
#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <cstring>

#include "dlg_fields.h"
#include "dlg_support.h"
#include "gooey.h"
#include "mainwindow.h"
#include "msgbox.h"
#include "params.h"

namespace {

// The five arrays of five run in parallel: index r is one row of the form, and row 2 is the
// planned year. A change of order in one of them pairs a row's age, year or stash with the wrong
// control.
const int age_ids[5] = {1012, 40095, 40097, 40099, 40101};
const int year_ids[5] = {1013, 40096, 40098, 40100, 40102};
const int stash_ids[5] = {40103, 40104, 40105, 40106, 40107};
// Pointers to the settings behind stash_ids, in the same order, so that a loop can set or check
// each row. Row r has its error flag in Berror[r + 1], as Berror[0] is the flag for the whole
// form.
float* const stashes[5] = {&BatchDat.Batch_Stash0, &BatchDat.Batch_Stash1, &BatchDat.Batch_Stash2,
                           &BatchDat.Batch_Stash3, &BatchDat.Batch_Stash4};
const int box_ids[4] = {40109, 40110, 40111, 40112};
// In the order of box_ids: boxes[i] is the setting that the check box box_ids[i] shows and stores.
bool* const boxes[4] = {&BatchDat.UseAltCPI1, &BatchDat.UseAltCPI2, &BatchDat.UseAltCPI3, &BatchDat.BothSSIs};

void open_batch() { DlgBatch(nullptr); }
FieldEdit* field(QDialog* dlg, int id) { return ctl<FieldEdit>(dlg, id); }
void ok(QDialog* dlg) { click(ctl<QPushButton>(dlg, 40068)); }
void cancel(QDialog* dlg) { click(ctl<QPushButton>(dlg, 40067)); }

// The fixed start of the form's error message; the expected texts add an empty line and then the
// label of the value in error.
const QString input_errors = "Errors in input data.  Fields in error are highlighted in red.";

}  // namespace

// Each test sets the globals (params, BatchDat, Berror), opens the real form through drive, and
// works it from a callback that ends by closing it with OK, Cancel or another way out. What the
// form shows is copied to locals in the callback and compared only afterwards: the form is gone by
// then, and a failing QCOMPARE inside the callback would return from the callback alone, leaving
// the form open and the test running.
class DlgBatchTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row as well as each test, which matters because the form
    // works on globals that the previous row has changed.
    void init() { reset_form_test(); }

    // Each list holds 16 texts in the order the test collects them: five ages, five years, five
    // stashes, then the CPI. Row r shows the planned value plus r - 2, so an age of 65 gives 63 to
    // 67. Only the middle stash comes from the plan; the others show their own setting, here 0.
    void shows_rows_around_the_plan_data() {
        QTest::addColumn<int>("age");
        QTest::addColumn<int>("year");
        QTest::addColumn<float>("stash");
        QTest::addColumn<QStringList>("texts");  // ages, years, stashes, CPI
        QTest::newRow("defaults") << 65 << 2030 << 100.0f
                                  << QStringList{"63",   "64",   "65", "66", "67",   "2028", "2029", "2030",
                                                 "2031", "2032", "$0", "$0", "$100", "$0",   "$0",   "   0.000"};
        // Ages are padded with spaces to two characters and years to four, so 999 - 2 shows as "
        // 997". The stash loses its fraction without rounding: 1234.9 shows as $1,234.
        QTest::newRow("narrow numbers padded")
            << 5 << 999 << 1234.9f << QStringList{" 3",   " 4",   " 5", " 6", " 7",     " 997", " 998", " 999",
                                                  "1000", "1001", "$0", "$0", "$1,234", "$0",   "$0",   "   0.000"};
        // The plan's age and year are unsigned, so 0 - 2 has to be worked out as a signed number;
        // otherwise it would wrap to a huge value instead of showing -2.
        QTest::newRow("ages below 2 stay negative")
            << 0 << 1 << 0.0f << QStringList{"-2",   "-1",   " 0", " 1", " 2", "  -1", "   0", "   1",
                                             "   2", "   3", "$0", "$0", "$0", "$0",   "$0",   "   0.000"};
    }
    void shows_rows_around_the_plan() {
        QFETCH(int, age);
        QFETCH(int, year);
        QFETCH(float, stash);
        QFETCH(QStringList, texts);
        params.start_age = uint32_t(age);
        params.start_year = uint32_t(year);
        params.start_amount = stash;
        QStringList shown;
        // One wrong control is enough to decide either result: disabled starts true and can only
        // turn false, ticked starts false and can only turn true.
        bool disabled = true, ticked = false;
        drive(open_batch, [&](QDialog* dlg) {
            for (int id : age_ids) shown << field(dlg, id)->text();
            for (int id : year_ids) shown << field(dlg, id)->text();
            for (int id : stash_ids) shown << field(dlg, id)->text();
            shown << field(dlg, 40108)->text();
            for (int r = 0; r < 5; ++r)
                disabled = disabled && !field(dlg, age_ids[r])->isEnabled() && !field(dlg, year_ids[r])->isEnabled();
            for (int id : box_ids) ticked = ticked || ctl<QCheckBox>(dlg, id)->isChecked();
            cancel(dlg);
        });
        QCOMPARE(shown, texts);
        QVERIFY(disabled);
        QVERIFY(!ticked);
    }

    // The middle row takes the plan's stash whenever the form opens, and keeps
    // it even when the form is cancelled; nothing else changes on Cancel.
    void middle_stash_follows_the_plan_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("close box") << "close";
        QTest::newRow("Escape") << "escape";
    }
    void middle_stash_follows_the_plan() {
        QFETCH(QString, how);
        params.start_amount = 750000;
        // The middle row starts at 3000, which differs from the plan's 750000, so the check below
        // can tell that opening the form replaced it.
        for (int r = 0; r < 5; ++r) *stashes[r] = float(1000 * (r + 1));
        BatchDat.AltCPI = 4.5f;
        BatchDat.UseAltCPI2 = true;
        // Set beforehand to show that closing without OK leaves earlier error flags standing.
        Berror[6] = Berror[0] = 1;
        // Starts as true so that the test fails if the Escape branch is never reached.
        bool open_after_escape = true;
        bool closed = drive(open_batch, [&](QDialog* dlg) {
            // Every field and box is changed before the form closes, so a value stored by mistake
            // would show up as 9, 1.5 or a flipped switch.
            for (int id : stash_ids) type_into(field(dlg, id), "$9");
            type_into(field(dlg, 40108), "1.5");
            for (int id : box_ids) click_box(ctl<QCheckBox>(dlg, id));
            if (how == "cancel") cancel(dlg);
            if (how == "close") dlg->close();
            if (how == "escape") {
                // Escape closes the form as Cancel does.
                QTest::keyClick(field(dlg, 40108), Qt::Key_Escape);
                open_after_escape = dlg->isVisible();
            }
        });
        QVERIFY(closed);
        if (how == "escape") QVERIFY(!open_after_escape);
        const float want[5] = {1000, 2000, 750000, 4000, 5000};
        for (int r = 0; r < 5; ++r) QCOMPARE(*stashes[r], want[r]);
        QCOMPARE(BatchDat.AltCPI, 4.5f);
        const bool want_boxes[4] = {false, true, false, false};
        for (int i = 0; i < 4; ++i) QCOMPARE(*boxes[i], want_boxes[i]);
        QCOMPARE(int(Berror[6]), 1);
        QCOMPARE(int(Berror[0]), 1);
    }

    // Each field reads with its own parser into its own setting and flag.
    void stores_each_field_data() {
        QTest::addColumn<int>("index");  // 0..4 the stashes, 5 the alternate CPI
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("error");
        struct Text {
            bool amount;
            const char* text;
            float value;
            int error;
        };
        // An amount may carry a dollar sign and commas but stops at a decimal point: "1,000.50"
        // stores 1000 and is flagged. The CPI takes a fraction and leading spaces but no signs
        // around the number: "3.5%" stores 3.5 and is flagged, while "$3" has no readable start
        // and stores 0. An empty amount is 0 without an error.
        const Text texts[] = {
            {true, "$1,200,000", 1200000, 0},
            {true, "1,000.50", 1000, 1},
            {true, "-$5", 0, 1},
            {true, "", 0, 0},
            {false, "3.5", 3.5f, 0},
            {false, "3.5%", 3.5f, 1},
            {false, "$3", 0, 1},
            {false, " .25", 0.25f, 0},
        };
        // Pairs the amount texts with fields 0 to 4 and the CPI texts with field 5, which gives 5
        // * 4 + 4 = 24 rows.
        for (int i = 0; i < 6; ++i)
            for (const Text& t : texts)
                if (t.amount == (i < 5))
                    QTest::addRow("field %d <- \"%s\"", i, t.text) << i << t.text << t.value << t.error;
    }
    void stores_each_field() {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(float, value);
        QFETCH(int, error);
        params.start_amount = 500;
        for (int r = 0; r < 5; ++r) *stashes[r] = float(10 * (r + 1));
        BatchDat.AltCPI = 2;
        float* settings[6] = {stashes[0], stashes[1], stashes[2], stashes[3], stashes[4], &BatchDat.AltCPI};
        // Index 2 holds the plan's 500 and not the 30 set above, because opening the form has
        // already replaced it. With index 2 under test, the typed value must win over the plan's
        // when OK stores it.
        const float before[6] = {10, 20, 500, 40, 50, 2};
        const int ids[6] = {40103, 40104, 40105, 40106, 40107, 40108};
        drive(open_batch, [&](QDialog* dlg) {
            paste_into(field(dlg, ids[index]), text);
            ok(dlg);
        });
        // OK reads all six fields back, so the five untouched ones must survive being shown as
        // text and parsed again, with their flags at 0.
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(*settings[i], i == index ? value : before[i]);
            QCOMPARE(int(Berror[i + 1]), i == index ? error : 0);
        }
        // With a single field changed, the form's overall flag must equal that field's own.
        QCOMPARE(int(Berror[0]), error);
    }

    void stores_switches() {
        BatchDat.UseAltCPI1 = true;
        BatchDat.BothSSIs = true;
        // Every flag starts out set, so the loop at the end proves that a valid OK clears them
        // all, those of the switches included.
        std::memset(Berror, 1, sizeof Berror);
        bool shown[4] = {};
        drive(open_batch, [&](QDialog* dlg) {
            for (int i = 0; i < 4; ++i) shown[i] = ctl<QCheckBox>(dlg, box_ids[i])->isChecked();
            // The boxes start on, off, off, on, and the second and fourth are clicked. The result
            // on, on, off, off covers each case: kept on, turned on, kept off, turned off.
            click_box(ctl<QCheckBox>(dlg, 40110));
            click_box(ctl<QCheckBox>(dlg, 40112));
            ok(dlg);
        });
        QCOMPARE(shown[0], true);
        QCOMPARE(shown[1], false);
        QCOMPARE(shown[2], false);
        QCOMPARE(shown[3], true);
        QCOMPARE(BatchDat.UseAltCPI1, true);
        QCOMPARE(BatchDat.UseAltCPI2, true);
        QCOMPARE(BatchDat.UseAltCPI3, false);
        QCOMPARE(BatchDat.BothSSIs, false);
        for (int k = 0; k < NBERROR; ++k) QVERIFY2(Berror[k] == 0, qPrintable(QString("flag %1").arg(k)));
    }

    void flagged_fields_are_red_data() {
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("red");
        for (int r = 0; r < 5; ++r) QTest::addRow("stash %d", r) << r + 1 << stash_ids[r];
        QTest::newRow("alternate CPI") << 6 << 40108;
        // No field has the id 0, so this row expects all six fields to stay black.
        QTest::newRow("a switch flag shows nowhere") << 8 << 0;
    }
    void flagged_fields_are_red() {
        QFETCH(int, flag);
        QFETCH(int, red);
        Berror[flag] = 1;
        QStringList wrong;
        drive(open_batch, [&](QDialog* dlg) {
            for (int id : {40103, 40104, 40105, 40106, 40107, 40108}) {
                FieldEdit* e = field(dlg, id);
                QColor want = id == red ? QColor(255, 0, 0) : QColor(0, 0, 0);
                // has_colours is asked first, so the colours are compared only for a field that
                // has some.
                if (!e->has_colours() || e->colours().text != want || e->colours().text_bk != QColor(236, 236, 236))
                    wrong << e->objectName();
            }
            // The shown-only ages and years paint no text background of their own.
            for (int r = 0; r < 5; ++r)
                if (field(dlg, age_ids[r])->has_colours() || field(dlg, year_ids[r])->has_colours())
                    wrong << "row " + QString::number(r);
            cancel(dlg);
        });
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(' ')));
    }

    // The shown-only ages and years read like read-only fields: the normal
    // text colour on the form's background, never the faint disabled colour.
    void shown_only_fields_are_readable() {
        const QColor text = QApplication::palette().color(QPalette::Active, QPalette::WindowText);
        const QColor faint = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        // If the palette gave both the same colour, the checks below could not tell readable text
        // from faint text.
        QVERIFY(text != faint);
        QStringList wrong;
        QImage picture;
        QColor form_back;
        drive(open_batch, [&](QDialog* dlg) {
            form_back = dlg->palette().color(QPalette::Window);
            for (int r = 0; r < 5; ++r)
                for (int id : {age_ids[r], year_ids[r]}) {
                    const QPalette pal = field(dlg, id)->palette();
                    // The fields are disabled, so Qt paints them from the palette's Disabled
                    // group; that is the group which must hold the normal text colour and the
                    // form's background.
                    if (field(dlg, id)->isEnabled() || pal.color(QPalette::Disabled, QPalette::Text) != text ||
                        pal.color(QPalette::Disabled, QPalette::Base) != form_back)
                        wrong << QString::number(id);
                }
            // Grabbed while the form is still open, since the field cannot be painted once the
            // form has closed.
            picture = field(dlg, 1013)->grab().toImage();  // "2028"
            cancel(dlg);
        });
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(' ')));
        // The picture: the letters' darkest pixels are near the text colour,
        // far from the faint one (the edges of the letters are smoothed).
        int darkest = 255;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) darkest = qMin(darkest, qGray(picture.pixel(x, y)));
        // The darkest pixel must be more than four times nearer to the text colour than to the
        // faint one. With greys of 0 and 120, a darkest pixel of 23 passes (97 / 4 is 24 in whole
        // numbers) and one of 24 fails (96 / 4 is 24).
        QVERIFY2(qAbs(darkest - qGray(text.rgb())) < qAbs(darkest - qGray(faint.rgb())) / 4,
                 qPrintable(QString::number(darkest)));
        // The middle of the right edge lies clear of the four digits, so it shows the plain
        // background.
        QCOMPARE(QColor(picture.pixel(picture.width() - 1, picture.height() / 2)), form_back);
    }

    // An alternate CPI too wide for the 19 characters a field reads is shown
    // whole and never stored cut.
    void wide_alternate_cpi_is_not_cut() {
        // The nearest float to 1e16 is 10000000272564224, which with three decimals makes 21
        // characters, two more than a field reads.
        BatchDat.AltCPI = 1e16f;
        QString shown;
        drive(open_batch, [&](QDialog* dlg) {
            shown = field(dlg, 40108)->text();
            ok(dlg);
        });
        QCOMPARE(shown, QString("10000000272564224.000"));
        // OK keeps the old value and sets the flag; storing the first 19 characters would have
        // lost digits without a word.
        QCOMPARE(BatchDat.AltCPI, 1e16f);
        QCOMPARE(int(Berror[6]), 1);
        QCOMPARE(int(Berror[0]), 1);
    }

    void places_controls_and_tab_order() {
        // From the first stash, the stash column downwards, then the CPI
        // column; Cancel and OK last, then round again.
        const QStringList order = {"40103", "40104", "40105", "40106", "40107", "40108", "40109",
                                   "40110", "40111", "40112", "40067", "40068", "40103"};
        QStringList seen;
        QRect stash3, cpi, ok_rect, form;
        TestUnits u{};
        bool first_focus = false;
        drive(open_batch, [&](QDialog* dlg) {
            // The expected places are in dialog units, which depend on the font. Converting them
            // with the form's own font keeps the test independent of the font in use.
            u = units_of(dlg->font());
            stash3 = field(dlg, 40106)->geometry();
            cpi = field(dlg, 40108)->geometry();
            ok_rect = ctl<QPushButton>(dlg, 40068)->geometry();
            form = dlg->rect();
            // The order has 13 entries for 12 controls: the last step must come back to the first
            // stash, which shows that the tab chain is closed.
            seen = focus_walk(dlg, order.size());
            first_focus = !seen.isEmpty() && seen.first() == "40103";  // the form opens on its first field
            cancel(dlg);
        });
        QVERIFY(first_focus);
        QCOMPARE(seen, order);
        QCOMPARE(stash3, u.rect(55, 80, 60, 12));
        QCOMPARE(cpi, u.rect(135, 20, 38, 12));
        QCOMPARE(ok_rect, u.rect(175, 120, 50, 14));
        QCOMPARE(form.size(), u.rect(0, 0, 231, 139).size());
    }

    void command_messages_data() {
        QTest::addColumn<QString>("cpi");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("flag_before");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("valid: nothing") << "3" << false << false << QStringList{};
        // The message names each value in error by its label, with why.
        QTest::newRow("3.5% flags the CPI")
            << "3.5%" << false << false
            << QStringList{input_errors + "\n\nAlternate CPI: '3.5%' is not a number: only its start reads, as 3.5"};
        // The typed 3 is dropped by Cancel and the old flags stay set, so the command reports the
        // earlier error again.
        QTest::newRow("Cancel repeats an earlier error")
            << "3" << true << true << QStringList{input_errors + "\n\nApply to Group 2"};
        // OK works out every flag afresh, so the same earlier error goes and no message follows.
        QTest::newRow("OK clears an earlier error") << "3" << false << true << QStringList{};
    }
    void command_messages() {
        QFETCH(QString, cpi);
        QFETCH(bool, cancel);
        QFETCH(bool, flag_before);
        QFETCH(QStringList, messages);
        MainWindow w;
        // Any value but 0 would do: the command must bring it back to 0 after Cancel as well as
        // after OK.
        SimRun = 2;
        params.start_amount = 321;
        if (flag_before) Berror[0] = Berror[8] = 1;
        // The form is opened through the main window's command here and not by DlgBatch directly,
        // because the messages, the caption and the reset of SimRun belong to the command.
        drive([&] { w.command(CMD_BATCH_INPUT); },
              [&](QDialog* dlg) {
                  type_into(field(dlg, 40108), cpi);
                  click(ctl<QPushButton>(dlg, cancel ? 40067 : 40068));
              });
        QStringList shown;
        for (const ShownMessage& m : msg_shown()) {
            shown << m.text;
            QCOMPARE(m.caption, QString(MainWinName));
        }
        QCOMPARE(shown, messages);
        QCOMPARE(int(SimRun), 0);
        // The middle stash takes the plan's amount on this path too, also in the row that ends
        // with Cancel.
        QCOMPARE(BatchDat.Batch_Stash2, 321.0f);
    }
};

QTEST_MAIN(DlgBatchTest)
#include "dlg_batch_test.moc"
