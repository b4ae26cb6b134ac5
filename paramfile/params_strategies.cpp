// params_strategies.cpp: the plan's spending strategies in the parameter
// file: the list and the seven rates read, flagged and written.
#include "params_strategies.h"

#include <cstring>

#include "ini.h"
#include "params_flows.h"
#include "util.h"

namespace {

// KEYS, DEFAULTS and the table in rate_field share one index, the StrategyField order, and the
// same index added to STRATEGY_FLAG0 picks the flag in Perror. A key moved in one of them has to
// move in all.
const char* const KEYS[STRATEGY_KEYS] = {
    "strategies",      "percent_rate",  "vpw_rate",         "dynamic_rate",
    "dynamic_ceiling", "dynamic_floor", "guardrails_guard", "guardrails_adjust",
};
// Percentages. Slot 0 belongs to the list, which has no rate, and only fills the place.
const float DEFAULTS[STRATEGY_KEYS] = {0, 4.0f, 3.5f, 4.0f, 5.0f, 2.5f, 20.0f, 10.0f};
// Indexed by strategy code, so the order has to follow the STRATEGY_ codes that
// write_strategies_info switches on.
const char* const NAMES[NSTRATEGIES + 1] = {"", "guardrails", "vpw", "dynamic", "percent"};

// Points into p itself, so callers both read and set the rate through it. The list, j = 0, gives
// nullptr and j is not range-checked: callers start at 1 or handle the list first.
float* rate_field(SimParams& p, int j) {
    float* const fields[STRATEGY_KEYS] = {
        nullptr,          &p.percent_rate,     &p.vpw_rate,         &p.dynamic_rate, &p.dynamic_ceiling,
        &p.dynamic_floor, &p.guardrails_guard, &p.guardrails_adjust};
    return fields[j];
}

// Strips spaces only; a tab stays part of the text. Text of nothing but spaces comes back empty.
std::string trimmed(const char* text) {
    std::string t = text;
    const size_t b = t.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    const size_t e = t.find_last_not_of(' ');
    return t.substr(b, e - b + 1);
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

const char* strategy_key(int j) { return j >= 0 && j < STRATEGY_KEYS ? KEYS[j] : nullptr; }

float strategy_default(int j) { return j >= 1 && j < STRATEGY_KEYS ? DEFAULTS[j] : 0.0f; }

void init_strategies(SimParams& p) {
    for (uint8_t& s : p.strategies) s = STRATEGY_NONE;
    for (int j = 1; j < STRATEGY_KEYS; ++j) *rate_field(p, j) = DEFAULTS[j];
}

int plan_strategy_count(const SimParams& p) {
    // The bound is tested before the slot is read, because a full list has no STRATEGY_NONE to end
    // it.
    int n = 0;
    while (n < NSTRATEGIES && p.strategies[n] != STRATEGY_NONE) ++n;
    return n;
}

const char* strategy_name(uint8_t code) { return code >= 1 && code <= NSTRATEGIES ? NAMES[code] : ""; }

bool parse_strategies(const char* text, uint8_t out[NSTRATEGIES], std::string* why) {
    // Slots left unfilled must hold STRATEGY_NONE, since that is how plan_strategy_count finds the
    // end.
    for (int i = 0; i < NSTRATEGIES; ++i) out[i] = STRATEGY_NONE;
    const std::string all = trimmed(text);
    if (all.empty()) return true;
    int n = 0;
    size_t at = 0;
    for (;;) {
        // For "guardrails, vpw" the comma is at 10, so the first item is the ten characters before
        // it; the next search starts at 11 and " vpw" is trimmed to "vpw".
        const size_t comma = all.find(',', at);
        const std::string item =
            trimmed(all.substr(at, comma == std::string::npos ? std::string::npos : comma - at).c_str());
        uint8_t code = STRATEGY_NONE;
        for (uint8_t c = 1; c <= NSTRATEGIES; ++c)
            if (item == NAMES[c]) code = c;
        // Also catches a trailing comma: after "vpw," the search resumes at 4, the end of the
        // text, and yields an empty item.
        if (item.empty()) {
            *why = "'" + all + "' has an empty name between commas";
            return false;
        }
        if (code == STRATEGY_NONE) {
            *why = "'" + item + "' is not a strategy (guardrails, vpw, dynamic or percent)";
            return false;
        }
        // Refusing repeats also keeps n within out, as there are only NSTRATEGIES different codes
        // to store.
        for (int i = 0; i < n; ++i)
            if (out[i] == code) {
                *why = "'" + item + "' is listed twice";
                return false;
            }
        out[n++] = code;
        if (comma == std::string::npos) return true;
        at = comma + 1;
    }
}

std::string strategies_text(const SimParams& p) {
    std::string text;
    for (int i = 0; i < plan_strategy_count(p); ++i) text += (i ? ", " : "") + std::string(NAMES[p.strategies[i]]);
    return text;
}

void read_strategies(SimParams& p) {
    for (int j = 0; j < STRATEGY_KEYS; ++j) {
        const int k = STRATEGY_FLAG0 + j;
        Perror[k] = 0;
        if (j > 0) note_param_key(KEYS[j], PARAM_DECIMAL, rate_field(p, j));
        const char* text = INI_GetString(PARAM_SECTION, KEYS[j]);
        // An absent key is no error: its flag stays clear and p keeps the value it already had.
        if (!text) continue;
        std::string why;
        if (j == STRATEGY_LIST) {
            // Parsed into a local list because a failed parse leaves the names before the error
            // behind; p.strategies changes only on success.
            uint8_t list[NSTRATEGIES];
            if (parse_strategies(text, list, &why))
                std::memcpy(p.strategies, list, sizeof list);
            else
                Perror[k] = 1;
        } else {
            float v = 0;
            if (atof_e(&v, text)) {
                why = number_reason(text, double(v));
                // Written as a negated range so that a NaN, which fails every comparison, is
                // refused too.
                Perror[k] = 1;
            } else if (!(v >= 0 && v <= 100)) {
                why = "'" + trimmed(text) + "' is not a rate from 0 to 100%";
                Perror[k] = 1;
            } else {
                *rate_field(p, j) = v;
            }
        }
        note_flag_reason(Perror, k, why);
    }
}

void write_strategies(std::FILE* f, const char* separator) {
    bool write[STRATEGY_KEYS];
    bool any = false;
    for (int j = 0; j < STRATEGY_KEYS; ++j) {
        const int k = STRATEGY_FLAG0 + j;
        // A flag without kept text does not count here; the key is then judged by its value alone.
        const bool in_error = Perror[k] && error_text(Perror, k);
        if (j == STRATEGY_LIST)
            write[j] = in_error || plan_strategy_count(params) > 0;
        else
            write[j] = in_error || !same_bits(*rate_field(params, j), DEFAULTS[j]);
        any = any || write[j];
    }
    // The first pass decides every key before anything is written, so that no separator appears
    // without keys after it.
    if (!any) return;
    std::fprintf(f, "%s\n", separator);
    for (int j = 0; j < STRATEGY_KEYS; ++j) {
        if (!write[j]) continue;
        const int k = STRATEGY_FLAG0 + j;
        // The user's text goes before the stored value, because read_strategies leaves the old
        // value in place when a key is in error.
        const char* typed = Perror[k] ? error_text(Perror, k) : nullptr;
        std::string value;
        if (typed) {
            value = typed;
        } else if (j == STRATEGY_LIST) {
            value = strategies_text(params);
        } else {
            char text[64];
            std::snprintf(text, sizeof text, "%2.3f", double(*rate_field(params, j)));
            value = text;
        }
        std::fprintf(f, "%-24s= %s\n", KEYS[j], value.c_str());
    }
}

void write_strategies_info(std::FILE* stream) {
    const int n = plan_strategy_count(params);
    if (n == 0) return;
    for (int i = 0; i < n; ++i) {
        const SimParams& p = params;
        char line[160];
        switch (p.strategies[i]) {
            case STRATEGY_GUARDRAILS:
                std::snprintf(line, sizeof line, "guardrails, guard %2.3f%%, adjust %2.3f%%",
                              double(p.guardrails_guard), double(p.guardrails_adjust));
                break;
            case STRATEGY_VPW:
                std::snprintf(line, sizeof line, "vpw, real return %2.3f%%", double(p.vpw_rate));
                break;
            case STRATEGY_DYNAMIC:
                std::snprintf(line, sizeof line, "dynamic, rate %2.3f%%, ceiling %2.3f%%, floor %2.3f%%",
                              double(p.dynamic_rate), double(p.dynamic_ceiling), double(p.dynamic_floor));
                break;
            // The count stops before STRATEGY_NONE, so of the codes parse_strategies stores only
            // percent arrives here.
            default:
                std::snprintf(line, sizeof line, "percent, rate %2.3f%%", double(p.percent_rate));
                break;
        }
        // Numbering starts at 3 for the first strategy in the list.
        std::string label = "Spending mode " + std::to_string(3 + i);
        // Pads with dots to a fixed column: "Spending mode 3" has 15 characters and gets nine
        // dots.
        label.resize(24, '.');
        std::fprintf(stream, "%s %s\n", label.c_str(), line);
    }
    std::fputs("================================\n\n", stream);
}
