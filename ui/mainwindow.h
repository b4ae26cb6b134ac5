// mainwindow.h: the program's one top-level window: its menus, the dispatch
// of every menu command, and the results area that shows the last run.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>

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
};

// The name of the help document, looked for in the current directory and
// then in the program's own folder.
constexpr const char* HelpFileName = "Zelvaron Help.pdf";

// The client area below the menu bar: paints the drawing list of paint.h.
class ResultsView : public QWidget {
    Q_OBJECT
public:
    explicit ResultsView(QWidget* parent = nullptr);

    // The tooltip for the point `pos` of the area: what the spending mode of
    // the line under it does; empty where no mode's line is.
    QString toolTipAt(const QPoint& pos) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Shows toolTipAt for the mouse's place.
    bool event(QEvent* event) override;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Sets the parameters and batch settings to their defaults, as the
    // program does once at start.
    MainWindow();

    // Runs the menu command `id` to completion. Every menu item comes here;
    // an id that is no command says so in a message box.
    void command(int id);

    ResultsView* resultsView() const { return view_; }
    // How many times a command asked for the results area to be repainted.
    int repaintRequests() const { return repaints_; }

    // Opens the help document; by default the desktop's viewer for the file.
    // Returns false when nothing could open it. Tests put a recorder here.
    static void setHelpOpener(std::function<bool(const QUrl&)> opener);

    // Where "Contents" looks for the help document, in order: the current
    // directory, then the program's folder (when it is another one).
    static QStringList helpFolders();

signals:
    // The window was closed ("E&xit" or the close box): the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void repaintResults();
    void showHelp();
    void fitOuterSize();
    void showLastFileError();

    ResultsView* view_;
    int repaints_ = 0;
    bool sized_on_show_ = false;
};
