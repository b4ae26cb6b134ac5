// params_flows.cpp: the plan's cash flows in the parameter file: their keys,
// reading and flagging them, writing them, and the summary report's lines.
#include "params_flows.h"

#include <cmath>
#include <cstring>

#include "ini.h"
#include "util.h"

namespace {

const char* const FIELD_NAMES[FLOW_KEYS] = {"name", "amount", "from_age", "to_age", "growth"};

// "flow1_name" .. "flow10_growth", made once; the reader keeps pointers to them.
struct FlowKeys {
    char key[NFLOWS][FLOW_KEYS][24];
    FlowKeys() {
        for (int i = 0; i < NFLOWS; ++i)
            for (int j = 0; j < FLOW_KEYS; ++j)
                std::snprintf(key[i][j], sizeof key[i][j], "flow%d_%s", i + 1, FIELD_NAMES[j]);
    }
};
const FlowKeys& keys() {
    static const FlowKeys k;
    return k;
}

unsigned char signed_e(float* out, const char* text, unsigned char (*parse)(float*, const char*)) {
    const char* p = text;
    while (*p == ' ') ++p;
    if (*p != '-') return parse(out, text);
    ++p;
    // The sign stands right before the number: "-", "- 5" and "--5" are not numbers.
    if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == '$')) {
        *out = 0;
        return 1;
    }
    float v = 0;
    const unsigned char err = parse(&v, p);
    *out = -v;
    return err;
}

unsigned char read_text(char* out, size_t size, const char* key) {
    const char* v = INI_GetString(PARAM_SECTION, key);
    if (!v) return 0;
    size_t n = std::strlen(v);
    if (n > size - 1) n = size - 1;
    std::memcpy(out, v, n);
    out[n] = '\0';
    return 0;
}

unsigned char read_signed(float* out, const char* key) {
    const char* v = INI_GetString(PARAM_SECTION, key);
    if (!v) return 0;
    return atof_signed_e(out, v);
}

unsigned char read_age(uint32_t* out, const char* key) {
    const char* v = INI_GetString(PARAM_SECTION, key);
    if (!v) return 0;
    int32_t n = 0;
    const unsigned char err = atoi_e(&n, v);
    *out = uint32_t(n);  // the parser never gives a negative value
    return err;
}

const char* plural(int n, const char* one, const char* many) { return n == 1 ? one : many; }

}  // namespace

const char* flow_key(int i, int j) {
    if (i < 0 || i >= NFLOWS || j < 0 || j >= FLOW_KEYS) return nullptr;
    return keys().key[i][j];
}

bool plan_has_flows(const SimParams& p) {
    for (const CashFlow& f : p.flow)
        if (flow_used(f)) return true;
    return false;
}

void count_flows(const SimParams& p, int* incomes, int* expenses) {
    *incomes = *expenses = 0;
    for (const CashFlow& f : p.flow) {
        if (f.amount > 0) ++*incomes;
        if (f.amount < 0) ++*expenses;
    }
}

std::string flows_counts_text(const SimParams& p) {
    int incomes, expenses;
    count_flows(p, &incomes, &expenses);
    std::string text;
    if (incomes > 0) text = std::to_string(incomes) + plural(incomes, " income", " incomes");
    if (expenses > 0)
        text += (text.empty() ? "" : ", ") + std::to_string(expenses) + plural(expenses, " expense", " expenses");
    return text;
}

const char* flow_ages_problem(const CashFlow& f) {
    return f.to_age < f.from_age ? "the last age is below the first age" : "";
}

const char* flow_growth_problem(const CashFlow& f) {
    // At -100 % the flow would vanish after its first year, below it turn sign.
    return !(f.growth > -100) ? "the growth must be above -100%" : "";
}

unsigned char atof_signed_e(float* out, const char* text) { return signed_e(out, text, atof_e); }

unsigned char ctof_signed_e(float* out, const char* text) { return signed_e(out, text, ctof_e); }

namespace {

// Notes why field j of flow i is in error (the parsers' verdict on the
// file's text, else the checks across the flow's fields).
void note_flow_reason(const CashFlow& f, int i, int j) {
    const int k = flow_flag(i, j);
    if (!Perror[k]) return;
    const char* text = INI_GetString(PARAM_SECTION, flow_key(i, j));
    std::string why;
    float v = 0;
    int32_t n = 0;
    if (text && (j == FLOW_AMOUNT || j == FLOW_GROWTH) && atof_signed_e(&v, text))
        why = signed_number_reason(text, v);
    else if (text && (j == FLOW_FROM_AGE || j == FLOW_TO_AGE) && atoi_e(&n, text))
        why = number_reason(text, double(uint32_t(n)));
    else if (j == FLOW_AMOUNT && amount_problem(std::fabs(f.amount)))
        why = "'" + std::string(text ? text : "") + "' is " + amount_problem(std::fabs(f.amount));
    else if (j == FLOW_TO_AGE && *flow_ages_problem(f))
        why = "the last age (" + std::to_string(f.to_age) + ") is below the first age (" + std::to_string(f.from_age) +
              ")";
    else if (j == FLOW_GROWTH && *flow_growth_problem(f))
        why = "the growth (" + short_number(double(f.growth)) + "%) must be above -100%";
    note_flag_reason(Perror, k, why);
}

}  // namespace

std::string signed_number_reason(const char* text, float value) {
    std::string t = text;
    trimwhite(t.data());
    t.resize(std::strlen(t.c_str()));
    if (value != 0) return "'" + t + "' is not a number: only its start reads, as " + short_number(double(value));
    return "'" + t + "' is not a number";
}

void read_flows(SimParams& p) {
    for (int i = 0; i < NFLOWS; ++i) {
        CashFlow& f = p.flow[i];
        note_param_key(flow_key(i, FLOW_NAME), PARAM_TEXT, f.name);
        note_param_key(flow_key(i, FLOW_AMOUNT), PARAM_DECIMAL, &f.amount);
        note_param_key(flow_key(i, FLOW_FROM_AGE), PARAM_INTEGER, &f.from_age);
        note_param_key(flow_key(i, FLOW_TO_AGE), PARAM_INTEGER, &f.to_age);
        note_param_key(flow_key(i, FLOW_GROWTH), PARAM_DECIMAL, &f.growth);
        Perror[flow_flag(i, FLOW_NAME)] = read_text(f.name, sizeof f.name, flow_key(i, FLOW_NAME));
        Perror[flow_flag(i, FLOW_AMOUNT)] = read_signed(&f.amount, flow_key(i, FLOW_AMOUNT));
        Perror[flow_flag(i, FLOW_FROM_AGE)] = read_age(&f.from_age, flow_key(i, FLOW_FROM_AGE));
        Perror[flow_flag(i, FLOW_TO_AGE)] = read_age(&f.to_age, flow_key(i, FLOW_TO_AGE));
        Perror[flow_flag(i, FLOW_GROWTH)] = read_signed(&f.growth, flow_key(i, FLOW_GROWTH));
        // The values compared are those now in the record, read or kept.
        if (*flow_ages_problem(f)) Perror[flow_flag(i, FLOW_TO_AGE)] = 1;
        if (*flow_growth_problem(f)) Perror[flow_flag(i, FLOW_GROWTH)] = 1;
        // An amount beyond what the program can show (as every amount is).
        if (flow_used(f) && amount_problem(std::fabs(f.amount))) Perror[flow_flag(i, FLOW_AMOUNT)] = 1;
        for (int j = FLOW_AMOUNT; j < FLOW_KEYS; ++j) note_flow_reason(f, i, j);
    }
}

void write_flows(std::FILE* f, const char* separator) {
    for (int i = 0; i < NFLOWS; ++i) {
        const CashFlow& c = params.flow[i];
        // A value in error is written as the user wrote it, also for a flow
        // whose amount reads as 0; a flow in error is written whole, also when
        // the flagged field was not in the file (a first age of 65 with no
        // last age), so that it reads back in error.
        const char* typed[FLOW_KEYS];
        bool any_flagged = false;
        for (int j = 0; j < FLOW_KEYS; ++j) {
            const int k = flow_flag(i, j);
            typed[j] = Perror[k] ? error_text(Perror, k) : nullptr;
            any_flagged = any_flagged || Perror[k];
        }
        if (!flow_used(c) && !any_flagged) continue;
        std::fprintf(f, "%s\n", separator);
        char value[5][64];
        std::snprintf(value[FLOW_AMOUNT], sizeof value[0], "%1.0f", double(c.amount));
        std::snprintf(value[FLOW_FROM_AGE], sizeof value[0], "%d", int(c.from_age));
        std::snprintf(value[FLOW_TO_AGE], sizeof value[0], "%d", int(c.to_age));
        std::snprintf(value[FLOW_GROWTH], sizeof value[0], "%2.3f", double(c.growth));
        std::fprintf(f, "%-24s= %.*s\n", flow_key(i, FLOW_NAME), int(strnlen(c.name, sizeof c.name)), c.name);
        for (int j = FLOW_AMOUNT; j < FLOW_KEYS; ++j)
            std::fprintf(f, "%-24s= %s\n", flow_key(i, j), typed[j] ? typed[j] : value[j]);
    }
}

std::string flow_text(const CashFlow& f) {
    char amount[16];
    amount_text(amount, f.amount);
    std::string text(f.name, strnlen(f.name, sizeof f.name));
    if (!text.empty()) text += ": ";
    text += amount;
    char rest[96];
    if (f.from_age == f.to_age)
        std::snprintf(rest, sizeof rest, " at age %u", f.from_age);
    else
        std::snprintf(rest, sizeof rest, " a year, ages %u to %u, growth %2.3f%%", f.from_age, f.to_age,
                      double(f.growth));
    return text + rest;
}

void write_flows_info(std::FILE* stream) {
    if (!plan_has_flows(params)) return;
    std::fprintf(stream, "Cash flows.............. %s\n", flows_counts_text(params).c_str());
    for (int i = 0; i < NFLOWS; ++i) {
        const CashFlow& f = params.flow[i];
        if (!flow_used(f)) continue;
        char label[32];
        std::snprintf(label, sizeof label, "Cash flow %d", i + 1);
        std::string padded = label;
        padded.resize(24, '.');
        std::fprintf(stream, "%s %s\n", padded.c_str(), flow_text(f).c_str());
    }
    std::fputs("================================\n\n", stream);
}
