// dlg_strategies.cpp: the "Spending Strategies" form (form_strategies.cpp),
// built with Qt.
#include <QLabel>

#include "dlg_fields.h"
#include "dlgunits.h"
#include "gooey.h"
#include "params.h"

int DlgStrategies(QWidget* owner) {
    const FormTable& form = strategies_form();
    DlgForm dlg(owner, form.caption, form.w, form.h);
    dlg.build_controls(form.rows);
    dlg.set_tab_order(form.tab_order);
    strategies_form_open();
    fill_form(dlg, form, Perror);
    // A list in error is told in red above the rates.
    QLabel* note = dlg.control<QLabel>(STRATEGY_NOTE_ID);
    note->setText(QString::fromStdString(strategies_form_note()));
    note->setStyleSheet("color: red");
    int stored = 0;
    dlg.wire_buttons(form.ok_id, form.cancel_id, [&dlg, &stored] {
        store_noting_changes([&dlg] { strategies_form_store(QtFormValues(dlg)); });
        stored = 1;
    });
    dlg.exec();
    return stored;
}
