// dlg_units_test.cpp: dialog units: the dialog font and rectangles converted
// to pixels (the platform's rounding is tested with the layer's forms).
#include <QFontDatabase>
#include <QTest>

#include "dlgunits.h"

class DlgUnitsTest : public QObject {
    Q_OBJECT

private slots:
    void rect_converts_each_number_data() {
        QTest::addColumn<int>("bx");
        QTest::addColumn<int>("by");
        QTest::addColumn<QRect>("units");
        QTest::addColumn<QRect>("pixels");
        // Windows' 8-point dialog font: 6 x 13.
        QTest::newRow("6 x 13") << 6 << 13 << QRect(45, 60, 65, 15) << QRect(68, 98, 98, 24);
        // DejaVu Sans at 9 points: 7 x 14.
        QTest::newRow("7 x 14") << 7 << 14 << QRect(345, 300, 50, 14) << QRect(604, 525, 88, 25);
        QTest::newRow("odd sizes round on their own") << 7 << 13 << QRect(1, 1, 1, 1) << QRect(2, 2, 2, 2);
    }
    void rect_converts_each_number() {
        QFETCH(int, bx);
        QFETCH(int, by);
        QFETCH(QRect, units);
        QFETCH(QRect, pixels);
        QCOMPARE(dlg_rect({bx, by}, units.x(), units.y(), units.width(), units.height()), pixels);
    }

    void dialog_font_falls_back_to_sans_serif() {
        QFont f = dlg_font();
        QCOMPARE(f.pointSize(), 8);
        if (QFontDatabase::hasFamily("MS Shell Dlg"))
            QCOMPARE(f.family(), QString("MS Shell Dlg"));
        else
            QCOMPARE(f.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        // A font with real letters: the base units are those of a text face.
        DlgBaseUnits u = dlg_base_units(f);
        QVERIFY2(u.x >= 4 && u.x <= 12, qPrintable(QString::number(u.x)));
        QCOMPARE(u.y, QFontMetrics(f).height());
    }
};

QTEST_MAIN(DlgUnitsTest)
#include "dlg_units_test.moc"
