// progress.cpp: the progress callback and the stop flag, and the engine's
// side of them: the span of the whole work that the current piece covers.
#include "progress.h"

#include <atomic>
#include <mutex>

#include "sim_internal.h"

namespace {

// A signal handler may set the flag: it must need no lock.
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<bool> stop_flag{false};

ProgressFn progress_fn = nullptr;
void* progress_context = nullptr;

// Reports are serialised, and only a fraction above the last one is passed on.
std::mutex report_lock;
double last_reported = 0;
ProgressSpan current_span = {0, 1};
int depth = 0;  // pieces of work under way, nested (a batch's runs, say)

}  // namespace

void sims_set_progress(ProgressFn fn, void* context) {
    progress_fn = fn;
    progress_context = context;
}

void sims_request_stop() { stop_flag.store(true, std::memory_order_relaxed); }
void sims_clear_stop() { stop_flag.store(false, std::memory_order_relaxed); }
bool sims_stop_requested() { return stop_flag.load(std::memory_order_relaxed); }

void progress_begin() {
    if (depth++ == 0) {
        std::lock_guard<std::mutex> lock(report_lock);
        last_reported = 0;
        current_span = {0, 1};
    }
}

void progress_end(bool completed) {
    if (--depth == 0 && completed) progress_report_whole(1.0);
}

ProgressSpan progress_narrow(double from, double to) {
    const ProgressSpan outer = current_span;
    current_span = {outer.from + from * outer.size, (to - from) * outer.size};
    return outer;
}

void progress_restore(ProgressSpan outer) { current_span = outer; }

void progress_report(double fraction) {
    if (!progress_fn) return;
    progress_report_whole(current_span.from + fraction * current_span.size);
}

void progress_report_whole(double fraction) {
    if (!progress_fn) return;
    if (fraction > 1) fraction = 1;
    std::lock_guard<std::mutex> lock(report_lock);
    if (fraction <= last_reported) return;
    last_reported = fraction;
    progress_fn(fraction, progress_context);
}
