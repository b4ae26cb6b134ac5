// form_data.cpp: the "Data Input" form as tables, and its OK.
#include "forms.h"
#include "params.h"
#include "returns_plan.h"

namespace {

using K = CtlKind;

// Each row gives a control's id, kind, text, then x, y, width and height in the form. The ids tie
// the tables together: the tab order, fields, switches and greyed bands below name controls by the
// ids given here, so changing one means changing it everywhere. Id 0 marks text and frames that
// nothing else refers to. An id holds within its own form only: 40095 is a caption here but an age
// box in the batch form.
const CtlRow rows[] = {
    {40068, K::DefPush, "OK", 345, 300, 50, 14},
    {40067, K::Push, "Cancel", 290, 300, 50, 14},
    // Retirement start and end
    {0, K::Group, "Retirement Start and End", 9, 10, 112, 90},
    {1005, K::RText, "Retirement Age", 15, 25, 50, 8},
    {1000, K::EditDigits, "", 75, 20, 35, 15},
    {40077, K::RText, "Retirement Year", 15, 40, 52, 8},
    {40009, K::EditDigits, "", 75, 40, 35, 15},
    {40078, K::RText, "Stash", 15, 60, 19, 8},
    {40010, K::Edit, "", 45, 60, 65, 15},
    {40079, K::RText, "Ending Age", 15, 85, 38, 8},
    {1002, K::EditDigits, "", 75, 80, 35, 15},
    // Social security
    {0, K::Group, "Social Security", 125, 10, 115, 90},
    {1004, K::RText, "Start Age", 135, 25, 30, 8},
    {40040, K::EditDigits, "", 185, 20, 35, 15},
    {1006, K::RText, "Start Amount", 135, 45, 42, 8},
    {40041, K::Edit, "", 185, 40, 35, 15},
    {1007, K::RText, "COLA", 135, 65, 20, 8},
    {40042, K::Edit, "", 185, 60, 35, 15},
    {0, K::LText, "%", 225, 65, 8, 8},
    {1003, K::Check, "Use It", 167, 83, 35, 8},
    // Simulation controls
    {0, K::Group, "Simulation Controls", 245, 10, 115, 90},
    {1008, K::RText, "Number of Sims", 255, 25, 50, 8},
    {40043, K::EditDigits, "", 305, 20, 52, 15},  // wide enough for ten digits
    {40044, K::Check, "Run-time Logs", 265, 40, 61, 8},
    {40047, K::Check, "Debug Information", 265, 55, 74, 8},
    {0, K::RText, "Logs and Debug data will be", 250, 70, 91, 8},
    {0, K::RText, "Stored in file Debug.txt", 250, 80, 72, 8},
    // Stage 1: begins at the retirement age, so it has no age field
    {0, K::Group, "Stage 1 Returns", 5, 105, 115, 75},
    {0, K::RText, "Age", 15, 120, 14, 8},
    {0, K::RText, "Retirement Start", 45, 120, 52, 8},
    {1009, K::RText, "Interest", 15, 140, 24, 8},
    {1001, K::Edit, "", 45, 135, 35, 15},
    {0, K::LText, "%", 85, 140, 8, 8},
    {1010, K::RText, "Range", 15, 160, 22, 8},
    {40048, K::Edit, "", 45, 155, 35, 15},
    {0, K::LText, "%", 85, 160, 8, 8},
    // Stage 2
    {0, K::Group, "Stage 2 Returns", 125, 105, 115, 75},
    {1012, K::RText, "Age", 135, 120, 14, 8},
    {40049, K::EditDigits, "", 165, 115, 35, 15},
    {40085, K::RText, "Interest", 135, 140, 24, 8},
    {40050, K::Edit, "", 165, 135, 35, 15},
    {0, K::LText, "%", 205, 140, 8, 8},
    {40086, K::RText, "Range", 135, 160, 22, 8},
    {40051, K::Edit, "", 165, 155, 35, 15},
    {0, K::LText, "%", 205, 160, 8, 8},
    // Stage 3
    {0, K::Group, "Stage 3 Returns", 245, 105, 115, 75},
    {40082, K::RText, "Age", 255, 120, 14, 8},
    {40052, K::EditDigits, "", 285, 115, 35, 15},
    {40083, K::RText, "Interest", 255, 140, 24, 8},
    {40053, K::Edit, "", 285, 135, 35, 15},
    {0, K::LText, "%", 325, 140, 8, 8},
    {40084, K::RText, "Range", 255, 160, 22, 8},
    {40054, K::Edit, "", 285, 155, 35, 15},
    {0, K::LText, "%", 325, 160, 8, 8},
    // Expense group 1
    {0, K::Group, "Group 1 Expenses", 5, 185, 115, 95},
    {0, K::RText, "Name", 15, 200, 20, 8},
    {40055, K::Edit, "", 40, 195, 65, 15},
    {40087, K::RText, "Min Spend", 15, 220, 35, 8},
    {40056, K::Edit, "", 60, 215, 45, 15},
    {40088, K::RText, "Max Spend", 15, 240, 37, 8},
    {40057, K::Edit, "", 60, 235, 45, 15},
    {40089, K::RText, "Inflation", 15, 260, 26, 8},
    {40058, K::Edit, "", 60, 255, 45, 15},
    {0, K::LText, "%", 110, 260, 8, 8},
    // Expense group 2
    {0, K::Group, "Group 2 Expenses", 125, 185, 115, 95},
    {0, K::RText, "Name", 135, 200, 20, 8},
    {40059, K::Edit, "", 160, 195, 65, 15},
    {40090, K::RText, "Min Spend", 135, 220, 35, 8},
    {40060, K::Edit, "", 180, 215, 45, 15},
    {40091, K::RText, "Max Spend", 135, 240, 37, 8},
    {40061, K::Edit, "", 180, 235, 45, 15},
    {40092, K::RText, "Inflation", 135, 260, 26, 8},
    {40062, K::Edit, "", 180, 255, 45, 15},
    {0, K::LText, "%", 230, 260, 8, 8},
    // Expense group 3
    {0, K::Group, "Group 3 Expenses", 245, 185, 115, 95},
    {0, K::RText, "Name", 255, 200, 20, 8},
    {40063, K::Edit, "", 280, 195, 65, 15},
    {40093, K::RText, "Min Spend", 255, 220, 35, 8},
    {40064, K::Edit, "", 300, 215, 45, 15},
    {40094, K::RText, "Max Spend", 255, 240, 37, 8},
    {40065, K::Edit, "", 300, 235, 45, 15},
    {40095, K::RText, "Inflation", 255, 260, 26, 8},
    {40066, K::Edit, "", 300, 255, 45, 15},
    {0, K::LText, "%", 350, 260, 8, 8},
};

// Tab follows the form as it reads: group by group, left to right and top to
// bottom, each group's fields downwards; Cancel and OK, bottom right, last.
const int tab_order[] = {1000,  40009, 40010, 1002,  40040, 40041, 40042, 1003,  40043, 40044, 40047,
                         1001,  40048, 40049, 40050, 40051, 40052, 40053, 40054, 40055, 40056, 40057,
                         40058, 40059, 40060, 40061, 40062, 40063, 40064, 40065, 40066, 40067, 40068};

// Each entry joins a control to the member of params it shows and fills, and, except for names, to
// its index in Perror. The indexes don't follow the table's order: the retirement age comes first
// but has flag 3, and the stash, third, has flag 1. The entry's kind decides how store_text reads
// the text: whole number, amount or rate. A wrong index would mark a different value as in error.
const Field fields[] = {
    int_field(1000, &params.start_age, 3),
    int_field(40009, &params.start_year, 2),
    amount_field(40010, &params.start_amount, 1),
    int_field(1002, &params.end_age, 4),
    int_field(40040, &params.soc_sec_age_start, 25),
    amount_field(40041, &params.soc_sec_amt, 26),
    rate_field(40042, &params.soc_sec_inflation, 27),
    int_field(40043, &params.num_sims, 29),
    rate_field(1001, &params.mkt_return_avg1, 5),
    rate_field(40048, &params.mkt_return_range1, 6),
    int_field(40049, &params.age_ror_phase2, 7),
    rate_field(40050, &params.mkt_return_avg2, 8),
    rate_field(40051, &params.mkt_return_range2, 9),
    int_field(40052, &params.age_ror_phase3, 10),
    rate_field(40053, &params.mkt_return_avg3, 11),
    rate_field(40054, &params.mkt_return_range3, 12),
    name_field(40055, params.cat1_expense_name, sizeof params.cat1_expense_name),
    amount_field(40056, &params.cat1_expense_amount_min, 14),
    amount_field(40057, &params.cat1_expense_amount_max, 15),
    rate_field(40058, &params.cat1_expense_inflation, 16),
    name_field(40059, params.cat2_expense_name, sizeof params.cat2_expense_name),
    amount_field(40060, &params.cat2_expense_amount_min, 18),
    amount_field(40061, &params.cat2_expense_amount_max, 19),
    rate_field(40062, &params.cat2_expense_inflation, 20),
    name_field(40063, params.cat3_expense_name, sizeof params.cat3_expense_name),
    amount_field(40064, &params.cat3_expense_amount_min, 22),
    amount_field(40065, &params.cat3_expense_amount_max, 23),
    rate_field(40066, &params.cat3_expense_inflation, 24),
};

// The interest and range of the three stages: the uniform band of each phase.
const int band_ids[] = {1001, 40048, 40050, 40051, 40053, 40054};

// A check box can't be misread, so store_form copies its state straight into the bool and touches
// no flag.
const FormSwitch switches[] = {{1003, &params.soc_sec_use}, {40044, &params.logs}, {40047, &params.debug}};

// Flags this form never sets: the names, soc_sec_use and the fields it does
// not show. They are cleared so that the any-error flag speaks of this form.
const int unparsed_flags[] = {13, 17, 21, 28, 30, 31, 32, 33, 34, 35};

}  // namespace

const FormTable& data_form() {
    // Built on the first call and kept, so the reference stays valid for the whole run. The last
    // two numbers are the ids of OK and Cancel.
    static const FormTable form = {"Data Input", 400, 320, rows, tab_order, fields, switches, 40068, 40067};
    return form;
}

// Lists the controls to grey for the plan's current return model; the uniform model gives an empty
// list. Greying doesn't exclude a field from the OK: store_form still asks for the text of every
// field in the table, greyed or not.
std::vector<int> data_form_greyed() {
    std::vector<int> ids;
    if (params.return_model != RETURN_UNIFORM) ids.assign(std::begin(band_ids), std::end(band_ids));
    // This adds to the bands rather than replacing them: the history model greys seven controls,
    // any other model that isn't uniform six.
    if (params.return_model == RETURN_HISTORY) ids.push_back(40043);
    return ids;
}

void data_form_store(const FormValues& values) {
    // This must come first: it puts the new values into params and sets or clears the flag of each
    // number field, and the steps below read both.
    store_form(data_form(), values, Perror);
    for (int k : unparsed_flags) Perror[k] = 0;
    // A plan that ends before it starts has no year to run: the ending age is
    // in error, as when the plan is read from a file.
    if (params.end_age < params.start_age && !Perror[4]) {
        // Reached only when the ending age itself was read without error, so the reason for an
        // unreadable text is not overwritten. With a retirement age of 65 and an ending age of 60,
        // flag 4 is set while params keeps the 60; equal ages pass.
        Perror[4] = 1;
        // The reason quotes both ages from params, so it names the ones just stored. It also
        // replaces the empty reason store_text left for a text that read well, and field_shown
        // gives it as the field's tooltip.
        note_flag_reason(Perror, 4, ending_age_reason());
    }
    // Perror[0] is the summary of the others, so the loop starts at 1: counting the old summary
    // would keep the error on after the last bad value was corrected.
    unsigned char any = 0;
    for (int k = 1; k < NPERROR; ++k) any |= Perror[k];
    // Set last, so that an ending age flagged above counts too. The command that opened the form
    // tests this byte to decide whether to report values in error.
    Perror[0] = any;
}
