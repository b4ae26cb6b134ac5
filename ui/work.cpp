// work.cpp: long work on a worker thread, its delayed progress dialog, and
// asking the core to stop.
#include "work.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

#include "gooey.h"
#include "progress.h"

namespace {

// The core's progress callback: may be called from any of the run's threads,
// so it only stores the fraction, in tenths of a per cent, for the window's
// timer to pick up.
void store_progress(double fraction, void* context) {
    int permille = fraction <= 0 ? 0 : fraction >= 1 ? 1000 : int(fraction * 1000);
    static_cast<std::atomic<int>*>(context)->store(permille, std::memory_order_relaxed);
}

// The dialog counts in tenths of a per cent.
constexpr int ProgressSteps = 1000;
// How often the window reads the progress; the dialog need not move faster.
constexpr int PollMs = 100;
// Work that ends sooner never shows a dialog.
constexpr int DialogDelayMs = 500;

}  // namespace

LongWork::LongWork(QObject* parent) : QObject(parent) {
    poll_.setInterval(PollMs);
    connect(&poll_, &QTimer::timeout, this, &LongWork::pollProgress);
    connect(&watcher_, &QFutureWatcher<int>::finished, this, &LongWork::finish);
}

LongWork::~LongWork() {
    if (running_) {
        sims_request_stop();
        watcher_.waitForFinished();
        sims_set_progress(nullptr, nullptr);
        sims_clear_stop();
        running_ = false;
    }
    closeDialog();
}

bool LongWork::start(QWidget* owner, const QString& label, std::function<int()> job, std::function<void(int)> done) {
    if (running_) return false;
    running_ = true;
    cancel_asked_ = false;
    done_ = std::move(done);
    progress_.store(0);

    // Not modal: the window keeps repainting and its harmless commands (help,
    // about, exit) stay usable; the commands that would touch the records are
    // disabled by whoever listens to busyChanged.
    dialog_ = new QProgressDialog(label, "Cancel", 0, ProgressSteps, owner);
    dialog_->setWindowTitle(MainWinName);
    dialog_->setObjectName("progress");
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumDuration(DialogDelayMs);
    dialog_->setValue(0);  // starts the dialog's clock: it shows itself after the delay
    connect(dialog_, &QProgressDialog::canceled, this, &LongWork::cancel);

    // The window stops reading the records before the job starts writing them.
    emit busyChanged(true);
    sims_clear_stop();
    sims_set_progress(store_progress, &progress_);
    clock_.start();
    poll_.start();
    watcher_.setFuture(QtConcurrent::run(std::move(job)));
    return true;
}

void LongWork::cancel() {
    if (!running_ || cancel_asked_) return;
    cancel_asked_ = true;
    sims_request_stop();
    // The dialog hid itself on Cancel; no later progress may bring it back.
    poll_.stop();
    if (dialog_) dialog_->hide();
}

void LongWork::cancelAndWait() {
    if (!running_) return;
    cancel();
    watcher_.waitForFinished();
    finish();
}

void LongWork::waitForIdle() {
    if (!running_) return;
    QEventLoop loop;
    // busyChanged(false) comes just before `done`; the loop ends once `done`
    // has returned to it.
    connect(this, &LongWork::busyChanged, &loop, [&loop](bool busy) {
        if (!busy) loop.quit();
    });
    loop.exec();
}

// The dialog is fed only once the delay has passed: fed earlier, it would
// show itself as soon as it guessed the work to last longer than the delay.
void LongWork::pollProgress() {
    if (clock_.elapsed() < DialogDelayMs) return;
    if (dialog_ && !cancel_asked_) dialog_->setValue(progress_.load(std::memory_order_relaxed));
}

void LongWork::closeDialog() {
    if (!dialog_) return;
    // The dialog's own timer would show it half a second after the start,
    // even hidden, even inside the message box that follows work that ended
    // sooner (its deletion waits for that box to close): reset stops it.
    disconnect(dialog_, nullptr, this, nullptr);
    dialog_->reset();
    dialog_->hide();
    dialog_->deleteLater();
    dialog_ = nullptr;
}

// On the window's thread, once the job has ended (or from cancelAndWait).
void LongWork::finish() {
    if (!running_ || !watcher_.isFinished()) return;
    running_ = false;
    poll_.stop();
    sims_set_progress(nullptr, nullptr);
    sims_clear_stop();
    closeDialog();
    const int rc = watcher_.result();
    std::function<void(int)> done = std::move(done_);
    done_ = nullptr;
    emit busyChanged(false);
    if (done) done(rc);
}
