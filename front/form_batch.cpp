// form_batch.cpp: the "Batch variations" form as tables, and its OK.
#include <cstdio>

#include "forms.h"
#include "params.h"

// Row r (retiring r - 2 years from the plan) sits at y = 20 + 20 r.
const int BATCH_AGE_IDS[5] = {1012, 40095, 40097, 40099, 40101};
const int BATCH_YEAR_IDS[5] = {1013, 40096, 40098, 40100, 40102};
const int BATCH_STASH_IDS[5] = {40103, 40104, 40105, 40106, 40107};

namespace {

using K = CtlKind;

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

const FormSwitch switches[] = {{40109, &BatchDat.UseAltCPI1},
                               {40110, &BatchDat.UseAltCPI2},
                               {40111, &BatchDat.UseAltCPI3},
                               {40112, &BatchDat.BothSSIs}};

}  // namespace

const FormTable& batch_form() {
    static const FormTable form = {"Batch variations", 231, 139, rows, tab_order, fields, switches, 40068, 40067};
    return form;
}

void batch_form_open() { BatchDat.Batch_Stash2 = params.start_amount; }

std::string batch_row_age(int r) {
    // Summed in 64 bits: no age or year near the limits can overflow.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%2lld", (long long)int32_t(params.start_age) + r - 2);
    return buf;
}

std::string batch_row_year(int r) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%4lld", (long long)int32_t(params.start_year) + r - 2);
    return buf;
}

void batch_form_store(const FormValues& values) {
    store_form(batch_form(), values, Berror);
    // The switches take no flags.
    for (int k : {0, 7, 8, 9, 10}) Berror[k] = 0;
    unsigned char any = 0;
    for (int k = 1; k < NBERROR; ++k) any |= Berror[k];
    Berror[0] = any;
}
