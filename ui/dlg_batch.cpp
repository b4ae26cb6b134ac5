// dlg_batch.cpp: the "Batch variations" form (form_batch.cpp), built with Qt.
#include <QCheckBox>

#include "dlg_fields.h"
#include "dlgunits.h"
#include "gooey.h"
#include "labels.h"
#include "params.h"

int DlgBatch(QWidget* owner) {
    const FormTable& form = batch_form();
    DlgForm dlg(owner, form.caption, form.w, form.h);
    dlg.build_controls(form.rows);
    dlg.set_tab_order(form.tab_order);
    for (int r = 0; r < 5; ++r) {
        FieldEdit* age = dlg.control<FieldEdit>(BATCH_AGE_IDS[r]);
        FieldEdit* year = dlg.control<FieldEdit>(BATCH_YEAR_IDS[r]);
        show_readable(age);
        show_readable(year);
        age->setText(QString::fromStdString(batch_row_age(r)));
        year->setText(QString::fromStdString(batch_row_year(r)));
        // The five "Stash" fields are told apart by the row they stand in.
        dlg.control<FieldEdit>(BATCH_STASH_IDS[r])
            ->setAccessibleDescription(
                QString("Retiring at age %1 in %2").arg(age->text().trimmed(), year->text().trimmed()));
    }
    batch_form_open();
    fill_form(dlg, form, Berror);
    // The categories by the names the plan gives them.
    for (int c = 1; c <= 3; ++c) {
        QCheckBox* box = dlg.control<QCheckBox>(form.switches[size_t(c - 1)].id);
        box->setText(QString("Apply to %1").arg(QString::fromStdString(category_name(c))));
        box->setAccessibleName(box->text());
    }
    dlg.wire_buttons(form.ok_id, form.cancel_id,
                     [&dlg] { store_noting_changes([&dlg] { batch_form_store(QtFormValues(dlg)); }); });
    dlg.exec();
    return 0;
}
