// user.cpp: the scripted user of the desktop program's tests.
#include "user.h"

#include <gtest/gtest.h>

#include "app.h"
#include "text.h"

namespace {

// SetTimer passes its callback no pointer of the caller's, so the constructor puts the live user
// here and tick forwards to it. A user made later takes the ticks over from one still in scope,
// which lets a test declare several in a row.
ScriptedUser* current = nullptr;
// A box that no step takes for this long is closed and the test fails.
constexpr ULONGLONG WATCHDOG_MS = 20000;
// How long boxes that follow a command (a dropped file's, say) are waited for.
constexpr ULONGLONG GRACE_MS = 50;

struct Found {
    HWND modal = nullptr;
    HWND progress = nullptr;
};

// Keeps the first match of each kind and returns TRUE throughout, so that one pass can find both.
// L"#32770" is the system's dialog class; a modal box disables its owner, so the enabled test
// leaves out a form that has a message box over it.
BOOL CALLBACK find_box(HWND hwnd, LPARAM lp) {
    auto* found = reinterpret_cast<Found*>(lp);
    wchar_t cls[16] = L"";
    GetClassNameW(hwnd, cls, 16);
    if (std::wstring(cls) != L"#32770" || !IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) return TRUE;
    if (hwnd == app_progress_box()) {
        if (!found->progress) found->progress = hwnd;
    } else if (!found->modal) {
        found->modal = hwnd;
    }
    return TRUE;
}

BOOL CALLBACK collect_static(HWND hwnd, LPARAM lp) {
    wchar_t cls[16] = L"";
    GetClassNameW(hwnd, cls, 16);
    if (std::wstring(cls) == L"Static") {
        const std::wstring t = window_text(hwnd);
        auto* out = reinterpret_cast<std::wstring*>(lp);
        if (!t.empty()) *out += (out->empty() ? L"" : L"\n") + t;
    }
    return TRUE;
}

}  // namespace

std::wstring box_text(HWND box) {
    std::wstring text;
    EnumChildWindows(box, collect_static, LPARAM(&text));
    return text;
}

void set_field(HWND dialog, int id, const std::wstring& text) {
    SetDlgItemTextW(dialog, id, text.c_str());
    // Text set by code does not count as an edit by the user, so the flag is raised by hand, after
    // the text.
    SendDlgItemMessageW(dialog, id, EM_SETMODIFY, TRUE, 0);
}

void set_check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

// Posted, so that whatever the button opens runs in the box's own loop, where
// the next steps can answer it.
void press(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
}

std::wstring field(HWND dialog, int id) { return window_text(GetDlgItem(dialog, id)); }

ScriptedUser::ScriptedUser() {
    current = this;
    last_ = GetTickCount64();
    // With no window, the timer's messages go to the thread's queue, and whichever loop is running
    // dispatches them to tick. The id passed is ignored, so the returned one is kept for
    // KillTimer.
    timer_ = SetTimer(nullptr, 0, 15, tick);
}

ScriptedUser::~ScriptedUser() {
    KillTimer(nullptr, timer_);
    current = nullptr;
}

ScriptedUser& ScriptedUser::then(const std::string& what, Step step, bool progress) {
    steps_.push_back({what, std::move(step), progress});
    return *this;
}

ScriptedUser& ScriptedUser::answer(int button) {
    return then("answer " + std::to_string(button), [this, button](HWND box) {
        // Noted before the press, while the box still exists to be read.
        seen_.push_back({window_text(box), box_text(box)});
        EXPECT_NE(GetDlgItem(box, button), nullptr) << "the box has no button " << button;
        press(box, button);
        return true;
    });
}

ScriptedUser& ScriptedUser::form(const std::wstring& caption, std::function<void(HWND)> fill, int button) {
    return then("form " + utf8(caption), [caption, fill, button](HWND box) {
        // A wrong caption fails the test but still fills and presses, so the script goes on.
        EXPECT_EQ(window_text(box), caption);
        if (fill) fill(box);
        press(box, button);
        return true;
    });
}

void CALLBACK ScriptedUser::tick(HWND, UINT, UINT_PTR, DWORD) {
    if (current) current->on_tick();
}

void ScriptedUser::on_tick() {
    // A step may itself run a message loop, in which the timer fires again; without this the same
    // step would start twice.
    if (in_step_) return;
    Found found;
    EnumThreadWindows(GetCurrentThreadId(), find_box, LPARAM(&found));
    const bool wants_progress = !steps_.empty() && steps_.front().progress;
    HWND box = wants_progress ? found.progress : found.modal;
    if (!box) return;
    // With an empty script a box is closed at once. Otherwise the time counts from the last step
    // taken, so a step that keeps returning false runs into the watchdog too.
    if (steps_.empty() || GetTickCount64() - last_ > WATCHDOG_MS) {
        ADD_FAILURE() << "a box no step takes: \"" << utf8(window_text(box)) << "\": " << utf8(box_text(box));
        seen_.push_back({window_text(box), box_text(box)});
        EndDialog(box, IDCANCEL);
        last_ = GetTickCount64();
        return;
    }
    in_step_ = true;
    // A copy, so the step's captures stay alive whatever happens to the list while it runs.
    Entry entry = steps_.front();
    const bool done = entry.step(box);
    in_step_ = false;
    if (done) {
        taken_.push_back(entry.what);
        steps_.erase(steps_.begin());
        last_ = GetTickCount64();
    }
}

// Modal boxes opened by the action run their loops inside action(), where ticks already take
// steps; the loop below serves what comes after it. Steps left over are reported and cleared, so
// the same user can play again.
void ScriptedUser::play(const std::function<void()>& action) {
    last_ = GetTickCount64();
    action();
    app_wait_for_work();
    // Boxes that follow the work come within the loop below.
    const ULONGLONG until = GetTickCount64() + GRACE_MS;
    MSG msg;
    while (GetTickCount64() < until || (!steps_.empty() && GetTickCount64() - last_ < WATCHDOG_MS)) {
        // Once the work has ended no progress box will come, so waiting out the watchdog would
        // gain nothing.
        if (!steps_.empty() && steps_.front().progress && !app_busy()) break;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (app_translate(&msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (steps_.empty() && GetTickCount64() >= until) break;
        Sleep(5);
    }
    for (const Entry& e : steps_) ADD_FAILURE() << "step not taken: " << e.what;
    steps_.clear();
}
