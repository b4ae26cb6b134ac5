// mainwindow.h: the program's one top-level window: its menus, the dispatch
// of every menu command, and the results area that shows the last run.
#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <vector>

#include "paint.h"
#include "work.h"

// Command identifiers of the menu items.
enum MenuCommand {
    CMD_NEW = 40000,           // "&New Source Data"
    CMD_OPEN = 40001,          // "&Open Source Data"
    CMD_SAVE = 40002,          // "&Save Source Data"
    CMD_SAVE_AS = 40003,       // "Save Source Data &As"
    CMD_EXIT = 40004,          // "E&xit"
    CMD_INPUT = 40005,         // "&Input/Review Source Data"
    CMD_RUN = 40006,           // "&Run Single Simulation"
    CMD_HELP = 40007,          // "&Contents"
    CMD_ABOUT = 40008,         // "&About"
    CMD_SAVE_RESULTS = 40009,  // "&Save Results"
    CMD_BATCH_INPUT = 40010,   // "&Batch Source Information"
    CMD_BATCH_RUN = 40011,     // "&Run Batch Simulation"
    CMD_SAVE_BATCH = 40012,    // "&Save Batch results"
    CMD_CHARTS = 40020,        // "Show &Charts"
    CMD_SOLVE = 40021,         // "S&olve..."
    CMD_RETURNS = 40022,       // "&Market Returns..."
    CMD_FLOWS = 40023,         // "Cash &Flows..."
    CMD_STRATEGIES = 40024,    // "Spending S&trategies..."
    CMD_REPORT = 40030,        // "Export &Report (PDF)..."
    CMD_PRINT = 40031,         // "&Print..."
    CMD_RECENT_FIRST = 40050,  // "&1 <file name>": the latest of the recent plans
    CMD_RECENT_LAST = 40054,   // "&5 <file name>": the oldest one shown
    CMD_EXAMPLES = 40059,      // "Open &Example", the sub-menu of the example plans
    // Its items: the shipped example plans, in the order of example_plans(),
    // from this id on.
    CMD_EXAMPLE_FIRST = 40060,
};

// The shipped example plans, by file name, as File > Open Example lists them.
QStringList example_plans();

// The name of the help document, looked for in the current directory, then
// in the program's own folder, then in the installed shared folder.
constexpr const char* HelpFileName = "Zelvaron Help.pdf";

// The client area below the menu bar: paints the drawing list of paint.h.
class ResultsView : public QWidget {
    Q_OBJECT
public:
    explicit ResultsView(QWidget* parent = nullptr);

    // The tooltip for the point `pos` of the area: what the spending mode of
    // the line under it does; empty where no mode's line is.
    QString toolTipAt(const QPoint& pos) const;

    // While long work writes the records, the area keeps showing `ops`, the
    // drawing of the records as they were before it began; thaw() goes back
    // to drawing the records themselves.
    void freeze(std::vector<DrawOp> ops);
    void thaw();
    bool frozen() const { return frozen_; }

    // What the area shows as lines of text (results_text()), for assistive
    // technology; while frozen, the lines of the frozen drawing.
    std::vector<std::string> textLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Shows toolTipAt for the mouse's place.
    bool event(QEvent* event) override;

private:
    // What the area shows: the frozen drawing while work is under way, else
    // the drawing of the records.
    std::vector<DrawOp> drawing() const;

    bool frozen_ = false;
    std::vector<DrawOp> frozen_ops_;
    std::vector<std::string> frozen_text_;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Sets the parameters and batch settings to their defaults, as the
    // program does once at start.
    MainWindow();

    // Runs the menu command `id`. Every menu item comes here; an id that is
    // no command says so in a message box. A run or a batch only starts here:
    // it goes on off the window's thread, and its messages and drawing follow
    // once it has ended. While such work is under way, the commands that
    // would touch the records are disabled and do nothing.
    void command(int id);

    // Whether a run, a batch or a solve is under way off the window's thread.
    bool busy() const { return work_.busy(); }
    // Spins the event loop until the work under way has ended and its
    // messages and drawing have followed (at once when none is under way).
    void waitForWork() { work_.waitForIdle(); }
    // The progress dialog of the work under way; null when none is.
    QProgressDialog* progressDialog() const { return work_.progressDialog(); }

    // The title follows the plan: its file's name ("Untitled" before it has
    // one), "*" while it holds unsaved changes, then the program's name.
    void updateTitle();

    ResultsView* resultsView() const { return view_; }
    // How many times a command asked for the results area to be repainted.
    int repaintRequests() const { return repaints_; }

    // Opens the help document; by default the desktop's viewer for the file,
    // when it has one (pdfViewerKnown). Returns false when nothing could open
    // it. Tests put a recorder here; an empty one puts the default back.
    static void setHelpOpener(std::function<bool(const QUrl&)> opener);
    // Whether the desktop has a program for PDF documents (on a free desktop,
    // as its table of programs, xdg-mime, says; elsewhere the platform's
    // open action tells by failing).
    static bool pdfViewerKnown();

    // Opens the plan at `path` as "&Open Source Data" does once a file is
    // chosen (its messages included): asks first about unsaved changes, and
    // clears the results. The command line, a file dropped on the window and
    // the recent plans come here. Returns true when the plan was read; false
    // also when work is under way or the user cancelled.
    bool openPlan(const QString& path);

    // The program's icon, also the desktop's one.
    static QIcon programIcon();

    // Where "Contents" looks for the help document, in order: the current
    // directory, then the program's folder (when it is another one), then the
    // installed shared folder (share/kestrovanda), when it exists.
    static QStringList helpFolders();

signals:
    // The window was closed ("E&xit" or the close box): the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A single local file dropped on the window is opened as a plan.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class WindowFrontEnd;  // the commands' front end (commands.h)
    void repaintResults();
    void showHelp();
    // Starts `job` off the window's thread; `done` follows on this thread.
    void startWork(const QString& label, std::function<int()> job, std::function<void(int)> done);
    void setWorking(bool working);
    void fitOuterSize();
    void showLastFileError();
    void openExample(int index);
    // "Saved <file>" in the status bar for a few seconds.
    void showSaved(const QString& path);
    // Shows the recent plans in the File menu, above "E&xit".
    void refreshRecentPlans();
    void openRecent(int index);

    ResultsView* view_;
    LongWork work_;
    int repaints_ = 0;
    bool sized_on_show_ = false;
    QList<QAction*> recent_actions_;
    QAction* recent_separator_ = nullptr;
};
