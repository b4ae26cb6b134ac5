// gooey.h: the desktop program's shared state and its dialog procedures.
#pragma once

#include <QWidget>
#include <functional>

#include "messages.h"
#include "state.h"

class LongWork;

// Window title and the caption of every message box but the About box.
constexpr const char* MainWinName = MSG_CAPTION;

// The modal dialogs, each owned by `owner` (the main window). Each returns
// when the dialog has closed; the result is always 0.
int DlgData(QWidget* owner);  // "Data Input": edits params, sets Perror
// "Market Returns": the returns model, file, mixes, real returns and block
// length. Returns 1 when OK stored them (their flags set as a plan's reading
// sets them, Perror[0] brought up to date), 0 after Cancel, which changes nothing.
int DlgReturns(QWidget* owner);
// "Cash Flows": the plan's flows as a table. Returns 1 when OK stored them
// (their flags set as a plan's reading sets them, with the reasons, Perror[0]
// brought up to date), 0 after Cancel, which changes nothing.
int DlgFlows(QWidget* owner);
// "Spending Strategies": the strategies run beside the three modes and their
// rates. Returns 1 when OK stored them (a rate outside 0 to 100% flagged, with
// why; Perror[0] brought up to date), 0 after Cancel, which changes nothing.
int DlgStrategies(QWidget* owner);
int DlgBatch(QWidget* owner);    // "Batch variations": edits BatchDat, sets Berror
int DlgSaveRes(QWidget* owner);  // "Save Results" after a single run
int DlgSBatch(QWidget* owner);   // "Save Results" after a batch run
// "Solve": the least stash, the most spending or the latest ending age at
// which each mode reaches a target success rate, solved through `work` off the
// window's thread. Returns 1 when "Use this value" put an answer into params
// (its fields' error flags cleared, Perror[0] brought up to date), else 0.
int DlgSolve(QWidget* owner, LongWork* work);
