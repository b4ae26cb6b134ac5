// user.h: a scripted user for the desktop program's modal boxes. A 15 ms
// timer keeps firing inside every modal loop (a form, a message box, a
// chooser); each tick finds the box on top, the one enabled dialog of the
// thread, and hands it to the next step of the script. A watchdog ends a box
// that no step takes, so a broken flow fails instead of hanging.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// What a message box showed.
struct SeenBox {
    std::wstring caption;
    std::wstring text;
};

class ScriptedUser {
public:
    // A step gets the box on top and returns true once it is done with it
    // (false to be given the next tick again, e.g. to wait for progress).
    using Step = std::function<bool(HWND box)>;

    ScriptedUser();
    ~ScriptedUser();

    // Appends a step; `progress` steps are given the progress box, the others
    // only modal boxes.
    ScriptedUser& then(const std::string& what, Step step, bool progress = false);

    // Answers a message box with `button` (IDOK, IDYES, IDNO, IDCANCEL),
    // noting what it showed.
    ScriptedUser& answer(int button);
    // Fills the form whose caption is `caption` through `fill`, then presses `button`.
    ScriptedUser& form(const std::wstring& caption, std::function<void(HWND)> fill, int button);

    // Runs `action` (a command), lets any work it started end, and gives the
    // boxes time to come; fails the test for each step left over.
    void play(const std::function<void()>& action);

    const std::vector<SeenBox>& seen() const { return seen_; }
    // The names of the steps taken, in order.
    const std::vector<std::string>& taken() const { return taken_; }

private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD);
    void on_tick();

    struct Entry {
        std::string what;
        Step step;
        bool progress;
    };
    std::vector<Entry> steps_;
    std::vector<SeenBox> seen_;
    std::vector<std::string> taken_;
    UINT_PTR timer_ = 0;
    bool in_step_ = false;
    ULONGLONG last_ = 0;
};

// Helpers for steps.
std::wstring box_text(HWND box);                                // the texts of a message box's static controls
void set_field(HWND dialog, int id, const std::wstring& text);  // as typed: marked modified
void set_check(HWND dialog, int id, bool on);
void press(HWND dialog, int id);
std::wstring field(HWND dialog, int id);
