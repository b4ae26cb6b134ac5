// app.h: the main window of Kestrovanda for Windows: its menu and
// accelerators, the dispatch of every menu command through the front-end
// layer (commands.h), the results area drawn from results_drawing(), and the
// long work of runs and batches off the window's thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "results.h"

// Registers the window class and creates the main window ("Kestrovanda for
// Windows", 544 x 725 pixels with its frame), its menu attached; the plan is
// at its defaults. Null when it could not be created.
HWND app_create_window(HINSTANCE instance, int show);

// Passes `msg` to the accelerators and the progress box; true when one took it
// (the loop must then not dispatch it).
bool app_translate(MSG* msg);

// The program: the window, the plan named on the command line (when given)
// opened as Open does, then the message loop. Returns the exit code.
int app_run(HINSTANCE instance, int show, const std::wstring& plan);

// Opens the plan at `path` as "&Open Source Data" does once a file is chosen
// (the command line, a file dropped on the window, a recent plan): asks first
// about unsaved changes, and clears the results. False when it was not read,
// when work is under way or the user cancelled.
bool app_open_plan(const std::wstring& path);

// Runs the menu command `id` as the menu does.
void app_command(int id);

// Tests and the loop: the main window; whether a run or a batch is under way;
// dispatches messages until it has ended and its `done` has followed.
HWND app_window();
bool app_busy();
void app_wait_for_work();
// The progress box of the work under way, once it shows; null otherwise.
HWND app_progress_box();

// What the results area draws now: the drawing of the records, or while work
// is under way the drawing from before it began.
std::vector<DrawOp> app_drawing();
// How many times the results area was asked to repaint.
int app_repaints();
// The tooltip of the results area at the client point (x, y): what the
// spending mode of the line under it does; "" where no mode's line is.
std::wstring app_tip_at(int x, int y);
// The window's title.
std::wstring app_title();

// The text told for a command this version does not have yet.
constexpr const char* MSG_NOT_YET = "\"%1\" is not yet in this version of the program.";
