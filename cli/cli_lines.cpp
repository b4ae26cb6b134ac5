// cli_lines.cpp: the lines kestrovanda-cli prints.
#include "cli_lines.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "params.h"
#include "params_strategies.h"

// Turns run results, batch cells and solve answers into the strings the command line tool prints;
// nothing here writes to a stream. A run's strategy lines start from mode_line and take their
// names from the results kept with the run. A solve's answer is shown by solve_line, put together
// from the money, factor and tenths helpers, or by solve_json. Both solve functions look strategy
// names up in the global params, so the plan that was solved must still be loaded when they are
// called.
std::string mode_line(int mode, uint32_t successes, uint32_t num_sims) {
    char line[128];
    // %u prints what %d prints for every count up to 2^31 - 1, and stays right beyond.
    std::snprintf(line, sizeof line, "Mode %d: %5u of %5u successes for %3u%% success rate.\n", mode, successes,
                  num_sims, unsigned(success_percent(successes, num_sims)));
    return line;
}

std::string strategy_mode_lines() {
    std::string lines;
    // Strategy modes follow the three fixed ones, so strategy i is mode 3 + i.
    for (int i = 0; i < results_nstrategies; ++i) {
        std::string line = mode_line(3 + i, strategy_summaries[i].successes, results_trials());
        // mode_line ends its text with a line break, which has to come off so that the bracketed
        // name stays on the same line.
        line.pop_back();
        lines += line + " (" + strategy_name(results_strategies[i]) + ")\n";
    }
    return lines;
}

std::string cell_line(int index, const BatchCell& cell) {
    char line[160];
    // The precision caps the label at its array's size, so a label that fills the array without a
    // terminating zero is not read past its end. The return value is the length so far: the
    // strategy rates are then written from there, over the terminator.
    int at = std::snprintf(line, sizeof line, "%d %.*s%4d%4d%4d", index, int(sizeof cell.label), cell.label,
                           int(cell.success_rate[0]), int(cell.success_rate[1]), int(cell.success_rate[2]));
    // The strategy modes' rates follow, in the same columns.
    for (int i = 0; i < cell.nstrategies && i < NSTRATEGIES; ++i)
        at += std::snprintf(line + at, sizeof line - size_t(at), "%4d", int(cell.strategy_rate[i]));
    return std::string(line, size_t(at)) + "\n";
}

const char* perror_key(int k) { return param_key_of_flag(k); }
const char* berror_key(int k) { return batch_key_of_flag(k); }

std::vector<std::string> flagged_keys() {
    std::vector<std::string> keys;
    // Flags count from 1, so element 0 is not looked at. The same holds for the batch flags below.
    for (int k = 1; k < NPERROR; ++k)
        if (Perror[k]) keys.push_back(param_key_of_flag(k));
    for (int k = 1; k < NBERROR; ++k)
        if (Berror[k]) keys.push_back(batch_key_of_flag(k));
    return keys;
}

std::string money_text(double amount) {
    // Written as a negated comparison so that NaN, which compares false with everything, also
    // gives asterisks. The limit is a little below 2^63 (about 9.223e18), which keeps the cast to
    // int64_t in range.
    if (!(std::fabs(amount) < 9.2e18)) return "**********";
    const int64_t whole = int64_t(amount);  // truncated toward zero
    // The negation is done in unsigned arithmetic, where it cannot overflow.
    uint64_t magnitude = whole < 0 ? uint64_t(0) - uint64_t(whole) : uint64_t(whole);
    std::string digits;
    // Digits come out lowest first and go in at the front, with a comma before every third one:
    // 1234500 grows from "500" to "4,500" to "1,234,500". The n == 0 test makes an amount of zero
    // print one digit instead of none.
    for (int n = 0; n == 0 || magnitude != 0; ++n) {
        if (n > 0 && n % 3 == 0) digits.insert(digits.begin(), ',');
        digits.insert(digits.begin(), char('0' + magnitude % 10));
        magnitude /= 10;
    }
    // The sign follows the truncated number, so -0.5 shows as "$0", not "-$0".
    return (whole < 0 ? "-$" : "$") + digits;
}

std::string tenths_text(uint32_t tenths) {
    char text[32];
    // 900 gives "90%" and 875 gives "87.5%".
    if (tenths % 10 == 0)
        std::snprintf(text, sizeof text, "%u%%", unsigned(tenths / 10));
    else
        std::snprintf(text, sizeof text, "%u.%u%%", unsigned(tenths / 10), unsigned(tenths % 10));
    return text;
}

namespace {

// A rate in tenths of a percent, truncated, always with its decimal: "89.9%".
std::string rate_text(uint32_t successes, uint32_t trials) {
    // Widened to 64 bits before multiplying, as a count above about 4.29 million times 1000 would
    // overflow 32 bits. 1999 of 2000 gives 999, shown as "99.9%": truncation keeps a run with
    // failures from reading 100%. No trials gives "0.0%".
    const uint64_t tenths = trials == 0 ? 0 : uint64_t(successes) * 1000u / trials;
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u%%", unsigned(tenths / 10), unsigned(tenths % 10));
    return text;
}

// The spending factor k / 1000: "0.935".
std::string factor_text(int64_t k) {
    char text[32];
    // The remainder is padded to three digits, so 1050 gives "1.050" and not "1.50".
    std::snprintf(text, sizeof text, "%lld.%03lld", (long long)(k / 1000), (long long)(k % 1000));
    return text;
}

// A value of the solved quantity as the line names it.
std::string value_text(SolveFor what, int64_t value) {
    switch (what) {
        case SOLVE_STASH:
            return money_text(double(value));
        case SOLVE_SPENDING:
            return factor_text(value);
        case SOLVE_HORIZON:
            // An end age needs no formatting and takes the plain number after the switch.
            break;
    }
    return std::to_string(value);
}

const char* quantity_name(SolveFor what) {
    return what == SOLVE_STASH ? "stash" : what == SOLVE_SPENDING ? "spending" : "horizon";
}

}  // namespace

// The trials behind an answer's successes: its own count where the solve
// kept one (a history plan's periods vary with its end age), else the solve's.
static uint32_t answer_trials(uint32_t own, const SolveResult& r) { return own != 0 ? own : r.trials; }

std::string solve_line(int mode, const SolveResult& r) {
    const SolveAnswer& a = r.mode[mode];
    // The answer and the step beyond it can rest on different numbers of trials, so each rate is
    // worked out over its own count.
    const uint32_t trials = answer_trials(a.trials, r), beyond_trials = answer_trials(a.beyond_trials, r);
    const SolveFor what = r.what;
    const std::string spending =
        what == SOLVE_SPENDING ? " (first-year full spending " + money_text(a.full_spending) + ")" : "";
    const std::string gives = " gives " + std::to_string(a.successes) + " of " + std::to_string(trials) +
                              " successes (" + rate_text(a.successes, trials) + ")";
    std::string line = "Mode " + std::to_string(mode) + ": ";
    if (mode >= 3) line = "Mode " + std::to_string(mode) + " (" + strategy_name(params.strategies[mode - 3]) + "): ";
    // When the target is not reached, a.value holds the best value tried. The line ends here,
    // without the part about the step beyond.
    if (!a.reached) {
        const char* best = what == SOLVE_STASH      ? "the largest stash tried, "
                           : what == SOLVE_SPENDING ? "the least spending tried, factor "
                                                    : "the earliest end age, ";
        return line + tenths_text(r.target_tenths) + " is out of reach: " + best + value_text(what, a.value) +
               spending + "," + gives + "\n";
    }
    const char* name = what == SOLVE_STASH ? "stash " : what == SOLVE_SPENDING ? "spending factor " : "end age ";
    line += name + value_text(what, a.value) + spending + gives;
    if (a.has_beyond)
        line += "; " + value_text(what, a.beyond) + " gives " + rate_text(a.beyond_successes, beyond_trials);
    else
        line += "; the search range ends there";
    if (!a.monotone) line += " (the rates near it do not fall steadily)";
    return line + "\n";
}

std::string solve_json(const SolveResult& r) {
    nlohmann::ordered_json doc;
    doc["for"] = quantity_name(r.what);
    // A whole percent is stored as an integer so that 900 prints as 90; 875 becomes the decimal
    // 87.5.
    if (r.target_tenths % 10 == 0)
        doc["target"] = r.target_tenths / 10;
    else
        doc["target"] = r.target_tenths / 10.0;
    doc["trials"] = r.trials;
    doc["modes"] = nlohmann::ordered_json::array();
    for (int m = 0; m < NMODES_MAX; ++m) {
        const SolveAnswer& a = r.mode[m];
        // Modes left out of the solve are skipped, so a reader must go by "mode" and not by the
        // position in the array.
        if (!a.asked) continue;
        nlohmann::ordered_json one;
        one["mode"] = m;
        if (m >= 3) one["strategy"] = strategy_name(params.strategies[m - 3]);
        // Both arms are wrapped as JSON values because a number and nullptr have no common type
        // for the conditional operator.
        one["value"] = a.reached ? nlohmann::ordered_json(a.value) : nlohmann::ordered_json(nullptr);
        one["successes"] = a.successes;
        one["beyond"] = a.has_beyond ? nlohmann::ordered_json(a.beyond) : nlohmann::ordered_json(nullptr);
        one["beyond_successes"] =
            a.has_beyond ? nlohmann::ordered_json(a.beyond_successes) : nlohmann::ordered_json(nullptr);
        doc["modes"].push_back(one);
    }
    return doc.dump() + "\n";
}
