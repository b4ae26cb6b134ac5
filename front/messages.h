// messages.h: every text the desktop program shows in a message box, in one
// place, for every front end.
//
// A text with %1, %2 ... has places that the front end fills in order (a file
// name, a line number, a list of labels); fill_in() does it without a toolkit,
// and Qt's QString::arg() reads the same places. The caption of every box but
// the About box is MSG_CAPTION.
#pragma once

#include <string>
#include <vector>

// Window title and the caption of every message box but the About box.
constexpr const char* MSG_CAPTION = "Kestrovanda for Windows";

// The About box: its text and its own caption.
constexpr const char* MSG_ABOUT = "Tormu Windows-based Kestrovanda Simulator\n Rev 1.00";
constexpr const char* MSG_ABOUT_CAPTION = "About Kestrovanda";

// After a form, or on Open: the fixed sentence, then each value in error with why.
constexpr const char* MSG_INPUT_ERRORS = "Errors in input data.  Fields in error are highlighted in red.";
constexpr const char* MSG_FILE_ERRORS =
    "Errors data file.  Please check source data. Parameters in error are highlighted in red.";
// A line of a plan that was not read, as the command-line program warns of it.
constexpr const char* MSG_WARNING_PREFIX = "Warning: ";

// A run with the run log or the debug lines on and many trials.
constexpr const char* MSG_LOG_WARNING =
    "WARNING: Enabling logs and/or debug information\nwith more than 10 simulations will generate a\nvery large log "
    "file";

// A run or a batch that failed; the engine's reason follows in the same box.
constexpr const char* MSG_RUN_FAILED = "Simulation Errors!";
constexpr const char* MSG_BATCH_FAILED = "Batch Run Simulation Errors!";

// Commands that need something first.
constexpr const char* MSG_NEED_PLAN_FILE = "Please load/save source data first.";
constexpr const char* MSG_NEED_SINGLE_RUN = "Please run a single simulation first.";
constexpr const char* MSG_NEED_BATCH_RUN = "Please run a batch simulation first.";
constexpr const char* MSG_UNKNOWN_COMMAND = "Oops, unknown menu function!";

// Questions before the plan in memory is replaced, saved or run.
constexpr const char* MSG_SAVE_CHANGES = "Save changes to %1?";  // %1 the plan's file name
constexpr const char* MSG_UNTITLED = "Untitled";                 // the plan before it has a file
constexpr const char* MSG_SAVE_IN_ERROR = "The plan holds values in error (%1). Save it as it is?";
constexpr const char* MSG_RUN_IN_ERROR = "The plan holds values in error (%1). Run it as it is?";
constexpr const char* MSG_REPLACE_FILE = "\"%1\" already exists.\nDo you want to replace it?";

// Files and choosers.
constexpr const char* MSG_NO_FOLDER = "The folder \"%1\" does not exist.\nCheck the name and try again.";
constexpr const char* MSG_NAME_TOO_LONG = "The file name is too long (at most 259 characters):\n%1";
constexpr const char* MSG_CANNOT_OPEN_PLAN =
    "Cannot open the parameter file \"%1\": %2.\nThe parameters and the current file are unchanged.";
constexpr const char* MSG_CANNOT_READ = "cannot be read";  // %2 above when the file opens but does not read
constexpr const char* MSG_MALFORMED_PLAN =
    "The parameter file \"%1\" holds a malformed line (line %2).\nThe parameters and the current file are unchanged.";
constexpr const char* MSG_PLAN_NOT_SAVED = "The parameters could not be saved to \"%1\".";
constexpr const char* MSG_RECENT_GONE = "The plan \"%1\" no longer exists.\nIt has been removed from the recent plans.";
constexpr const char* MSG_EXAMPLE_FAILED = "The example plan \"%1\" could not be opened.";

// The user guide.
constexpr const char* MSG_GUIDE_NOT_OPENED =
    "The user guide \"%1\" could not be opened: no program on this computer opened it.\nOpen it with a PDF viewer.";
constexpr const char* MSG_GUIDE_NOT_FOUND = "The user guide \"%1\" was not found. It was looked for in:\n%2";

// The tooltip of a field in error whose reason is not known.
constexpr const char* MSG_VALUE_IN_ERROR = "This value is in error.";

// Save Results.
constexpr const char* MSG_RESULTS_NO_FOLDER = "%1: the folder \"%2\" does not exist.";  // %1 the field's key
constexpr const char* MSG_RESULTS_NOT_SAVED = "report file error: the results could not be saved";

// Solve.
constexpr const char* MSG_BAD_TARGET =
    "The target success rate must be a whole or one-decimal percent above 0 and at most 100, such as 90 or 87.5.";
constexpr const char* MSG_NOT_SOLVED = "The plan could not be solved.";

// Long work: the progress box's label; and the status line after a save.
constexpr const char* MSG_RUNNING = "Running the simulation...";
constexpr const char* MSG_RUNNING_BATCH = "Running the batch...";
constexpr const char* MSG_SOLVING = "Solving...";
constexpr const char* MSG_SAVED = "Saved %1";  // %1 the file, as the platform writes paths

// Charts and the report.
constexpr const char* MSG_CHART_NOT_SAVED = "The chart could not be saved to \"%1\".\n%2";
constexpr const char* MSG_REPORT_REPLACES_PLAN =
    "The report would replace the plan \"%1\" itself.\nChoose another name for the report.";
constexpr const char* MSG_REPORT_NOT_SAVED = "The report could not be saved to \"%1\".\n%2";
constexpr const char* MSG_REPORT_NOT_PRINTED = "The report could not be printed: the printer did not accept it.";

// `text` with %1 ... %9 replaced by args[0] ... args[8], each place read once
// from the text itself (a filled-in path that holds "%2" stays as it is); a
// place with no argument, and any other '%', is kept as written.
std::string fill_in(const char* text, const std::vector<std::string>& args);
