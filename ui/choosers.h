// choosers.h: the two file choosers that connect the parameters with a
// parameter file on disk, and the hook through which tests choose instead of
// a user.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class QPrinter;

// The filter of the save chooser, and the first of the open chooser.
constexpr const char* ChooserFilter = "Data Files (*.ini)";
// The open chooser's filters: a plan saved under a name without ".ini" is
// still found through the second.
constexpr const char* OpenChooserFilter = "Data Files (*.ini);;All Files (*)";

// Lets the user pick an existing parameter file and reads it into `params`
// and `BatchDat`, setting `Perror` and `Berror`. A file that was read becomes
// the current file: its path is copied into `target` (260 bytes). When its
// values are not all valid, a message says so (the fields keep what could be
// read), and the plan counts as unchanged. A file that cannot be opened or
// holds a malformed line changes nothing: a message names the file (and the
// line). Cancel changes nothing.
void OpenDialog(QWidget* owner, char* target);

// What OpenDialog does once a file is chosen, for a plan named otherwise (on
// the command line, dropped on the window, from the recent plans): reads
// `path` (made absolute) over the defaults into `params` and `BatchDat`,
// setting the flags, with the same messages (the values in error by their
// form labels with why, then a "Warning: " line for every line of the file
// that was not read). Returns true when the file was read and became the current file;
// it is then the first recent plan, unless `remember` is false. A file that
// cannot be opened or holds a malformed line changes nothing and says so.
bool open_plan_file(QWidget* owner, const QString& path, char* target, bool remember = true);

// Lets the user pick a file name in an existing folder, proposing `target`
// (the current file), and writes the parameters to it; once written, the name
// becomes the current file; a name typed without an extension gets ".ini". Replacing
// an existing file other than the current one is asked first; "no" and Cancel
// change nothing. A file that cannot be written is reported, and the current
// file stays what it was. Returns true when the parameters were saved.
bool SaveAsDialog(QWidget* owner, char* target);

// Writes the parameters to `path`; a failure is shown in a message box with
// the system's description of the error (the file at `path` is then left as
// it was). Returns true when written; the plan then counts as saved and the
// file is the first recent plan.
bool save_source_file(QWidget* owner, const char* path);

// The keys of the plan's values flagged in error (Perror, then Berror), in
// the file's order.
QStringList keys_in_error();

// What a chooser was asked to show.
struct ChooserRequest {
    bool save;         // the save-as chooser (the file need not exist)
    QString proposed;  // the file name it starts with
    QString filter;    // the filters, separated by ";;", the first chosen
};

// Tests: the next chooser takes the next queued path instead of asking
// (an empty path is a cancel), and every request is recorded. With nothing
// queued the real chooser is shown.
void chooser_queue_path(const QString& path);
const std::vector<ChooserRequest>& chooser_requests();
void chooser_clear();

// Lets the user pick a file to write a picture or drawing to, proposing
// `proposed`, with `filter`; replacing an existing file is asked by the
// chooser. Returns the path, or "" when cancelled. Tests answer it through
// chooser_queue_path like the other choosers, and it is recorded the same way.
QString choose_save_file(QWidget* owner, const QString& proposed, const QString& filter);

// The platform's print dialog for `printer`, owned by `owner`; true when the
// user chose to print (the printer then holds the choices made).
// Tests: print_queue_answer answers the next print dialog instead of a user:
// a non-empty `pdf_path` prints into that PDF file, an empty one cancels.
// With nothing queued the real dialog is shown. print_requests counts the
// print dialogs asked for since chooser_clear.
bool choose_printer(QWidget* owner, QPrinter* printer);
void print_queue_answer(const QString& pdf_path);
int print_requests();
