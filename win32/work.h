// work.h: long work of the core (a run, a batch) on a worker thread while the
// window stays alive, with a progress box, shown once the work has taken half
// a second, whose Cancel asks the core to stop.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

// Posted to the owner when the job has ended.
constexpr UINT WM_WORK_DONE = WM_APP + 1;
// The owner's timer that feeds the progress box.
constexpr UINT_PTR WORK_TIMER = 1;
// The progress box's controls.
constexpr int PROGRESS_LABEL_ID = 101;
constexpr int PROGRESS_BAR_ID = 102;
// The progress bar counts in tenths of a per cent.
constexpr int PROGRESS_STEPS = 1000;

class LongWork {
public:
    // Asks a running job to stop and waits for it; `done` is not called.
    ~LongWork();

    // Starts `job` on a worker thread; `done` gets its result on the owner's
    // thread once the owner has passed WM_WORK_DONE to done_message(). The
    // owner passes its WORK_TIMER ticks to tick(). `busy_changed` hears of the
    // start (true) and of the end (false, just before `done`). False, with
    // nothing started, while a job is running.
    bool start(HWND owner, const char* label, std::function<int()> job, std::function<void(int)> done);
    void set_busy_changed(std::function<void(bool)> f) { busy_changed_ = std::move(f); }

    bool busy() const { return running_; }
    // The progress box while it is shown; null otherwise.
    HWND progress_box() const { return box_ && IsWindowVisible(box_) ? box_ : nullptr; }

    // Asks the job to stop (the progress box's Cancel); `done` still follows.
    void cancel();
    // Asks the job to stop, waits for it and delivers `done` before returning.
    void cancel_and_wait();

    void done_message();
    void tick();
    // Lets the progress box take its keys (Escape, Enter, Tab); true when it did.
    bool dialog_message(MSG* msg);

private:
    void finish();
    void close_box();

    HWND owner_ = nullptr;
    HWND box_ = nullptr;
    std::thread thread_;
    std::function<void(int)> done_;
    std::function<void(bool)> busy_changed_;
    bool running_ = false;
    bool cancel_asked_ = false;
    ULONGLONG started_ = 0;
    int rc_ = 0;
    std::atomic<int> progress_{0};
    std::atomic<bool> ended_{false};
};
