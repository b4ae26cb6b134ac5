// main_window_test.cpp: the main window headless: its menus, every command
// with its messages and state changes, the file choosers with injected paths,
// and the help command.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstring>
#include <memory>

#include "Simulation.h"
#include "choosers.h"
#include "crt.h"
#include "dlg_support.h"
#include "gooey.h"
#include "mainwindow.h"
#include "msgbox.h"
#include "paint.h"
#include "params.h"

namespace {

// Expected box texts. Tests compare them whole with what the command showed, so the double spaces,
// line breaks and final full stop count. Where a form or a loaded plan names the bad field, the
// detail follows the sentence after an empty line, as in InputErrors plus "\n\nStash: ...".
const char* const InputErrors = "Errors in input data.  Fields in error are highlighted in red.";
const char* const LogWarning =
    "WARNING: Enabling logs and/or debug information\nwith more than 10 simulations will generate a\nvery large log "
    "file";
const char* const NeedFile = "Please load/save source data first.";
const char* const FileErrors =
    "Errors data file.  Please check source data. Parameters in error are highlighted in red.";

// Everything a command may read or change, back to the state at start.
void reset_state() {
    // These globals are shared by the whole test process, and a test that fails part way leaves
    // them as they were at that point. Restoring them before a test instead of after it keeps one
    // failure from spreading. init_params() also supplies the defaults that later checks count on,
    // such as a stash of 100 and 500 trials.
    init_params();
    SimRun = 0;
    srcfile[0] = '\0';
    plan_changed = false;
    std::memset(Perror, 0, sizeof Perror);
    std::memset(Berror, 0, sizeof Berror);
    std::memset(summaries, 0, sizeof summaries);
    std::memset(batch_results, 0, sizeof batch_results);
    nbatchc = 1;
    nbatchs = 1;
    msg_clear_shown();
    chooser_clear();
    crt_clear_error();
}

// Every box a command shows bears the program's caption and the main window
// as owner (the About box and the choosers' boxes are checked on their own).
void verify_owned_boxes() {
    // With no box shown the loop passes without checking anything, so callers compare
    // shown_texts() first. A failed QCOMPARE or QVERIFY here returns from this helper, not from
    // the test that called it; the test is still recorded as failed.
    for (const ShownMessage& m : msg_shown()) {
        QCOMPARE(m.caption, QString(MainWinName));
        QVERIFY2(m.owned, qPrintable(m.text));
        QVERIFY(!m.question);
    }
}

// Closes every modal dialog a command opens with its Cancel button (40067)
// and remembers the captions, so a test knows which dialog ran.
class DialogCanceller {
public:
    // A modal dialog keeps command() from returning, so the closing has to come from inside the
    // dialog's own event loop. The timer fires there every 5 ms and does nothing while no modal
    // dialog is active. The object must therefore exist before command() is called, and the
    // polling ends when it goes out of scope.
    DialogCanceller() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg) return;
            captions_ << dlg->windowTitle();
            // Buttons are found by object name, which is the control's number as text. If a dialog
            // has no such button, reject() closes it, so the blocked command still returns and the
            // test cannot hang.
            if (auto* cancel = dlg->findChild<QPushButton*>("40067"))
                cancel->click();
            else
                dlg->reject();
        });
        timer_.start();
    }
    // One entry is added per dialog closed, in order. Comparing the whole list therefore also
    // shows a second dialog that was not expected.
    QStringList captions() const { return captions_; }

private:
    QTimer timer_;
    QStringList captions_;
};

// Returns the path so that creating a file and naming it fit in one expression. A null string
// reports that the file could not be opened, which is why callers check for an empty result.
// WriteOnly cuts off former contents, and the file is flushed and closed when f goes out of scope.
QString write_text(const QString& path, const QByteArray& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return QString();
    f.write(text);
    return path;
}

// A file that cannot be opened yields the text "<missing>", so it never compares equal to an empty
// file and the failed check prints the reason.
QByteArray read_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

// Qt Test runs the private slots in the order declared and feeds a slot from the rows of its
// namesake ending in _data. The usual pattern is to set the globals, queue a chooser path or an
// answer, call command() with a menu id, and then compare the recorded boxes, the chooser
// requests, SimRun, srcfile and the repaint count.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // One folder serves the whole run, so files written by one test are still there for the next.
    // Tests therefore use names of their own, rewrite the file first, or remove it before they
    // start.
    CurrentTempDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    // A failure here makes Qt Test skip the test functions. In headless mode boxes are recorded
    // for msg_shown() instead of waiting for a click, so commands with messages return by
    // themselves.
    void initTestCase() {
        QVERIFY(dir_.enter());
        msg_set_headless(true);
    }
    void cleanupTestCase() { dir_.leave(); }
    // Qt Test calls init() before each data row as well as before each plain test, so rows of one
    // table do not see each other's globals.
    void init() { reset_state(); }

    void window_frame() {
        MainWindow w;
        w.show();
        // The frame and the position of the results area are settled only once the window system
        // has shown the window, so the geometry checks have to wait for it.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QString::fromUtf8("Untitled \u2014 Kestrovanda for Windows"));
        QCOMPARE(w.frameGeometry().size(), QSize(544, 725));
        QCOMPARE(w.resultsView()->palette().color(QPalette::Window), QColor(200, 200, 200));
        // A child widget paints its palette's window colour only when this flag is set. Without it
        // the grey checked above would be stored in the palette but not drawn.
        QVERIFY(w.resultsView()->autoFillBackground());
        // The results area starts right below the menu bar.
        QCOMPARE(w.resultsView()->mapTo(&w, QPoint(0, 0)).y(), w.menuBar()->height());
    }

    // The window wears the program's own icon, drawn from the SVG the desktop
    // entry names; never the theme's generic one, nor the toolkit's logo.
    void window_icon() {
        // Builds a throwaway icon theme whose sole icon is a plain green application-x-executable.
        // If the window took its icon from the theme under that generic name, the green square
        // would turn up in the image taken below.
        QTemporaryDir themes;
        QVERIFY(themes.isValid());
        const QString theme = themes.filePath("kvtheme");
        QVERIFY(QDir().mkpath(theme + "/16x16/apps"));
        QVERIFY(!write_text(theme + "/index.theme",
                            "[Icon Theme]\nName=kvtheme\nDirectories=16x16/apps\n\n"
                            "[16x16/apps]\nSize=16\nType=Fixed\n")
                     .isEmpty());
        QImage generic(16, 16, QImage::Format_ARGB32);
        generic.fill(QColor(10, 200, 30));
        QVERIFY(generic.save(theme + "/16x16/apps/application-x-executable.png"));
        // The theme settings belong to the whole process. They are saved here and put back before
        // the first check on the images, because a failed check returns at once and would leave
        // the test theme in force for later tests.
        const QStringList paths = QIcon::themeSearchPaths();
        const QString name = QIcon::themeName();
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName("kvtheme");
        // The icon is turned into pixels while the test theme is still active, since an icon may
        // be looked up only when it is drawn. Both images in the comparison are converted to
        // ARGB32 because QImage treats different formats as unequal.
        const QImage shown = MainWindow().windowIcon().pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
        QIcon::setThemeName(name);
        QIcon::setThemeSearchPaths(paths);

        const QImage ours = QIcon(QString(KV_SOURCE_DIR) + "/share/linux/kestrovanda.svg")
                                .pixmap(48, 48)
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
        // Two null images compare equal, so a missing or unreadable SVG has to be ruled out before
        // the comparison.
        QVERIFY(!ours.isNull());
        QCOMPARE(shown, ours);
        // Images of different sizes are unequal whatever they show, so the window's icon is first
        // brought to the 16 by 16 of the green one. A flat colour survives scaling, so a green
        // icon would still be recognised.
        QVERIFY(shown.scaled(16, 16) != generic);
        const QImage logo = qApp->style()->standardIcon(QStyle::SP_TitleBarMenuButton).pixmap(48, 48).toImage();
        QVERIFY(shown != logo.convertToFormat(QImage::Format_ARGB32));
        // Its corners are clear and its middle is the dark blue of its ground.
        QCOMPARE(qAlpha(shown.pixel(0, 0)), 0);
        // Column 24 is half of the 48 pixels and row 15 is about a third of the way down. The
        // check asks for more blue than red and full opacity rather than an exact colour.
        const QColor middle = shown.pixelColor(24, 15);
        QVERIFY2(middle.blue() > middle.red() && middle.alpha() == 255, qPrintable(middle.name()));
    }

    void menu_items_data() {
        QTest::addColumn<int>("menu");
        QTest::addColumn<QString>("title");
        // The position is the index in the menu's list of actions, where separators and hidden
        // entries count too. Exit is at 14 because entries 0 to 6 are followed by one separator,
        // five recent plans and another separator, which take 7 to 13.
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        // The menu title is repeated in each row so that a row can be checked by itself. The
        // item's text serves as the row's name, so a failure names the menu item concerned.
        const struct {
            int menu;
            const char* title;
            int position, id;
            const char* text;
        } rows[] = {
            {0, "&File", 0, 40000, "&New Source Data"},
            {0, "&File", 1, 40001, "&Open Source Data"},
            {0, "&File", 2, 40059, "Open &Example"},
            {0, "&File", 3, 40002, "&Save Source Data"},
            {0, "&File", 4, 40003, "Save Source Data &As"},
            {0, "&File", 5, 40030, "Export &Report (PDF)..."},
            {0, "&File", 6, 40031, "&Print..."},
            // 7 to 13: a separator, the five recent plans (hidden while unused), a separator
            {0, "&File", 14, 40004, "E&xit"},
            {1, "&Simulation", 0, 40005, "&Input/Review Source Data"},
            {1, "&Simulation", 1, 40022, "&Market Returns..."},
            {1, "&Simulation", 2, 40023, "Cash &Flows..."},
            {1, "&Simulation", 3, 40024, "Spending S&trategies..."},
            {1, "&Simulation", 4, 40006, "&Run Single Simulation"},
            {1, "&Simulation", 5, 40009, "&Save Results"},
            {1, "&Simulation", 6, 40020, "Show &Charts"},
            {1, "&Simulation", 7, 40021, "S&olve..."},
            {2, "&Batch", 0, 40010, "&Batch Source Information"},
            {2, "&Batch", 1, 40011, "&Run Batch Simulation"},
            {2, "&Batch", 2, 40012, "&Save Batch results"},
            {3, "&Help", 0, 40007, "&Contents"},
            {3, "&Help", 1, 40008, "&About"},
        };
        for (const auto& r : rows)
            QTest::newRow(r.text) << r.menu << QString(r.title) << r.position << r.id << QString(r.text);
    }

    void menu_items() {
        QFETCH(int, menu);
        QFETCH(QString, title);
        QFETCH(int, position);
        QFETCH(int, id);
        QFETCH(QString, text);
        MainWindow w;
        const QList<QAction*> menus = w.menuBar()->actions();
        // The number of menus is checked before menus[menu] is read, and below it the position is
        // checked against the item count. An index outside a QList stops a debug build instead of
        // failing one row.
        QCOMPARE(menus.size(), 4);
        QCOMPARE(menus[menu]->text(), title);
        const QList<QAction*> items = menus[menu]->menu()->actions();
        QVERIFY(position < items.size());
        QAction* item = items[position];
        QCOMPARE(item->text(), text);
        // The object name is the command id as text. The tests that trigger an action or read its
        // keys find it with findChild by this name, so renaming an action breaks them as well.
        QCOMPARE(item->objectName(), QString::number(id));
        // Never greyed, never ticked: a command whose conditions fail says so.
        QVERIFY(item->isEnabled());
        QVERIFY(!item->isCheckable());
    }

    // Choosing a menu item runs the command of its id.
    void menu_item_runs_its_command_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("message");
        // With no source file both commands stop at a message, so they can be triggered without a
        // dialog to close. The column is declared as QString because Qt Test stores a plain
        // character string streamed into a row as a QString.
        QTest::newRow("save results") << 40009 << NeedFile;
        QTest::newRow("save batch results") << 40012 << NeedFile;
    }
    void menu_item_runs_its_command() {
        QFETCH(int, id);
        QFETCH(QString, message);
        MainWindow w;
        auto* action = w.findChild<QAction*>(QString::number(id));
        QVERIFY(action);
        action->trigger();
        QCOMPARE(shown_texts(), QStringList{message});
    }

    // The keys of each command: the platform's standard ones where it has
    // them (Ctrl+Shift+S for Save As where it has none), Ctrl+R and Ctrl+B for
    // the two runs, none for the rest. Pressing each key in the window runs
    // its command and no other.
    void shortcuts_data() {
        QTest::addColumn<int>("id");
        // The expected keys are a list because a platform may bind several keys to one standard
        // command. The test compares the whole list, order included, and also presses each key in
        // turn.
        QTest::addColumn<QList<QKeySequence>>("keys");
        using K = QKeySequence;
        const QList<K> none;
        QTest::newRow("new source data") << 40000 << K::keyBindings(K::New);
        QTest::newRow("open source data") << 40001 << K::keyBindings(K::Open);
        QTest::newRow("save source data") << 40002 << K::keyBindings(K::Save);
        const QList<K> save_as = K::keyBindings(K::SaveAs);
        // A platform without a standard Save As key gives an empty list here, and the row then
        // expects Ctrl+Shift+S. Where the platform has bindings, exactly those are expected.
        QTest::newRow("save source data as")
            << 40003 << (save_as.isEmpty() ? QList<K>{K(Qt::CTRL | Qt::SHIFT | Qt::Key_S)} : save_as);
        QTest::newRow("exit") << 40004 << K::keyBindings(K::Quit);
        QTest::newRow("export report") << 40030 << QList<K>{K(Qt::CTRL | Qt::Key_E)};
        QTest::newRow("print") << 40031 << K::keyBindings(K::Print);
        QTest::newRow("input/review source data") << 40005 << none;
        QTest::newRow("market returns") << 40022 << none;
        QTest::newRow("run single simulation") << 40006 << QList<K>{K(Qt::CTRL | Qt::Key_R)};
        QTest::newRow("save results") << 40009 << none;
        QTest::newRow("batch source information") << 40010 << none;
        QTest::newRow("run batch simulation") << 40011 << QList<K>{K(Qt::CTRL | Qt::Key_B)};
        QTest::newRow("save batch results") << 40012 << none;
        QTest::newRow("help contents") << 40007 << K::keyBindings(K::HelpContents);
        QTest::newRow("about") << 40008 << none;
    }
    void shortcuts() {
        QFETCH(int, id);
        QFETCH(QList<QKeySequence>, keys);
        // The keys every platform has for these: the test presses real ones.
        for (auto k : {QKeySequence::New, QKeySequence::Open, QKeySequence::Save, QKeySequence::HelpContents})
            QVERIFY(!QKeySequence::keyBindings(k).isEmpty());
        // The opener is static and so shared by the windows made below. Replacing it keeps the
        // help key from starting a viewer on the machine that runs the tests.
        MainWindow::setHelpOpener([](const QUrl&) { return true; });
        for (const QKeySequence& key : keys) {
            // Each key gets a new window, since a command such as Exit closes the one it runs in.
            // The window must also be active, because shortcuts are not delivered to an inactive
            // one.
            MainWindow w;
            w.show();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            QList<int> ran;
            for (QAction* a : w.findChildren<QAction*>()) {
                bool numbered = false;
                // Actions whose object name is not a number are left out. The flag is needed
                // because toInt() returns 0 for such a name, which would otherwise look like an
                // id.
                const int action_id = a->objectName().toInt(&numbered);
                if (numbered) connect(a, &QAction::triggered, &w, [&ran, action_id] { ran << action_id; });
            }
            chooser_queue_path(QString());  // a chooser the command opens is cancelled
            QTest::keySequence(&w, key);
            // Comparing the whole list demands that the command ran once and that no other
            // numbered command ran. A key bound to two actions fails here, since Qt then triggers
            // neither.
            QVERIFY2(ran == QList<int>{id}, qPrintable(key.toString()));
        }
        MainWindow w;
        auto* action = w.findChild<QAction*>(QString::number(id));
        QVERIFY(action);
        // Runs for rows without keys too. For them the loop above does nothing, and this
        // comparison is what shows that the command has no shortcut.
        QCOMPARE(action->shortcuts(), keys);
    }

    void unknown_command_data() {
        QTest::addColumn<int>("id");
        QTest::newRow("below the first") << 39999;
        // 40013 follows the last batch command, 40012, and lies in the gap before 40020, so it
        // also checks that ids between the known ones are refused.
        QTest::newRow("above the last") << 40013;
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -40000;
        // The sum is 105536, whose low 16 bits are 40000, the id of New. A handler that narrowed
        // the id to 16 bits would start a new plan here instead of refusing the command.
        QTest::newRow("a command id with a high half") << (0x10000 + 40000);
    }
    void unknown_command() {
        QFETCH(int, id);
        MainWindow w;
        // The values differ from those that reset_state() leaves, so a command that ran by mistake
        // and reset the display, the file name or the parameters would be noticed.
        SimRun = 1;
        std::strcpy(srcfile, "/plans/retire.ini");
        params.start_amount = 1234;
        w.command(id);
        QCOMPARE(shown_texts(), QStringList{"Oops, unknown menu function!"});
        verify_owned_boxes();
        QCOMPARE(int(SimRun), 1);
        QCOMPARE(QString(srcfile), QString("/plans/retire.ini"));
        QCOMPARE(params.start_amount, 1234.0f);
        QCOMPARE(w.repaintRequests(), 0);
    }

    // The commands with dialogs or preconditions: messages in order, the
    // display state afterwards, the repaint, and which dialog ran.
    void commands_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("file");
        // SimRun says which results are on display: 0 for none, 1 for a single run and 2 for a
        // batch. Saving single results needs 1 and saving batch results needs 2.
        QTest::addColumn<int>("simrun");
        QTest::addColumn<bool>("perror");
        QTest::addColumn<bool>("berror");
        QTest::addColumn<bool>("logs");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<int>("sims");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("simrun_after");
        QTest::addColumn<bool>("repaint");
        QTest::addColumn<QString>("dialog");

        const QStringList none;
        // A lambda's deduced return type drops the reference that newRow() returns, and a row
        // object cannot be copied, so the address is returned and each row dereferences it. The
        // rows cover both sides of the log warning: 10 trials with logs are quiet, 11 warn. The
        // input form checks Perror and the batch form Berror, and an error is reported before the
        // warning.
        auto row = [](const char* name) { return &QTest::newRow(name); };
        // New shows no box: the title says "Untitled".
        *row("new resets the display") << 40000 << true << 1 << false << false << false << false << 500 << none << 0
                                       << true << "";
        *row("input cancelled still clears the display")
            << 40005 << false << 1 << false << false << false << false << 500 << none << 0 << true << "Data Input";
        *row("input repeats an error flag set before") << 40005 << true << 2 << true << false << false << false << 500
                                                       << QStringList{InputErrors} << 0 << true << "Data Input";
        *row("input: logs with 11 trials warns") << 40005 << false << 0 << false << false << true << false << 11
                                                 << QStringList{LogWarning} << 0 << true << "Data Input";
        *row("input: debug with 11 trials warns") << 40005 << false << 0 << false << false << false << true << 11
                                                  << QStringList{LogWarning} << 0 << true << "Data Input";
        *row("input: logs with 10 trials is quiet")
            << 40005 << false << 0 << false << false << true << true << 10 << none << 0 << true << "Data Input";
        *row("input: 11 trials without logs is quiet")
            << 40005 << false << 0 << false << false << false << false << 11 << none << 0 << true << "Data Input";
        *row("input: the error comes before the warning")
            << 40005 << false << 1 << true << false << true << false << 5000 << QStringList{InputErrors, LogWarning}
            << 0 << true << "Data Input";
        *row("input ignores batch errors")
            << 40005 << false << 1 << false << true << false << false << 500 << none << 0 << true << "Data Input";
        *row("batch input cancelled clears the display") << 40010 << false << 2 << false << false << false << false
                                                         << 500 << none << 0 << true << "Batch variations";
        *row("batch input repeats its error flag") << 40010 << false << 2 << false << true << false << false << 500
                                                   << QStringList{InputErrors} << 0 << true << "Batch variations";
        *row("batch input ignores source errors and logs")
            << 40010 << false << 1 << true << false << true << false << 5000 << none << 0 << true << "Batch variations";
        *row("save results without a file, after a run") << 40009 << false << 1 << false << false << false << false
                                                         << 500 << QStringList{NeedFile} << 1 << false << "";
        *row("save results without a file or a run") << 40009 << false << 0 << false << false << false << false << 500
                                                     << QStringList{NeedFile} << 0 << false << "";
        *row("save results after a batch run")
            << 40009 << true << 2 << false << false << false << false << 500
            << QStringList{"Please run a single simulation first."} << 2 << false << "";
        *row("save results with nothing run")
            << 40009 << true << 0 << false << false << false << false << 500
            << QStringList{"Please run a single simulation first."} << 0 << false << "";
        *row("save results opens its dialog")
            << 40009 << true << 1 << true << true << false << false << 500 << none << 1 << false << "Save Results";
        *row("save batch results without a file") << 40012 << false << 2 << false << false << false << false << 500
                                                  << QStringList{NeedFile} << 2 << false << "";
        *row("save batch results after a single run")
            << 40012 << true << 1 << false << false << false << false << 500
            << QStringList{"Please run a batch simulation first."} << 1 << false << "";
        *row("save batch results opens its dialog")
            << 40012 << true << 2 << false << false << false << false << 500 << none << 2 << false << "Save Results";
    }

    void commands() {
        QFETCH(int, id);
        QFETCH(bool, file);
        QFETCH(int, simrun);
        QFETCH(bool, perror);
        QFETCH(bool, berror);
        QFETCH(bool, logs);
        QFETCH(bool, debug);
        QFETCH(int, sims);
        QFETCH(QStringList, messages);
        QFETCH(int, simrun_after);
        QFETCH(bool, repaint);
        QFETCH(QString, dialog);

        MainWindow w;
        // The file itself is not created. These rows ask only whether a current name is set, and
        // the dialogs they open are cancelled before anything is written.
        if (file) std::strcpy(srcfile, qPrintable(path("plan.ini")));
        SimRun = static_cast<unsigned char>(simrun);
        Perror[0] = perror;
        Berror[0] = berror;
        params.logs = logs;
        params.debug = debug;
        params.num_sims = uint32_t(sims);
        // QByteArray copies the characters, which matters because srcfile is a fixed buffer that
        // New empties in place. A plain pointer would compare the buffer with itself.
        const QByteArray file_before = srcfile;

        // Has to be running before command() is called, since a row with a dialog does not get
        // past that call until the dialog is closed.
        DialogCanceller canceller;
        w.command(id);

        QCOMPARE(shown_texts(), messages);
        verify_owned_boxes();
        QCOMPARE(int(SimRun), simrun_after);
        // The window is new for this row and its count starts at zero, so the number is what this
        // one command asked for.
        QCOMPARE(w.repaintRequests(), repaint ? 1 : 0);
        QCOMPARE(canceller.captions(), dialog.isEmpty() ? QStringList() : QStringList{dialog});
        // New starts an untitled plan; every other command keeps the file.
        QCOMPARE(QByteArray(srcfile), id == CMD_NEW ? QByteArray() : file_before);
        // The dialogs report flags but never clear them on Cancel.
        QCOMPARE(bool(Perror[0]), perror);
        QCOMPARE(bool(Berror[0]), berror);
    }

    // OK on a form with a field that does not read: the form closes, and the
    // main window reports the flag it set; a good value clears it again.
    void input_forms_report_their_flags_data() {
        QTest::addColumn<int>("id");
        // Fields are looked up inside the open dialog by control number, and those numbers overlap
        // with command ids. 40010 is the stash field of the input form here and also the command
        // that opens the batch form.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("a stash that does not read")
            << 40005 << "40010"
            << "12x"
            << QStringList{QString(InputErrors) + "\n\nStash: '12x' is not a number: only its start reads, as 12"};
        // A dollar sign and thousands separators are accepted in an amount, while "12x" and "3.5%"
        // above and below are reported along with the part that could be read.
        QTest::newRow("a good stash") << 40005 << "40010"
                                      << "$1,234,567" << QStringList();
        QTest::newRow("trials with logs: warning") << 40005 << "40043"
                                                   << "11" << QStringList{LogWarning};
        QTest::newRow("an alternate CPI with a percent sign") << 40010 << "40108"
                                                              << "3.5%"
                                                              << QStringList{QString(InputErrors) +
                                                                             "\n\nAlternate CPI: '3.5%' is not a "
                                                                             "number: only its start reads, as 3.5"};
        QTest::newRow("a good batch stash") << 40010 << "40103"
                                            << "$1,200,000" << QStringList();
    }
    void input_forms_report_their_flags() {
        QFETCH(int, id);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, messages);
        MainWindow w;
        params.logs = true;
        // Ten trials with logs on is the largest count that gives no warning. The row that types
        // 11 crosses the limit through the form, and the other rows stay silent about logs.
        params.num_sims = 10;
        SimRun = 1;
        bool typed = false;
        // A zero timer set before command() fires in the event loop of the dialog that command()
        // opens. It fires once, so this one call has to fill in the field and close the form.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg) return;
            if (auto* edit = dlg->findChild<QLineEdit*>(field)) {
                edit->setText(text);
                // Must come after setText(), which clears the modified mark.
                edit->setModified(true);  // as typing leaves it
                typed = true;
            }
            // Clicking OK takes the same path as a user would, including the reading of the
            // fields. Without the button the dialog is rejected so that command() can return.
            if (auto* ok = dlg->findChild<QPushButton*>("40068"))
                ok->click();
            else
                dlg->reject();
        });
        w.command(id);
        // Rows that expect no message would also pass if the dialog or the field had not been
        // found. This makes sure that the text was really entered.
        QVERIFY(typed);
        QCOMPARE(shown_texts(), messages);
        verify_owned_boxes();
        QCOMPARE(int(SimRun), 0);
        QCOMPARE(w.repaintRequests(), 1);
    }

    // New starts an untitled plan from the defaults: no current file, so the
    // next save asks for a name, and no flag of the file that was open.
    void new_source_data_is_untitled() {
        MainWindow w;
        std::strcpy(srcfile, "/plans/retire.ini");
        // Flags at the front and further along both arrays are set, so clearing just the first
        // entry would not be enough. The parameters, a name and a batch setting are also moved
        // away from their defaults.
        Perror[0] = Perror[1] = 1;
        Berror[0] = Berror[6] = 1;
        params.start_amount = 5;
        params.num_sims = 7;
        std::strcpy(params.cat1_expense_name, "Food");
        BatchDat.BothSSIs = true;
        w.command(40000);
        QCOMPARE(QString(srcfile), QString());
        QCOMPARE(int(Perror[0]) + int(Perror[1]) + int(Berror[0]) + int(Berror[6]), 0);
        // These are the defaults that init_params() gives. The suffixes matter, as QCOMPARE needs
        // the same type on both sides: float for the stash and unsigned for the number of trials.
        QCOMPARE(params.start_amount, 100.0f);
        QCOMPARE(params.num_sims, 500u);
        QCOMPARE(QString(params.cat1_expense_name), QString());
        QVERIFY(!BatchDat.BothSSIs);
    }

    void save_source_data_writes_the_current_file() {
        MainWindow w;
        const QString plan = write_text(path("current.ini"), "old contents\n");
        QVERIFY(!plan.isEmpty());
        std::strcpy(srcfile, qPrintable(plan));
        params.start_amount = 765432;
        SimRun = 1;
        w.command(40002);
        // The plan already has a name, so Save must write to it directly. An empty request list
        // shows that no chooser was opened.
        QVERIFY(chooser_requests().empty());
        QVERIFY(msg_shown().empty());  // no question before overwriting it
        QCOMPARE(int(SimRun), 1);
        QCOMPARE(w.repaintRequests(), 0);
        // Read back: the file now holds the parameters.
        params.start_amount = 1;
        // The parameter is spoiled with 1 just before the file is read, so 765432 can come only
        // from the file and not from memory. The save tests below use the same pattern;
        // read_params() returns 0 when it succeeds.
        QCOMPARE(int(read_params(qPrintable(plan), 1)), 0);
        QCOMPARE(params.start_amount, 765432.0f);
    }

    // New, then Save: the name is asked for; the plan that was open stays.
    void new_then_save_asks_for_a_name() {
        MainWindow w;
        const QString plan = path("reset.ini");
        // 999 marks the plan that was open. After New the stash is back to 100, so the two values
        // tell at the end which contents went to which file.
        params.start_amount = 999;
        QCOMPARE(save_params(qPrintable(plan)), 0);
        std::strcpy(srcfile, qPrintable(plan));
        w.command(40000);
        const QString other = path("new-plan.ini");
        chooser_queue_path(other);
        w.command(40002);
        // One request in total: New asked for nothing, and Save opened a chooser because New had
        // emptied srcfile. The proposal is empty for the same reason.
        QCOMPARE(chooser_requests().size(), size_t(1));
        QVERIFY(chooser_requests()[0].save);
        QCOMPARE(chooser_requests()[0].proposed, QString());
        params.start_amount = 1;
        QCOMPARE(int(read_params(qPrintable(plan), 1)), 0);
        QCOMPARE(params.start_amount, 999.0f);
        QCOMPARE(int(read_params(qPrintable(other), 1)), 0);
        QCOMPARE(params.start_amount, 100.0f);
        QCOMPARE(QString(srcfile), other);
    }

    void save_without_file_asks_for_a_name_data() {
        QTest::addColumn<int>("id");
        QTest::newRow("save source data") << 40002;
        QTest::newRow("save source data as") << 40003;
    }
    void save_without_file_asks_for_a_name() {
        QFETCH(int, id);
        MainWindow w;
        SimRun = 1;
        params.num_sims = 321;
        // Typed without an extension: a plan's is added.
        const QString typed = path(QString("typed-%1").arg(id));
        chooser_queue_path(typed);
        w.command(id);
        QCOMPARE(chooser_requests().size(), size_t(1));
        const ChooserRequest req = chooser_requests()[0];
        QVERIFY(req.save);
        QCOMPARE(req.proposed, QString());
        QCOMPARE(req.filter, QString("Data Files (*.ini)"));
        // The current file must be the name really written. Keeping the typed name without ".ini"
        // would leave srcfile pointing at a file that does not exist.
        QCOMPARE(QString(srcfile), typed + ".ini");
        QVERIFY(QFile::exists(typed + ".ini"));
        QVERIFY(!QFile::exists(typed));
        QVERIFY(msg_shown().empty());
        QCOMPARE(int(SimRun), 1);
        QCOMPARE(w.repaintRequests(), 0);
        params.num_sims = 1;
        QCOMPARE(int(read_params(qPrintable(typed + ".ini"), 1)), 0);
        QCOMPARE(params.num_sims, 321u);
    }

    // Save As proposes the current file and asks before replacing any
    // other existing file.
    void save_as_data() {
        QTest::addColumn<QString>("target");  // the file chosen, in the test folder
        QTest::addColumn<bool>("exists");     // it holds a file beforehand
        QTest::addColumn<int>("answer");      // -1 no question expected, 0 no, 1 yes
        QTest::addColumn<bool>("written");
        QTest::newRow("a new name") << "retire2.ini" << false << -1 << true;
        QTest::newRow("the current file itself") << "current.ini" << true << -1 << true;
        QTest::newRow("another file, replace it") << "other.ini" << true << 1 << true;
        QTest::newRow("another file, keep it") << "other.ini" << true << 0 << false;
        QTest::newRow("cancelled") << "" << false << -1 << false;
    }
    void save_as() {
        QFETCH(QString, target);
        QFETCH(bool, exists);
        QFETCH(int, answer);
        QFETCH(bool, written);
        // The rows that use other.ini need it in a known state: one replaces it, and the next
        // expects to find its old contents again.
        QTemporaryDir folder;  // a fresh folder for every row
        QVERIFY(folder.isValid());
        MainWindow w;
        const QString current = write_text(folder.filePath("current.ini"), "current\n");
        std::strcpy(srcfile, qPrintable(current));
        const QString chosen = target.isEmpty() ? QString() : folder.filePath(target);
        // When the chosen file is the current one it has already been written above and keeps its
        // own contents. A cancelled row has an empty target and creates no second file.
        if (exists && chosen != current) write_text(chosen, "other\n");
        params.start_year = 2044;
        SimRun = 2;
        chooser_queue_path(chosen);
        // An answer is queued only where a question is expected. In the other rows the list of
        // boxes must stay empty, so an unexpected question is caught below.
        if (answer >= 0) msg_queue_answer(answer == 1);

        w.command(40003);

        QCOMPARE(chooser_requests().size(), size_t(1));
        QCOMPARE(chooser_requests()[0].proposed, current);
        QVERIFY(chooser_requests()[0].save);
        if (answer >= 0) {
            QCOMPARE(msg_shown().size(), size_t(1));
            QVERIFY(msg_shown()[0].question);
            QCOMPARE(msg_shown()[0].caption, QString(MainWinName));
            QCOMPARE(msg_shown()[0].text, QString("\"%1\" already exists.\nDo you want to replace it?").arg(chosen));
        } else {
            QVERIFY(msg_shown().empty());
        }
        // The file becomes current only when it was written. After "no" or a cancelled chooser the
        // former name stays, so a later Save still goes to the old plan.
        QCOMPARE(QString(srcfile), written ? chosen : current);
        if (written) {
            params.start_year = 1;
            QCOMPARE(int(read_params(qPrintable(chosen), 1)), 0);
            QCOMPARE(params.start_year, 2044u);
        } else if (!chosen.isEmpty()) {
            // After "no" the other file must still hold its old bytes; checking srcfile alone
            // would not reveal an overwrite.
            QCOMPARE(read_text(chosen), QByteArray("other\n"));
        }
        QCOMPARE(int(SimRun), 2);
    }

    // A file that cannot be written is reported (the message the file writer
    // leaves on standard error is shown too), and the current file stays what
    // it was: a later Save goes on to the plan's own file.
    void save_failure_is_shown() {
        MainWindow w;
        const QString current = write_text(path("current.ini"), "current\n");
        std::strcpy(srcfile, qPrintable(current));
        // The injected path goes around the real chooser, which refuses a missing folder itself.
        // The failure therefore comes from the file writer, the part tested here.
        const QString chosen = path("no-such-folder/plan.ini");
        chooser_queue_path(chosen);
        w.command(40003);
        // The file writer's own description follows the program's sentence.
        QCOMPARE(shown_texts().size(), 1);
        // The path is escaped because characters such as the dot have a meaning in a pattern. The
        // anchors demand that the box holds nothing else, and ":+" accepts one or more colons
        // after "error".
        QVERIFY2(QRegularExpression(QString("^The parameters could not be saved to \"%1\"\\.\n"
                                            "Parameter file error:+ No such file or directory$")
                                        .arg(QRegularExpression::escape(chosen)))
                     .match(shown_texts()[0])
                     .hasMatch(),
                 qPrintable(shown_texts()[0]));
        QCOMPARE(QString(srcfile), current);
        QCOMPARE(read_text(current), QByteArray("current\n"));
        // The failed save left one box in the list. It is cleared so that the next check sees only
        // what the second save shows.
        msg_clear_shown();
        params.num_sims = 4321;
        w.command(40002);
        QVERIFY(shown_texts().isEmpty());
        QCOMPARE(int(read_params(qPrintable(current), 1)), 0);
        QCOMPARE(params.num_sims, 4321u);

        // With no current file, a failed Save As leaves none.
        srcfile[0] = '\0';
        msg_clear_shown();
        chooser_queue_path(chosen);
        w.command(40003);
        QCOMPARE(shown_texts().size(), 1);
        QCOMPARE(QString(srcfile), QString());
    }

    // Without a queued path the real chooser runs: the filter, the existence
    // rule, the proposed name and no added extension, as the user meets them.
    void real_choosers_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("save");
        QTest::newRow("open") << 40001 << false;
        QTest::newRow("save as") << 40003 << true;
    }
    void real_choosers() {
        QFETCH(int, id);
        QFETCH(bool, save);
        MainWindow w;
        const QString current = path("proposed.ini");
        std::strcpy(srcfile, qPrintable(current));
        const QString typed = path("typed-plan");
        // Collects what the dialog was set to, since it is gone once command() returns. A dialog
        // that never appeared leaves found at false, which is checked before the other values.
        struct Seen {
            bool found = false;
            QStringList filters, selected;
            QFileDialog::FileMode mode = QFileDialog::AnyFile;
            QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
            bool confirms = true;
            QString suffix;
            QString selected_filter;
        } seen;
        // The first function runs the command and the second is given the dialog it opens. The
        // second must close the dialog on each path, or the command would not return.
        drive([&] { w.command(id); },
              [&](QDialog* form) {
                  auto* dlg = qobject_cast<QFileDialog*>(form);
                  if (!dlg) return;
                  // Read before the dialog is changed or closed, so that selectedFiles() still
                  // shows the name the program proposed and not the one typed next.
                  seen = {true,
                          dlg->nameFilters(),
                          dlg->selectedFiles(),
                          dlg->fileMode(),
                          dlg->acceptMode(),
                          !dlg->testOption(QFileDialog::DontConfirmOverwrite),
                          dlg->defaultSuffix(),
                          dlg->selectedNameFilter()};
                  if (save) {
                      dlg->selectFile(typed);
                      // QFileDialog::accept() is protected, so it is called by name through the
                      // meta-object, which reaches the same virtual function as the Save button.
                      QMetaObject::invokeMethod(dlg, "accept");
                  } else {
                      dlg->reject();
                  }
              });
        QVERIFY(seen.found);
        const QStringList filters =
            save ? QStringList{"Data Files (*.ini)"} : QStringList{"Data Files (*.ini)", "All Files (*)"};
        QCOMPARE(seen.filters, filters);
        QCOMPARE(seen.selected_filter, QString("Data Files (*.ini)"));
        QCOMPARE(seen.mode, save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        QCOMPARE(seen.accept, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // The dialog has no suffix of its own. The ".ini" found on the saved file below is added
        // by the program after the dialog has closed.
        QCOMPARE(seen.suffix, QString());
        if (save) {
            QVERIFY(!seen.confirms);  // asked by the program itself, only for another file
            QCOMPARE(seen.selected, QStringList{current});
            // Typed without an extension: the plan's is added.
            QCOMPARE(QString(srcfile), typed + ".ini");
            QVERIFY(QFile::exists(typed + ".ini"));
        } else {
            QCOMPARE(QString(srcfile), current);  // cancelled
        }
    }

    // A plan saved under a name without ".ini" is found through the open
    // chooser's second filter, and opens like any other.
    void open_chooser_finds_a_plan_without_ini() {
        const QString plan = path("retire2");
        QVERIFY(!write_text(plan, "[Zelvaron]\nstart_amount = 4242\n").isEmpty());
        MainWindow w;
        QStringList first_filters;
        bool listed = false;
        drive([&] { w.command(40001); },
              [&](QDialog* form) {
                  auto* dlg = qobject_cast<QFileDialog*>(form);
                  if (!dlg) return;
                  auto* model = dlg->findChild<QFileSystemModel*>();
                  // Taken before the filter is changed, to show that the chooser starts with
                  // "*.ini", under which a file named retire2 is not offered.
                  first_filters = model ? model->nameFilters() : QStringList();
                  dlg->setDirectory(dir_.path());
                  dlg->selectNameFilter("All Files (*)");
                  // The folder is listed in the background: wait for the plan to show.
                  for (int i = 0; i < 500 && !(model && model->index(plan).isValid()); ++i) QTest::qWait(10);
                  listed = model && model->nameFilters() == QStringList{"*"} && model->index(plan).isValid();
                  if (auto* name = dlg->findChild<QLineEdit*>("fileNameEdit")) name->setText("retire2");
                  QMetaObject::invokeMethod(dlg, "accept");
                  // If the dialog did not take the name it is closed here, so the failure shows in
                  // the checks below and command() does not stay blocked.
                  if (dlg->isVisible()) dlg->reject();
              });
        QCOMPARE(first_filters, QStringList{"*.ini"});
        QVERIFY(listed);
        QCOMPARE(QString(srcfile), plan);
        QCOMPARE(params.start_amount, 4242.0f);
        QVERIFY(msg_shown().empty());
    }

    // The save-as chooser takes a new name only in a folder that exists: a
    // name in a missing folder is refused with a message and the chooser stays
    // open for another name. Typed as a user types it, relative or absolute.
    void save_as_chooser_needs_an_existing_folder_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("current");   // a file is current beforehand
        QTest::addColumn<QString>("typed");  // relative to the test folder, or absolute
        // "<dir>" is replaced in the test by the real folder. It keeps the absolute rows readable
        // and independent of where the temporary folder happens to be.
        QTest::newRow("save as, absolute") << 40003 << true << "<dir>/no-such-folder/plan.ini";
        QTest::newRow("save as, relative") << 40003 << true << "missing-a/missing-b/plan.ini";
        QTest::newRow("save without a file") << 40002 << false << "<dir>/no-such-folder/plan.ini";
    }
    void save_as_chooser_needs_an_existing_folder() {
        QFETCH(int, id);
        QFETCH(bool, current);
        QFETCH(QString, typed);
        MainWindow w;
        const QString before = current ? path("kept.ini") : QString();
        std::strcpy(srcfile, qPrintable(before));
        typed.replace("<dir>", dir_.path());
        // An absolute name is used as it is, and a relative one is resolved against the test
        // folder. For "missing-a/missing-b/plan.ini" the folder reported later is
        // missing-a/missing-b inside the test folder.
        const QString refused = QFileInfo(QDir(dir_.path()), typed).absoluteFilePath();
        const QString good = path(QString("after-refusal-%1.ini").arg(id));
        // The two Save As rows have the same id and so the same good name. Without this the second
        // would find the first one's file and be asked whether to replace it.
        QFile::remove(good);
        bool stayed_open = false;
        QStringList shown_while_open;
        drive([&] { w.command(id); },
              [&](QDialog* form) {
                  auto* dlg = qobject_cast<QFileDialog*>(form);
                  if (!dlg) return;
                  dlg->setDirectory(dir_.path());
                  auto* name = dlg->findChild<QLineEdit*>("fileNameEdit");
                  if (!name) {
                      dlg->reject();
                      return;
                  }
                  name->setText(typed);
                  QMetaObject::invokeMethod(dlg, "accept");
                  // accept() has returned by now, so a dialog that is still visible has refused
                  // the name. The boxes are noted at the same moment, which ties the message to
                  // the refusal and not to the second attempt.
                  stayed_open = dlg->isVisible();
                  shown_while_open = shown_texts();
                  if (!stayed_open) return;
                  name->setText(good);
                  QMetaObject::invokeMethod(dlg, "accept");
                  if (dlg->isVisible()) dlg->reject();
              });
        QVERIFY(stayed_open);
        const QString folder = QFileInfo(refused).absolutePath();
        QCOMPARE(shown_while_open,
                 QStringList{QString("The folder \"%1\" does not exist.\nCheck the name and try again.")
                                 .arg(QDir::toNativeSeparators(folder))});
        // The refused attempt must not have created the folder as a side effect.
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(QString(srcfile), good);
        QVERIFY(QFile::exists(good));
        // The count is still one after the good name was taken, so accepting it added no message.
        QCOMPARE(shown_texts().size(), 1);
    }

    void open_a_plan_data() {
        QTest::addColumn<QByteArray>("contents");  // "<none>": no such file
        // A plan with bad values still becomes current, so that the user can correct it. A file
        // that cannot be opened or split into lines does not, and the former plan stays.
        QTest::addColumn<bool>("becomes_current");
        QTest::addColumn<QString>("message");  // %1: the chosen path
        QTest::addColumn<float>("start_amount");
        QTest::newRow("a good file") << QByteArray("[Zelvaron]\nstart_amount = 250000\nnum_sims = 40\n") << true << ""
                                     << 250000.0f;
        QTest::newRow("a value in error")
            << QByteArray("[Zelvaron]\nstart_amount = 12x\n") << true
            << QString(FileErrors) + "\n\nStash: '12x' is not a number: only its start reads, as 12" << 12.0f;
        QTest::newRow("an expense minimum above its maximum")
            << QByteArray("[Zelvaron]\ncat2_expense_amount_min = 5000\ncat2_expense_amount_max = 4000\n") << true
            << QString(FileErrors) +
                   "\n\nMin Spend, Group 2: the least amount ($5,000) is above the full amount ($4,000)"
                   "\nMax Spend, Group 2: the least amount ($5,000) is above the full amount ($4,000)"
            << 100.0f;
        QTest::newRow("an ending age below the retirement age")
            << QByteArray("[Zelvaron]\nstart_age = 70\nend_age = 68\n") << true
            << QString(FileErrors) + "\n\nEnding Age: the ending age (68) is below the retirement age (70)" << 100.0f;
        // The second line sets the stash to 5, yet the row expects the default of 100. One
        // malformed line keeps the values before it from taking effect as well, so a plan is never
        // half loaded.
        QTest::newRow("a malformed line")
            << QByteArray("[Zelvaron]\nstart_amount = 5\n# fine\nno equals sign here\n") << false
            << "The parameter file \"%1\" holds a malformed line (line 4).\nThe parameters and the current file are "
               "unchanged."
            << 100.0f;
        QTest::newRow("no such file")
            << QByteArray("<none>") << false
            << "Cannot open the parameter file \"%1\": No such file or directory.\nThe parameters and the current "
               "file are unchanged."
            << 100.0f;
    }

    void open_a_plan() {
        QFETCH(QByteArray, contents);
        QFETCH(bool, becomes_current);
        QFETCH(QString, message);
        QFETCH(float, start_amount);
        MainWindow w;
        // The file is named after the row, with dashes for blanks, for example
        // open-a-good-file.ini. The row without contents relies on the removal below to make sure
        // that no such file is left from before.
        const QString chosen = path(QString("open-%1.ini").arg(QTest::currentDataTag()).replace(' ', '-'));
        QFile::remove(chosen);
        if (contents != "<none>") QVERIFY(!write_text(chosen, contents).isEmpty());
        std::strcpy(srcfile, "/plans/before.ini");
        SimRun = 1;
        chooser_queue_path(chosen);

        w.command(40001);

        QCOMPARE(chooser_requests().size(), size_t(1));
        QVERIFY(!chooser_requests()[0].save);
        QCOMPARE(chooser_requests()[0].filter, QString("Data Files (*.ini);;All Files (*)"));
        // Open proposes nothing even though a file is current, unlike Save As, which proposes the
        // current file.
        QCOMPARE(chooser_requests()[0].proposed, QString());
        QCOMPARE(QString(srcfile), becomes_current ? chosen : QString("/plans/before.ini"));
        QCOMPARE(params.start_amount, start_amount);
        // Only two of the messages carry %1; arg() leaves the others as they are, so one
        // expression serves for the whole table.
        QCOMPARE(shown_texts(), message.isEmpty() ? QStringList() : QStringList{message.arg(chosen)});
        for (const ShownMessage& m : msg_shown()) {
            QCOMPARE(m.caption, QString(MainWinName));
            QVERIFY(!m.owned);  // the chooser and its messages have no owner
        }
        // The display is cleared and repainted in the rows that fail too: the results of the
        // earlier run go as soon as Open has been used.
        QCOMPARE(int(SimRun), 0);
        QCOMPARE(w.repaintRequests(), 1);
    }

    void open_cancelled_changes_nothing_but_the_display() {
        MainWindow w;
        std::strcpy(srcfile, "/plans/before.ini");
        params.start_amount = 4321;
        // A set flag must survive a cancelled Open. It describes the plan still in memory, and
        // nothing was read that could replace it.
        Perror[0] = 1;
        SimRun = 2;
        chooser_queue_path(QString());
        w.command(40001);
        QCOMPARE(QString(srcfile), QString("/plans/before.ini"));
        QCOMPARE(params.start_amount, 4321.0f);
        QCOMPARE(int(Perror[0]), 1);
        QVERIFY(msg_shown().empty());
        QCOMPARE(int(SimRun), 0);
        QCOMPARE(w.repaintRequests(), 1);
    }

    void too_long_a_path_is_refused() {
        MainWindow w;
        std::strcpy(srcfile, "/plans/before.ini");
        // One slash, 300 letters and ".ini" make 305 characters, well over the limit of 259 named
        // in the message. The former name must stay whole and not be replaced by a shortened path.
        const QString long_path = "/" + QString(300, 'a') + ".ini";
        chooser_queue_path(long_path);
        w.command(40003);
        QCOMPARE(shown_texts(), QStringList{"The file name is too long (at most 259 characters):\n" + long_path});
        QCOMPARE(QString(srcfile), QString("/plans/before.ini"));
    }

    // "Contents" opens the guide in the current directory, else the one beside
    // the program; found nowhere, or with nothing to open it, a message says
    // so and names where the guide was looked for.
    void help_data() {
        QTest::addColumn<bool>("in_current");  // a guide in the current directory
        QTest::addColumn<bool>("beside");      // a guide beside the program
        QTest::addColumn<bool>("opens");       // the opener succeeds
        QTest::addColumn<QString>("opened");   // "current", "beside" or "": which file it is given
        QTest::addColumn<QString>("message");  // %1 current directory, %2 program folder, %3 the file
        const QString nowhere = "The user guide \"Zelvaron Help.pdf\" was not found. It was looked for in:\n%1\n%2";
        const QString no_viewer =
            "The user guide \"%3\" could not be opened: no program on this computer opened it.\nOpen it with a PDF "
            "viewer.";
        // Both guides exist in this row, so it tests the order: the one in the current directory
        // wins. The next row has just the one beside the program.
        QTest::newRow("in the current directory") << true << true << true << "current"
                                                  << "";
        QTest::newRow("beside the program") << false << true << true << "beside"
                                            << "";
        QTest::newRow("nowhere") << false << false << true << "" << nowhere;
        QTest::newRow("nothing opens it") << true << false << false << "current" << no_viewer;
        QTest::newRow("nothing opens the one beside the program") << false << true << false << "beside" << no_viewer;
    }
    void help() {
        QFETCH(bool, in_current);
        QFETCH(bool, beside);
        QFETCH(bool, opens);
        QFETCH(QString, opened);
        QFETCH(QString, message);
        // Each row gets a folder of its own, so a guide written for one row is not found by
        // another that expects none.
        const QString here = path("help-" + QString(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(here));
        QVERIFY(QDir::setCurrent(here));
        const QString program_dir = QCoreApplication::applicationDirPath();
        const QString current_file = QDir(here).filePath(HelpFileName);
        const QString beside_file = QDir(program_dir).filePath(HelpFileName);
        QFile::remove(beside_file);  // one left behind by a test that stopped half-way
        if (in_current) QVERIFY(!write_text(current_file, "%PDF-1.4\n").isEmpty());
        if (beside) QVERIFY(!write_text(beside_file, "%PDF-1.4\n").isEmpty());
        QCOMPARE(MainWindow::helpFolders(), (QStringList{QDir::currentPath(), program_dir}));

        MainWindow w;
        QList<QUrl> urls;
        // The opener notes what it is asked to open and answers as the row says, so no viewer is
        // started. It refers to local variables of this test and must be replaced before they go
        // out of scope, which is done right after the command.
        MainWindow::setHelpOpener([&](const QUrl& url) {
            urls << url;
            return opens;
        });
        SimRun = 1;
        w.command(40007);
        MainWindow::setHelpOpener([](const QUrl&) { return true; });
        // Cleaning up comes before the comparisons, because a failed comparison returns at once.
        // Otherwise a guide could stay beside the program, or later tests could start in the wrong
        // directory.
        QFile::remove(beside_file);
        QVERIFY(QDir::setCurrent(dir_.path()));

        // In the row that finds no guide this still names the file beside the program, but it goes
        // unused: no address is expected and that message has no %3.
        const QString file = opened == "current" ? current_file : beside_file;
        QCOMPARE(urls, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl::fromLocalFile(file)});
        message.replace("%1", QDir::toNativeSeparators(here))
            .replace("%2", QDir::toNativeSeparators(program_dir))
            .replace("%3", QDir::toNativeSeparators(file));
        QCOMPARE(shown_texts(), message.isEmpty() ? QStringList() : QStringList{message});
        verify_owned_boxes();
        QCOMPARE(int(SimRun), 1);
        QCOMPARE(w.repaintRequests(), 0);
    }

    // Started in its own folder, the program looks there once.
    void help_in_the_program_folder_looks_once() {
        QVERIFY(QDir::setCurrent(QCoreApplication::applicationDirPath()));
        const QStringList folders = MainWindow::helpFolders();
        // The directory is put back before the result is compared, so a failure does not move the
        // tests that follow out of the test folder.
        QVERIFY(QDir::setCurrent(dir_.path()));
        QCOMPARE(folders, QStringList{QCoreApplication::applicationDirPath()});
    }

    // The build writes the guide next to the program, where "Contents"
    // finds it when the program is started there.
    void help_document_is_built() {
        // A missing guide reads as "<missing>" and so fails the first check, with the path as the
        // message. The end is trimmed because a PDF may have a line break after its %%EOF mark.
        const QByteArray pdf = read_text(KV_HELP_PDF);
        QVERIFY2(pdf.startsWith("%PDF-"), KV_HELP_PDF);
        QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    }

    void about_box() {
        MainWindow w;
        SimRun = 2;
        w.command(40008);
        QCOMPARE(msg_shown().size(), size_t(1));
        QCOMPARE(msg_shown()[0].caption, QString("About Kestrovanda"));
        QCOMPARE(msg_shown()[0].text, QString("Tormu Windows-based Kestrovanda Simulator\n Rev 1.00"));
        QVERIFY(!msg_shown()[0].owned);
        QCOMPARE(int(SimRun), 2);
    }

    // With real boxes: the About box leaves the main window usable.
    void about_box_blocks_nothing() {
        MainWindow w;
        w.show();
        // Headless mode is off for this one command only. It must be on again before the next
        // command, whose message would otherwise open a real box and wait for a click.
        msg_set_headless(false);
        w.command(40008);
        msg_set_headless(true);
        QMessageBox* about = nullptr;
        // The box has no parent, so it cannot be found through the main window and is looked for
        // among the top-level widgets. Hidden boxes are passed over.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) about = box;
        QVERIFY(about);
        QCOMPARE(about->windowTitle(), QString("About Kestrovanda"));
        QCOMPARE(about->parentWidget(), nullptr);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(about->windowModality(), Qt::NonModal);
        // The main window still takes commands while the box is open.
        w.command(40009);
        QCOMPARE(shown_texts(), QStringList{NeedFile});
        // Closed by hand because no parent will do it, and an open box would still be there for
        // the next test.
        about->close();
    }

    void exit_closes_the_window() {
        MainWindow w;
        w.show();
        QSignalSpy closed(&w, &MainWindow::closed);
        w.command(40004);
        // One signal is expected: the window must report its closing once, not a second time when
        // it is hidden.
        QCOMPARE(closed.count(), 1);
        QVERIFY(!w.isVisible());
        QVERIFY(msg_shown().empty());
    }

    // Runs with the defaults: a stash of 100, no returns, no spending, so
    // every trial of every mode ends with 100 and succeeds.
    void single_run() {
        MainWindow w;
        // Starts from 2, the mark of a batch, so that the 1 checked below can only have been set
        // by this run.
        SimRun = 2;
        w.command(40006);
        // The results, SimRun and the repaint count may be read only after the work has finished.
        // The tests that start a run wait here before they check anything.
        w.waitForWork();
        QVERIFY(msg_shown().empty());
        QCOMPARE(int(SimRun), 1);
        QCOMPARE(w.repaintRequests(), 1);
        const std::vector<DrawOp> drawn = results_drawing();
        QCOMPARE(drawn.size(), size_t(4));
        // With 500 trials by default and each one a success, the line shows 500 of 500 and 100%.
        // The counts are padded to a width of five, so the blanks are part of the expected text.
        QCOMPARE(drawn[1].text, std::string("Mode 0:   500 of   500 successes for 100% success rate."));
    }

    // A run that fails says so, in one box with the reason the engine wrote
    // to standard error.
    void failed_runs_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("logs");       // the run log cannot be created
        QTest::addColumn<int>("sims");        // -1: 5 trials of a plan ending at 66, retiring at 65 or 67
        QTest::addColumn<QString>("reason");  // how the engine's description begins
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("simrun_after");
        QTest::newRow("a run of no trials") << 40006 << false << 0 << "Simulation error"
                                            << "Simulation Errors!" << 2;
        QTest::newRow("no run log") << 40006 << true << 5 << "Debug file error"
                                    << "Simulation Errors!" << 2;
        QTest::newRow("a batch of no trials") << 40011 << false << 0 << "Simulation error"
                                              << "Batch Run Simulation Errors!" << 1;
        QTest::newRow("a run that ends before it starts")
            << 40006 << false << -1 << "Simulation error: the ending age is below the retirement age"
            << "Simulation Errors!" << 2;
        QTest::newRow("a batch whose later rows end before they start")
            << 40011 << false << -1 << "Simulation error: the ending age is below the retirement age"
            << "Batch Run Simulation Errors!" << 1;
        QTest::newRow("a batch without a run log") << 40011 << true << 5 << "Debug file error"
                                                   << "Batch Run Simulation Errors!" << 1;
    }
    void failed_runs() {
        QFETCH(int, id);
        QFETCH(bool, logs);
        QFETCH(int, sims);
        QFETCH(QString, reason);
        QFETCH(QString, message);
        QFETCH(int, simrun_after);
        // A folder where the run log should go: it cannot be created.
        QVERIFY(QDir(dir_.path()).mkpath("Debug.txt"));
        MainWindow w;
        // The row starts with the value it must end with. A failed single run leaves the mark of
        // the earlier batch, and a failed batch that of the earlier single run.
        SimRun = static_cast<unsigned char>(simrun_after);
        summaries[0].successes = 77;
        params.logs = logs;
        params.num_sims = uint32_t(sims);
        if (sims < 0) {
            params.num_sims = 5;
            // With an ending age of 66 the single run fails at once, since 67 is above it. The
            // batch starts at 65, which is still allowed, and fails when it reaches its row at 67.
            // This tests that a failure part way through the grid is also reported.
            params.start_age = id == 40006 ? 67 : 65;  // the batch's last row retires at 67
            params.end_age = 66;
        }
        w.command(id);
        w.waitForWork();
        // The folder goes before the checks, so a failed row does not leave later runs unable to
        // create their log.
        QVERIFY(QDir(path("Debug.txt")).removeRecursively());
        // One box: the fixed message, then the reason.
        QCOMPARE(shown_texts(), (QStringList{message + "\n\n" + QString::fromLocal8Bit(crt_last_error())}));
        QVERIFY2(QString::fromLocal8Bit(crt_last_error()).startsWith(reason), crt_last_error());
        verify_owned_boxes();
        QCOMPARE(int(SimRun), simrun_after);
        QCOMPARE(w.repaintRequests(), 0);
        // 77 was put there as a mark. A single run that fails must leave the summaries of the
        // earlier run alone.
        if (id == 40006) QCOMPARE(summaries[0].successes, 77u);
    }

    void batch_run() {
        MainWindow w;
        // The five stashes are given the same known amount, and 20 trials keep the whole grid
        // quick.
        BatchDat.Batch_Stash0 = BatchDat.Batch_Stash1 = BatchDat.Batch_Stash2 = 100;
        BatchDat.Batch_Stash3 = BatchDat.Batch_Stash4 = 100;
        params.num_sims = 20;
        SimRun = 1;
        w.command(40011);
        w.waitForWork();
        QVERIFY(msg_shown().empty());
        QCOMPARE(int(SimRun), 2);
        QCOMPARE(w.repaintRequests(), 1);
        QCOMPARE(QString(batch_results[0].label), QString("Retire in 2028, Age 63, CPI  0.00%, -SSI"));
        // The run creates the file by its bare name in the current directory, which is the test
        // folder here.
        QVERIFY(QFile::exists(path("Batch.txt")));
    }

    // Batch.txt that cannot be created does not stop the grid, but the user
    // is told.
    void batch_without_batch_file() {
        // A successful batch leaves this file behind, and mkpath() cannot make a folder where a
        // file of that name exists.
        QFile::remove(path("Batch.txt"));
        QVERIFY(QDir(dir_.path()).mkpath("Batch.txt"));
        MainWindow w;
        params.num_sims = 10;
        w.command(40011);
        w.waitForWork();
        QVERIFY(QDir(path("Batch.txt")).removeRecursively());
        // The box holds the engine's own text alone, without the "Batch Run Simulation Errors!"
        // that a failed batch puts in front. The grid did finish, which is why SimRun becomes 2
        // below.
        QCOMPARE(shown_texts(), QStringList{QString::fromLocal8Bit(crt_last_error())});
        QVERIFY2(shown_texts()[0].startsWith("Batch file error"), qPrintable(shown_texts()[0]));
        QCOMPARE(int(SimRun), 2);
    }
};

// Creates the QApplication that the widgets need and runs the tests. The moc output is included
// after it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
