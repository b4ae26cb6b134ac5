// files.cpp: message boxes, the plan choosers, the plan's file and the recent plans.
#include "files.h"

#include <commdlg.h>

#include <cstdlib>
#include <cstring>
#include <deque>

#include "crt.h"
#include "ini.h"
#include "labels.h"
#include "messages.h"
#include "params.h"
#include "state.h"
#include "text.h"

namespace {

// Asks for plan paths, reads and writes the plan's file, keeps the recent list and shows the
// message boxes. Opening and saving both make the path full and turn it into bytes for the engine,
// and srcfile takes the new name only after the file was read or written. The recent list is read
// afresh and rewritten whole at each change. Messages are UTF-8, Windows calls take wide text, and
// the engine's paths and errors are in the ANSI code page. Paths waiting in this queue answer the
// chooser in place of a dialog.
std::deque<std::wstring> queued;
// Counts the choices answered from the queue as well as the dialogs shown.
int requests = 0;
bool last_save = false;

int box(HWND owner, const std::string& text, UINT type) {
    return MessageBoxW(owner, wide(text).c_str(), wide(MSG_CAPTION).c_str(), type);
}

// The chosen path, or "" when the user cancelled.
std::wstring choose(HWND owner, bool save, const std::wstring& proposed) {
    ++requests;
    last_save = save;
    // An empty path in the queue acts as a cancelled dialog.
    if (!queued.empty()) {
        std::wstring path = queued.front();
        queued.pop_front();
        return path;
    }
    wchar_t buf[MAX_PATH * 4] = L"";
    // A proposal too long for the buffer is dropped rather than cut, so the dialog then starts
    // with no name.
    if (save && proposed.size() < std::size(buf)) wcscpy(buf, proposed.c_str());
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = save ? SAVE_FILTER : OPEN_FILTER;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buf;
    ofn.nMaxFile = DWORD(std::size(buf));
    // No overwrite prompt is requested, because save_as_dialog() asks itself once the final name,
    // with any added ".ini", is known.
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | (save ? 0 : OFN_FILEMUSTEXIST);
    // Zero means cancelled or failed, and both give the empty path.
    const BOOL chosen = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    return chosen ? std::wstring(buf) : std::wstring();
}

// The path as the core's file calls take it, at most 259 bytes in the ANSI
// code page; false (after saying so) when it cannot be, which counts as a
// cancelled choice.
bool path_bytes(HWND owner, const std::wstring& path, std::string& bytes) {
    bool exact = true;
    bytes = acp(path, &exact);
    // The limit of 259 leaves room for the terminator in 260 bytes. A character the code page
    // lacks would name a different file, and an embedded null would cut the path short.
    if (!exact || bytes.size() > 259 || bytes.find('\0') != std::string::npos) {
        msg_tell(owner, fill_in(MSG_NAME_TOO_LONG, {utf8(path)}));
        return false;
    }
    return true;
}

// Does not check the length, so callers pass bytes that path_bytes() has accepted.
void set_srcfile(const std::string& bytes) {
    std::memcpy(srcfile, bytes.data(), bytes.size());
    srcfile[bytes.size()] = '\0';
}

bool exists(const std::wstring& path, bool* is_dir = nullptr) {
    const DWORD a = GetFileAttributesW(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return false;
    // Written only when the path exists; otherwise the caller's value stays as it was.
    if (is_dir) *is_dir = (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

std::wstring file_name(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The system's reason a file cannot be opened for reading.
std::string open_error(const std::wstring& path) {
    // Tries the open again just to learn the system's error. If it now succeeds, the general text
    // is used.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return MSG_CANNOT_READ;
    }
    wchar_t* text = nullptr;
    // Must directly follow the failed open, as other calls could replace the last error. Windows
    // allocates the text, which LocalFree releases.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   GetLastError(), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring why = text ? text : L"";
    if (text) LocalFree(text);
    // Turns "Access is denied." with its line break into "Access is denied".
    while (!why.empty() && (why.back() == L'\n' || why.back() == L'\r' || why.back() == L'.' || why.back() == L' '))
        why.pop_back();
    return why.empty() ? std::string(MSG_CANNOT_READ) : utf8(why);
}

// The recent plans: in the registry, or for this session only.
std::vector<std::wstring> session_recent;
constexpr const wchar_t* SETTINGS_KEY = L"Software\\Kestrovanda\\Kestrovanda";
constexpr const wchar_t* RECENT_VALUE = L"RecentPlans";

bool settings_enabled() {
    // Exactly "1" turns the registry off; any other value, or none, leaves it on.
    const char* v = std::getenv("KESTROVANDA_NO_SETTINGS");
    return !(v && std::strcmp(v, "1") == 0);
}

std::vector<std::wstring> read_recent() {
    if (!settings_enabled()) return session_recent;
    std::vector<std::wstring> list;
    wchar_t buf[MAX_RECENT_PLANS * (MAX_PATH + 1) + 2] = {};
    // Two characters less than the buffer holds are offered, so the zeros at its end stay and the
    // walk below finds a stop.
    DWORD bytes = sizeof buf - 2 * sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, SETTINGS_KEY, RECENT_VALUE, RRF_RT_REG_MULTI_SZ, nullptr, buf, &bytes) !=
        ERROR_SUCCESS)
        return list;
    // The strings lie end to end and an empty one closes the list.
    for (const wchar_t* p = buf; *p && list.size() < MAX_RECENT_PLANS; p += wcslen(p) + 1) list.emplace_back(p);
    return list;
}

void write_recent(const std::vector<std::wstring>& list) {
    if (!settings_enabled()) {
        session_recent = list;
        return;
    }
    std::wstring data;
    // Each path gets its own null and the list one more: "a" and "b" take 5 characters, stored as
    // 10 bytes.
    for (const std::wstring& p : list) data += p + L'\0';
    data += L'\0';
    HKEY key;
    // Creates the key if needed. On failure the stored list stays as it was, without a message.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(key, RECENT_VALUE, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                   DWORD(data.size() * sizeof(wchar_t)));
    RegCloseKey(key);
}

bool same_path(const std::wstring& a, const std::wstring& b) {
    // Ignores case but compares text only, so a relative and a full path to one file count as
    // different.
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

void msg_tell(HWND owner, const std::string& text) { box(owner, text, MB_OK | MB_ICONINFORMATION); }

bool msg_ask(HWND owner, const std::string& text) { return box(owner, text, MB_YESNO | MB_ICONQUESTION) == IDYES; }

Answer msg_ask_cancel(HWND owner, const std::string& text) {
    switch (box(owner, text, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1)) {
        case IDYES:
            return Answer::Yes;
        case IDNO:
            return Answer::No;
        // Closing the box, or a box that could not be shown, counts as Cancel, so unsaved changes
        // are not given up.
        default:
            return Answer::Cancel;
    }
}

std::wstring full_path(const std::wstring& path) {
    wchar_t buf[MAX_PATH * 4];
    // Works on the text alone, so the file need not exist. A result too long for the buffer gives
    // the path back unchanged.
    const DWORD n = GetFullPathNameW(path.c_str(), DWORD(std::size(buf)), buf, nullptr);
    return n > 0 && n < std::size(buf) ? std::wstring(buf, n) : path;
}

void open_dialog(HWND owner) {
    const std::wstring path = choose(owner, false, std::wstring());
    if (!path.empty()) open_plan_file(owner, path);
}

bool open_plan_file(HWND owner, const std::wstring& given, bool remember) {
    // Made full first, so srcfile and the recent entry do not depend on the current folder.
    const std::wstring path = full_path(given);
    std::string bytes;
    if (!path_bytes(owner, path, bytes)) return false;

    // The file is read over the defaults, as the command-line program reads
    // it; a file that cannot be read changes nothing.
    const unsigned char code = read_plan_over_defaults(bytes.c_str());
    if (code == 1) {
        msg_tell(owner, fill_in(MSG_CANNOT_OPEN_PLAN, {utf8(path), open_error(path)}));
        return false;
    }
    if (code == 2) {
        msg_tell(owner, fill_in(MSG_MALFORMED_PLAN, {utf8(path), std::to_string(INI_ErrorLine())}));
        return false;
    }
    // Reached only after a successful read; both failures return before the current name changes.
    set_srcfile(bytes);
    plan_changed = false;
    if (remember) recent_plans_add(path);
    std::vector<std::string> warnings;
    // plan_warnings() gets the bare file name in the ANSI code page; its answers are converted for
    // the box.
    for (const std::string& w : plan_warnings(acp(file_name(path)).c_str())) warnings.push_back(utf8(wide_acp(w)));
    const std::string told = opened_plan_text(warnings);
    if (!told.empty()) msg_tell(owner, told);
    return true;
}

bool save_as_dialog(HWND owner) {
    const std::wstring current = wide_acp(srcfile);
    std::wstring path = choose(owner, true, current);
    if (path.empty()) return false;
    // A name typed without an extension is a plan's: it gets ".ini".
    const std::wstring name = file_name(path);
    bool is_dir = false;
    // "plan" becomes "plan.ini", while "plan.v2" and the name of an existing folder stay as typed.
    if (name.find(L'.') == std::wstring::npos && !(exists(path, &is_dir) && is_dir)) path += L".ini";
    path = full_path(path);
    std::string bytes;
    if (!path_bytes(owner, path, bytes)) return false;

    // Looked up again, because the added extension may have led to another file.
    const bool there = exists(path, &is_dir);
    // Saving over the plan's own file needs no question.
    const bool is_current = !current.empty() && there && same_path(full_path(current), path);
    if (there && !is_dir && !is_current && !msg_ask(owner, fill_in(MSG_REPLACE_FILE, {utf8(path)}))) return false;

    // Only a name the plan was written to becomes current.
    if (!save_source_file(owner, bytes.c_str())) return false;
    set_srcfile(bytes);
    return true;
}

bool save_source_file(HWND owner, const char* path) {
    // Cleared so that a reason shown below comes from this save.
    crt_clear_error();
    if (save_params(path) == 0) {
        plan_changed = false;
        recent_plans_add(full_path(wide_acp(path)));
        return true;
    }
    std::string text = fill_in(MSG_PLAN_NOT_SAVED, {utf8(wide_acp(path))});
    if (*crt_last_error()) text += "\n" + utf8(wide_acp(crt_last_error()));
    msg_tell(owner, text);
    return false;
}

std::vector<std::wstring> recent_plans() { return read_recent(); }

void recent_plans_add(const std::wstring& path) {
    const std::wstring full = full_path(path);
    // The newest plan goes first and its older entry is left out: adding C to A, B, C gives C, A,
    // B. Once the list is full, the oldest falls off.
    std::vector<std::wstring> list{full};
    for (const std::wstring& p : read_recent())
        if (!same_path(p, full) && list.size() < MAX_RECENT_PLANS) list.push_back(p);
    write_recent(list);
}

void recent_plans_remove(const std::wstring& path) {
    std::vector<std::wstring> list;
    // The path is compared as given, so it should be the one recent_plans() returned.
    for (const std::wstring& p : read_recent())
        if (!same_path(p, path)) list.push_back(p);
    write_recent(list);
}

void chooser_queue_path(const std::wstring& path) { queued.push_back(path); }
int chooser_requests() { return requests; }
bool chooser_last_was_save() { return last_save; }
