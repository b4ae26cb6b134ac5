// dlgunits.h: dialog units and dialog forms built from tables of controls.
//
// A form is laid out in dialog units, the platform's font-relative measure:
// a horizontal unit is a quarter of the dialog font's average letter width,
// a vertical unit an eighth of its height. Each dialog describes its controls
// as rows {id, kind, text, x, y, w, h}; build_controls turns the rows into
// widgets placed at those pixels, each named by its id ("40010").
#pragma once

#include <QDialog>
#include <QFont>
#include <QRect>
#include <functional>
#include <span>
#include <vector>

// The base units of a font, in pixels: x is the average width of the 52
// letters A-Z a-z (rounded as the platform rounds it), y the font's height.
struct DlgBaseUnits {
    int x;
    int y;
};

// number * numerator / denominator, computed in 64 bits and rounded to the
// nearest integer, halves away from zero. Returns -1 when the denominator is 0
// or the result does not fit an int (as the platform's MulDiv does).
int mul_div(int number, int numerator, int denominator);

// The dialog font: "MS Shell Dlg" at 8 points where the platform has it, else
// the platform's sans-serif at 8 points.
QFont dlg_font();
DlgBaseUnits dlg_base_units(const QFont& font);

// A rectangle in dialog units converted to pixels; each of the four numbers is
// converted on its own, as the platform places dialog controls.
QRect dlg_rect(DlgBaseUnits u, int x, int y, int w, int h);

enum class CtlKind {
    Edit,        // edit field, scrolls its text horizontally
    EditDigits,  // edit field that accepts only digit keys
    EditShow,    // disabled edit field without border: shows text only
    LText,       // static text, left-aligned
    RText,       // static text, right-aligned
    Group,       // group box
    Check,       // auto check box
    DefPush,     // default push button
    Push,        // push button
};

// One control of a form. id 0 means the control has no id (and no name).
struct CtlRow {
    int id;
    CtlKind kind;
    const char* text;
    int x, y, w, h;
};

// A modal form: fixed size, caption and close box, centred on the screen.
// Escape and the close box end it as Cancel does.
class DlgForm : public QDialog {
public:
    // `w` x `h` are the client size in dialog units.
    DlgForm(QWidget* owner, const char* caption, int w, int h);
    DlgBaseUnits units() const { return units_; }

    // Creates the controls of `rows`, group boxes beneath the others.
    void build_controls(std::span<const CtlRow> rows);
    // Lets the controls of `ids` take the keyboard focus, in that order; every
    // other control takes none.
    void set_tab_order(std::span<const int> ids);
    // Runs `on_ok` for OK (and Enter) and then closes, unless `on_ok` called
    // stay_open(); Cancel closes only. The focus starts on the first control
    // of the tab order. Gives the controls their mnemonics (with the texts
    // they show now): "&OK", "&Cancel", then, in the tab order, each edit
    // field's label (which then takes the focus to it), each check box and
    // each other button, on the first letter or digit of its text that no
    // control before it has (on its first when every one is taken).
    void wire_buttons(int ok_id, int cancel_id, std::function<void()> on_ok);
    // Called from OK's `on_ok`: the form stays open (its input was refused).
    void stay_open() { stay_open_ = true; }

    // The child control named by `id`.
    template <class T>
    T* control(int id) const {
        return findChild<T*>(QString::number(id));
    }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void assign_mnemonics(QWidget* ok, QWidget* cancel);

    DlgBaseUnits units_;
    std::vector<QWidget*> tab_;  // the controls that take the focus, in order
    bool stay_open_ = false;
};
