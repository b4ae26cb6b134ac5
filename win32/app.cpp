// app.cpp: the main window, its menus and the commands behind them.
#include "app.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <cstring>
#include <memory>

#include "Simulation.h"
#include "commands.h"
#include "crt.h"
#include "files.h"
#include "forms.h"
#include "labels.h"
#include "messages.h"
#include "params.h"
#include "resource.h"
#include "saveres.h"
#include "state.h"
#include "text.h"
#include "wforms.h"
#include "work.h"

namespace {

// Ties the Windows messages of one main window to the plan's records and the engine. Menu picks
// and accelerators reach window_proc(), which passes the id to app_command(). That calls the
// command functions with a WindowFrontEnd, through which they come back here for boxes, forms and
// long work. Runs and batches go to the shared LongWork, whose timer and done messages also arrive
// in window_proc(). Painting and tooltips both read app_drawing(), so they agree on what is on
// screen. A change to the results sets SimRun first and then calls repaint_results().
constexpr const wchar_t* CLASS_NAME = L"Kestrovanda for Windows";
// The window is 544 pixels wide and 725 high, frame, title and menu bar included.
constexpr int OUTER_W = 544, OUTER_H = 725;
// Posted after a file was dropped, so the drop ends before the plan opens.
constexpr UINT WM_OPEN_DROPPED = WM_APP + 2;
// The separator the recent plans put above "E&xit".
constexpr UINT RECENT_SEPARATOR = CMD_RECENT_LAST + 1;
// The help document, looked for in the current folder, then beside the program.
constexpr const wchar_t* HELP_FILE = L"Zelvaron Help.pdf";

// Set at the start of WM_CREATE, before CreateWindowExW returns, and null again from WM_DESTROY
// on; a null value tells app_command() and app_translate() that the window is gone.
HWND main_window = nullptr;
// Loaded once, along with the window class, and kept for any later window.
HACCEL accelerators = nullptr;
// Null when the tooltip could not be created; WM_MOUSEMOVE then skips all tooltip work.
HWND results_tip = nullptr;
LongWork work;
// Counts requests, not paints: Windows may merge several into one WM_PAINT.
int repaints = 0;
// While work is under way the area keeps showing what it showed before.
bool frozen = false;
// A copy of the drawing, so that neither a repaint nor a mouse move reads the records while a job
// is changing them.
std::vector<DrawOp> frozen_ops;
// The mode last found under the pointer, -1 until the first mouse move. WM_NOTIFY takes the tip's
// text from it.
int tip_mode = -1;
// The tooltip is handed a pointer into this string, so it has to outlive the notification and
// cannot be a local.
std::wstring tip_text;
// Carries a path from WM_DROPFILES to WM_OPEN_DROPPED; empty means nothing is waiting. A second
// drop before the first is opened replaces it.
std::wstring dropped;

// A COLORREF keeps red in its low byte, so the bytes change places: 0x112233 becomes 0x332211.
COLORREF colour(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Commands that touch none of the records work under way reads or writes.
bool usable_while_working(int id) { return id == CMD_EXIT || id == CMD_HELP || id == CMD_ABOUT; }

// A run or batch returns 2 when cancelled: every record is then as it was,
// and the user who cancelled needs no message.
bool cancelled(int rc) { return rc == 2; }

// For code that has no front end at hand, such as the completion callbacks, which run when the
// command's WindowFrontEnd may be gone.
void tell(const std::string& text) { msg_tell(main_window, text); }

// A changed plan named "a.ini" shows as "a.ini*", a dash and the program's caption. The title is
// built from the state at the time of the call, so it has to be called again after anything that
// renames, changes or saves the plan.
void update_title() {
    std::wstring title = wide_acp(plan_name());
    if (plan_changed) title += L"*";
    title += L" \u2014 ";
    title += wide(MSG_CAPTION);
    SetWindowTextW(main_window, title.c_str());
}

// Only marks the window for painting. TRUE has the background erased too; without it, old text
// would stay visible where the new drawing puts nothing.
void repaint_results() {
    ++repaints;
    InvalidateRect(main_window, nullptr, TRUE);
}

// A run that failed: the fixed message and, in the same box, the engine's reason.
void tell_failed_run(const char* message) {
    // The engine's text is in the ANSI code page while the boxes take UTF-8, hence the two
    // conversions.
    const std::string why = utf8(wide_acp(crt_last_error()));
    tell(why.empty() ? std::string(message) : std::string(message) + "\n\n" + why);
}

// The engine and the file writers report file errors on the standard error
// stream, which a desktop user never sees: show the last one as well.
void show_last_file_error() {
    // start_work() cleared the text before the job, so what is found here was left since then.
    if (*crt_last_error()) tell(utf8(wide_acp(crt_last_error())));
}

// The old error text is cleared before the job starts; otherwise a failed run could be explained
// by the reason of an earlier one.
void start_work(const char* label, std::function<int()> job, std::function<void(int)> done) {
    crt_clear_error();
    work.start(main_window, label, std::move(job), std::move(done));
}

// While work is under way the records belong to it: the area keeps showing
// what it showed before, and the commands that would touch them are disabled.
void set_working(bool working) {
    if (working) {
        // The copy has to be made before the job touches the records, so this must be called with
        // true ahead of the job's first write.
        frozen_ops = results_drawing();
        frozen = true;
    } else {
        frozen = false;
        frozen_ops.clear();
    }
    HMENU bar = GetMenu(main_window);
    const int menus = GetMenuItemCount(bar);
    // Covers the items of each top menu, one level deep. A top item without a sub-menu gives a
    // null menu and a count of -1, so the inner loop does nothing.
    for (int m = 0; m < menus; ++m) {
        HMENU menu = GetSubMenu(bar, m);
        const int items = GetMenuItemCount(menu);
        for (int i = 0; i < items; ++i) {
            // GetMenuItemID gives -1 for an item that opens a sub-menu, which has no id and must
            // be addressed by position, and 0 for a plain separator.
            const UINT id = GetMenuItemID(menu, i);
            if (id == UINT(-1)) {
                // "Open &Example", a sub-menu.
                EnableMenuItem(menu, UINT(i), MF_BYPOSITION | (working ? MF_GRAYED : MF_ENABLED));
            } else if (id != 0 && !usable_while_working(int(id))) {
                EnableMenuItem(menu, id, MF_BYCOMMAND | (working ? MF_GRAYED : MF_ENABLED));
            }
        }
    }
    // Windows does not redraw the bar by itself when its menus change.
    DrawMenuBar(main_window);
    // WM_SETCURSOR comes only once the mouse moves, so the cursor is also changed here at once.
    SetCursor(LoadCursorW(nullptr, working ? IDC_APPSTARTING : IDC_ARROW));
}

// Lets the command functions reach the user without knowing about windows. It holds no data and
// works on main_window, so each caller can make its own on the stack.
class WindowFrontEnd : public FrontEnd {
public:
    void tell(const std::string& text) override { msg_tell(main_window, text); }
    bool ask(const std::string& text) override { return msg_ask(main_window, text); }
    Answer ask_cancel(const std::string& text) override { return msg_ask_cancel(main_window, text); }
    int show_form(FormId form) override;
    void run_long(const char* label, std::function<int()> job, std::function<void(int)> done) override {
        start_work(label, std::move(job), std::move(done));
    }
    void repaint() override { repaint_results(); }
    // An empty srcfile marks an untitled plan, which has to be given a name first. False means
    // that nothing was saved, by the user's choice or because writing failed; the functions called
    // have told the user of a failure.
    bool save_plan() override {
        return srcfile[0] != '\0' ? save_source_file(main_window, srcfile) : save_as_dialog(main_window);
    }
};

// The return value is 0 whether or not anything was stored; the values reach the records through
// the ok hook.
int data_form_show() {
    FormHooks hooks;
    hooks.flags = Perror;
    hooks.init = [](HWND dialog) {
        for (int id : data_form_greyed()) EnableWindow(GetDlgItem(dialog, id), FALSE);
    };
    hooks.ok = [](HWND, const FormValues& values) {
        // The values are captured by reference, so the store has to run before the hook returns.
        store_noting_changes([&values] { data_form_store(values); });
        return true;
    };
    run_form(main_window, data_form(), hooks);
    return 0;
}

// batch_form_open() is called ahead of run_form(), so that its work is done by the time the init
// hook reads the rows.
int batch_form_show() {
    const FormTable& form = batch_form();
    batch_form_open();
    FormHooks hooks;
    hooks.flags = Berror;
    // Categories count from 1 and the form's switches from 0: category 3 names switches[2].
    hooks.init = [&form](HWND dialog) {
        // Both id arrays are indexed by the same row number, 0 to 4, so a new row needs an entry
        // in each.
        for (int r = 0; r < 5; ++r) {
            SetDlgItemTextW(dialog, BATCH_AGE_IDS[r], wide(batch_row_age(r)).c_str());
            SetDlgItemTextW(dialog, BATCH_YEAR_IDS[r], wide(batch_row_year(r)).c_str());
        }
        // The categories by the names the plan gives them.
        for (int c = 1; c <= 3; ++c)
            SetDlgItemTextW(dialog, form.switches[size_t(c - 1)].id,
                            (L"Apply to " + wide_acp(category_name(c))).c_str());
    };
    hooks.ok = [](HWND, const FormValues& values) {
        store_noting_changes([&values] { batch_form_store(values); });
        return true;
    };
    run_form(main_window, form, hooks);
    return 0;
}

// Unlike the data and batch forms, this one reports the outcome: 1 once the ok hook has stored the
// values, otherwise 0.
int strategies_form_show() {
    strategies_form_open();
    FormHooks hooks;
    hooks.flags = Perror;
    // A list in error is told in red above the rates.
    hooks.red_texts = {STRATEGY_NOTE_ID};
    hooks.init = [](HWND dialog) { SetDlgItemTextW(dialog, STRATEGY_NOTE_ID, wide(strategies_form_note()).c_str()); };
    // The ok hook writes to this local by reference, which works because run_form() is called
    // before the function ends.
    int stored = 0;
    hooks.ok = [&stored](HWND, const FormValues& values) {
        store_noting_changes([&values] { strategies_form_store(values); });
        stored = 1;
        return true;
    };
    run_form(main_window, strategies_form(), hooks);
    return stored;
}

// not_yet("Solve") tells: "Solve" is not yet in this version of the program.
void not_yet(const char* what) { tell(fill_in(MSG_NOT_YET, {what})); }

// The commands get back what the form returned; a form not available yet tells the user so and
// counts as 0.
int WindowFrontEnd::show_form(FormId form) {
    switch (form) {
        case FormId::DataInput:
            return data_form_show();
        case FormId::Batch:
            return batch_form_show();
        case FormId::Strategies:
            return strategies_form_show();
        case FormId::Returns:
            not_yet("Market Returns");
            return 0;
        case FormId::Flows:
            not_yet("Cash Flows");
            return 0;
        case FormId::SaveResults:
            return save_results_form(main_window, false);
        case FormId::SaveBatchResults:
            return save_results_form(main_window, true);
        case FormId::Solve:
            not_yet("Solve");
            return 0;
    }
    // Reached only by a value outside the cases above, since each of them returns.
    return 0;
}

// Asks about unsaved changes where needed. On false the caller must stop and leave the plan as it
// is.
bool settled() {
    WindowFrontEnd fe;
    return changes_settled(fe);
}

// The name of the example plan `i` (its string resource), "" past the last.
std::wstring example_name(int i) {
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource itself and returns its
    // length. That text need not end in a null, so the string is built from the length.
    const int n =
        LoadStringW(GetModuleHandleW(nullptr), UINT(CMD_EXAMPLE_FIRST + i), reinterpret_cast<wchar_t*>(&text), 0);
    return n > 0 && text ? std::wstring(text, size_t(n)) : std::wstring();
}

// File > Open Example: one item for each example plan the program carries.
void fill_examples(HMENU bar) {
    // The File menu is found by position, so it has to stay first on the bar.
    HMENU file = GetSubMenu(bar, 0);
    // The last sub-menu in File is taken, so another one placed below it would receive the
    // examples instead.
    HMENU examples = nullptr;
    for (int i = 0; i < GetMenuItemCount(file); ++i)
        if (HMENU sub = GetSubMenu(file, i)) examples = sub;
    if (!examples) return;
    // The item with this id only holds the sub-menu's place until the real names are added.
    DeleteMenu(examples, CMD_EXAMPLES, MF_BYCOMMAND);
    // Example names must have consecutive string ids, as the first gap ends the list. The item id
    // equals the string id, so app_command() gets the index back by subtracting CMD_EXAMPLE_FIRST.
    for (int i = 0;; ++i) {
        const std::wstring name = example_name(i);
        if (name.empty()) break;
        AppendMenuW(examples, MF_STRING, UINT_PTR(CMD_EXAMPLE_FIRST + i), name.c_str());
    }
}

// The recent plans above "E&xit", after a separator of their own.
void refresh_recent() {
    HMENU file = GetSubMenu(GetMenu(main_window), 0);
    if (!file) return;
    // The range includes the separator's id. Deleting an id that is not in the menu merely fails,
    // so this can be repeated at will.
    for (UINT id = CMD_RECENT_FIRST; id <= RECENT_SEPARATOR; ++id) DeleteMenu(file, id, MF_BYCOMMAND);
    const std::vector<std::wstring> plans = recent_plans();
    if (plans.empty()) return;
    // Before "E&xit", that is after the separator above it.
    int at = GetMenuItemCount(file) - 1;
    // If no "E&xit" is found, the position falls back to that of the last item.
    for (int i = 0; i < GetMenuItemCount(file); ++i)
        if (GetMenuItemID(file, i) == CMD_EXIT) at = i;
    for (size_t i = 0; i < plans.size(); ++i) {
        // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
        // text.
        std::wstring name = plans[i].substr(plans[i].find_last_of(L"\\/") + 1);
        // The number is the item's access key. In the name an ampersand is doubled so that it
        // shows as one: "R&D.ini" in first place becomes "&1 R&&D.ini".
        std::wstring shown = L"&" + std::to_wstring(i + 1) + L" ";
        for (wchar_t c : name) shown += c == L'&' ? std::wstring(L"&&") : std::wstring(1, c);
        InsertMenuW(file, UINT(at++), MF_BYPOSITION | MF_STRING, CMD_RECENT_FIRST + i, shown.c_str());
    }
    InsertMenuW(file, UINT(at), MF_BYPOSITION | MF_SEPARATOR, RECENT_SEPARATOR, nullptr);
    // New items start out enabled, and app_command() refreshes this list right after starting a
    // run, so they have to be greyed here again.
    if (work.busy())
        for (size_t i = 0; i < plans.size(); ++i) EnableMenuItem(file, UINT(CMD_RECENT_FIRST + i), MF_GRAYED);
}

void open_recent(int index) {
    // The list is read afresh and may be shorter than when the menu was filled, so the index is
    // checked against it.
    const std::vector<std::wstring> plans = recent_plans();
    if (index >= int(plans.size())) return;
    const std::wstring path = plans[size_t(index)];
    const DWORD a = GetFileAttributesW(path.c_str());
    // A plan that is gone, or whose path is now a folder, is taken off the list before the user is
    // told.
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) {
        recent_plans_remove(path);
        refresh_recent();
        tell(fill_in(MSG_RECENT_GONE, {utf8(path)}));
        return;
    }
    app_open_plan(path);
}

// An example plan, read from the program's own copy as an untitled plan: a
// save asks for a name, so no shipped file is ever written.
void open_example(int index) {
    const std::wstring name = example_name(index);
    // Unsaved changes are settled before the temporary copy is made, so a cancelled question
    // leaves nothing to tidy up.
    if (name.empty() || !settled()) return;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // The string with the name and the resource with the contents share one number.
    HRSRC res = FindResourceW(instance, MAKEINTRESOURCEW(CMD_EXAMPLE_FIRST + index), MAKEINTRESOURCEW(RT_EXAMPLE_PLAN));
    HGLOBAL data = res ? LoadResource(instance, res) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    const DWORD size = res ? SizeofResource(instance, res) : 0;
    wchar_t temp[MAX_PATH];
    // GetTempPathW returns the size it needs when the buffer is too small, so n < MAX_PATH means
    // the text is complete. It ends in a backslash, so the folder name is added directly.
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    std::wstring folder = n > 0 && n < MAX_PATH ? std::wstring(temp) : std::wstring();
    // The process id keeps two running programs from using the same copy.
    folder += L"kestrovanda-example-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring copy = folder + L"\\" + name;
    bool written = false;
    // A folder that already exists, perhaps left by an earlier example, is used again.
    if (bytes && (CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)) {
        HANDLE h = CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            DWORD done = 0;
            // A short write counts as a failure, so half a plan is not read.
            written = WriteFile(h, bytes, size, &done, nullptr) && done == size;
            // The file was opened without sharing, so it has to be closed before open_plan_file()
            // can read it.
            CloseHandle(h);
        }
    }
    if (!written) {
        tell(fill_in(MSG_EXAMPLE_FAILED, {utf8(name)}));
    } else if (open_plan_file(main_window, copy, false)) {
        // Not a recent plan, and no file's plan: the copy is gone once read.
        srcfile[0] = '\0';
    }
    // The file goes first, because RemoveDirectoryW takes only an empty folder. Both calls also
    // tidy up after a failed attempt.
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
    SimRun = 0;
    repaint_results();
}

// The guide in the current folder, else beside the program. Whatever
// happens, the user sees either the guide or a message saying why not.
void show_help() {
    std::vector<std::wstring> folders;
    wchar_t buf[MAX_PATH * 4];
    // GetCurrentDirectoryW returns the needed size when the buffer is too small and
    // GetModuleFileNameW returns the buffer's size when it cuts the path, so n < size rejects
    // both.
    DWORD n = GetCurrentDirectoryW(DWORD(std::size(buf)), buf);
    if (n > 0 && n < std::size(buf)) folders.emplace_back(buf, n);
    n = GetModuleFileNameW(nullptr, buf, DWORD(std::size(buf)));
    if (n > 0 && n < std::size(buf)) {
        std::wstring exe(buf, n);
        std::wstring beside = exe.substr(0, exe.find_last_of(L"\\/"));
        // Case is ignored, so one folder is not searched and listed twice when the program is
        // started from its own folder.
        if (folders.empty() || CompareStringOrdinal(beside.c_str(), -1, folders[0].c_str(), -1, TRUE) != CSTR_EQUAL)
            folders.push_back(beside);
    }
    for (const std::wstring& folder : folders) {
        std::wstring file = folder;
        // A drive's root, such as "C:\", already ends in a backslash.
        if (!file.empty() && file.back() != L'\\') file += L'\\';
        file += HELP_FILE;
        const DWORD a = GetFileAttributesW(file.c_str());
        if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) continue;
        // ShellExecuteW reports success by a value above 32. The search ends at the first guide
        // found, opened or not, so the user gets one message at most.
        const INT_PTR rc = INT_PTR(ShellExecuteW(main_window, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        if (rc <= 32) tell(fill_in(MSG_GUIDE_NOT_OPENED, {utf8(file)}));
        return;
    }
    std::string shown;
    for (const std::wstring& folder : folders) shown += (shown.empty() ? "" : "\n") + utf8(folder);
    tell(fill_in(MSG_GUIDE_NOT_FOUND, {utf8(HELP_FILE), shown}));
}

void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    // BeginPaint also marks the area as painted; without it Windows would keep sending WM_PAINT.
    // EndPaint has to follow.
    HDC dc = BeginPaint(hwnd, &ps);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, colour(RGB_TEXT_BACK));
    // Drawn in list order, so later entries cover earlier ones. Lines use the device context's
    // default black pen; op.rgb applies to text alone.
    for (const DrawOp& op : app_drawing()) {
        if (op.kind == DrawOp::Text) {
            SetTextColor(dc, colour(op.rgb));
            const std::wstring text = wide_acp(op.text);
            TextOutW(dc, op.x, op.y, text.c_str(), int(text.size()));
        } else if (op.x != op.x2 || op.y != op.y2) {
            int x2, y2;
            line_last_pixel(op, &x2, &y2);
            MoveToEx(dc, op.x, op.y, nullptr);
            // LineTo leaves out its end point: along a row or a column that is
            // the last pixel short of the end; a slanted line keeps its end.
            if (op.x == op.x2 || op.y == op.y2) {
                LineTo(dc, op.x2, op.y2);
            } else {
                // The slanted line's last pixel is set by hand, in the black of the default pen.
                LineTo(dc, x2, y2);
                SetPixel(dc, x2, y2, RGB(0, 0, 0));
            }
        }
    }
    EndPaint(hwnd, &ps);
}

int mode_under(int x, int y) {
    // Neither this device context nor the one in paint() has a font selected, so measured widths
    // match the drawn text. A font chosen there must be chosen here too.
    HDC dc = GetDC(main_window);
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    const int mode = mode_at(
        app_drawing(), x, y,
        [dc](const std::string& text) {
            const std::wstring w = wide_acp(text);
            SIZE size = {};
            GetTextExtentPoint32W(dc, w.c_str(), int(w.size()), &size);
            return int(size.cx);
        },
        int(tm.tmHeight));
    // Released after mode_at() returns, because the measuring callback uses it.
    ReleaseDC(main_window, dc);
    return mode;
}

void create_results_tip(HWND hwnd) {
    results_tip =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!results_tip) return;
    // Besides limiting the width to 400 pixels, this message lets the tip break into several
    // lines.
    SendMessageW(results_tip, TTM_SETMAXTIPWIDTH, 0, 400);
    TOOLINFOW ti = {};
    ti.cbSize = sizeof ti;
    // The whole window is one tool, and the text callback below makes the tooltip ask for its text
    // through WM_NOTIFY. It does not watch the mouse itself, so WM_MOUSEMOVE relays to it.
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = hwnd;
    ti.uId = UINT_PTR(hwnd);
    ti.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(results_tip, TTM_ADDTOOLW, 0, LPARAM(&ti));
}

// Cases that return have dealt with the message; those that break leave it to DefWindowProcW.
LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: {
            // Comes first because the steps below work through main_window. The menu must be
            // attached before refresh_recent(), which looks it up from the window, and
            // init_params() must precede the title, which names the plan.
            main_window = hwnd;
            init_params();
            HMENU bar = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MENU));
            fill_examples(bar);
            SetMenu(hwnd, bar);
            DragAcceptFiles(hwnd, TRUE);
            create_results_tip(hwnd);
            work.set_busy_changed(set_working);
            refresh_recent();
            update_title();
            return 0;
        }
        case WM_PAINT:
            paint(hwnd);
            return 0;
        case WM_COMMAND:
            app_command(LOWORD(wp));
            return 0;
        case WM_TIMER:
            if (wp == WORK_TIMER) work.tick();
            return 0;
        case WM_WORK_DONE:
            // Being a window message, this is handled on the window's thread.
            work.done_message();
            return 0;
        case WM_SETCURSOR:
            // Limited to the client area, so menus and borders keep their own cursors. TRUE stops
            // Windows from setting the class cursor afterwards.
            if (work.busy() && LOWORD(lp) == HTCLIENT) {
                SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
                return TRUE;
            }
            break;
        case WM_MOUSEMOVE: {
            if (results_tip) {
                MSG relay = {hwnd, msg, wp, lp, 0, {}};
                SendMessageW(results_tip, TTM_RELAYEVENT, 0, LPARAM(&relay));
                const int mode = mode_under(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
                // For the tooltip, moving between lines stays within one tool, so it would keep
                // the old text. Taking it down makes it ask again, by which time tip_mode is
                // already the new one.
                if (mode != tip_mode) {
                    tip_mode = mode;
                    SendMessageW(results_tip, TTM_POP, 0, 0);
                }
            }
            return 0;
        }
        case WM_NOTIFY: {
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            if (hdr->hwndFrom == results_tip && hdr->code == TTN_GETDISPINFOW) {
                auto* info = reinterpret_cast<NMTTDISPINFOW*>(lp);
                tip_text = wide(mode_meaning(tip_mode));
                info->lpszText = tip_text.data();
                return 0;
            }
            break;
        }
        case WM_DROPFILES: {
            HDROP drop = HDROP(wp);
            // This index asks for the number of files. A drop of several files, or one made during
            // work, is ignored.
            const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            if (count == 1 && !work.busy()) {
                // Without a buffer the call returns the length less the terminator, so n + 1
                // characters are reserved and the extra one is cut off afterwards.
                const UINT n = DragQueryFileW(drop, 0, nullptr, 0);
                std::wstring path(n + 1, L'\0');
                DragQueryFileW(drop, 0, path.data(), n + 1);
                path.resize(n);
                const DWORD a = GetFileAttributesW(path.c_str());
                if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY)) {
                    dropped = path;
                    PostMessageW(hwnd, WM_OPEN_DROPPED, 0, 0);
                }
            }
            // Frees the drop's memory on every path, so the file name must have been copied by
            // now.
            DragFinish(drop);
            return 0;
        }
        case WM_OPEN_DROPPED:
            if (!dropped.empty()) {
                // Emptied before opening, since the questions asked there let other messages
                // through and a second WM_OPEN_DROPPED would open the plan again.
                const std::wstring path = dropped;
                dropped.clear();
                app_open_plan(path);
            }
            return 0;
        case WM_CLOSE:
            // Work under way is cancelled first; then unsaved changes are asked about.
            work.cancel_and_wait();
            // Refusing here keeps the window open, but the work has already been cancelled.
            if (!settled()) return 0;
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            if (results_tip) DestroyWindow(results_tip);
            results_tip = nullptr;
            main_window = nullptr;
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

HWND app_create_window(HINSTANCE instance, int show) {
    // A class can be registered once per process, so later windows use the same one. A failed
    // registration leaves this false and the next call tries again.
    static bool registered = false;
    if (!registered) {
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&icc);
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = window_proc;
        wc.hInstance = instance;
        wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_PROGRAM));
        wc.hIconSm = HICON(LoadImageW(instance, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
        if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // This brush is what an erasing repaint fills the window with.
        wc.hbrBackground = CreateSolidBrush(colour(RGB_WINDOW_BACK));
        wc.lpszClassName = CLASS_NAME;
        if (!RegisterClassExW(&wc)) return nullptr;
        registered = true;
        accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_ACCEL));
    }
    // WM_CREATE is handled inside this call, so the menu, the tooltip and the plan's defaults are
    // in place when it returns.
    HWND hwnd = CreateWindowExW(WS_EX_ACCEPTFILES, CLASS_NAME, wide(MSG_CAPTION).c_str(), WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, OUTER_W, OUTER_H, nullptr, nullptr, instance, nullptr);
    if (!hwnd) return nullptr;
    update_title();
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    return hwnd;
}

bool app_translate(MSG* msg) {
    // The progress box is offered the message first, so its keys are not taken for accelerators of
    // the main window.
    if (work.dialog_message(msg)) return true;
    return main_window && accelerators && TranslateAcceleratorW(main_window, accelerators, msg);
}

int app_run(HINSTANCE instance, int show, const std::wstring& plan) {
    if (!app_create_window(instance, show)) return 0;
    if (!plan.empty()) app_open_plan(plan);
    MSG msg;
    // Ends on WM_QUIT, which gives 0, and on an error, which gives -1.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (app_translate(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // Runs after the last message, when no further command can start.
    sims_done();
    return int(msg.wParam);
}

bool app_open_plan(const std::wstring& path) {
    // Work is tested first, so the user is not asked about changes when the plan could not be
    // opened anyway.
    if (work.busy() || !settled()) return false;
    const bool read = open_plan_file(main_window, path);
    // As after "&Open Source Data": the display is cleared whatever happened.
    SimRun = 0;
    repaint_results();
    refresh_recent();
    update_title();
    return read;
}

void app_command(int id) {
    // Greyed items stop the menu; this check also covers callers that pass an id directly.
    if (work.busy() && !usable_while_working(id)) return;
    WindowFrontEnd fe;
    // open_recent() refreshes the list wherever it changes it, so only the title is left to
    // update.
    if (id >= CMD_RECENT_FIRST && id <= CMD_RECENT_LAST) {
        open_recent(id - CMD_RECENT_FIRST);
        update_title();
        return;
    }
    switch (id) {
        case CMD_NEW:
            command_new(fe);
            break;
        case CMD_OPEN:
            // Keeping the current plan also keeps the results on display; they are cleared once
            // the chooser has been reached.
            if (!settled()) break;
            open_dialog(main_window);
            // The display is cleared also when the chooser was cancelled.
            SimRun = 0;
            repaint_results();
            break;
        case CMD_SAVE:
            if (!save_errors_accepted(fe)) break;
            fe.save_plan();
            break;
        case CMD_SAVE_AS:
            if (!save_errors_accepted(fe)) break;
            save_as_dialog(main_window);
            break;
        case CMD_EXIT:
            // Sent rather than posted, so the closing is over when it returns. The window may be
            // gone by then, hence the return without touching title or menu.
            SendMessageW(main_window, WM_CLOSE, 0, 0);
            return;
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
        case CMD_RUN:
            // The second argument picks the checks: false for a run, true for a batch.
            if (!run_errors_accepted(fe, false)) break;
            start_work(
                MSG_RUNNING, [] { return run_sims(); },
                [](int rc) {
                    if (cancelled(rc)) return;
                    if (rc != 0) {
                        tell_failed_run(MSG_RUN_FAILED);
                        return;
                    }
                    // A run that succeeded may still have met a file error. It is told, and the
                    // results are shown all the same.
                    show_last_file_error();
                    // 1 shows a run's results, 2 a batch's and 0 none. It must be set before the
                    // repaint is asked for.
                    SimRun = 1;
                    repaint_results();
                });
            break;
        case CMD_HELP:
            show_help();
            break;
        case CMD_ABOUT:
            // No owner: the main window stays usable while the box is open.
            MessageBoxW(nullptr, wide(MSG_ABOUT).c_str(), wide(MSG_ABOUT_CAPTION).c_str(), MB_OK | MB_ICONINFORMATION);
            break;
        case CMD_SAVE_RESULTS:
            command_save_results(fe);
            break;
        case CMD_BATCH_INPUT:
            command_batch_input(fe);
            break;
        case CMD_BATCH_RUN:
            if (!run_errors_accepted(fe, true)) break;
            start_work(
                MSG_RUNNING_BATCH, [] { return run_batch(); },
                [](int rc) {
                    if (cancelled(rc)) return;
                    if (rc != 0) {
                        tell_failed_run(MSG_BATCH_FAILED);
                        return;
                    }
                    show_last_file_error();
                    SimRun = 2;
                    repaint_results();
                });
            break;
        case CMD_SAVE_BATCH:
            command_save_batch(fe);
            break;
        case CMD_SOLVE:
            command_solve(fe);
            break;
        case CMD_CHARTS:
            not_yet("Show Charts");
            break;
        case CMD_REPORT:
            not_yet("Export Report (PDF)");
            break;
        case CMD_PRINT:
            not_yet("Print");
            break;
        default:
            // Example ids have no case of their own. CMD_EXAMPLE_FIRST + 2 opens example 2 if it
            // has a name; any other id goes to command_unknown().
            if (id >= CMD_EXAMPLE_FIRST && !example_name(id - CMD_EXAMPLE_FIRST).empty()) {
                open_example(id - CMD_EXAMPLE_FIRST);
                break;
            }
            command_unknown(fe);
            break;
    }
    // Boxes let messages through, and the About box leaves the main window usable, so the window
    // may have been closed during the command.
    if (!main_window) return;
    update_title();
    // Opening and saving put the plan first among the recent plans.
    refresh_recent();
}

HWND app_window() { return main_window; }
bool app_busy() { return work.busy(); }
HWND app_progress_box() { return work.progress_box(); }

// Must be called on the window's thread, as the work's timer and done messages arrive in that
// thread's queue. WM_QUIT ends the wait as well.
void app_wait_for_work() {
    MSG msg;
    while (work.busy() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (app_translate(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

std::vector<DrawOp> app_drawing() { return frozen ? frozen_ops : results_drawing(); }
int app_repaints() { return repaints; }

// Looks up the mode directly and leaves tip_mode alone, so asking does not disturb the visible
// tooltip.
std::wstring app_tip_at(int x, int y) { return wide(mode_meaning(mode_under(x, y))); }

std::wstring app_title() { return main_window ? window_text(main_window) : std::wstring(); }
