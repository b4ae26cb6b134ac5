// startargs.h: the desktop program's command line, as desktop programs take
// one: `kestrovanda [PLAN.ini]` opens the plan at start; --help and --version
// print and end; anything else is a usage error that ends without a window.
// (`kestrovanda --report PLAN.ini OUT.pdf` is read by the report's own entry,
// report_pdf.h, before this; here it is only listed in the help.)
#pragma once

#include <QString>
#include <QStringList>

enum class StartAction {
    Window,  // show the main window (and open `plan` when it is not empty)
    Print,   // print `text` on standard output and end with status 0
    Fail,    // print `text` on standard error and end with status 2
};

struct StartRequest {
    StartAction action = StartAction::Window;
    QString text;  // Print, Fail: what to print, ending with a line feed
    QString plan;  // Window: the plan to open, as given ("" for none)
};

// Reads the arguments after the program's name. Options begin with "-"; a
// lone "--" ends them, so that a plan whose name begins with "-" can be named.
// At most one plan; --help or --version anywhere wins over everything else.
// Each option is a row of the table in startargs.cpp.
StartRequest parse_start_args(const QStringList& args);

// The --help text and the --version line.
QString start_help_text();
QString start_version_text();
