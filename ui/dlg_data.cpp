// dlg_data.cpp: the "Data Input" form (form_data.cpp), built with Qt.
#include "dlg_fields.h"
#include "dlgunits.h"
#include "gooey.h"
#include "params.h"

// Shows the plan's values in a modal form and hands the OK wiring a handler that stores them back;
// the result is 0 however the form closes.
int DlgData(QWidget* owner) {
    const FormTable& form = data_form();
    DlgForm dlg(owner, form.caption, form.w, form.h);
    dlg.build_controls(form.rows);
    dlg.set_tab_order(form.tab_order);
    fill_form(dlg, form, Perror);
    // A greyed field keeps the platform's faint text even when its value is flagged, since
    // set_colours leaves the Disabled group's text alone.
    for (int id : data_form_greyed()) dlg.control<FieldEdit>(id)->setEnabled(false);
    // Capturing dlg by reference holds because exec() returns before dlg goes out of scope.
    dlg.wire_buttons(form.ok_id, form.cancel_id,
                     [&dlg] { store_noting_changes([&dlg] { data_form_store(QtFormValues(dlg)); }); });
    dlg.exec();
    return 0;
}
