// wforms.h: the layer's forms (forms.h) as modal dialogs, each built at run
// time from its table as an in-memory dialog template.
//
// The template holds the rows in dialog units as they are: the dialog manager
// places each control by converting x, y, w and h on their own. Controls are
// created group boxes first, then in the tab order (an edit field's label just
// before it, so that the label's mnemonic takes the focus to it), then the
// rest; a row without an id gets FORM_NAMELESS_ID0 plus its row's index.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "forms.h"

constexpr int FORM_NAMELESS_ID0 = 30000;

// The control id a row of `form` has in its dialog.
int form_control_id(const FormTable& form, size_t row);

// The index of the row that labels row `row` (an edit field): a static text of
// the same group box on the field's line, the nearest on its left, else the
// nearest above it, else the nearest on its right; -1 when none. A text that
// is empty or "%" labels nothing.
int form_label_row(const FormTable& form, size_t row);

// The rows in the order the dialog creates them.
std::vector<size_t> form_creation_order(const FormTable& form);

// The dialog template of `form` (DLGTEMPLATEEX and its items), DWORD-aligned.
std::vector<WORD> form_template(const FormTable& form);

// What one form adds to the table's fields and switches.
struct FormHooks {
    // The flags its number fields show (Perror or Berror).
    const unsigned char* flags = nullptr;
    // Once the fields and switches show the plan: texts and states of the
    // form's own (before the mnemonics are given).
    std::function<void(HWND)> init;
    // OK: reads the form back (the dialog is still open); false keeps the
    // form open (its input was refused, and it said why).
    std::function<bool(HWND, const FormValues&)> ok;
    // Static texts drawn in red.
    std::vector<int> red_texts;
};

// Shows `form` as a modal dialog owned by `owner` and returns 1 after OK
// (Enter), 0 after Cancel (Escape, the close box). Number fields show
// field_shown(): red while flagged, the reason as a tooltip.
int run_form(HWND owner, const FormTable& form, const FormHooks& hooks);

// The layer's view of an open dialog: its fields and check boxes by id.
class DialogValues : public FormValues {
public:
    explicit DialogValues(HWND dialog) : dialog_(dialog) {}
    std::string text(int id) const override;
    bool modified(int id) const override;
    bool checked(int id) const override;
    void read_name(int id, char* buf, size_t size) const override;

private:
    HWND dialog_;
};

// The tooltip a field of the open form shows (tests); "" when none.
std::wstring form_tooltip(HWND dialog, int id);
// Whether a field of the open form shows red (tests).
bool form_field_red(HWND dialog, int id);
// Shows a field of the open form red from now on.
void form_flag_field(HWND dialog, int id);
