// report_pdf.h: the printed report of the current single run: the plan, how
// often the money lasts in each spending mode, the charts and the figures
// behind them, on a few pages drawn for a PDF file or a printer; and the
// command line that writes such a report without a window.
#pragma once

#include <QDate>
#include <QLocale>
#include <QPageSize>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QWidget;

// Every report has this many pages, whatever the plan and the paper; the
// report of a run on history has one more, every historical period.
constexpr int ReportPages = 3;  // REPORT_PAGES of the layer

// The pages of the current single run's report: ReportPages, one more for a
// run on history.
int report_pages();

// The paper of a locale: Letter where it measures in US units, A4 elsewhere.
QPageSize report_page_size(const QLocale& locale);

// Whether a report can be made: a single run is current and its figures
// (those the charts window shows) are kept.
bool report_ready();

// The plan as the report names it: the current file's name ("couple-62.ini"),
// "Untitled" before the plan has a file.
QString report_plan_name();

// How the run drew each year's rate of return, in words, for the title block:
// the model's name, and for a model of a returns file the file, its years,
// the block length of the bootstrap, and whether the returns are real or
// nominal; nominal returns with every expense inflation and the social
// security COLA at 0 add "(spending does not grow: check the inflation rates)".
QString report_return_model();

// Draws the report of the current single run on `device` (a PDF writer or a
// printer), page after page, on the device's page size and margins. `plan`
// names the plan in the title block and in every page's footer; `date` is the
// date shown. Reorders `results` (the medians are filled as the summary
// report fills them). Returns false, drawing nothing, when no single run is
// current or the device cannot be painted on.
bool report_draw(QPagedPaintDevice* device, const QString& plan, const QDate& date);

// Writes the report as a PDF on paper `size` to `path`, whole or not at all:
// an earlier file at `path` is replaced only once the new one is complete.
// Returns "" when written; otherwise why not (no current single run, or the
// system's description of the write error), and the earlier file is then
// left as it was.
QString report_write_pdf(const QString& path, const QPageSize& size, const QString& plan, const QDate& date);

// "Export &Report (PDF)...": asks for a file name (the plan's folder and name
// with "-report.pdf" proposed) and writes the report on the locale's paper;
// a failure is shown in a message box. Without a current single run it only
// says "Please run a single simulation first.", as the save commands do.
void report_export(QWidget* owner);

// "&Print...": the platform's print dialog, then the same pages on the
// chosen printer (the locale's paper proposed). Needs a current single run
// like the export.
void report_print(QWidget* owner);

// Whether the program was started as `kestrovanda --report ...`.
bool report_requested(int argc, char** argv);

// `kestrovanda --report PLAN.ini OUT.pdf` (`args` as the application holds
// them, the program first): reads the plan, runs it once and writes its
// report on the locale's paper, showing no window. Returns the exit status:
// 0 written; 2 wrong arguments, or a plan that cannot be read or holds a
// malformed line; 3 a plan with values in error; 4 the run failed; 1 the
// report cannot be written (an earlier file stays as it was). Every failure
// is explained on standard error.
int report_main(const QStringList& args);
