// msgbox.cpp: real message boxes, or recorded ones in headless tests.
#include "msgbox.h"

#include <QMessageBox>
#include <deque>

namespace {
// While this is on, each box function appends a record to `shown` and returns before a QMessageBox
// is built, so a test never waits in a box's event loop.
bool headless = false;
std::vector<ShownMessage> shown;
// Answers wait here oldest first. msg_clear_shown empties only `shown`, so an answer left unused
// goes to the next question asked.
std::deque<MsgAnswer> answers;

MsgAnswer next_answer() {
    if (answers.empty()) return MsgAnswer::No;
    const MsgAnswer a = answers.front();
    answers.pop_front();
    return a;
}
}  // namespace

void msg_box(QWidget* owner, const QString& text, const QString& caption) {
    if (headless) {
        // ShownMessage takes the caption before the text, the reverse of this function's
        // parameters; can_cancel keeps its default, false.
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
    // Made on the heap because show() returns at once and the box must outlive this call;
    // WA_DeleteOnClose then frees it.
    auto* box = new QMessageBox(QMessageBox::Information, caption, text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

bool msg_ask(QWidget* owner, const QString& text, const QString& caption) {
    if (headless) {
        shown.push_back({caption, text, owner != nullptr, true});
        // Only Yes gives true: a queued Cancel, or an empty queue answering No, gives false.
        return next_answer() == MsgAnswer::Yes;
    }
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

MsgAnswer msg_ask_cancel(QWidget* owner, const QString& text, const QString& caption) {
    if (headless) {
        shown.push_back({caption, text, owner != nullptr, true, true});
        return next_answer();
    }
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    owner);
    box.setDefaultButton(QMessageBox::Yes);
    // Escape and the close box make exec() return Cancel, which the default case below maps to
    // MsgAnswer::Cancel.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return MsgAnswer::Yes;
        case QMessageBox::No:
            return MsgAnswer::No;
        default:
            return MsgAnswer::Cancel;
    }
}

void msg_set_headless(bool on) { headless = on; }
void msg_queue_answer(bool yes) { answers.push_back(yes ? MsgAnswer::Yes : MsgAnswer::No); }
void msg_queue_answer(MsgAnswer answer) { answers.push_back(answer); }
const std::vector<ShownMessage>& msg_shown() { return shown; }
void msg_clear_shown() { shown.clear(); }
