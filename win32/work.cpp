// work.cpp: long work on a worker thread, its delayed progress box, and
// asking the core to stop.
#include "work.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "messages.h"
#include "progress.h"
#include "text.h"

namespace {

// Work that ends sooner never shows a progress box.
constexpr ULONGLONG BOX_DELAY_MS = 500;
// How often the window reads the progress.
constexpr UINT POLL_MS = 100;

// The core's progress callback: may be called from any of the run's threads,
// so it only stores the fraction for the window's timer to pick up.
void store_progress(double fraction, void* context) {
    const int permille = fraction <= 0 ? 0 : fraction >= 1 ? PROGRESS_STEPS : int(fraction * PROGRESS_STEPS);
    static_cast<std::atomic<int>*>(context)->store(permille, std::memory_order_relaxed);
}

void put_text(std::vector<WORD>& t, const std::wstring& s) {
    for (wchar_t c : s) t.push_back(WORD(c));
    t.push_back(0);
}

void put_dword(std::vector<WORD>& t, DWORD v) {
    t.push_back(LOWORD(v));
    t.push_back(HIWORD(v));
}

void put_item(std::vector<WORD>& t, DWORD style, int x, int y, int w, int h, int id, const std::wstring& cls, WORD atom,
              const std::wstring& text) {
    if (t.size() % 2) t.push_back(0);
    put_dword(t, 0);
    put_dword(t, 0);
    put_dword(t, WS_CHILD | WS_VISIBLE | style);
    t.push_back(WORD(x));
    t.push_back(WORD(y));
    t.push_back(WORD(w));
    t.push_back(WORD(h));
    put_dword(t, DWORD(id));
    if (atom) {
        t.push_back(0xFFFF);
        t.push_back(atom);
    } else {
        put_text(t, cls);
    }
    put_text(t, text);
    t.push_back(0);
}

// The progress box: the label, the bar and Cancel, not modal.
std::vector<WORD> box_template(const std::wstring& label) {
    std::vector<WORD> t{1, 0xFFFF};
    put_dword(t, 0);
    put_dword(t, 0);
    put_dword(t, DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS | DS_CENTER | WS_POPUP | WS_CAPTION);
    t.push_back(3);
    t.push_back(0);
    t.push_back(0);
    t.push_back(200);
    t.push_back(62);
    t.push_back(0);
    t.push_back(0);
    put_text(t, wide(MSG_CAPTION));
    t.push_back(8);
    t.push_back(400);
    t.push_back(0);
    put_text(t, L"MS Shell Dlg");
    put_item(t, SS_LEFT | SS_NOPREFIX, 7, 7, 186, 9, PROGRESS_LABEL_ID, L"", 0x0082, label);
    put_item(t, 0, 7, 20, 186, 12, PROGRESS_BAR_ID, PROGRESS_CLASSW, 0, L"");
    put_item(t, WS_TABSTOP | BS_DEFPUSHBUTTON, 143, 40, 50, 14, IDCANCEL, L"", 0x0080, L"Cancel");
    return t;
}

INT_PTR CALLBACK box_proc(HWND box, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(box, DWLP_USER, lp);
            SendDlgItemMessageW(box, PROGRESS_BAR_ID, PBM_SETRANGE32, 0, PROGRESS_STEPS);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wp) == IDCANCEL) {
                reinterpret_cast<LongWork*>(GetWindowLongPtrW(box, DWLP_USER))->cancel();
                return TRUE;
            }
            break;
    }
    return FALSE;
}

}  // namespace

LongWork::~LongWork() {
    if (running_) {
        sims_request_stop();
        if (thread_.joinable()) thread_.join();
        sims_set_progress(nullptr, nullptr);
        sims_clear_stop();
        running_ = false;
    }
    close_box();
}

bool LongWork::start(HWND owner, const char* label, std::function<int()> job, std::function<void(int)> done) {
    if (running_) return false;
    running_ = true;
    cancel_asked_ = false;
    owner_ = owner;
    done_ = std::move(done);
    progress_.store(0);
    ended_.store(false);
    const std::vector<WORD> tmpl = box_template(wide(label));
    box_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), owner,
                                      box_proc, LPARAM(this));
    // The window stops reading the records before the job starts writing them.
    if (busy_changed_) busy_changed_(true);
    sims_clear_stop();
    sims_set_progress(store_progress, &progress_);
    started_ = GetTickCount64();
    SetTimer(owner, WORK_TIMER, POLL_MS, nullptr);
    thread_ = std::thread([this, job = std::move(job)] {
        rc_ = job();
        ended_.store(true);
        PostMessageW(owner_, WM_WORK_DONE, 0, 0);
    });
    return true;
}

void LongWork::cancel() {
    if (!running_ || cancel_asked_) return;
    cancel_asked_ = true;
    sims_request_stop();
    // No later progress brings the box back.
    if (box_) ShowWindow(box_, SW_HIDE);
}

void LongWork::cancel_and_wait() {
    if (!running_) return;
    cancel();
    if (thread_.joinable()) thread_.join();
    MSG msg;
    while (PeekMessageW(&msg, owner_, WM_WORK_DONE, WM_WORK_DONE, PM_REMOVE)) {
    }
    finish();
}

void LongWork::done_message() {
    if (!running_ || !ended_.load()) return;
    if (thread_.joinable()) thread_.join();
    finish();
}

// The box shows, and is fed, only once the delay has passed.
void LongWork::tick() {
    if (!running_ || cancel_asked_ || !box_) return;
    if (GetTickCount64() - started_ < BOX_DELAY_MS) return;
    SendDlgItemMessageW(box_, PROGRESS_BAR_ID, PBM_SETPOS, WPARAM(progress_.load(std::memory_order_relaxed)), 0);
    if (!IsWindowVisible(box_)) ShowWindow(box_, SW_SHOW);
}

bool LongWork::dialog_message(MSG* msg) { return box_ && IsDialogMessageW(box_, msg); }

void LongWork::close_box() {
    if (!box_) return;
    DestroyWindow(box_);
    box_ = nullptr;
}

void LongWork::finish() {
    running_ = false;
    KillTimer(owner_, WORK_TIMER);
    sims_set_progress(nullptr, nullptr);
    sims_clear_stop();
    close_box();
    std::function<void(int)> done = std::move(done_);
    done_ = nullptr;
    if (busy_changed_) busy_changed_(false);
    if (done) done(rc_);
}
