// dlgunits.h: Qt forms built from the layer's tables of controls (forms.h).
//
// build_controls turns the rows {id, kind, text, x, y, w, h}, laid out in
// dialog units, into widgets placed at those pixels, each named by its id
// ("40010").
#pragma once

#include <QDialog>
#include <QFont>
#include <QRect>
#include <functional>
#include <span>
#include <vector>

#include "forms.h"

// The base units of a font, in pixels: x is the average width of the 52
// letters A-Z a-z (rounded as the platform rounds it), y the font's height.
struct DlgBaseUnits {
    int x;
    int y;
};

// The dialog font: "MS Shell Dlg" at 8 points where the platform has it, else
// the platform's sans-serif at 8 points.
QFont dlg_font();
DlgBaseUnits dlg_base_units(const QFont& font);

// A rectangle in dialog units converted to pixels; each of the four numbers is
// converted on its own, as the platform places dialog controls.
QRect dlg_rect(DlgBaseUnits u, int x, int y, int w, int h);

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

// Shows a form's fields (fill_field) and switches from the plan.
void fill_form(DlgForm& dlg, const FormTable& form, const unsigned char* flags);

// The layer's view of an open Qt form: its fields and check boxes by id.
class QtFormValues : public FormValues {
public:
    explicit QtFormValues(const DlgForm& dlg) : dlg_(dlg) {}
    std::string text(int id) const override;
    bool modified(int id) const override;
    bool checked(int id) const override;
    void read_name(int id, char* buf, size_t size) const override;

private:
    const DlgForm& dlg_;
};
