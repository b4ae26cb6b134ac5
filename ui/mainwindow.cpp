// mainwindow.cpp: the main window, its menus and the commands behind them.
#include "mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <cstring>
#include <memory>

#include "Simulation.h"
#include "access.h"
#include "charts.h"
#include "choosers.h"
#include "commands.h"
#include "crt.h"
#include "dlg_fields.h"
#include "gooey.h"
#include "msgbox.h"
#include "paint.h"
#include "params.h"
#include "places.h"
#include "report_pdf.h"
#include "settings.h"
#include "yearly.h"

namespace {

// The desktop's viewer for the guide. A free desktop's opener (xdg-open)
// starts whether or not any program takes PDF documents, and then nothing
// shows: there the desktop's table of programs is asked first.
bool open_with_viewer(const QUrl& url) { return MainWindow::pdfViewerKnown() && QDesktopServices::openUrl(url); }

std::function<bool(const QUrl&)> help_opener = open_with_viewer;

using Key = QKeySequence::StandardKey;

struct MenuItem {
    const char* menu;  // the drop-down it belongs to; nullptr: the same as the row before
    int id;
    const char* text;
    Key standard;      // the platform's keys for the command (UnknownKey: none)
    const char* keys;  // keys of our own where the platform has none for it
};

const MenuItem menu_items[] = {
    {"&File", CMD_NEW, "&New Source Data", QKeySequence::New, nullptr},
    {nullptr, CMD_OPEN, "&Open Source Data", QKeySequence::Open, nullptr},
    {nullptr, CMD_SAVE, "&Save Source Data", QKeySequence::Save, nullptr},
    {nullptr, CMD_SAVE_AS, "Save Source Data &As", QKeySequence::SaveAs, "Ctrl+Shift+S"},
    {nullptr, CMD_REPORT, "Export &Report (PDF)...", QKeySequence::UnknownKey, "Ctrl+E"},
    {nullptr, CMD_PRINT, "&Print...", QKeySequence::Print, "Ctrl+P"},
    {nullptr, CMD_EXIT, "E&xit", QKeySequence::Quit, nullptr},
    {"&Simulation", CMD_INPUT, "&Input/Review Source Data", QKeySequence::UnknownKey, nullptr},
    {nullptr, CMD_RETURNS, "&Market Returns...", QKeySequence::UnknownKey, nullptr},
    {nullptr, CMD_FLOWS, "Cash &Flows...", QKeySequence::UnknownKey, nullptr},
    {nullptr, CMD_STRATEGIES, "Spending S&trategies...", QKeySequence::UnknownKey, nullptr},
    {nullptr, CMD_RUN, "&Run Single Simulation", QKeySequence::UnknownKey, "Ctrl+R"},
    {nullptr, CMD_SAVE_RESULTS, "&Save Results", QKeySequence::UnknownKey, nullptr},
    {nullptr, CMD_CHARTS, "Show &Charts", QKeySequence::UnknownKey, nullptr},
    {nullptr, CMD_SOLVE, "S&olve...", QKeySequence::UnknownKey, nullptr},
    {"&Batch", CMD_BATCH_INPUT, "&Batch Source Information", QKeySequence::UnknownKey, nullptr},
    {nullptr, CMD_BATCH_RUN, "&Run Batch Simulation", QKeySequence::UnknownKey, "Ctrl+B"},
    {nullptr, CMD_SAVE_BATCH, "&Save Batch results", QKeySequence::UnknownKey, nullptr},
    {"&Help", CMD_HELP, "&Contents", QKeySequence::HelpContents, nullptr},
    {nullptr, CMD_ABOUT, "&About", QKeySequence::UnknownKey, nullptr},
};

// The platform's keys for a command; where it has none, ours. (Windows and a
// plain X11 desktop have no standard key for Save As; Exit keeps to the
// platform's, where closing the window is the habit.)
QList<QKeySequence> command_keys(const MenuItem& item) {
    QList<QKeySequence> keys;
    if (item.standard != QKeySequence::UnknownKey) keys = QKeySequence::keyBindings(item.standard);
    if (keys.isEmpty() && item.keys) keys << QKeySequence(QString::fromLatin1(item.keys));
    return keys;
}

// Shows the message boxes of a command: owned by the main window, with its caption.
void tell(QWidget* owner, const QString& text) { msg_box(owner, text, MainWinName); }

// A run that failed: the fixed message and, in the same box, the reason the
// engine gave (on the standard error stream, which a desktop user never sees).
void tell_failed_run(QWidget* owner, const char* message) {
    const QString why = QString::fromLocal8Bit(crt_last_error());
    tell(owner, why.isEmpty() ? QString(message) : QString(message) + "\n\n" + why);
}

// The commands that stay usable while long work is under way: they touch
// none of the records the work reads or writes. Every other item is disabled.
bool usable_while_working(int id) { return id == CMD_EXIT || id == CMD_HELP || id == CMD_ABOUT; }

// run_sims and run_batch return 2 when they were cancelled: every record is
// then as it was, and the user who cancelled needs no message.
bool cancelled(int rc) { return rc == 2; }

// The program's name after the plan's in the title.
const char* const TitleSeparator = " \u2014 ";

// How long "Saved <file>" stays in the status bar, in milliseconds.
constexpr int SavedMessageMs = 5000;
// The one local file of a drag, or "" when it carries anything else.
QString dragged_plan(const QMimeData* data) {
    if (!data || !data->hasUrls()) return QString();
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) return QString();
    const QString path = urls.first().toLocalFile();
    return QFileInfo(path).isFile() ? path : QString();
}

}  // namespace

// The window as the commands' front end: message boxes through the wrapper
// that tests answer, the forms, long work off the window's thread, and the
// results area.
class WindowFrontEnd : public FrontEnd {
public:
    explicit WindowFrontEnd(MainWindow* window) : w_(window) {}
    void tell(const std::string& text) override { msg_box(w_, QString::fromStdString(text), MainWinName); }
    bool ask(const std::string& text) override { return msg_ask(w_, QString::fromStdString(text), MainWinName); }
    Answer ask_cancel(const std::string& text) override {
        switch (msg_ask_cancel(w_, QString::fromStdString(text), MainWinName)) {
            case MsgAnswer::Yes:
                return Answer::Yes;
            case MsgAnswer::No:
                return Answer::No;
            case MsgAnswer::Cancel:
            default:
                return Answer::Cancel;
        }
    }
    int show_form(FormId form) override {
        switch (form) {
            case FormId::DataInput:
                return DlgData(w_);
            case FormId::Returns:
                return DlgReturns(w_);
            case FormId::Flows:
                return DlgFlows(w_);
            case FormId::Strategies:
                return DlgStrategies(w_);
            case FormId::Batch:
                return DlgBatch(w_);
            case FormId::SaveResults:
                return DlgSaveRes(w_);
            case FormId::SaveBatchResults:
                return DlgSBatch(w_);
            case FormId::Solve:
                return DlgSolve(w_, &w_->work_);
        }
        return 0;
    }
    void run_long(const char* label, std::function<int()> job, std::function<void(int)> done) override {
        w_->startWork(QString::fromUtf8(label), std::move(job), std::move(done));
    }
    void repaint() override { w_->repaintResults(); }
    bool save_plan() override {
        return srcfile[0] != '\0' ? save_source_file(w_, srcfile) : SaveAsDialog(nullptr, srcfile);
    }

private:
    MainWindow* w_;
};

namespace {

// Before the plan in memory is replaced or the program ends (commands.h).
bool settled(MainWindow* window) {
    WindowFrontEnd fe(window);
    return changes_settled(fe);
}

}  // namespace

QStringList example_plans() {
    // Every plan the program carries, as the examples folder held them at build time.
    return QDir(":/examples").entryList({"*.ini"}, QDir::Files, QDir::Name);
}

ResultsView::ResultsView(QWidget* parent) : QWidget(parent) {
    setObjectName("results");
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(RGB_WINDOW_BACK));
    setPalette(pal);
    setAutoFillBackground(true);
    install_results_accessibility();
    setAccessibleName("Results");
}

std::vector<std::string> ResultsView::textLines() const { return frozen_ ? frozen_text_ : results_text(); }

std::vector<DrawOp> ResultsView::drawing() const { return frozen_ ? frozen_ops_ : results_drawing(); }

void ResultsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw_ops(painter, drawing());
}

void ResultsView::freeze(std::vector<DrawOp> ops) {
    frozen_ops_ = std::move(ops);
    // Taken with the drawing, before the work begins to write the records.
    frozen_text_ = results_text();
    frozen_ = true;
}

void ResultsView::thaw() {
    frozen_ = false;
    frozen_ops_.clear();
    frozen_text_.clear();
}

QString ResultsView::toolTipAt(const QPoint& pos) const {
    // The painter draws in the widget's font, so the lines are measured in it.
    return QString::fromLatin1(mode_meaning(mode_at(drawing(), pos.x(), pos.y(), fontMetrics())));
}

bool ResultsView::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = toolTipAt(help->pos());
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), tip, this);
    }
    return true;
}

MainWindow::MainWindow() {
    init_params();
    setWindowTitle(MainWinName);
    setWindowIcon(programIcon());
    setAcceptDrops(true);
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
        action->setShortcuts(command_keys(item));
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { command(id); });
    }

    // File > Open Example, after Open.
    if (QAction* open = findChild<QAction*>(QString::number(CMD_OPEN))) {
        QMenu* file = qobject_cast<QMenu*>(open->parent());
        const QList<QAction*> items = file ? file->actions() : QList<QAction*>();
        const qsizetype at = items.indexOf(open);
        if (file && at >= 0) {
            auto* examples = new QMenu("Open &Example", file);
            examples->setObjectName("Open Example");
            // Named by its id, so that work under way disables it with the other commands.
            examples->menuAction()->setObjectName(QString::number(CMD_EXAMPLES));
            const QStringList names = example_plans();
            for (int i = 0; i < int(names.size()); ++i) {
                QAction* action = examples->addAction(names[i]);
                const int id = CMD_EXAMPLE_FIRST + i;
                action->setObjectName(QString::number(id));
                connect(action, &QAction::triggered, this, [this, id] { command(id); });
            }
            file->insertMenu(at + 1 < items.size() ? items[at + 1] : nullptr, examples);
        }
    }
    // The recent plans go above "E&xit", after a separator of their own.
    QMenu* file_menu = menuBar()->findChild<QMenu*>("File");
    QAction* exit = findChild<QAction*>(QString::number(CMD_EXIT));
    for (int i = 0; i < MaxRecentPlans; ++i) {
        auto* action = new QAction(this);
        action->setObjectName(QString::number(CMD_RECENT_FIRST + i));
        const int id = CMD_RECENT_FIRST + i;
        connect(action, &QAction::triggered, this, [this, id] { command(id); });
        file_menu->insertAction(exit, action);
        recent_actions_ << action;
    }
    recent_separator_ = file_menu->insertSeparator(exit);
    file_menu->insertSeparator(recent_actions_.first());
    // A recent plan's full path shows as its tooltip (and in the status tip).
    file_menu->setToolTipsVisible(true);
    connect(file_menu, &QMenu::aboutToShow, this, &MainWindow::refreshRecentPlans);
    refreshRecentPlans();

    view_ = new ResultsView(this);
    setCentralWidget(view_);
    // The status bar shows only while it has something to say, so that the
    // results area keeps its size.
    statusBar()->hide();
    connect(statusBar(), &QStatusBar::messageChanged, this,
            [this](const QString& text) { statusBar()->setVisible(!text.isEmpty()); });
    updateTitle();
    fitOuterSize();
    connect(&work_, &LongWork::busyChanged, this, &MainWindow::setWorking);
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
    // Work under way is cancelled first, and the window goes only once it
    // has stopped; then unsaved changes are asked about.
    work_.cancelAndWait();
    if (!settled(this)) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed();
}

QIcon MainWindow::programIcon() { return QIcon(QStringLiteral(":/kestrovanda.svg")); }

void MainWindow::refreshRecentPlans() {
    const QStringList plans = recent_plans();
    for (int i = 0; i < recent_actions_.size(); ++i) {
        QAction* action = recent_actions_[i];
        const bool shown = i < plans.size();
        action->setVisible(shown);
        if (!shown) continue;
        QString name = QFileInfo(plans[i]).fileName();
        action->setText(QString("&%1 %2").arg(i + 1).arg(name.replace('&', "&&")));
        action->setStatusTip(QDir::toNativeSeparators(plans[i]));
        action->setToolTip(QDir::toNativeSeparators(plans[i]));
    }
    recent_separator_->setVisible(!plans.isEmpty());
}

// A recent plan whose file has gone is taken off the list, and the user told.
void MainWindow::openRecent(int index) {
    const QStringList plans = recent_plans();
    if (index >= plans.size()) return;
    const QString path = plans[index];
    if (!QFileInfo(path).isFile()) {
        recent_plans_remove(path);
        refreshRecentPlans();
        tell(this, QString(MSG_RECENT_GONE).arg(QDir::toNativeSeparators(path)));
        return;
    }
    openPlan(path);
}

bool MainWindow::openPlan(const QString& path) {
    if (work_.busy() || !settled(this)) return false;
    // No owner, as the open chooser's messages have none.
    const bool read = open_plan_file(nullptr, path, srcfile);
    // As after "&Open Source Data": the display is cleared whatever happened.
    SimRun = 0;
    repaintResults();
    charts_clear();
    refreshRecentPlans();
    updateTitle();
    return read;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!work_.busy() && !dragged_plan(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (!work_.busy() && !dragged_plan(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

// The plan opens once the drop has ended, so that its questions and messages
// do not keep the program the file came from waiting.
void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = work_.busy() ? QString() : dragged_plan(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    QTimer::singleShot(0, this, [this, path] { openPlan(path); });
}

void MainWindow::setHelpOpener(std::function<bool(const QUrl&)> opener) {
    help_opener = opener ? std::move(opener) : std::function<bool(const QUrl&)>(open_with_viewer);
}

bool MainWindow::pdfViewerKnown() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    // The platform's open action fails by itself when no program takes the file.
    return true;
#else
    QProcess query;
    query.start("xdg-mime", {"query", "default", "application/pdf"});
    if (!query.waitForStarted(3000)) return false;
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
#endif
}

QStringList MainWindow::helpFolders() {
    QStringList folders{QDir::currentPath()};
    const QString beside = QCoreApplication::applicationDirPath();
    if (!beside.isEmpty() && QDir(beside) != QDir::current()) folders << beside;
    // An installed program keeps its guide in the shared folder.
    for (const QString& shared : installed_share_folders())
        if (!folders.contains(shared)) folders << shared;
    return folders;
}

// The guide in the current directory, else beside the program. Whatever
// happens, the user sees either the guide or a message saying why not.
void MainWindow::showHelp() {
    const QStringList folders = helpFolders();
    for (const QString& folder : folders) {
        const QString file = QDir(folder).absoluteFilePath(HelpFileName);
        if (!QFileInfo(file).isFile()) continue;
        if (!help_opener(QUrl::fromLocalFile(file)))
            tell(this, QString(MSG_GUIDE_NOT_OPENED).arg(QDir::toNativeSeparators(file)));
        return;
    }
    QStringList shown;
    for (const QString& folder : folders) shown << QDir::toNativeSeparators(folder);
    tell(this, QString(MSG_GUIDE_NOT_FOUND).arg(HelpFileName, shown.join('\n')));
}

void MainWindow::updateTitle() {
    setWindowTitle(QString::fromStdString(plan_name()) + (plan_changed ? "*" : "") + QString::fromUtf8(TitleSeparator) +
                   MainWinName);
}

void MainWindow::showSaved(const QString& path) {
    statusBar()->showMessage(QString(MSG_SAVED).arg(QDir::toNativeSeparators(path)), SavedMessageMs);
}

// An example plan, read from the program's own copy as an untitled plan: a
// save asks for a name, so the shipped file is never written.
void MainWindow::openExample(int index) {
    const QStringList names = example_plans();
    if (index < 0 || index >= int(names.size())) return;
    if (!settled(this)) return;
    QTemporaryDir dir;
    const QString copy = dir.filePath(names[index]);
    if (!dir.isValid() || !QFile::copy(":/examples/" + names[index], copy)) {
        tell(this, QString(MSG_EXAMPLE_FAILED).arg(names[index]));
        return;
    }
    char opened[260] = "";
    // Not a recent plan: the copy is gone once read.
    if (open_plan_file(this, copy, opened, false)) srcfile[0] = '\0';
    SimRun = 0;
    repaintResults();
}

void MainWindow::repaintResults() {
    ++repaints_;
    view_->update();
    results_text_changed(view_);
}

// The engine and the file writers report file errors on the standard error
// stream, which a desktop user never sees: show the last one as well.
void MainWindow::showLastFileError() {
    if (*crt_last_error()) tell(this, QString::fromLocal8Bit(crt_last_error()));
}

void MainWindow::startWork(const QString& label, std::function<int()> job, std::function<void(int)> done) {
    crt_clear_error();
    work_.start(this, label, std::move(job), std::move(done));
}

// While work is under way the records belong to it: the results area keeps
// showing what it showed before, and the commands that would read or change
// the records are disabled.
void MainWindow::setWorking(bool working) {
    if (working)
        view_->freeze(results_drawing());
    else
        view_->thaw();
    if (working)
        view_->setCursor(Qt::BusyCursor);
    else
        view_->unsetCursor();
    for (QAction* action : findChildren<QAction*>()) {
        bool is_command = false;
        const int id = action->objectName().toInt(&is_command);
        if (is_command && !usable_while_working(id)) action->setEnabled(!working);
    }
}

void MainWindow::command(int id) {
    if (work_.busy() && !usable_while_working(id)) return;
    WindowFrontEnd fe(this);
    if (id >= CMD_RECENT_FIRST && id <= CMD_RECENT_LAST) {
        openRecent(id - CMD_RECENT_FIRST);
        return;
    }
    switch (id) {
        case CMD_NEW:
            command_new(fe);
            break;

        case CMD_OPEN:
            if (!settled(this)) break;
            OpenDialog(nullptr, srcfile);
            // The display is cleared also when the chooser was cancelled.
            SimRun = 0;
            repaintResults();
            break;

        case CMD_SAVE:
            if (!save_errors_accepted(fe)) break;
            if (srcfile[0] != '\0' ? save_source_file(this, srcfile) : SaveAsDialog(nullptr, srcfile))
                showSaved(QFile::decodeName(srcfile));
            break;

        case CMD_SAVE_AS:
            if (!save_errors_accepted(fe)) break;
            if (SaveAsDialog(nullptr, srcfile)) showSaved(QFile::decodeName(srcfile));
            break;

        case CMD_EXIT:
            close();
            break;

        case CMD_INPUT:
            command_input(fe);
            break;

        case CMD_RETURNS:
            command_returns(fe);
            break;

        case CMD_FLOWS:
            command_flows(fe);
            break;

        case CMD_STRATEGIES:
            command_strategies(fe);
            break;

        case CMD_RUN: {
            if (!run_errors_accepted(fe, false)) break;
            // The same run, with the figures of every year for the charts.
            auto years = std::make_shared<std::vector<YearFigures>>();
            auto estates = std::make_shared<TrialEstates>();
            startWork(
                MSG_RUNNING, [years, estates] { return run_sims_years(years.get(), estates.get()); },
                [this, years, estates](int rc) {
                    if (cancelled(rc)) return;
                    if (rc != 0) {
                        tell_failed_run(this, MSG_RUN_FAILED);
                        return;
                    }
                    showLastFileError();
                    SimRun = 1;
                    charts_take_run(std::move(*years), std::move(*estates));
                    repaintResults();
                });
            break;
        }

        case CMD_HELP:
            showHelp();
            break;

        case CMD_ABOUT:
            // No owner: the main window stays usable while the box is open.
            msg_box_modeless(MSG_ABOUT, MSG_ABOUT_CAPTION);
            break;

        case CMD_SAVE_RESULTS:
            command_save_results(fe);
            break;

        case CMD_BATCH_INPUT:
            command_batch_input(fe);
            break;

        case CMD_BATCH_RUN:
            if (!run_errors_accepted(fe, true)) break;
            startWork(
                MSG_RUNNING_BATCH, [] { return run_batch(); },
                [this](int rc) {
                    if (cancelled(rc)) return;
                    // Even a failed batch has replaced the results the charts showed.
                    charts_clear();
                    if (rc != 0) {
                        tell_failed_run(this, MSG_BATCH_FAILED);
                        return;
                    }
                    showLastFileError();
                    SimRun = 2;
                    repaintResults();
                });
            break;

        case CMD_SAVE_BATCH:
            command_save_batch(fe);
            break;

        case CMD_CHARTS:
            charts_show(this);
            break;

        case CMD_REPORT:
            // Asked only when there is a report to make: else it says why not.
            if (report_ready() && !run_errors_accepted(fe, false)) break;
            report_export(this);
            break;

        case CMD_PRINT:
            report_print(this);
            break;

        case CMD_SOLVE:
            command_solve(fe);
            break;

        default:
            if (id >= CMD_EXAMPLE_FIRST && id < CMD_EXAMPLE_FIRST + int(example_plans().size())) {
                openExample(id - CMD_EXAMPLE_FIRST);
                break;
            }
            command_unknown(fe);
            break;
    }
    updateTitle();
    // The charts follow the current single run: anything that leaves no
    // single run current clears them (a batch run once it has ended, below).
    if (SimRun != 1) charts_clear();
    // Opening and saving put the plan first among the recent plans.
    refreshRecentPlans();
}
