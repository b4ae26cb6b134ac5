// dlg_saveres.cpp: the "Save Results" form: the folder of the plan, the names
// of the summary report and the histogram file, and their two switches; OK
// writes the reports of the current results there.
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "crt.h"
#include "dlg_fields.h"
#include "dlgunits.h"
#include "gooey.h"
#include "msgbox.h"
#include "params.h"
#include "reports.h"

namespace {

using K = CtlKind;

const CtlRow rows[] = {
    {0, K::LText, "Result files will be stored in the following directory: (Same as source)", 16, 4, 214, 8},
    {1003, K::EditShow, "", 15, 15, 260, 14},
    {0, K::Group, "Summary text file", 10, 35, 195, 30},
    {40073, K::Check, "More Detail", 15, 50, 55, 8},
    {40074, K::Edit, "", 75, 45, 122, 12},
    {0, K::Group, "Histogram file", 10, 70, 195, 30},
    {40077, K::Check, "Create it", 15, 85, 55, 8},
    {40076, K::Edit, "", 75, 80, 122, 12},
    {40068, K::DefPush, "OK", 225, 110, 50, 14},
    {40067, K::Push, "Cancel", 170, 110, 50, 14},
};

// Tab follows the form as it reads; Cancel and OK, bottom right, last.
const int tab_order[] = {40073, 40074, 40077, 40076, 40067, 40068};

// The file name fields take at most 259 characters, as their record fields do.
constexpr int NAME_LIMIT = int(sizeof params.SummaryFile) - 1;

void store(const DlgForm& dlg) {
    text_to_buffer(dlg.control<FieldEdit>(40074)->text(), params.SummaryFile, sizeof params.SummaryFile);
    text_to_buffer(dlg.control<FieldEdit>(40076)->text(), params.HistogramFile, sizeof params.HistogramFile);
    params.detail_summary = dlg.control<QCheckBox>(40073)->isChecked();
    params.histogram = dlg.control<QCheckBox>(40077)->isChecked();
}

// The names in the fields that would lead out of the plan's folder (the
// histogram's only when it is to be written), or into a sub-folder that does
// not exist: each is flagged, and the reason for each is shown over the form. True when both may be used.
bool names_stay_in_folder(DlgForm& dlg, const char* srcpath) {
    struct Name {
        int id;
        const char* key;
        bool used;
    };
    const Name names[] = {{40074, "SummaryFile", true},
                          {40076, "HistogramFile", dlg.control<QCheckBox>(40077)->isChecked()}};
    QStringList reasons;
    for (const Name& n : names) {
        if (!n.used) continue;
        FieldEdit* edit = dlg.control<FieldEdit>(n.id);
        char name[sizeof params.SummaryFile];
        text_to_buffer(edit->text(), name, sizeof name);
        crt_clear_error();
        if (report_name_check(n.key, name) == 0) {
            // A name in a sub-folder: that folder must be there already, as
            // the save chooser asks of its folder.
            const QString folder =
                QFileInfo(QDir(QString::fromLocal8Bit(srcpath)).filePath(QString::fromLocal8Bit(name))).absolutePath();
            if (QFileInfo(folder).isDir()) continue;
            reasons << QString(MSG_RESULTS_NO_FOLDER).arg(n.key, QDir::toNativeSeparators(folder));
        } else {
            reasons << QString::fromLocal8Bit(crt_last_error());
        }
        edit->set_colours(edit_colours(true));
    }
    if (reasons.isEmpty()) return true;
    msg_box(&dlg, reasons.join("\n"), QString::fromLatin1(MainWinName));
    return false;
}

// Before files of these names are replaced (the histogram only when it is to
// be written): asks for each one that exists, as Save As does; No (the
// default) keeps it. True when nothing is in the way or every answer was yes.
bool replacing_accepted(DlgForm& dlg, const char* srcpath) {
    const QDir folder(QString::fromLocal8Bit(srcpath));
    struct Name {
        int id;
        bool used;
    };
    const Name names[] = {{40074, true}, {40076, dlg.control<QCheckBox>(40077)->isChecked()}};
    for (const Name& n : names) {
        if (!n.used) continue;
        const QFileInfo file(folder.filePath(dlg.control<FieldEdit>(n.id)->text()));
        if (!file.exists() || file.isDir()) continue;
        if (!msg_ask(&dlg, QString(MSG_REPLACE_FILE).arg(QDir::toNativeSeparators(file.filePath())),
                     QString::fromLatin1(MainWinName)))
            return false;
    }
    return true;
}

// Both save commands run this form; each keeps its own copy of the folder.
int save_form(QWidget* owner, char* srcpath, bool batch) {
    DlgForm dlg(owner, "Save Results", 283, 129);
    dlg.build_controls(rows);
    dlg.set_tab_order(tab_order);
    folder_of(srcfile, srcpath);
    dlg.control<FieldEdit>(1003)->setText(QString::fromLocal8Bit(srcpath));
    FieldEdit* summary = dlg.control<FieldEdit>(40074);
    FieldEdit* histogram = dlg.control<FieldEdit>(40076);
    summary->setMaxLength(NAME_LIMIT);
    histogram->setMaxLength(NAME_LIMIT);
    summary->setText(QString::fromLocal8Bit(params.SummaryFile));
    histogram->setText(QString::fromLocal8Bit(params.HistogramFile));
    dlg.control<QCheckBox>(40073)->setChecked(params.detail_summary);
    dlg.control<QCheckBox>(40077)->setChecked(params.histogram);
    bool ok = false;
    dlg.wire_buttons(40068, 40067, [&] {
        // A name that leads out of the plan's folder is refused before
        // anything is stored or written; the form stays open to correct it.
        if (!names_stay_in_folder(dlg, srcpath)) {
            dlg.stay_open();
            return;
        }
        // The form stays open for another name when a file is to be kept.
        if (!replacing_accepted(dlg, srcpath)) {
            dlg.stay_open();
            return;
        }
        store_noting_changes([&dlg] { store(dlg); });
        ok = true;
    });
    dlg.exec();
    if (!ok) return 0;
    // A report that cannot be written is reported and the program goes on;
    // the new names and switches stay in the plan either way.
    crt_clear_error();
    if ((batch ? save_batch_results(srcfile) : save_results(srcfile)) != 0) {
        QString why = QString::fromLocal8Bit(crt_last_error());
        if (why.isEmpty()) why = QString(MSG_RESULTS_NOT_SAVED);
        // Name the file that failed: the reason alone does not say which one.
        if (save_results_file()[0] != '\0') why += QStringLiteral("\n\n") + QString::fromLocal8Bit(save_results_file());
        msg_box(owner, why, QString::fromLatin1(MainWinName));
    }
    return 0;
}

char save_srcpath[260];
char sbatch_srcpath[260];

}  // namespace

int DlgSaveRes(QWidget* owner) { return save_form(owner, save_srcpath, false); }

// After a batch the grid of success rates goes beside the reports.
int DlgSBatch(QWidget* owner) { return save_form(owner, sbatch_srcpath, true); }
