// dlg_data_test.cpp: the "Data Input" form: what it shows, what it stores,
// its flags and colours, its keys, its layout, and the command that opens it.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <cstring>

#include "dlg_fields.h"
#include "dlg_support.h"
#include "dlgunits.h"
#include "gooey.h"
#include "mainwindow.h"
#include "msgbox.h"
#include "params.h"

namespace {

// The numeric fields of the form: id, the number of the record field (which
// is also its flag), and how it reads: i integer, a amount, r rate.
struct Probe {
    // The control's id in the dialog. Helpers such as field() and ctl() find a control by this
    // number, and the tests also match it against the control's object name.
    int id;
    // Doubles as the index into Perror, so one number gives both the stored value, through
    // record_slots, and its error flag.
    int field;
    // Decides which rows of the texts table in stores_each_field_data apply to this field, since
    // each kind is read by different rules.
    char kind;
};
// There are 25 numeric fields. The three name fields and the three check boxes are left out
// because they need their own tests, so a new numeric field must be added here and in record_slots
// to be covered.
const Probe probes[] = {
    {1000, 3, 'i'},   {40009, 2, 'i'},  {40010, 1, 'a'},  {1002, 4, 'i'},   {40040, 25, 'i'},
    {40041, 26, 'a'}, {40042, 27, 'r'}, {40043, 29, 'i'}, {1001, 5, 'r'},   {40048, 6, 'r'},
    {40049, 7, 'i'},  {40050, 8, 'r'},  {40051, 9, 'r'},  {40052, 10, 'i'}, {40053, 11, 'r'},
    {40054, 12, 'r'}, {40056, 14, 'a'}, {40057, 15, 'a'}, {40058, 16, 'r'}, {40060, 18, 'a'},
    {40061, 19, 'a'}, {40062, 20, 'r'}, {40064, 22, 'a'}, {40065, 23, 'a'}, {40066, 24, 'r'},
};
// The edit fields for the three group names, which hold text and so have no kind in probes.
const int name_ids[] = {40055, 40059, 40063};

// The k-th field of the record, as the record's header numbers them.
struct Slot {
    int k;
    // Exactly one of f and i is set in each row. The null one tells field_value and set_field
    // which type the record field has.
    float* f;
    uint32_t* i;
};
// Numbers 13, 17, 21 and 28 are missing because they belong to the three names and the social
// security switch, which are neither float nor uint32_t. The pointers lead straight into the
// global params, so a write through a slot changes the live record.
const Slot record_slots[] = {
    {1, &params.start_amount, nullptr},
    {2, nullptr, &params.start_year},
    {3, nullptr, &params.start_age},
    {4, nullptr, &params.end_age},
    {5, &params.mkt_return_avg1, nullptr},
    {6, &params.mkt_return_range1, nullptr},
    {7, nullptr, &params.age_ror_phase2},
    {8, &params.mkt_return_avg2, nullptr},
    {9, &params.mkt_return_range2, nullptr},
    {10, nullptr, &params.age_ror_phase3},
    {11, &params.mkt_return_avg3, nullptr},
    {12, &params.mkt_return_range3, nullptr},
    {14, &params.cat1_expense_amount_min, nullptr},
    {15, &params.cat1_expense_amount_max, nullptr},
    {16, &params.cat1_expense_inflation, nullptr},
    {18, &params.cat2_expense_amount_min, nullptr},
    {19, &params.cat2_expense_amount_max, nullptr},
    {20, &params.cat2_expense_inflation, nullptr},
    {22, &params.cat3_expense_amount_min, nullptr},
    {23, &params.cat3_expense_amount_max, nullptr},
    {24, &params.cat3_expense_inflation, nullptr},
    {25, nullptr, &params.soc_sec_age_start},
    {26, &params.soc_sec_amt, nullptr},
    {27, &params.soc_sec_inflation, nullptr},
    {29, nullptr, &params.num_sims},
};

// Reads any numeric field as a double. Both float and uint32_t convert to double exactly, so
// comparing with == or QCOMPARE adds no rounding of its own.
double field_value(int k) {
    for (const Slot& s : record_slots)
        if (s.k == k) return s.f ? double(*s.f) : double(*s.i);
    // Numbers without a slot give -1 every time, so a before and after comparison over 1..35
    // passes for them without testing anything.
    return -1;
}

// Writes straight to the record, past the form and its parsers, so a test can set up values that
// the form itself would flag. A number without a slot changes nothing.
void set_field(int k, double v) {
    for (const Slot& s : record_slots)
        if (s.k == k) {
            // The float cast rounds to the nearest float, so 1e16 is held as 10000000272564224.
            // The integer branch drops any fraction and needs a value within 0 to 4294967295.
            if (s.f)
                *s.f = float(v);
            else
                *s.i = uint32_t(v);
        }
}

// A plain function to hand to drive(), which also gets the lambda that acts on the open form. The
// form has no owner window here; the tests that need one go through MainWindow::command instead.
void open_data() { DlgData(nullptr); }

// Several tests fetch a data column into a local variable named field, which hides this function.
// They have to call it as ::field.
FieldEdit* field(QDialog* dlg, int id) { return ctl<FieldEdit>(dlg, id); }

// Only the heading of the error message. The expected texts in command_messages_data add a blank
// line and then the entry for the field in error.
const QString input_errors = "Errors in input data.  Fields in error are highlighted in red.";
const QString log_warning =
    "WARNING: Enabling logs and/or debug information\nwith more than 10 simulations will generate a\nvery large log "
    "file";

}  // namespace

// Qt Test finds the private slots through the meta-object and runs each once for every row of the
// slot with the same name plus "_data". The usual pattern is to set params and Perror, open the
// form with drive(), act on it inside the lambda, and compare after it has closed.
class DlgDataTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every row, not just every test. The form works on global state, so
    // without the reset a value or flag stored by one row would leak into the next.
    void init() { reset_form_test(); }

    // The expected texts are those of the record as reset_form_test leaves it. Other tests lean on
    // the same defaults, such as the retirement age of 65 and the ending age of 95.
    void shows_the_record_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        QTest::newRow("retirement age") << 1000 << "65";
        QTest::newRow("retirement year") << 40009 << "2030";
        QTest::newRow("stash as an amount") << 40010 << "$100";
        QTest::newRow("ending age") << 1002 << "95";
        QTest::newRow("social security age") << 40040 << "62";
        QTest::newRow("social security amount") << 40041 << "$0";
        // Rates are padded on the left to eight characters with three decimals, so zero takes
        // three blanks and "0.000".
        QTest::newRow("COLA padded to eight") << 40042 << "   0.000";
        QTest::newRow("trials") << 40043 << "500";
        QTest::newRow("stage 1 interest") << 1001 << "   0.000";
        QTest::newRow("stage 1 range") << 40048 << "   0.000";
        QTest::newRow("stage 2 age") << 40049 << "0";
        QTest::newRow("stage 2 interest") << 40050 << "   0.000";
        QTest::newRow("stage 2 range") << 40051 << "   0.000";
        QTest::newRow("stage 3 age") << 40052 << "0";
        QTest::newRow("stage 3 interest") << 40053 << "   0.000";
        QTest::newRow("stage 3 range") << 40054 << "   0.000";
        QTest::newRow("group 1 name") << 40055 << "";
        QTest::newRow("group 1 min") << 40056 << "$0";
        QTest::newRow("group 1 max") << 40057 << "$0";
        QTest::newRow("group 1 inflation") << 40058 << "   0.000";
        QTest::newRow("group 2 name") << 40059 << "";
        QTest::newRow("group 2 min") << 40060 << "$0";
        QTest::newRow("group 2 max") << 40061 << "$0";
        QTest::newRow("group 2 inflation") << 40062 << "   0.000";
        QTest::newRow("group 3 name") << 40063 << "";
        QTest::newRow("group 3 min") << 40064 << "$0";
        QTest::newRow("group 3 max") << 40065 << "$0";
        QTest::newRow("group 3 inflation") << 40066 << "   0.000";
    }
    void shows_the_record() {
        QFETCH(int, id);
        QFETCH(QString, text);
        // A text no field shows, so a missing control fails the comparison instead of passing as
        // an empty name field.
        QString shown = "<none>";
        // Starts as false so that the test fails if the lambda is never run.
        bool boxes_clear = false;
        drive(open_data, [&](QDialog* dlg) {
            if (FieldEdit* e = field(dlg, id)) shown = e->text();
            boxes_clear = !ctl<QCheckBox>(dlg, 1003)->isChecked() && !ctl<QCheckBox>(dlg, 40044)->isChecked() &&
                          !ctl<QCheckBox>(dlg, 40047)->isChecked();
            // 40067 is Cancel and 40068 is OK. Tests that only look at the form leave by Cancel so
            // that nothing is stored.
            click(ctl<QPushButton>(dlg, 40067));
        });
        // The checks wait until the form is closed. A failing QCOMPARE returns from the function
        // it stands in, so inside the lambda it would skip the click that closes the form.
        QCOMPARE(shown, text);
        QVERIFY(boxes_clear);
    }

    void shows_values_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // An amount is cut, not rounded: 1234.9 shows as $1,234 and not $1,235.
        QTest::newRow("amount truncated, grouped") << 1 << 1234.9 << "$1,234";
        QTest::newRow("large amount") << 26 << 1234567.0 << "$1,234,567";
        QTest::newRow("rate with three decimals") << 5 << 7.0 << "   7.000";
        QTest::newRow("rate rounded to three decimals") << 27 << 2.5 << "   2.500";
        // Eight is a minimum width, not a limit: 12345.500 takes nine characters and is shown in
        // full, with no padding.
        QTest::newRow("wide rate") << 16 << 12345.5 << "12345.500";
        QTest::newRow("age") << 7 << 70.0 << "70";
    }
    void shows_values() {
        QFETCH(int, field);
        QFETCH(double, value);
        QFETCH(QString, text);
        const Probe* probe = nullptr;
        for (const Probe& p : probes)
            if (p.field == field) probe = &p;
        // Stops here if the row names a field that probes lacks, since probe is dereferenced in
        // the lambda below.
        QVERIFY(probe);
        // Must come before the form opens, because the form fills its fields from the record at
        // that point.
        set_field(field, value);
        QString shown;
        drive(open_data, [&](QDialog* dlg) {
            // The :: is needed because the local int field hides the helper function.
            shown = ::field(dlg, probe->id)->text();
            click(ctl<QPushButton>(dlg, 40067));
        });
        QCOMPARE(shown, text);
    }

    // A flagged field shows red text; every other edit field black; all on the
    // grey text background with the window colour around it.
    void flagged_field_is_red_data() {
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("red");
        // One row for each numeric field, which ties every flag number to the one control that
        // must turn red.
        for (const Probe& p : probes) QTest::addRow("flag %d", p.field) << p.field << p.id;
        // A red id of 0 matches no control name, so in this row and the three after it every edit
        // field must stay black. Flags 13 and 28 do belong to this form, but they do not colour
        // anything.
        QTest::newRow("group 1 name flag: not shown") << 13 << 0;
        QTest::newRow("social security switch flag: not shown") << 28 << 0;
        QTest::newRow("summary file flag: not on this form") << 34 << 0;
        QTest::newRow("any-error flag alone") << 0 << 0;
    }
    void flagged_field_is_red() {
        QFETCH(int, flag);
        QFETCH(int, red);
        // Perror[0] is left alone in the numbered rows, so the red has to come from the field's
        // own flag and not from the any-error flag.
        Perror[flag] = 1;
        QStringList wrong;
        drive(open_data, [&](QDialog* dlg) {
            // Walks all edit fields, the three names included, so a flag that colours a second
            // field by mistake is caught as well.
            for (FieldEdit* e : dlg->findChildren<FieldEdit*>()) {
                bool want_red = e->objectName() == QString::number(red);
                QColor want = want_red ? QColor(255, 0, 0) : QColor(0, 0, 0);
                // has_colours() is asked first so that colours() is read only when there are some.
                // The palette is checked besides the stored colours, because it is what the widget
                // draws its text with.
                if (!e->has_colours() || e->colours().text != want || e->palette().color(QPalette::Text) != want ||
                    e->colours().text_bk != QColor(236, 236, 236) ||
                    e->colours().brush != QApplication::palette().color(QPalette::Base))
                    wrong << e->objectName();
            }
            click(ctl<QPushButton>(dlg, 40067));
        });
        // Names every wrong control in one failure, where a check inside the loop would stop at
        // the first.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(' ')));
    }

    // The colours reach the screen: grey right behind the text, the window
    // colour beside it, red glyphs.
    void paints_text_background_behind_text_only() {
        Perror[1] = 1;
        // Gives the short text "$1", which leaves empty space to its right for the last check of
        // this test.
        params.start_amount = 1;
        QImage img;
        QRect text;
        drive(open_data, [&](QDialog* dlg) {
            FieldEdit* e = field(dlg, 40010);
            // Text position and picture are both taken while the form is open, since the widget
            // cannot be relied on once the form has closed.
            text = e->text_rect();
            img = e->grab().toImage();
            click(ctl<QPushButton>(dlg, 40067));
        });
        // An empty rectangle would leave the loops below with no pixels to count.
        QVERIFY(!text.isEmpty());
        const qreal dpr = img.devicePixelRatio();
        // Widget coordinates are logical while the image is in device pixels, so both are scaled:
        // at a ratio of 2, point (10, 4) is read from pixel (20, 8).
        auto at = [&](int x, int y) { return QColor(img.pixel(int(x * dpr), int(y * dpr))); };
        int grey = 0, red = 0;
        for (int y = text.top(); y <= text.bottom(); ++y)
            for (int x = text.left(); x <= text.right(); ++x) {
                QColor c = at(x, y);
                // The grey needs an exact match because the background is a flat fill, while the
                // test for red allows a range, as the edges of smoothed letters blend red with the
                // grey behind them.
                if (c == QColor(236, 236, 236)) ++grey;
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++red;
            }
        QVERIFY(grey > 0);
        QVERIFY(red > 0);
        // Well right of the short text and inside the frame: the window colour.
        QCOMPARE(at(text.right() + 12, text.center().y()), QApplication::palette().color(QPalette::Base));
    }

    // Each field reads with its own parser into its own record field and flag.
    void stores_each_field_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("error");
        // The value is what the parser must store even when error is 1: a bad text still stores
        // the part that could be read.
        struct Text {
            char kind;
            const char* text;
            double value;
            int error;
        };
        // Each parser reads from the start and flags what it cannot use. For an integer "7.5"
        // gives 7 with an error and "$7" gives 0 with an error, while an amount accepts both "$"
        // and commas. An empty text is a valid 0 for all three kinds, and blanks around a rate are
        // accepted.
        const Text texts[] = {
            {'i', "42", 42, 0},
            {'i', "7.5", 7, 1},
            {'i', "$7", 0, 1},
            {'i', "", 0, 0},
            {'a', "$1,234,567", 1234567, 0},
            {'a', "1,000.50", 1000, 1},
            {'a', "12x", 12, 1},
            {'a', "", 0, 0},
            {'r', "7.5", 7.5, 0},
            {'r', "7.5%", 7.5, 1},
            {'r', "$7", 0, 1},
            {'r', " 2.25 ", 2.25, 0},
        };
        for (const Probe& p : probes)
            for (const Text& t : texts)
                if (t.kind == p.kind) {
                    // An ending age below the retirement age (65) is in error too.
                    const int error = t.error || (p.field == 4 && t.value < 65);
                    // Four texts for each of the 25 fields make 100 rows. The integer texts read
                    // as 42, 7, 0 and 0, all below 65, so every row for the ending age expects an
                    // error, even "42" and the empty text.
                    QTest::addRow("%d <- \"%s\"", p.id, t.text) << p.id << p.field << t.text << t.value << error;
                }
    }
    void stores_each_field() {
        QFETCH(int, id);
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(int, error);
        // Sized so that the field numbers 1 to 35 can index it directly; element 0 is never used.
        double before[36];
        for (int k = 1; k < 36; ++k) before[k] = field_value(k);
        drive(open_data, [&](QDialog* dlg) {
            // Pasted, not typed, because the integer fields drop keys that are not digits. Typed
            // as keys, "7.5" would arrive as 75 and the parser would never see the bad text.
            paste_into(::field(dlg, id), text);
            click(ctl<QPushButton>(dlg, 40068));
        });
        QCOMPARE(field_value(field), value);
        QCOMPARE(int(Perror[field]), error);
        // Perror[0] must follow the single field's flag, since no other field of the form is in
        // error here.
        QCOMPARE(int(Perror[0]), error);
        // Looks for side effects: storing one field must leave every other numeric field and flag
        // as it was. This also shows that the default texts read back to the very values they were
        // made from.
        for (int k = 1; k < 36; ++k) {
            if (k == field) continue;
            QVERIFY2(Perror[k] == 0, qPrintable(QString("flag %1").arg(k)));
            QVERIFY2(field_value(k) == before[k], qPrintable(QString("field %1").arg(k)));
        }
    }

    void stores_names_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("group 1") << 40055 << "Housing"
                                 << "Housing";
        QTest::newRow("group 2 emptied") << 40059 << ""
                                         << "";
        // The stored name is limited to 19 bytes, which for plain letters means A to S.
        QTest::newRow("group 3, 25 letters keep 19") << 40063 << "ABCDEFGHIJKLMNOPQRSTUVWXY"
                                                     << "ABCDEFGHIJKLMNOPQRS";
        QTest::newRow("blanks and digits as typed") << 40055 << " Travel 2 "
                                                    << " Travel 2 ";
        QTest::newRow("accented letters") << 40059 << QString::fromUtf8("Café") << QString::fromUtf8("Café");
        // 19 letters of two bytes each: only whole letters that fit 19 bytes stay.
        QTest::newRow("wide letters cut whole") << 40063 << QString(19, QChar(0xE9)) << QString(9, QChar(0xE9));
    }
    void stores_names() {
        QFETCH(int, id);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // Gives the row "group 2 emptied" something to erase. With a name that was already empty
        // it would pass even if OK ignored empty fields.
        std::strcpy(params.cat2_expense_name, "Old");
        // The flags of the three names are set beforehand so that the last check shows OK clearing
        // them, whichever name the row edits.
        Perror[13] = Perror[17] = Perror[21] = 1;
        drive(open_data, [&](QDialog* dlg) {
            paste_into(field(dlg, id), typed);  // typed keys can only be ASCII here
            click(ctl<QPushButton>(dlg, 40068));
        });
        // Picks the record's name that belongs to the edited control; 40063 is the remaining case.
        const char* name = id == 40055   ? params.cat1_expense_name
                           : id == 40059 ? params.cat2_expense_name
                                         : params.cat3_expense_name;
        // The record holds bytes in the local 8-bit encoding, so they are decoded before
        // comparing. A letter cut in half would decode to something else and fail.
        QCOMPARE(QString::fromLocal8Bit(name), stored);
        // Or-ing the flags gives 0 only if all four are clear. No name text, not even an empty
        // one, counts as an error.
        QCOMPARE(int(Perror[13] | Perror[17] | Perror[21] | Perror[0]), 0);
    }

    void stores_switches_data() {
        QTest::addColumn<bool>("soc_sec_use");
        QTest::addColumn<bool>("logs");
        QTest::addColumn<bool>("debug");
        QTest::newRow("tick all") << false << false << false;
        QTest::newRow("untick all") << true << true << true;
        QTest::newRow("mixed") << true << false << true;
    }
    // Covers both directions in one pass: the boxes must first show the record's values, and after
    // one click on each, OK must store the opposite.
    void stores_switches() {
        QFETCH(bool, soc_sec_use);
        QFETCH(bool, logs);
        QFETCH(bool, debug);
        params.soc_sec_use = soc_sec_use;
        params.logs = logs;
        params.debug = debug;
        bool shown[3] = {};
        drive(open_data, [&](QDialog* dlg) {
            int i = 0;
            // The order of the ids must match the order of the checks on shown: social security,
            // logs, debug.
            for (int id : {1003, 40044, 40047}) {
                shown[i++] = ctl<QCheckBox>(dlg, id)->isChecked();
                click_box(ctl<QCheckBox>(dlg, id));
            }
            click(ctl<QPushButton>(dlg, 40068));
        });
        QCOMPARE(shown[0], soc_sec_use);
        QCOMPARE(shown[1], logs);
        QCOMPARE(shown[2], debug);
        QCOMPARE(params.soc_sec_use, !soc_sec_use);
        QCOMPARE(params.logs, !logs);
        QCOMPARE(params.debug, !debug);
    }

    // A plan that ends before it starts has no year to run: OK flags the
    // ending age (and keeps both ages as typed); ages in order clear it.
    void ending_age_below_retirement_age_is_flagged_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("ends one year before it starts") << "66"
                                                        << "65" << true;
        // Equal ages are valid, since the plan then still has one year to run.
        QTest::newRow("ends in the year it starts") << "70"
                                                    << "70" << false;
        QTest::newRow("retires after the ending age") << "96"
                                                      << "95" << true;
        QTest::newRow("ends at 0") << "65"
                                   << "0" << true;
        QTest::newRow("ages in order clear an earlier flag") << "60"
                                                             << "95" << false;
    }
    void ending_age_below_retirement_age_is_flagged() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, flagged);
        // Set in every row, so the valid rows show that OK clears an old flag and not merely that
        // it sets none.
        Perror[4] = Perror[0] = 1;
        drive(open_data, [&](QDialog* dlg) {
            paste_into(field(dlg, 1000), start);
            paste_into(field(dlg, 1002), end);
            click(ctl<QPushButton>(dlg, 40068));
        });
        // The typed ages are stored even when they are flagged, so an error does not bring back
        // the earlier value.
        QCOMPARE(params.start_age, start.toUInt());
        QCOMPARE(params.end_age, end.toUInt());
        QCOMPARE(bool(Perror[4]), flagged);
        QCOMPARE(bool(Perror[0]), flagged);
        // Only the ending age gets the blame; the retirement age stays unflagged even when it is
        // the one that is too high.
        QCOMPARE(bool(Perror[3]), false);
        QColor colour;
        // Opens the form a second time because colours are taken from the flags on opening, and OK
        // has only now set or cleared them.
        drive(open_data, [&](QDialog* dlg) {
            colour = field(dlg, 1002)->colours().text;
            click(ctl<QPushButton>(dlg, 40067));
        });
        QCOMPARE(colour, flagged ? QColor(255, 0, 0) : QColor(0, 0, 0));
    }

    // OK with every field valid clears every flag, those of fields the form
    // does not show included.
    // OK clears the flag of every key this form holds (1..35); the return
    // keys (36..42) belong to the Market Returns form and keep their flags, so
    // the any-error flag stays set while one of them is in error.
    void ok_clears_every_flag_data() {
        QTest::addColumn<bool>("returns_flagged");
        QTest::newRow("every key flagged") << true;
        QTest::newRow("only this form's keys flagged") << false;
    }
    void ok_clears_every_flag() {
        QFETCH(bool, returns_flagged);
        // Sets every flag, Perror[0] included. Each flag is one byte, so a byte count works as a
        // flag count here and in the next line.
        std::memset(Perror, 1, sizeof Perror);
        if (!returns_flagged) std::memset(Perror + 36, 0, NPERROR - 36);
        drive(open_data, [&](QDialog* dlg) { click(ctl<QPushButton>(dlg, 40068)); });
        for (int k = 1; k < 36; ++k) QVERIFY2(Perror[k] == 0, qPrintable(QString("flag %1").arg(k)));
        for (int k = 36; k < NPERROR; ++k)
            QVERIFY2(Perror[k] == returns_flagged, qPrintable(QString("flag %1").arg(k)));
        // OK has to work out Perror[0] from all keys, not just its own. With 36 and up still set
        // it stays 1 although every field of this form is valid.
        QCOMPARE(Perror[0], (unsigned char)returns_flagged);
    }

    // Cancel, the close box and Escape store nothing; Escape closes the form
    // as Cancel does.
    void closing_without_ok_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("close box") << "close";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Escape in a field") << "escape-field";
    }
    void closing_without_ok() {
        QFETCH(QString, how);
        // The starting values differ from everything typed below, so anything stored by mistake
        // would show. Perror[5] is set although a valid 3.5 is typed into that field, to catch a
        // flag being cleared without OK.
        params.start_amount = 5000;
        Perror[5] = Perror[0] = 1;
        std::strcpy(params.cat1_expense_name, "Food");
        // Starts as true so that the Escape rows pass only if the form was really seen to be
        // hidden.
        bool open_after_escape = true;
        bool closed = drive(open_data, [&](QDialog* dlg) {
            type_into(field(dlg, 40010), "$77");
            type_into(field(dlg, 1001), "3.5");
            type_into(field(dlg, 40055), "Rent");
            click_box(ctl<QCheckBox>(dlg, 40044));
            if (how == "cancel") click(ctl<QPushButton>(dlg, 40067));
            if (how == "close") dlg->close();
            if (how.startsWith("escape")) {
                // Escape goes once to the form itself and once to an edit field, which must not
                // swallow the key. The cast gives both arms of the conditional a common type.
                QTest::keyClick(how == "escape" ? static_cast<QWidget*>(dlg) : field(dlg, 40010), Qt::Key_Escape);
                open_after_escape = dlg->isVisible();
            }
        });
        QVERIFY(closed);
        if (how.startsWith("escape")) QVERIFY(!open_after_escape);
        QCOMPARE(params.start_amount, 5000.0f);
        QCOMPARE(params.mkt_return_avg1, 0.0f);
        QCOMPARE(QString(params.cat1_expense_name), QString("Food"));
        QCOMPARE(params.logs, false);
        QCOMPARE(int(Perror[5]), 1);
        QCOMPARE(int(Perror[0]), 1);
    }

    // A target of 0 stands for the form itself; any other number is the edit field that receives
    // the key.
    void enter_is_ok_data() {
        QTest::addColumn<int>("target");
        QTest::newRow("Enter in the stash field") << 40010;
        QTest::newRow("Enter on the form") << 0;
    }
    void enter_is_ok() {
        QFETCH(int, target);
        drive(open_data, [&](QDialog* dlg) {
            type_into(field(dlg, 40010), "$250,000");
            QWidget* w = target ? static_cast<QWidget*>(field(dlg, target)) : dlg;
            // No button is clicked in this test, so Enter alone has to both store the amount and
            // close the form.
            QTest::keyClick(w, Qt::Key_Return);
        });
        QCOMPARE(params.start_amount, 250000.0f);
    }

    // Flags change only on OK: a corrected field stays red while the form is
    // open, and shows black the next time.
    void red_until_ok_then_black() {
        Perror[5] = Perror[0] = 1;
        QColor while_open, next_time;
        drive(open_data, [&](QDialog* dlg) {
            type_into(field(dlg, 1001), "6.5");
            // Read after the correction but before OK, when Perror[5] is still 1.
            while_open = field(dlg, 1001)->colours().text;
            click(ctl<QPushButton>(dlg, 40068));
        });
        QCOMPARE(int(Perror[5]), 0);
        drive(open_data, [&](QDialog* dlg) {
            next_time = field(dlg, 1001)->colours().text;
            click(ctl<QPushButton>(dlg, 40067));
        });
        QCOMPARE(while_open, QColor(255, 0, 0));
        QCOMPARE(next_time, QColor(0, 0, 0));
    }

    // The second opening must bring back the rejected text, though the record itself holds only
    // the number read from it. The user then sees what was wrong and not a plausible 7.5 in red.
    void a_flag_set_by_ok_shows_red_next_time() {
        drive(open_data, [&](QDialog* dlg) {
            type_into(field(dlg, 40050), "7.5%");
            click(ctl<QPushButton>(dlg, 40068));
        });
        QString text;
        QColor colour;
        drive(open_data, [&](QDialog* dlg) {
            text = field(dlg, 40050)->text();
            colour = field(dlg, 40050)->colours().text;
            click(ctl<QPushButton>(dlg, 40067));
        });
        // Shown as typed, not as the 7.5 read from it, until it is changed.
        QCOMPARE(text, QString("7.5%"));
        QCOMPARE(colour, QColor(255, 0, 0));
    }

    void digits_only_fields_drop_other_keys_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Each key is judged alone: from "6a5.-x 1" the letters, the dot, the minus and the blank
        // are dropped, which leaves "651".
        for (int id : {1000, 40009, 1002, 40040, 40043, 40049, 40052})
            QTest::addRow("digits only %d", id) << id << "6a5.-x 1"
                                                << "651";
        // Amount and rate fields take any key and leave the judging to OK, which is why "7.5%" can
        // be typed into a rate and flagged later.
        for (int id : {40010, 40041, 40042, 1001, 40056})
            QTest::addRow("any key %d", id) << id << "6a5.-"
                                            << "6a5.-";
    }
    void digits_only_fields_drop_other_keys() {
        QFETCH(int, id);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QString text;
        drive(open_data, [&](QDialog* dlg) {
            // The filter works on single keys, so the text must be typed here; pasting gets past
            // it.
            type_into(field(dlg, id), typed);
            text = field(dlg, id)->text();
            click(ctl<QPushButton>(dlg, 40067));
        });
        QCOMPARE(text, shown);
    }

    // A number text longer than the 19 characters a field reads is never
    // stored cut: typing stops at 19, and a value whose text is longer (or
    // has no honest text) keeps its value and is flagged.
    void never_stores_a_cut_number_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("typed");  // "" leaves the shown text alone
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("stored");
        QTest::addColumn<int>("error");
        // Stored whole, and flagged: more than the largest amount.
        QTest::newRow("typing stops at 19 characters") << 1 << 100.0 << "$1,000,000,000,000,000,000"
                                                       << "$1,000,000,000,000," << 1e12 << 1;
        // The expected 1234567890 is rounded to a float in the final check, which also swallows
        // the typed decimals.
        QTest::newRow("19 digits of a rate") << 5 << 0.0 << "1234567890.12345678901"
                                             << "1234567890.12345678" << 1234567890.0 << 0;
        // 1e15 as a float is 999999986991104. With ".000" that makes exactly 19 characters, the
        // longest text that still reads back whole.
        QTest::newRow("19-character rate text read whole") << 16 << 1e15 << ""
                                                           << "999999986991104.000" << 1e15 << 0;
        // As a float 1e16 has 17 digits, so with ".000" the text takes 21 characters. Reading only
        // 19 of them would change the value, so OK keeps the old one and flags the field.
        QTest::newRow("rate of 1e16 shown whole, kept, flagged") << 5 << 1e16 << ""
                                                                 << "10000000272564224.000" << 1e16 << 1;
        QTest::newRow("rate of 1e16 replaced by the user") << 11 << 1e16 << "4.25"
                                                           << "4.25" << 4.25 << 0;
        // 3e9 is above 2147483647, the largest signed 32-bit number, and is shown as asterisks.
        // Those cannot be read back, so the record keeps its value until the user types a new one.
        QTest::newRow("amount beyond 32 bits kept, flagged") << 1 << 3e9 << ""
                                                             << "**********" << 3e9 << 1;
        QTest::newRow("amount beyond 32 bits replaced") << 26 << 3e9 << "$20,000"
                                                        << "$20,000" << 20000.0 << 0;
    }
    void never_stores_a_cut_number() {
        QFETCH(int, field);
        QFETCH(double, value);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, stored);
        QFETCH(int, error);
        const Probe* probe = nullptr;
        for (const Probe& p : probes)
            if (p.field == field) probe = &p;
        QVERIFY(probe);
        set_field(field, value);
        QString text;
        drive(open_data, [&](QDialog* dlg) {
            FieldEdit* e = ::field(dlg, probe->id);
            // With an empty typed column the text is left untouched, so OK meets exactly what the
            // form itself has put there.
            if (!typed.isEmpty()) type_into(e, typed);
            text = e->text();
            click(ctl<QPushButton>(dlg, 40068));
        });
        QCOMPARE(text, shown);
        // The expected number takes the same rounding to float as the record, without which 1e15
        // and 1e16 would not compare equal.
        QCOMPARE(field_value(field), double(float(stored)));
        QCOMPARE(int(Perror[field]), error);
        QCOMPARE(int(Perror[0]), error);
    }

    // Layout: the form's size and a few controls against the dialog units of
    // its font, computed here from the font's letters.
    void places_controls_in_dialog_units_data() {
        // The rectangles are x, y, width and height in dialog units, not pixels. They can be
        // checked against each other: Cancel ends at 290 + 50 = 340, five units before OK at 345,
        // and OK ends at 395, five units from the form's right edge at 400.
        QTest::addColumn<int>("id");
        QTest::addColumn<QRect>("units");
        QTest::newRow("stash") << 40010 << QRect(45, 60, 65, 15);
        QTest::newRow("retirement age") << 1000 << QRect(75, 20, 35, 15);
        QTest::newRow("group 3 inflation") << 40066 << QRect(300, 255, 45, 15);
        QTest::newRow("OK") << 40068 << QRect(345, 300, 50, 14);
        QTest::newRow("Cancel") << 40067 << QRect(290, 300, 50, 14);
        QTest::newRow("debug box") << 40047 << QRect(265, 55, 74, 8);
        QTest::newRow("label") << 40077 << QRect(15, 40, 52, 8);
        QTest::newRow("whole form") << 0 << QRect(0, 0, 400, 320);
    }
    void places_controls_in_dialog_units() {
        QFETCH(int, id);
        QFETCH(QRect, units);
        QRect got;
        QFont font;
        QString caption;
        drive(open_data, [&](QDialog* dlg) {
            font = dlg->font();
            caption = dlg->windowTitle();
            // Controls carry their id as object name. For the form itself rect() is used because
            // it starts at 0,0 and leaves out the window frame and the position on the screen.
            got = id ? dlg->findChild<QWidget*>(QString::number(id))->geometry() : dlg->rect();
            click(ctl<QPushButton>(dlg, 40067));
        });
        // Taken from the font the form really uses, so the expected pixels follow whatever font
        // the machine supplies.
        TestUnits u = units_of(font);
        // A font without real glyphs could give sizes that make the layout check meaningless, so
        // the test stops with a clear message first.
        QVERIFY2(u.x >= 4 && u.x <= 12 && u.y >= 8 && u.y <= 24, "the dialog font has no usable letters");
        QCOMPARE(font.pointSize(), 8);
        QCOMPARE(got, u.rect(units.x(), units.y(), units.width(), units.height()));
        QCOMPARE(caption, QString("Data Input"));
    }

    void labels_show_their_whole_text() {
        // The dialog font here is wider than the one the form was laid out
        // for: no label may lose letters ("Stored in file Debug.txt").
        QStringList cut;
        // Makes sure the longest-known label was among those measured; without it the loop would
        // also pass on a form with no labels.
        bool found = false;
        drive(open_data, [&](QDialog* dlg) {
            for (QLabel* label : dlg->findChildren<QLabel*>()) {
                if (label->text() == "Stored in file Debug.txt") found = true;
                // The "&" of a mnemonic is not drawn: its letter is underlined.
                const QString shown = QString(label->text()).remove(QRegularExpression("&(?!&)"));
                // The pattern removes an "&" that is not followed by another one, so "&Name" is
                // measured as "Name" and "&&" as a single "&".
                if (label->fontMetrics().horizontalAdvance(shown) > label->width()) cut << label->text();
            }
            click(ctl<QPushButton>(dlg, 40067));
        });
        QVERIFY(found);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(" | ")));
    }

    void opens_centred_on_the_screen() {
        // Owned by a window away from the centre: the form still centres on the screen.
        MainWindow w;
        // Puts the owner in a corner, so a form centred on its owner would miss the centre of the
        // screen by far.
        w.move(0, 0);
        w.show();
        QPoint centre, screen_centre;
        drive([&] { w.command(CMD_INPUT); },
              [&](QDialog* dlg) {
                  centre = dlg->frameGeometry().center();
                  screen_centre = dlg->screen()->geometry().center();
                  click(ctl<QPushButton>(dlg, 40067));
              });
        // The allowed distance, horizontal plus vertical, is 2 pixels, because halving odd sizes
        // can shift a centre by a pixel each way.
        QVERIFY2((centre - screen_centre).manhattanLength() <= 2,
                 qPrintable(QString("%1,%2").arg(centre.x()).arg(centre.y())));
    }

    void tab_order_from_the_first_field() {
        // The form opens on its first field; group by group as the form
        // reads, each group downwards; Cancel and OK last, then round again.
        const QStringList order = {"1000",  "40009", "40010", "1002",  "40040", "40041", "40042", "1003",  "40043",
                                   "40044", "40047", "1001",  "40048", "40049", "40050", "40051", "40052", "40053",
                                   "40054", "40055", "40056", "40057", "40058", "40059", "40060", "40061", "40062",
                                   "40063", "40064", "40065", "40066", "40067", "40068", "1000"};
        // The expected list has 34 entries: the 33 controls that take focus and then the first
        // field again, which proves that the order closes into a ring.
        QStringList seen;
        drive(open_data, [&](QDialog* dlg) {
            seen = focus_walk(dlg, order.size());
            click(ctl<QPushButton>(dlg, 40067));
        });
        QCOMPARE(seen, order);
    }

    // Through the menu command: the messages that follow the form.
    void command_messages_data() {
        QTest::addColumn<QString>("rate");  // typed into stage 1 interest; "" leaves it
        QTest::addColumn<bool>("tick_logs");
        QTest::addColumn<QString>("trials");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("flag_before");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("all valid: nothing") << "5" << false << "500" << false << false << QStringList{};
        const QString bad_rate =
            input_errors + "\n\nStage 1 Interest: '7.5%' is not a number: only its start reads, as 7.5";
        QTest::newRow("bad rate: error") << "7.5%" << false << "500" << false << false << QStringList{bad_rate};
        // This row and the next fix the limit on both sides: 11 trials with logs warn and 10 do
        // not.
        QTest::newRow("logs with 11 trials: warning")
            << "" << true << "11" << false << false << QStringList{log_warning};
        QTest::newRow("logs with 10 trials: nothing") << "" << true << "10" << false << false << QStringList{};
        // Both messages may follow one OK, and their order matters because the lists are compared
        // entry by entry.
        QTest::newRow("error first, then warning")
            << "x" << true << "600" << false << false
            << QStringList{input_errors + "\n\nStage 1 Interest: 'x' is not a number", log_warning};
        // Flag 34 has no field on this form. Cancel leaves it set, so the command reports it
        // again, whereas in the next row OK clears it along with the rest of 1 to 35.
        QTest::newRow("Cancel repeats an earlier error")
            << "" << false << "500" << true << true << QStringList{input_errors + "\n\nSummary text file"};
        QTest::newRow("OK clears an earlier error") << "" << false << "500" << false << true << QStringList{};
    }
    void command_messages() {
        QFETCH(QString, rate);
        QFETCH(bool, tick_logs);
        QFETCH(QString, trials);
        QFETCH(bool, cancel);
        QFETCH(bool, flag_before);
        QFETCH(QStringList, messages);
        MainWindow w;
        // Set so that the last check can show the command resetting it, which is expected in every
        // row, Cancel included.
        SimRun = 1;
        // Both are set because a key's own flag and the any-error flag go together; here that is
        // the state an earlier error leaves behind.
        if (flag_before) Perror[0] = Perror[34] = 1;
        drive([&] { w.command(CMD_INPUT); },
              [&](QDialog* dlg) {
                  if (!rate.isEmpty()) type_into(field(dlg, 1001), rate);
                  if (tick_logs) click_box(ctl<QCheckBox>(dlg, 40044));
                  // Trials are typed in every row, but in the Cancel row the text is simply
                  // dropped.
                  type_into(field(dlg, 40043), trials);
                  click(ctl<QPushButton>(dlg, cancel ? 40067 : 40068));
              });
        QStringList shown;
        for (const ShownMessage& m : msg_shown()) {
            shown << m.text;
            // Each message must carry the main window's caption and have an owner, whichever kind
            // it is.
            QCOMPARE(m.caption, QString(MainWinName));
            QVERIFY(m.owned);
        }
        QCOMPARE(shown, messages);
        QCOMPARE(int(SimRun), 0);
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(DlgDataTest)
#include "dlg_data_test.moc"
