// msgbox.cpp: real message boxes, or recorded ones in headless tests.
#include "msgbox.h"

#include <QMessageBox>
#include <deque>

namespace {
bool headless = false;
std::vector<ShownMessage> shown;
std::deque<bool> answers;
}  // namespace

void msg_box(QWidget* owner, const QString& text, const QString& caption) {
    if (headless) {
        shown.push_back({caption, text, owner != nullptr, false});
        return;
    }
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

void msg_box_modeless(const QString& text, const QString& caption) {
    if (headless) {
        shown.push_back({caption, text, false, false});
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, caption, text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

bool msg_ask(QWidget* owner, const QString& text, const QString& caption) {
    if (headless) {
        shown.push_back({caption, text, owner != nullptr, true});
        if (answers.empty()) return false;
        bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void msg_set_headless(bool on) { headless = on; }
void msg_queue_answer(bool yes) { answers.push_back(yes); }
const std::vector<ShownMessage>& msg_shown() { return shown; }
void msg_clear_shown() { shown.clear(); }
