// files.h: the message boxes, the plan choosers, opening and saving the plan
// file, and the recent plans kept in the user's registry.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "frontend.h"

// The message boxes: the program's caption, owned by `owner`. A tell has the
// information icon and OK; ask is yes/no; ask_cancel is yes/no/cancel with
// Yes the default (Escape and the close box are Cancel).
void msg_tell(HWND owner, const std::string& text);
bool msg_ask(HWND owner, const std::string& text);
Answer msg_ask_cancel(HWND owner, const std::string& text);

// The filters of the plan choosers.
constexpr const wchar_t* OPEN_FILTER = L"Data Files (*.ini)\0*.ini\0All Files (*)\0*.*\0";
constexpr const wchar_t* SAVE_FILTER = L"Data Files (*.ini)\0*.ini\0";

// The open chooser, then open_plan_file for the chosen file; Cancel changes nothing.
void open_dialog(HWND owner);

// Reads the plan at `path` (made absolute) over the defaults into the records
// and flags, with the desktop program's messages: a file that cannot be read
// or holds a malformed line changes nothing and says so; a plan read with
// values in error says which and why, then a "Warning: " line for each line
// that was not read. A plan read becomes the current file (srcfile), counts
// as unchanged, and is the first recent plan unless `remember` is false.
bool open_plan_file(HWND owner, const std::wstring& path, bool remember = true);

// The save chooser, proposing the current file; a name without an extension
// gets ".ini"; replacing another existing file is asked first. Once written,
// the name becomes the current file. True when the plan was saved.
bool save_as_dialog(HWND owner);

// Writes the plan to `path` (narrow, as the core takes paths); a failure is
// told with the system's reason. True when written: the plan then counts as
// saved and the file is the first recent plan.
bool save_source_file(HWND owner, const char* path);

// The recent plans, the latest first, at most five full paths, kept under
// HKEY_CURRENT_USER\Software\Kestrovanda\Kestrovanda (value "RecentPlans");
// KESTROVANDA_NO_SETTINGS=1 keeps them for the session only.
constexpr int MAX_RECENT_PLANS = 5;
std::vector<std::wstring> recent_plans();
void recent_plans_add(const std::wstring& path);
void recent_plans_remove(const std::wstring& path);

// Tests: the next chooser takes the next queued path instead of asking (an
// empty one is a cancel); with nothing queued the system's chooser shows.
void chooser_queue_path(const std::wstring& path);
// How many choosers were asked for, and whether the last was the save one.
int chooser_requests();
bool chooser_last_was_save();

// The full form of `path`.
std::wstring full_path(const std::wstring& path);
