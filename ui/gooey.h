// gooey.h: the desktop program's shared state and its dialog procedures.
#pragma once

#include <QWidget>

// Window title and the caption of every message box but the About box.
constexpr const char* MainWinName = "Kestrovanda for Windows";

// Full path of the current parameter file; "" until one was opened or saved.
extern char srcfile[260];
// Which results are current: 0 none, 1 a single run, 2 a batch run.
extern unsigned char SimRun;

// The modal dialogs, each owned by `owner` (the main window). Each returns
// when the dialog has closed; the result is always 0.
int DlgData(QWidget* owner);     // "Data Input": edits params, sets Perror
int DlgBatch(QWidget* owner);    // "Batch variations": edits BatchDat, sets Berror
int DlgSaveRes(QWidget* owner);  // "Save Results" after a single run
int DlgSBatch(QWidget* owner);   // "Save Results" after a batch run
