// labels.cpp: the names of the plan's values in the user's words.
#include "labels.h"

#include <cstring>
#include <iterator>

#include "messages.h"
#include "params.h"
#include "params_flows.h"

namespace {

// The Data Input form's label of each flag up to 35 (with its group where the
// label stands in more than one), then the Market Returns form's; the expense
// fields are named below with their category.
const char* const form_labels[FLOW_FLAG0] = {
    "",
    "Stash",
    "Retirement Year",
    "Retirement Age",
    "Ending Age",
    "Stage 1 Interest",
    "Stage 1 Range",
    "Stage 2 Age",
    "Stage 2 Interest",
    "Stage 2 Range",
    "Stage 3 Age",
    "Stage 3 Interest",
    "Stage 3 Range",
    "Name",
    "Min Spend",
    "Max Spend",
    "Inflation",
    "Name",
    "Min Spend",
    "Max Spend",
    "Inflation",
    "Name",
    "Min Spend",
    "Max Spend",
    "Inflation",
    "Social Security Start Age",
    "Social Security Start Amount",
    "COLA",
    "Use It",
    "Number of Sims",
    "Run-time Logs",
    "More Detail",
    "Create it",
    "Debug Information",
    "Summary text file",
    "Histogram file",
    "Model",
    "File",
    "Phase 1 mix",
    "Phase 2 mix",
    "Phase 3 mix",
    "Block length",
    "After inflation",
};

// Indexed by the same flag numbers as form_labels, so the two tables must keep the same order.
// Slot 0 is an empty filler, and the bound of 36 goes with the k > 35 test in
// param_report_label().
const char* const report_labels[36] = {
    "",
    "Stash",
    "Retirement year",
    "Retirement age",
    "Ending age",
    "Stage 1 average return",
    "Stage 1 range",
    "Stage 2 from age",
    "Stage 2 average return",
    "Stage 2 range",
    "Stage 3 from age",
    "Stage 3 average return",
    "Stage 3 range",
    "Name",
    "Least spending",
    "Full spending",
    "Inflation",
    "Name",
    "Least spending",
    "Full spending",
    "Inflation",
    "Name",
    "Least spending",
    "Full spending",
    "Inflation",
    "Social security from age",
    "Social security amount",
    "Social security COLA",
    "Social security used",
    "Number of simulations",
    "Run-time logs",
    "Summary with more detail",
    "Histogram file written",
    "Debug information",
    "Summary file",
    "Histogram file",
};

// The expense category a flag belongs to (13..24), else 0.
int category_of(int k) { return k >= 13 && k <= 24 ? (k - 13) / 4 + 1 : 0; }

// Data Input in the order it reads (group by group, each downwards), then
// Save Results, then Market Returns, then Cash Flows, row by row.
const int form_order_head[] = {3,  2,  1,  4,  25, 26, 27, 28, 29, 30, 33, 5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                               15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 31, 34, 32, 35, 36, 37, 38, 39, 40, 41, 42};
// Joins the hand-ordered head with the flags from FLOW_FLAG0 to NPERROR - 1, which follow in
// numeric order. The array size is exactly what the two loops write. A flag below FLOW_FLAG0 that
// is left out of the head would get no line in labels_in_error() or error_details(), even when
// set.
struct FormOrder {
    int flag[std::size(form_order_head) + NPERROR - FLOW_FLAG0];
    FormOrder() {
        size_t n = 0;
        for (int k : form_order_head) flag[n++] = k;
        for (int k = FLOW_FLAG0; k < NPERROR; ++k) flag[n++] = k;
    }
};
const FormOrder form_order_all;
// A reference to the array itself, not a pointer, so range loops and the span conversion keep its
// length.
const auto& form_order = form_order_all.flag;

// The Cash Flows form's column of each of a flow's flags.
const char* const flow_labels[FLOW_KEYS] = {"Name", "Amount", "From age", "To age", "Growth"};

// The spending strategies' keys, STRATEGY_FLAG0 + j.
const char* const strategy_labels[STRATEGY_KEYS] = {
    "Spending strategies", "Percent rate",  "VPW real return",  "Dynamic rate",
    "Dynamic ceiling",     "Dynamic floor", "Guardrails guard", "Guardrails adjustment",
};

// Compares plain chars, so bytes above 127 in a name are never blank and no locale plays a part,
// unlike isspace().
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::string category_name(int cat) {
    const char* names[3] = {params.cat1_expense_name, params.cat2_expense_name, params.cat3_expense_name};
    if (cat < 1 || cat > 3) return std::string();
    const char* name = names[cat - 1];
    // strnlen() stops at the buffer's end if no NUL is there. The first name's size bounds all
    // three, so the three buffers must stay equally long.
    std::string text(name, strnlen(name, sizeof params.cat1_expense_name));
    // Blanks around the name are no part of it.
    size_t from = 0, to = text.size();
    while (from < to && blank(text[from])) ++from;
    while (to > from && blank(text[to - 1])) --to;
    text = text.substr(from, to - from);
    // A name of blanks only has been trimmed to nothing by now, so it gets the numbered name too.
    return text.empty() ? "Group " + std::to_string(cat) : text;
}

std::string param_form_label(int k) {
    if (k >= STRATEGY_FLAG0 && k < NPERROR) return strategy_labels[k - STRATEGY_FLAG0];
    // The offset splits into flow and column: with five columns, offset 13 gives 13 / 5 + 1 = 3
    // and 13 % 5 = 3, hence "Cash flow 3, To age".
    if (k >= FLOW_FLAG0 && k < STRATEGY_FLAG0)
        return "Cash flow " + std::to_string((k - FLOW_FLAG0) / FLOW_KEYS + 1) + ", " +
               flow_labels[(k - FLOW_FLAG0) % FLOW_KEYS];
    if (k < 1 || k >= FLOW_FLAG0) return std::string();
    const int cat = category_of(k);
    // Flags 13 to 24 come four to a category: flag 18 gives (18 - 13) / 4 + 1 = 2, so "Min Spend"
    // is followed by the second category's name.
    return cat ? std::string(form_labels[k]) + ", " + category_name(cat) : form_labels[k];
}

std::string param_report_label(int k) {
    if (k < 1 || k > 35) return std::string();
    const int cat = category_of(k);
    return cat ? std::string(report_labels[k]) + ", " + category_name(cat) : report_labels[k];
}

std::string batch_form_label(int k) {
    // Flag 3 is the planned age itself: with a start age of 65, flag 1 gives 65 + 1 - 3 = 63 and
    // flag 5 gives 67. Widening first keeps the subtraction from wrapping at small ages.
    if (k >= 1 && k <= 5) return "Batch stash, age " + std::to_string((long long)params.start_age + k - 3);
    if (k == 6) return "Alternate CPI";
    if (k >= 7 && k <= 9) return "Apply to " + category_name(k - 6);
    if (k == 10) return "Social Security in and out";
    return std::string();
}

// Flag 0 of both tables is passed over, as it has no label of its own.
std::vector<std::string> labels_in_error(bool with_batch) {
    std::vector<std::string> labels;
    for (int k : form_order)
        if (Perror[k]) labels.push_back(param_form_label(k));
    if (with_batch)
        for (int k = 1; k < NBERROR; ++k)
            if (Berror[k]) labels.push_back(batch_form_label(k));
    return labels;
}

// The span views a static array, so callers may keep it.
std::span<const int> param_flags_in_form_order() { return form_order; }

// Walks the flags exactly as labels_in_error() does; a change to one order belongs in both.
std::vector<std::string> error_details(bool with_params, bool with_batch) {
    std::vector<std::string> lines;
    auto line = [](const std::string& label, const std::string& why) {
        return why.empty() ? label : label + ": " + why;
    };
    if (with_params)
        for (int k : form_order)
            if (Perror[k]) lines.push_back(line(param_form_label(k), param_flag_reason(k)));
    if (with_batch)
        for (int k = 1; k < NBERROR; ++k)
            if (Berror[k]) lines.push_back(line(batch_form_label(k), batch_flag_reason(k)));
    return lines;
}

std::string joined(const std::vector<std::string>& parts, const char* between) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The separator goes before each part but the first, so an empty list gives "" and a
        // single part comes back unchanged.
        if (i) text += between;
        text += parts[i];
    }
    return text;
}

std::string opened_plan_text(const std::vector<std::string>& warnings) {
    std::vector<std::string> parts, lines;
    // Perror[0] alone decides whether this block appears, so it must be current before the call.
    // The details then include batch flags, since error_details() defaults to both tables. The
    // inner parentheses make a std::string first, because two character pointers cannot be added.
    if (Perror[0]) parts.push_back(MSG_FILE_ERRORS + ("\n\n" + joined(error_details(), "\n")));
    for (const std::string& w : warnings) lines.push_back(MSG_WARNING_PREFIX + w);
    if (!lines.empty()) parts.push_back(joined(lines, "\n"));
    return joined(parts, "\n\n");
}
