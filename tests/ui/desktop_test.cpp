// desktop_test.cpp: the main window as a desktop program: a plan opened by
// name or dropped on the window (asking first about unsaved changes), the
// recent plans in the File menu and in the settings, and the user guide found
// in the installed shared folder.
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QtTest>
#include <cstring>

#include "charts.h"
#include "choosers.h"
#include "dlg_support.h"
#include "gooey.h"
#include "mainwindow.h"
#include "msgbox.h"
#include "params.h"
#include "settings.h"

namespace {

const char* const FileErrors =
    "Errors data file.  Please check source data. Parameters in error are highlighted in red.";

void reset_state() {
    init_params();
    SimRun = 0;
    srcfile[0] = '\0';
    plan_changed = false;
    std::memset(Perror, 0, sizeof Perror);
    std::memset(Berror, 0, sizeof Berror);
    msg_clear_shown();
    chooser_clear();
    recent_plans_forget_session();
}

QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A copy of a shipped example under `name`, with its stash changed to `stash`
// so that each copy can be told from the others once read.
QString plan_copy(const QString& path, int stash) {
    QByteArray text = read_file(QString(KV_SOURCE_DIR) + "/examples/couple-62.ini");
    const qsizetype at = text.indexOf("start_amount");
    const qsizetype end = text.indexOf('\n', at);
    if (at < 0 || end < 0) return QString();
    text.replace(at, end - at, "start_amount = " + QByteArray::number(stash));
    return write_file(path, text) ? path : QString();
}

QString current_file() { return QFile::decodeName(srcfile); }

// The recent plans as the File menu shows them: "text|status tip" per shown item.
QStringList recent_items(MainWindow& w) {
    QMenu* file = w.menuBar()->findChild<QMenu*>("File");
    emit file->aboutToShow();
    QStringList items;
    for (int id = CMD_RECENT_FIRST; id <= CMD_RECENT_LAST; ++id) {
        QAction* a = w.findChild<QAction*>(QString::number(id));
        if (a && a->isVisible()) items << a->text() + "|" + a->statusTip();
    }
    return items;
}

QString item(int n, const QString& path) {
    return QString("&%1 %2|%3").arg(n).arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(path));
}

// Drags `urls` over the window and drops them; whether the window took the
// drag, and then whether it took the drop.
std::pair<bool, bool> drag_and_drop(MainWindow& w, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = w.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    // The plan opens once the drop has ended.
    QCoreApplication::processEvents();
    return {enter.isAccepted(), drop.isAccepted()};
}

}  // namespace

class DesktopTest : public QObject {
    Q_OBJECT

private:
    CurrentTempDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(dir_.enter());
        msg_set_headless(true);
        QCOMPARE(qgetenv("KESTROVANDA_NO_SETTINGS"), QByteArray("1"));
    }
    void init() { reset_state(); }

    // Opening by name reads the plan as "&Open Source Data" does: the file
    // becomes current, the display is cleared, and the same messages follow.
    void open_plan_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("message");  // %1: the file's full path
        QTest::newRow("a good plan") << QByteArray("[Zelvaron]\nstart_amount = 750000\n") << true << "";
        QTest::newRow("values in error") << QByteArray("[Zelvaron]\nstart_amount = 12x\n") << true
                                         << QString(FileErrors) +
                                                "\n\nStash: '12x' is not a number: only its start reads, as 12";
        QTest::newRow("a malformed line") << QByteArray("[Zelvaron]\nstart_amount\n") << false
                                          << "The parameter file \"%1\" holds a malformed line (line 2).\n"
                                             "The parameters and the current file are unchanged.";
        QTest::newRow("no such file") << QByteArray() << false
                                      << "Cannot open the parameter file \"%1\": No such file or directory.\n"
                                         "The parameters and the current file are unchanged.";
    }
    void open_plan() {
        QFETCH(QByteArray, text);
        QFETCH(bool, read);
        QFETCH(QString, message);
        const QString name = QString("named-%1.ini").arg(QTest::currentDataTag()).replace(' ', '-');
        if (!text.isEmpty()) QVERIFY(write_file(path(name), text));
        std::strcpy(srcfile, "/earlier/plan.ini");
        MainWindow w;
        SimRun = 1;
        // Named relative to the current folder, as on a command line.
        QCOMPARE(w.openPlan(name), read);
        QCOMPARE(current_file(), read ? path(name) : QString("/earlier/plan.ini"));
        if (read) QCOMPARE(params.start_amount, text.contains("750000") ? 750000.0f : 12.0f);
        QCOMPARE(int(SimRun), 0);
        QCOMPARE(w.repaintRequests(), 1);
        QCOMPARE(shown_texts(), message.isEmpty() ? QStringList() : QStringList{message.replace("%1", path(name))});
        for (const ShownMessage& m : msg_shown()) QVERIFY(!m.owned);  // as the open chooser's
        QCOMPARE(recent_plans(), read ? QStringList{path(name)} : QStringList());
    }

    // A dropped file opens as a plan; unsaved changes are asked about first.
    void drop_data() {
        QTest::addColumn<int>("files");     // how many files the drag carries
        QTest::addColumn<bool>("changed");  // the plan in memory has unsaved changes
        QTest::addColumn<int>("answer");    // to "Save changes to ...?": MsgAnswer
        QTest::addColumn<bool>("taken");    // the window takes the drag
        QTest::addColumn<bool>("opened");
        QTest::newRow("one plan") << 1 << false << int(MsgAnswer::No) << true << true;
        QTest::newRow("unsaved changes, No") << 1 << true << int(MsgAnswer::No) << true << true;
        QTest::newRow("unsaved changes, Cancel") << 1 << true << int(MsgAnswer::Cancel) << true << false;
        QTest::newRow("two files") << 2 << false << int(MsgAnswer::No) << false << false;
        QTest::newRow("a folder") << 0 << false << int(MsgAnswer::No) << false << false;
    }
    void drop() {
        QFETCH(int, files);
        QFETCH(bool, changed);
        QFETCH(int, answer);
        QFETCH(bool, taken);
        QFETCH(bool, opened);
        const QString a = plan_copy(path("dropped-a.ini"), 111000);
        const QString b = plan_copy(path("dropped-b.ini"), 222000);
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        QList<QUrl> urls;
        if (files == 0) urls << QUrl::fromLocalFile(dir_.path());
        if (files >= 1) urls << QUrl::fromLocalFile(a);
        if (files >= 2) urls << QUrl::fromLocalFile(b);
        MainWindow w;
        plan_changed = changed;
        if (changed) msg_queue_answer(MsgAnswer(answer));
        const auto [enter, dropped] = drag_and_drop(w, urls);
        QCOMPARE(enter, taken);
        QCOMPARE(dropped, taken);
        QCOMPARE(current_file(), opened ? a : QString());
        QCOMPARE(params.start_amount, opened ? 111000.0f : 100.0f);  // else the defaults stay
        QCOMPARE(shown_texts(), changed ? QStringList{"Save changes to Untitled?"} : QStringList());
        msg_clear_shown();
    }

    // The File menu lists the plans opened or saved last, latest first, above
    // "E&xit", at most five; the status tip holds the full path.
    void recent_plans_in_the_menu() {
        MainWindow w;
        QCOMPARE(recent_items(w), QStringList());
        QStringList plans;
        for (int i = 0; i < 6; ++i) plans << plan_copy(path(QString("recent-%1.ini").arg(i)), 100000 * (i + 1));
        for (int i = 0; i < 3; ++i) QVERIFY(w.openPlan(plans[i]));
        QCOMPARE(recent_items(w), (QStringList{item(1, plans[2]), item(2, plans[1]), item(3, plans[0])}));

        // Opened again, a plan moves to the top; nothing is listed twice.
        QVERIFY(w.openPlan(plans[0]));
        QCOMPARE(recent_items(w), (QStringList{item(1, plans[0]), item(2, plans[2]), item(3, plans[1])}));

        // Saving under a new name puts that name first; beyond five the oldest goes.
        chooser_queue_path(plans[5]);
        QFile::remove(plans[5]);
        w.command(CMD_SAVE_AS);
        QVERIFY(w.openPlan(plans[3]));
        QVERIFY(w.openPlan(plans[4]));
        QCOMPARE(recent_items(w), (QStringList{item(1, plans[4]), item(2, plans[3]), item(3, plans[5]),
                                               item(4, plans[0]), item(5, plans[2])}));

        // The items sit between two separators just above "E&xit".
        const QList<QAction*> actions = w.menuBar()->findChild<QMenu*>("File")->actions();
        const qsizetype exit = actions.indexOf(w.findChild<QAction*>("40004"));
        QVERIFY(exit >= 7);
        QVERIFY(actions[exit - 1]->isSeparator() && actions[exit - 7]->isSeparator());
        for (int i = 0; i < 5; ++i)
            QCOMPARE(actions[exit - 6 + i]->objectName(), QString::number(CMD_RECENT_FIRST + i));

        // Choosing an item opens that plan as Open would.
        msg_clear_shown();
        w.command(CMD_RECENT_FIRST + 3);
        QCOMPARE(current_file(), plans[0]);
        QCOMPARE(params.start_amount, 100000.0f);
        QCOMPARE(recent_items(w).first(), item(1, plans[0]));
        QCOMPARE(shown_texts(), QStringList());
    }

    // A recent plan whose file has gone is removed, with a message, and
    // nothing else changes.
    void recent_plan_that_has_gone() {
        MainWindow w;
        const QString kept = plan_copy(path("kept.ini"), 300000);
        const QString gone = plan_copy(path("gone.ini"), 400000);
        QVERIFY(w.openPlan(kept));
        QVERIFY(w.openPlan(gone));
        QVERIFY(QFile::remove(gone));
        QVERIFY(w.openPlan(kept));
        SimRun = 1;
        msg_clear_shown();
        w.command(CMD_RECENT_FIRST + 1);
        QCOMPARE(shown_texts(),
                 QStringList{QString("The plan \"%1\" no longer exists.\nIt has been removed from the recent plans.")
                                 .arg(QDir::toNativeSeparators(gone))});
        QVERIFY(msg_shown()[0].owned);
        QCOMPARE(recent_items(w), QStringList{item(1, kept)});
        QCOMPARE(current_file(), kept);
        QCOMPARE(int(SimRun), 1);
    }

    // Kept in the settings only when settings are allowed: a second window
    // (a later start) sees them; with KESTROVANDA_NO_SETTINGS=1 nothing is
    // read from or written to them.
    void settings_keep_what_they_should() {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        const QString file = QSettings(SettingsOrganisation, SettingsApplication).fileName();
        QVERIFY2(file.startsWith(config.path()), qPrintable(file));
        const QString a = plan_copy(path("kept-a.ini"), 500000);
        const QString b = plan_copy(path("kept-b.ini"), 600000);

        qunsetenv("KESTROVANDA_NO_SETTINGS");
        {
            MainWindow w;
            QVERIFY(w.openPlan(a));
            QVERIFY(w.openPlan(b));
            ChartsWindow charts;
            charts.resize(777, 555);
            charts.show();
            charts.hide();
        }
        {
            QSettings s(SettingsOrganisation, SettingsApplication);
            QCOMPARE(s.allKeys(), (QStringList{"chartsWindowSize", "recentPlans"}));
            QCOMPARE(s.value("recentPlans").toStringList(), (QStringList{b, a}));
        }
        recent_plans_forget_session();
        {
            MainWindow later;
            QCOMPARE(recent_items(later), (QStringList{item(1, b), item(2, a)}));
            ChartsWindow charts;
            QCOMPARE(charts.size(), QSize(777, 555));
        }

        qputenv("KESTROVANDA_NO_SETTINGS", "1");
        const QByteArray before = read_file(file);
        {
            MainWindow w;
            QCOMPARE(recent_items(w), QStringList());
            QVERIFY(w.openPlan(a));
            QCOMPARE(recent_items(w), QStringList{item(1, a)});
            ChartsWindow charts;
            QCOMPARE(charts.size(), QSize(1000, 620));
            charts.resize(640, 480);
            charts.show();
            charts.hide();
        }
        QCOMPARE(read_file(file), before);
    }

    // An installed program finds its guide in share/kestrovanda beside its
    // bin folder, after the current folder and its own.
    void guide_in_the_installed_folder() {
        const QString shared = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../share/kestrovanda");
        QVERIFY(QDir().mkpath(shared));
        const QString guide = QDir(shared).filePath(HelpFileName);
        QVERIFY(write_file(guide, "%PDF-1.4\n"));
        const QString canonical = QDir(shared).canonicalPath();
        const QStringList folders = MainWindow::helpFolders();
        QList<QUrl> urls;
        MainWindow::setHelpOpener([&](const QUrl& url) {
            urls << url;
            return true;
        });
        {
            MainWindow w;
            w.command(CMD_HELP);
        }
        MainWindow::setHelpOpener([](const QUrl&) { return true; });
        QDir(QDir(shared).absoluteFilePath("..")).removeRecursively();
        QVERIFY(folders.size() >= 3);
        QCOMPARE(folders.mid(0, 3),
                 (QStringList{QDir::currentPath(), QCoreApplication::applicationDirPath(), canonical}));
        QCOMPARE(urls, QList<QUrl>{QUrl::fromLocalFile(QDir(folders[2]).filePath(HelpFileName))});
        QCOMPARE(shown_texts(), QStringList());
    }
};

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
