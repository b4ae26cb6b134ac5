// choosers.cpp: opening and saving the parameter file through a file chooser.
#include "choosers.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <cstring>
#include <deque>

#include "crt.h"
#include "dlg_fields.h"
#include "gooey.h"
#include "ini.h"
#include "labels.h"
#include "msgbox.h"
#include "params.h"
#include "settings.h"
#include "util.h"

namespace {

std::deque<QString> queued;
std::vector<ChooserRequest> requests;
std::deque<QString> print_answers;
int print_asked = 0;

// The file chooser. In its save use a name that does not exist yet is taken,
// but only in a folder that exists; otherwise it says so and stays open.
class Chooser : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QFileInfo chosen(files.first());
            const QString folder = chosen.absolutePath();
            if (acceptMode() == AcceptSave && !chosen.isDir() && !QFileInfo(folder).isDir()) {
                msg_box(this, QString(MSG_NO_FOLDER).arg(QDir::toNativeSeparators(folder)), MainWinName);
                return;
            }
        }
        QFileDialog::accept();
    }
};

// The chosen path, or "" when the user cancelled.
QString choose_file(QWidget* owner, bool save, const QString& proposed) {
    const QString filter = QString::fromLatin1(save ? ChooserFilter : OpenChooserFilter);
    requests.push_back({save, proposed, filter});
    if (!queued.empty()) {
        const QString path = queued.front();
        queued.pop_front();
        return path;
    }
    // With no name to propose, the chooser starts in the folder it showed last.
    QString folder;
    if (proposed.isEmpty() && QFileInfo(settings_last_folder()).isDir()) folder = settings_last_folder();
    Chooser dialog(owner, QString(), folder, filter);
    if (save) {
        // A name that does not exist yet is fine; replacing is asked by
        // SaveAsDialog itself, and the name is used as typed.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!proposed.isEmpty()) dialog.selectFile(proposed);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    const QString chosen = dialog.selectedFiles().first();
    settings_set_last_folder(QFileInfo(chosen).absolutePath());
    return chosen;
}

// The path as the file functions take it, at most 259 bytes; false (after
// saying so) when it is longer, which counts as a cancelled choice.
bool path_bytes(QWidget* owner, const QString& path, QByteArray& bytes) {
    bytes = QFile::encodeName(path);
    if (bytes.size() > 259 || bytes.contains('\0')) {
        msg_box(owner, QString(MSG_NAME_TOO_LONG).arg(path), MainWinName);
        return false;
    }
    return true;
}

void set_target(char* target, const QByteArray& bytes) {
    std::memcpy(target, bytes.constData(), size_t(bytes.size()));
    target[bytes.size()] = '\0';
}

}  // namespace

void OpenDialog(QWidget* owner, char* target) {
    const QString path = choose_file(owner, false, QString());
    if (!path.isEmpty()) open_plan_file(owner, path, target);
}

bool open_plan_file(QWidget* owner, const QString& given, char* target, bool remember) {
    // The current file is a full path: a name given relative to the current
    // folder is made absolute (a chooser's path already is, and stays as it is).
    const QString path = QFileInfo(given).isAbsolute() ? given : QDir::cleanPath(QFileInfo(given).absoluteFilePath());
    QByteArray bytes;
    if (!path_bytes(owner, path, bytes)) return false;

    // The file is read over the defaults, as the command-line program reads
    // it: a key the file lacks takes its default, not the value of the plan
    // that was open. A file that cannot be read changes nothing.
    const unsigned char code = read_plan_over_defaults(bytes.constData());
    if (code == 1) {
        QFile file(path);
        const QString why = file.open(QIODevice::ReadOnly) ? QString(MSG_CANNOT_READ) : file.errorString();
        msg_box(owner, QString(MSG_CANNOT_OPEN_PLAN).arg(path, why), MainWinName);
        return false;
    }
    if (code == 2) {
        msg_box(owner, QString(MSG_MALFORMED_PLAN).arg(path).arg(INI_ErrorLine()), MainWinName);
        return false;
    }
    set_target(target, bytes);
    plan_changed = false;
    if (remember) recent_plans_add(path);
    // The fixed message, then which values it means and why; then every
    // line of the file that was not read (a misspelled key, say), as the
    // command-line program warns of them.
    std::vector<std::string> warnings;
    for (const std::string& w : plan_warnings(QFile::encodeName(QFileInfo(path).fileName()).constData()))
        warnings.push_back(QString::fromLocal8Bit(w.c_str()).toStdString());
    const std::string told = opened_plan_text(warnings);
    if (!told.empty()) msg_box(owner, QString::fromStdString(told), MainWinName);
    return true;
}

bool SaveAsDialog(QWidget* owner, char* target) {
    const QString current = QFile::decodeName(target);
    QString path = choose_file(owner, true, current);
    // A name typed without an extension is a plan's: it gets ".ini", which the
    // open chooser looks for first.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty() && !QFileInfo(path).fileName().endsWith('.') &&
        !QFileInfo(path).isDir())
        path += ".ini";
    QByteArray bytes;
    if (path.isEmpty() || !path_bytes(owner, path, bytes)) return false;

    const QFileInfo chosen(path);
    const bool is_current =
        !current.isEmpty() && chosen.exists() && chosen.canonicalFilePath() == QFileInfo(current).canonicalFilePath();
    if (chosen.exists() && !chosen.isDir() && !is_current &&
        !msg_ask(owner, QString(MSG_REPLACE_FILE).arg(path), MainWinName))
        return false;

    // Only a name the plan was written to becomes current: a later "Save
    // Source Data" must not go on to a place that could not be written.
    if (!save_source_file(owner, bytes.constData())) return false;
    set_target(target, bytes);
    return true;
}

bool save_source_file(QWidget* owner, const char* path) {
    crt_clear_error();
    if (save_params(path) == 0) {
        plan_changed = false;
        recent_plans_add(QFile::decodeName(path));
        return true;
    }
    QString text = QString(MSG_PLAN_NOT_SAVED).arg(QFile::decodeName(path));
    if (*crt_last_error()) text += "\n" + QString::fromLocal8Bit(crt_last_error());
    msg_box(owner, text, MainWinName);
    return false;
}

QStringList keys_in_error() {
    QStringList keys;
    for (int k = 1; k < NPERROR; ++k)
        if (Perror[k]) keys << QString::fromLatin1(param_key_of_flag(k));
    for (int k = 1; k < NBERROR; ++k)
        if (Berror[k]) keys << QString::fromLatin1(batch_key_of_flag(k));
    return keys;
}

void chooser_queue_path(const QString& path) { queued.push_back(path); }
const std::vector<ChooserRequest>& chooser_requests() { return requests; }
void chooser_clear() {
    queued.clear();
    requests.clear();
    print_answers.clear();
    print_asked = 0;
}

QString choose_save_file(QWidget* owner, const QString& proposed, const QString& filter) {
    requests.push_back({true, proposed, filter});
    if (!queued.empty()) {
        const QString path = queued.front();
        queued.pop_front();
        return path;
    }
    return QFileDialog::getSaveFileName(owner, QString(), proposed, filter);
}

bool choose_printer(QWidget* owner, QPrinter* printer) {
    ++print_asked;
    if (!print_answers.empty()) {
        const QString path = print_answers.front();
        print_answers.pop_front();
        if (path.isEmpty()) return false;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        return true;
    }
    QPrintDialog dialog(printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

void print_queue_answer(const QString& pdf_path) { print_answers.push_back(pdf_path); }
int print_requests() { return print_asked; }
