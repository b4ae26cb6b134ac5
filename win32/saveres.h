// saveres.h: the "Save Results" form, which both save commands open: the
// plan's folder, the names of the summary report and the histogram file and
// their two switches; OK writes the reports of the current results there.
#pragma once

#include <windows.h>

#include "forms.h"

// Its controls.
constexpr int SAVERES_FOLDER_ID = 1003, SAVERES_DETAIL_ID = 40073, SAVERES_SUMMARY_ID = 40074,
              SAVERES_HISTOGRAM_ON_ID = 40077, SAVERES_HISTOGRAM_ID = 40076, SAVERES_OK_ID = 40068,
              SAVERES_CANCEL_ID = 40067;

const FormTable& saveres_form();

// Shows the form for the current single run (`batch` false) or batch run.
// OK refuses, with why and the field in red, a name that leads out of the
// plan's folder or into a folder that is not there; asks before a file is
// replaced (No keeps the form open); then stores the names and switches in
// the plan and writes the reports, telling why when they could not be
// written. Returns 0.
int save_results_form(HWND owner, bool batch);
