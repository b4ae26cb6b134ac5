// commands.h: what the menu commands do, through a front end (frontend.h).
// Each command reads and changes the shared state (state.h) and the plan's
// records; the front end only answers its questions and shows its forms.
#pragma once

#include <string>

#include "frontend.h"

// The plan as a question names it: its file's name, "Untitled" before it has one.
std::string plan_name();

// Before the plan in memory is replaced or the program ends: when a form has
// changed it since it was last read or saved, asks whether to save it first
// ("Save changes to couple-62.ini?"). Yes saves it (FrontEnd::save_plan).
// False when the command must not go on: the user cancelled, or the save did
// not happen.
bool changes_settled(FrontEnd& fe);

// Before a save: a plan holding values in error asks whether to save it as
// it is (saved as read, a flagged value would come back unmarked). True when
// there is none or the user said yes.
bool save_errors_accepted(FrontEnd& fe);

// Before a run: the same question for a run, the batch's values too when
// `with_batch` (the run would take a value nobody wrote: "1.5M" read as 1).
bool run_errors_accepted(FrontEnd& fe, bool with_batch);

// The message after a form whose values are in error: the fixed sentence,
// then one line for each value in error with why.
std::string input_errors_text(bool with_params, bool with_batch);

// "New Source Data": after changes_settled, the plan starts again from its
// defaults with no file, no flags, no reasons and no kept lines; the results
// area is cleared. Nothing is told: the title says "Untitled".
void command_new(FrontEnd& fe);

// "Input/Review Source Data": the data form; OK or Cancel alike, the results
// are no longer current. Then the values in error, and the warning that logs
// of many trials make a very large file.
void command_input(FrontEnd& fe);

// "Market Returns...": after OK as after the data form's OK; Cancel leaves
// everything as it was, the results too.
void command_returns(FrontEnd& fe);

// "Cash Flows...": after OK the results are no longer current and a plan
// with values in error says so (the form itself showed which, with why);
// Cancel leaves everything as it was.
void command_flows(FrontEnd& fe);

// "Spending Strategies...": as "Cash Flows...".
void command_strategies(FrontEnd& fe);

// "Batch Source Information": the batch form; then as the data form, with the
// batch's values in error.
void command_batch_input(FrontEnd& fe);

// "Save Results" and "Save Batch results": need a plan file and the results
// of the kind they save; else they say what is needed first.
void command_save_results(FrontEnd& fe);
void command_save_batch(FrontEnd& fe);

// "Solve...": asks first about values in error; an answer put into the plan
// leaves the window as the data form's OK does.
void command_solve(FrontEnd& fe);

// A command no one knows.
void command_unknown(FrontEnd& fe);
