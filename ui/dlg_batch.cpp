// dlg_batch.cpp: the "Batch variations" form: a starting stash for each of
// five retirement years around the planned one, an alternate inflation rate
// with the expense groups it applies to, and whether to run every variation
// with and without social security.
#include <QCheckBox>
#include <cstdio>

#include "dlg_fields.h"
#include "dlgunits.h"
#include "field_labels.h"
#include "gooey.h"
#include "params.h"

namespace {

using K = CtlKind;

// Row r (retiring r - 2 years from the plan) sits at y = 20 + 20 r.
constexpr int age_ids[5] = {1012, 40095, 40097, 40099, 40101};
constexpr int year_ids[5] = {1013, 40096, 40098, 40100, 40102};
constexpr int stash_ids[5] = {40103, 40104, 40105, 40106, 40107};

const CtlRow rows[] = {
    {40068, K::DefPush, "OK", 175, 120, 50, 14},
    {40067, K::Push, "Cancel", 115, 120, 50, 14},
    {0, K::LText, "Age", 5, 5, 14, 8},
    {0, K::LText, "Year", 30, 5, 16, 8},
    {0, K::LText, "Stash", 75, 5, 19, 8},
    {1012, K::EditShow, "", 5, 20, 15, 14},
    {1013, K::EditShow, "", 25, 20, 25, 14},
    {40103, K::Edit, "", 55, 20, 60, 12},
    {40095, K::EditShow, "", 5, 40, 15, 14},
    {40096, K::EditShow, "", 25, 40, 25, 14},
    {40104, K::Edit, "", 55, 40, 60, 12},
    {40097, K::EditShow, "", 5, 60, 15, 14},
    {40098, K::EditShow, "", 25, 60, 25, 14},
    {40105, K::Edit, "", 55, 60, 60, 12},
    {40099, K::EditShow, "", 5, 80, 15, 14},
    {40100, K::EditShow, "", 25, 80, 25, 14},
    {40106, K::Edit, "", 55, 80, 60, 12},
    {40101, K::EditShow, "", 5, 100, 15, 14},
    {40102, K::EditShow, "", 25, 100, 25, 14},
    {40107, K::Edit, "", 55, 100, 60, 12},
    {40108, K::Edit, "", 135, 20, 38, 12},
    {1000, K::LText, "Alternate CPI", 180, 20, 42, 8},
    {0, K::Group, "Base and Alternate CPI", 123, 45, 102, 50},
    {40109, K::Check, "Apply to Category 1", 135, 60, 77, 8},
    {40110, K::Check, "Apply to Category 2", 135, 70, 77, 8},
    {40111, K::Check, "Apply to Category 3", 135, 80, 77, 8},
    {40112, K::Check, "Social Security in and out", 125, 100, 96, 8},
};

// Tab follows the form's two columns: the five stashes downwards, then the
// alternate CPI, its categories and the social-security switch; Cancel and
// OK, bottom right, last.
const int tab_order[] = {40103, 40104, 40105, 40106, 40107, 40108, 40109, 40110, 40111, 40112, 40067, 40068};

const Field fields[] = {
    amount_field(40103, &BatchDat.Batch_Stash0, 1), amount_field(40104, &BatchDat.Batch_Stash1, 2),
    amount_field(40105, &BatchDat.Batch_Stash2, 3), amount_field(40106, &BatchDat.Batch_Stash3, 4),
    amount_field(40107, &BatchDat.Batch_Stash4, 5), rate_field(40108, &BatchDat.AltCPI, 6),
};

struct Switch {
    int id;
    bool* value;
};
const Switch switches[] = {{40109, &BatchDat.UseAltCPI1},
                           {40110, &BatchDat.UseAltCPI2},
                           {40111, &BatchDat.UseAltCPI3},
                           {40112, &BatchDat.BothSSIs}};

void store(const DlgForm& dlg) {
    for (const Field& f : fields) store_field(dlg.control<FieldEdit>(f.id), f, Berror);
    for (const Switch& s : switches) *s.value = dlg.control<QCheckBox>(s.id)->isChecked();
    // The switches take no flags.
    for (int k : {0, 7, 8, 9, 10}) Berror[k] = 0;
    unsigned char any = 0;
    for (int k = 1; k < NBERROR; ++k) any |= Berror[k];
    Berror[0] = any;
}

}  // namespace

int DlgBatch(QWidget* owner) {
    DlgForm dlg(owner, "Batch variations", 231, 139);
    dlg.build_controls(rows);
    dlg.set_tab_order(tab_order);
    for (int r = 0; r < 5; ++r) {
        show_readable(dlg.control<FieldEdit>(age_ids[r]));
        show_readable(dlg.control<FieldEdit>(year_ids[r]));
        // Summed in 64 bits: no age or year near the limits can overflow.
        char buf[32];
        std::snprintf(buf, sizeof buf, "%2lld", (long long)int32_t(params.start_age) + r - 2);
        dlg.control<FieldEdit>(age_ids[r])->setText(QString::fromLatin1(buf));
        std::snprintf(buf, sizeof buf, "%4lld", (long long)int32_t(params.start_year) + r - 2);
        dlg.control<FieldEdit>(year_ids[r])->setText(QString::fromLatin1(buf));
        // The five "Stash" fields are told apart by the row they stand in.
        dlg.control<FieldEdit>(stash_ids[r])
            ->setAccessibleDescription(QString("Retiring at age %1 in %2")
                                           .arg(dlg.control<FieldEdit>(age_ids[r])->text().trimmed(),
                                                dlg.control<FieldEdit>(year_ids[r])->text().trimmed()));
    }
    // The middle row is the planned retirement year and starts from the plan's
    // stash; this holds from now on, even if the form is cancelled.
    BatchDat.Batch_Stash2 = params.start_amount;
    for (const Field& f : fields) fill_field(dlg.control<FieldEdit>(f.id), f, Berror);
    for (const Switch& s : switches) dlg.control<QCheckBox>(s.id)->setChecked(*s.value);
    // The categories by the names the plan gives them.
    for (int c = 1; c <= 3; ++c) {
        QCheckBox* box = dlg.control<QCheckBox>(switches[c - 1].id);
        box->setText(QString("Apply to %1").arg(category_name(c)));
        box->setAccessibleName(box->text());
    }
    dlg.wire_buttons(40068, 40067, [&dlg] { store_noting_changes([&dlg] { store(dlg); }); });
    dlg.exec();
    return 0;
}
