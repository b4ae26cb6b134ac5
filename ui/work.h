// work.h: long work of the core (a run, a batch, a solve) played on a worker
// thread while the window stays alive, with a delayed progress dialog whose
// Cancel asks the core to stop.
#pragma once

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>

// One piece of long work at a time. The job runs on a worker thread and must
// touch nothing of the toolkit; `done` runs on the window's thread once the job
// has ended, and only then may the window read the records the job wrote.
class LongWork : public QObject {
    Q_OBJECT
public:
    explicit LongWork(QObject* parent = nullptr);
    // Asks a running job to stop and waits for it; `done` is not called.
    ~LongWork() override;

    // Starts `job` on a worker thread, with `label` on the progress dialog that
    // shows, owned by `owner`, once the job has taken half a second. `done`
    // gets the job's result code. False, with nothing started, while a job is
    // running.
    bool start(QWidget* owner, const QString& label, std::function<int()> job, std::function<void(int)> done);

    bool busy() const { return running_; }

    // Asks the running job to stop (the progress dialog's Cancel); its `done`
    // still follows once it has stopped.
    void cancel();

    // Asks the running job to stop, waits for it on this thread and delivers
    // `done` before returning: what closing a window needs.
    void cancelAndWait();

    // Spins the event loop until no job runs and its `done` has been
    // delivered (tests, and whoever must go on synchronously).
    void waitForIdle();

    // The progress dialog of the running job; null when none runs. It shows
    // itself after half a second.
    QProgressDialog* progressDialog() const { return dialog_; }

signals:
    // A job started (true), or it ended and its `done` follows at once (false).
    void busyChanged(bool busy);

private:
    void finish();
    void pollProgress();
    void closeDialog();

    QFutureWatcher<int> watcher_;
    QPointer<QProgressDialog> dialog_;
    QTimer poll_;
    QElapsedTimer clock_;
    std::function<void(int)> done_;
    bool running_ = false;
    bool cancel_asked_ = false;
    // The core's progress callback writes here from its threads; tenths of a
    // per cent, polled by `poll_`.
    std::atomic<int> progress_{0};
};
