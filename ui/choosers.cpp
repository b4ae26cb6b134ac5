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
#include "gooey.h"
#include "ini.h"
#include "msgbox.h"
#include "params.h"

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
                msg_box(this,
                        QString("The folder \"%1\" does not exist.\nCheck the name and try again.")
                            .arg(QDir::toNativeSeparators(folder)),
                        MainWinName);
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
    Chooser dialog(owner, QString(), QString(), filter);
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
    return dialog.selectedFiles().first();
}

// The path as the file functions take it, at most 259 bytes; false (after
// saying so) when it is longer, which counts as a cancelled choice.
bool path_bytes(QWidget* owner, const QString& path, QByteArray& bytes) {
    bytes = QFile::encodeName(path);
    if (bytes.size() > 259 || bytes.contains('\0')) {
        msg_box(owner, QString("The file name is too long (at most 259 characters):\n%1").arg(path), MainWinName);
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
    QByteArray bytes;
    if (path.isEmpty() || !path_bytes(owner, path, bytes)) return;

    const unsigned char code = read_params(bytes.constData(), 0);
    if (code == 1) {
        QFile file(path);
        const QString why = file.open(QIODevice::ReadOnly) ? QString("cannot be read") : file.errorString();
        msg_box(
            owner,
            QString("Cannot open the parameter file \"%1\": %2.\nThe parameters and the current file are unchanged.")
                .arg(path, why),
            MainWinName);
        return;
    }
    if (code == 2) {
        msg_box(owner,
                QString("The parameter file \"%1\" holds a malformed line (line %2).\n"
                        "The parameters and the current file are unchanged.")
                    .arg(path)
                    .arg(INI_ErrorLine()),
                MainWinName);
        return;
    }
    set_target(target, bytes);
    plan_changed = false;
    if (Perror[0])
        msg_box(owner, "Errors data file.  Please check source data. Parameters in error are highlighted in red.",
                MainWinName);
}

bool SaveAsDialog(QWidget* owner, char* target) {
    const QString current = QFile::decodeName(target);
    const QString path = choose_file(owner, true, current);
    QByteArray bytes;
    if (path.isEmpty() || !path_bytes(owner, path, bytes)) return false;

    const QFileInfo chosen(path);
    const bool is_current =
        !current.isEmpty() && chosen.exists() && chosen.canonicalFilePath() == QFileInfo(current).canonicalFilePath();
    if (chosen.exists() && !chosen.isDir() && !is_current &&
        !msg_ask(owner, QString("\"%1\" already exists.\nDo you want to replace it?").arg(path), MainWinName))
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
        return true;
    }
    QString text = QString("The parameters could not be saved to \"%1\".").arg(QFile::decodeName(path));
    if (*crt_last_error()) text += "\n" + QString::fromLocal8Bit(crt_last_error());
    msg_box(owner, text, MainWinName);
    return false;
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
