// msgbox.h: every message box of the program goes through here, so tests can
// run every command headless and read back what the user would have seen.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

struct ShownMessage {
    QString caption;
    QString text;
    bool owned;               // shown with the main window (or a dialog) as owner
    bool question;            // a yes/no question rather than an OK box
    bool can_cancel = false;  // a yes/no/cancel question
};

// The answers to a yes/no/cancel question.
enum class MsgAnswer { Yes, No, Cancel };

// An information box with a single OK button. `owner` may be null (the About box).
void msg_box(QWidget* owner, const QString& text, const QString& caption);

// An information box with no owner that blocks nothing: the rest of the
// program stays usable while it is open (the About box).
void msg_box_modeless(const QString& text, const QString& caption);

// A yes/no question; true for yes.
bool msg_ask(QWidget* owner, const QString& text, const QString& caption);

// A yes/no/cancel question (Yes the default button; Escape and the close box
// are Cancel).
MsgAnswer msg_ask_cancel(QWidget* owner, const QString& text, const QString& caption);

// Headless mode for tests: no box is shown; each one is recorded, and a
// question takes the next queued answer (no when none is queued; a queued
// Cancel counts as no for a yes/no question).
void msg_set_headless(bool on);
void msg_queue_answer(bool yes);
void msg_queue_answer(MsgAnswer answer);
const std::vector<ShownMessage>& msg_shown();
void msg_clear_shown();
