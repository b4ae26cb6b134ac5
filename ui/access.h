// access.h: what assistive technology (screen readers, magnifiers, voice
// control) learns of the program beyond what Qt tells of its own widgets:
// the painted results of the main window as text, and a name for every
// control of the forms, taken from the label it stands beside.
#pragma once

#include <QWidget>

// Lets the results area describe itself: its name "Results" and, as its
// description and as one child per line, the lines of results_text().
// Called once by the main window; more calls do nothing.
void install_results_accessibility();

// Tells assistive technology that the results area now shows other lines.
void results_text_changed(QWidget* results_view);

// Gives every edit field, check box and push button of `form` that has no
// accessible name one: a check box or button its own text without the "&";
// an edit field the nearest label on its left on the same line, else the one
// just above it, else the one on its right, else the title of its group box. The
// group box a control stands in becomes its accessible description, so that
// "Min Spend" of "Group 2 Expenses" can be told from that of group 1.
void name_form_controls(QWidget* form);

// The label that names an edit field of a form built from a table of
// controls: on its left on the same line, else just above it, else on its
// right on the same line; only labels inside the same group box (or, for a
// field outside any, also outside any) count. Null when there is none.
class QLabel* label_of(QWidget* form, QWidget* control);
