// form_strategies.cpp: the "Spending Strategies" form as tables, and its OK.
#include <cstring>
#include <iterator>

#include "forms.h"
#include "params.h"
#include "params_strategies.h"

namespace {

using K = CtlKind;

// The check boxes in the order of the strategy codes (guardrails, vpw,
// dynamic, percent), and the rate fields in the order of their keys.
const int TICK_IDS[NSTRATEGIES] = {41101, 41102, 41103, 41104};
const int RATE_IDS[STRATEGY_KEYS - 1] = {41111, 41112, 41113, 41114, 41115, 41116, 41117};
constexpr int NOTE_ID = 41109;

const CtlRow rows[] = {
    {41199, K::DefPush, "OK", 283, 244, 50, 14},
    {41198, K::Push, "Cancel", 228, 244, 50, 14},
    {0, K::Group, "Strategies run beside modes 0, 1 and 2", 7, 7, 326, 118},
    {41101, K::Check, "Guardrails", 15, 20, 60, 10},
    {0, K::LText,
     "Spends last year's amount grown with the plan's, cut or raised when its rate strays past the guard from the "
     "first year's rate.",
     80, 20, 245, 18},
    {41102, K::Check, "VPW", 15, 46, 60, 10},
    {0, K::LText,
     "Spends the income and the share of the estate that would pay it out evenly by age 100 at the real return "
     "assumed.",
     80, 46, 245, 18},
    {41103, K::Check, "Dynamic", 15, 72, 60, 10},
    {0, K::LText,
     "Spends the income and a share of the estate, kept between a floor below and a ceiling above last year's "
     "spending.",
     80, 72, 245, 18},
    {41104, K::Check, "Percent", 15, 98, 60, 10},
    {0, K::LText, "Spends the year's income and a fixed share of the estate.", 80, 98, 245, 18},
    {NOTE_ID, K::LText, "", 7, 128, 326, 16},
    {0, K::Group, "Rates", 7, 146, 326, 92},
    {0, K::RText, "Percent rate", 15, 161, 80, 8},
    {41111, K::Edit, "", 100, 157, 35, 14},
    {0, K::LText, "%", 139, 161, 8, 8},
    {0, K::RText, "VPW real return", 175, 161, 80, 8},
    {41112, K::Edit, "", 260, 157, 35, 14},
    {0, K::LText, "%", 299, 161, 8, 8},
    {0, K::RText, "Dynamic rate", 15, 181, 80, 8},
    {41113, K::Edit, "", 100, 177, 35, 14},
    {0, K::LText, "%", 139, 181, 8, 8},
    {0, K::RText, "Dynamic ceiling", 175, 181, 80, 8},
    {41114, K::Edit, "", 260, 177, 35, 14},
    {0, K::LText, "%", 299, 181, 8, 8},
    {0, K::RText, "Dynamic floor", 15, 201, 80, 8},
    {41115, K::Edit, "", 100, 197, 35, 14},
    {0, K::LText, "%", 139, 201, 8, 8},
    {0, K::RText, "Guardrails guard", 175, 201, 80, 8},
    {41116, K::Edit, "", 260, 197, 35, 14},
    {0, K::LText, "%", 299, 201, 8, 8},
    {0, K::RText, "Guardrails adjust", 15, 221, 80, 8},
    {41117, K::Edit, "", 100, 217, 35, 14},
    {0, K::LText, "%", 139, 221, 8, 8},
};

// The check boxes downwards, then the rates row by row; Cancel and OK last.
const int tab_order[] = {41101, 41102, 41103, 41104, 41111, 41112, 41113, 41114, 41115, 41116, 41117, 41198, 41199};

const Field fields[] = {
    rate_field(41111, &params.percent_rate, STRATEGY_FLAG0 + STRATEGY_PERCENT_RATE),
    rate_field(41112, &params.vpw_rate, STRATEGY_FLAG0 + STRATEGY_VPW_RATE),
    rate_field(41113, &params.dynamic_rate, STRATEGY_FLAG0 + STRATEGY_DYNAMIC_RATE),
    rate_field(41114, &params.dynamic_ceiling, STRATEGY_FLAG0 + STRATEGY_DYNAMIC_CEILING),
    rate_field(41115, &params.dynamic_floor, STRATEGY_FLAG0 + STRATEGY_DYNAMIC_FLOOR),
    rate_field(41116, &params.guardrails_guard, STRATEGY_FLAG0 + STRATEGY_GUARDRAILS_GUARD),
    rate_field(41117, &params.guardrails_adjust, STRATEGY_FLAG0 + STRATEGY_GUARDRAILS_ADJUST),
};

// What the check boxes show: ticked for each strategy the plan runs.
bool ticked[NSTRATEGIES];
bool shown[NSTRATEGIES];  // as the form opened

const FormSwitch switches[] = {{41101, &ticked[0]}, {41102, &ticked[1]}, {41103, &ticked[2]}, {41104, &ticked[3]}};

bool listed(uint8_t code) {
    for (int i = 0; i < plan_strategy_count(params); ++i)
        if (params.strategies[i] == code) return true;
    return false;
}

std::string trimmed(const std::string& text) {
    const size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

}  // namespace

const FormTable& strategies_form() {
    static const FormTable form = {"Spending Strategies", 340, 264, rows, tab_order, fields, switches, 41199, 41198};
    return form;
}

const int STRATEGY_TICK_IDS[NSTRATEGIES] = {TICK_IDS[0], TICK_IDS[1], TICK_IDS[2], TICK_IDS[3]};
const int STRATEGY_NOTE_ID = NOTE_ID;

void strategies_form_open() {
    for (int c = 1; c <= NSTRATEGIES; ++c) ticked[c - 1] = shown[c - 1] = listed(uint8_t(c));
}

std::string strategies_form_note() {
    const int k = STRATEGY_FLAG0 + STRATEGY_LIST;
    if (!Perror[k]) return std::string();
    std::string note = "The plan's list of strategies is in error";
    const std::string why = param_flag_reason(k);
    if (!why.empty()) note += ": " + why;
    return note + ". Tick the strategies to run to replace it.";
}

void strategies_form_store(const FormValues& values) {
    float before[STRATEGY_KEYS - 1];
    for (size_t j = 0; j < std::size(fields); ++j) std::memcpy(&before[j], fields[j].value, sizeof(float));
    store_form(strategies_form(), values, Perror);

    // A rate reads as a percentage from 0 to 100, as in the plan's file; one
    // outside keeps the value it had and its text, in error.
    for (size_t j = 0; j < std::size(fields); ++j) {
        const Field& f = fields[j];
        float* v = static_cast<float*>(f.value);
        if (Perror[f.flag] || (*v >= 0 && *v <= 100)) continue;
        const std::string text = values.text(f.id);
        *v = before[j];
        Perror[f.flag] = 1;
        note_error_text(Perror, f.flag, text.c_str());
        note_flag_reason(Perror, f.flag, "'" + trimmed(text) + "' is not a rate from 0 to 100%");
    }

    // The list keeps the plan's order for the strategies still ticked, and
    // adds those newly ticked in the form's order. A list in error stays so
    // (and is saved as the user wrote it) until a box is changed.
    const int kl = STRATEGY_FLAG0 + STRATEGY_LIST;
    bool changed = false;
    for (int i = 0; i < NSTRATEGIES; ++i) changed = changed || ticked[i] != shown[i];
    if (!Perror[kl] || changed) {
        uint8_t list[NSTRATEGIES];
        int n = 0;
        for (int i = 0; i < plan_strategy_count(params); ++i)
            if (ticked[params.strategies[i] - 1]) list[n++] = params.strategies[i];
        for (int c = 1; c <= NSTRATEGIES; ++c)
            if (ticked[c - 1] && !listed(uint8_t(c))) list[n++] = uint8_t(c);
        for (int i = n; i < NSTRATEGIES; ++i) list[i] = STRATEGY_NONE;
        std::memcpy(params.strategies, list, sizeof list);
        Perror[kl] = 0;
        note_flag_reason(Perror, kl, std::string());
        note_error_text(Perror, kl, nullptr);
    }
    for (int i = 0; i < NSTRATEGIES; ++i) shown[i] = ticked[i];

    unsigned char any = 0;
    for (int k = 1; k < NPERROR; ++k) any |= Perror[k];
    Perror[0] = any;
}
