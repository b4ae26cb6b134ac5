// mainwindow.cpp: the main window, its menus and the commands behind them.
#include "mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QIcon>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>

#include "Simulation.h"
#include "choosers.h"
#include "crt.h"
#include "gooey.h"
#include "msgbox.h"
#include "paint.h"
#include "params.h"

namespace {

std::function<void(const QUrl&)> help_opener = [](const QUrl& url) { QDesktopServices::openUrl(url); };

struct MenuItem {
    const char* menu;  // the drop-down it belongs to; nullptr: the same as the row before
    int id;
    const char* text;
};

const MenuItem menu_items[] = {
    {"&File", CMD_NEW, "&New Source Data"},
    {nullptr, CMD_OPEN, "&Open Source Data"},
    {nullptr, CMD_SAVE, "&Save Source Data"},
    {nullptr, CMD_SAVE_AS, "Save Source Data &As"},
    {nullptr, CMD_EXIT, "E&xit"},
    {"&Simulation", CMD_INPUT, "&Input/Review Source Data"},
    {nullptr, CMD_RUN, "&Run Single Simulation"},
    {nullptr, CMD_SAVE_RESULTS, "&Save Results"},
    {"&Batch", CMD_BATCH_INPUT, "&Batch Source Information"},
    {nullptr, CMD_BATCH_RUN, "&Run Batch Simulation"},
    {nullptr, CMD_SAVE_BATCH, "&Save Batch results"},
    {"&Help", CMD_HELP, "&Contents"},
    {nullptr, CMD_ABOUT, "&About"},
};

const char* const InputErrors = "Errors in input data.  Fields in error are highlighted in red.";

// Shows the message boxes of a command: owned by the main window, with its caption.
void tell(QWidget* owner, const QString& text) { msg_box(owner, text, MainWinName); }

// A run holds the one thread until it ends, so the window neither repaints
// nor takes commands meanwhile; the wait cursor tells the user why.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

ResultsView::ResultsView(QWidget* parent) : QWidget(parent) {
    setObjectName("results");
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(RGB_WINDOW_BACK));
    setPalette(pal);
    setAutoFillBackground(true);
}

void ResultsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw_ops(painter, results_drawing());
}

MainWindow::MainWindow() {
    init_params();
    setWindowTitle(MainWinName);
    // The desktop's generic application icon; where the desktop has none, no
    // icon at all, so the window system shows its own default.
    setWindowIcon(QIcon::fromTheme("application-x-executable"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(RGB_WINDOW_BACK));
    setPalette(pal);

    QMenu* menu = nullptr;
    for (const MenuItem& item : menu_items) {
        if (item.menu) {
            menu = menuBar()->addMenu(item.menu);
            menu->setObjectName(QString(item.menu).remove('&'));
        }
        QAction* action = menu->addAction(item.text);
        action->setObjectName(QString::number(item.id));
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { command(id); });
    }

    view_ = new ResultsView(this);
    setCentralWidget(view_);
    fitOuterSize();
}

// The window is 544 pixels wide and 725 high, frame, title and menu bar
// included. The frame's size is known only once the window exists, and
// again once the window system has decorated it.
void MainWindow::fitOuterSize() {
    winId();
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    resize(544 - (frame.width() - client.width()), 725 - (frame.height() - client.height()));
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!sized_on_show_) {
        sized_on_show_ = true;
        fitOuterSize();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closed();
}

void MainWindow::setHelpOpener(std::function<void(const QUrl&)> opener) { help_opener = std::move(opener); }

void MainWindow::repaintResults() {
    ++repaints_;
    view_->update();
}

// The engine and the file writers report file errors on the standard error
// stream, which a desktop user never sees: show the last one as well.
void MainWindow::showLastFileError() {
    if (*crt_last_error()) tell(this, QString::fromLocal8Bit(crt_last_error()));
}

void MainWindow::command(int id) {
    switch (id) {
        case CMD_NEW:
            init_params();
            tell(this, "Source Parameters Reset.");
            SimRun = 0;
            repaintResults();
            break;

        case CMD_OPEN:
            OpenDialog(nullptr, srcfile);
            // The display is cleared also when the chooser was cancelled.
            SimRun = 0;
            repaintResults();
            break;

        case CMD_SAVE:
            if (srcfile[0] != '\0') {
                save_source_file(this, srcfile);
            } else {
                SaveAsDialog(nullptr, srcfile);
            }
            break;

        case CMD_SAVE_AS:
            SaveAsDialog(nullptr, srcfile);
            break;

        case CMD_EXIT:
            close();
            break;

        case CMD_INPUT:
            DlgData(this);
            // OK or Cancel alike: the parameters may have changed.
            SimRun = 0;
            repaintResults();
            if (Perror[0]) tell(this, InputErrors);
            if ((params.logs || params.debug) && params.num_sims > 10)
                tell(this,
                     "WARNING: Enabling logs and/or debug information\nwith more than 10 simulations will generate "
                     "a\nvery large log file");
            break;

        case CMD_RUN: {
            int rc;
            crt_clear_error();
            {
                BusyCursor busy;
                rc = run_sims();
            }
            showLastFileError();
            if (rc != 0) {
                tell(this, "Simulation Errors!");
                break;
            }
            SimRun = 1;
            repaintResults();
            break;
        }

        case CMD_HELP:
            // Looked for in the current directory; a missing document is the
            // viewer's business, not the program's.
            help_opener(QUrl::fromLocalFile(QDir::current().absoluteFilePath(HelpFileName)));
            break;

        case CMD_ABOUT:
            // No owner: the main window stays usable while the box is open.
            msg_box_modeless("Tormu Windows-based Kestrovanda Simulator\n Rev 1.00", "About Kestrovanda");
            break;

        case CMD_SAVE_RESULTS:
            if (srcfile[0] == '\0') {
                tell(this, "Please load/save source data first.");
            } else if (SimRun != 1) {
                tell(this, "Please run a single simulation first.");
            } else {
                DlgSaveRes(this);
            }
            break;

        case CMD_BATCH_INPUT:
            DlgBatch(this);
            SimRun = 0;
            repaintResults();
            if (Berror[0]) tell(this, InputErrors);
            break;

        case CMD_BATCH_RUN: {
            int rc;
            crt_clear_error();
            {
                BusyCursor busy;
                rc = run_batch();
            }
            showLastFileError();
            if (rc != 0) {
                tell(this, "Batch Run Simulation Errors!");
                break;
            }
            SimRun = 2;
            repaintResults();
            break;
        }

        case CMD_SAVE_BATCH:
            if (srcfile[0] == '\0') {
                tell(this, "Please load/save source data first.");
            } else if (SimRun != 2) {
                tell(this, "Please run a batch simulation first.");
            } else {
                DlgSBatch(this);
            }
            break;

        default:
            tell(this, "Oops, unknown menu function!");
            break;
    }
}
