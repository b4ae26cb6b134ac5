// cli_lines.cpp: the lines kestrovanda-cli prints.
#include "cli_lines.h"

#include <cstdio>

#include "params.h"

namespace {

// Perror flag k belongs to the k-th key of the parameter file.
const char* const PERROR_KEYS[NPERROR] = {
    nullptr,
    "start_amount",
    "start_year",
    "start_age",
    "end_age",
    "mkt_return_avg1",
    "mkt_return_range1",
    "age_ror_phase2",
    "mkt_return_avg2",
    "mkt_return_range2",
    "age_ror_phase3",
    "mkt_return_avg3",
    "mkt_return_range3",
    "cat1_expense_name",
    "cat1_expense_amount_min",
    "cat1_expense_amount_max",
    "cat1_expense_inflation",
    "cat2_expense_name",
    "cat2_expense_amount_min",
    "cat2_expense_amount_max",
    "cat2_expense_inflation",
    "cat3_expense_name",
    "cat3_expense_amount_min",
    "cat3_expense_amount_max",
    "cat3_expense_inflation",
    "soc_sec_age_start",
    "soc_sec_amt",
    "soc_sec_inflation",
    "soc_sec_use",
    "num_sims",
    "logs",
    "detail_summary",
    "histogram",
    "debug",
    "SummaryFile",
    "HistogramFile",
};

// Berror flag k belongs to the k-th batch key.
const char* const BERROR_KEYS[NBERROR] = {
    nullptr,  "Batch_Stash0", "Batch_Stash1", "Batch_Stash2", "Batch_Stash3", "Batch_Stash4",
    "AltCPI", "UseAltCPI1",   "UseAltCPI2",   "UseAltCPI3",   "BothSSIs",
};

}  // namespace

std::string mode_line(int mode, uint32_t successes, uint32_t num_sims) {
    char line[128];
    // %u prints what %d prints for every count up to 2^31 - 1, and stays right beyond.
    std::snprintf(line, sizeof line, "Mode %d: %5u of %5u successes for %3u%% success rate.\n", mode, successes,
                  num_sims, unsigned(success_percent(successes, num_sims)));
    return line;
}

std::string cell_line(int index, const BatchCell& cell) {
    char line[128];
    std::snprintf(line, sizeof line, "%d %.*s%4d%4d%4d\n", index, int(sizeof cell.label), cell.label,
                  int(cell.success_rate[0]), int(cell.success_rate[1]), int(cell.success_rate[2]));
    return line;
}

const char* perror_key(int k) { return k >= 1 && k < NPERROR ? PERROR_KEYS[k] : nullptr; }
const char* berror_key(int k) { return k >= 1 && k < NBERROR ? BERROR_KEYS[k] : nullptr; }

std::vector<std::string> flagged_keys() {
    std::vector<std::string> keys;
    for (int k = 1; k < NPERROR; ++k)
        if (Perror[k]) keys.push_back(PERROR_KEYS[k]);
    for (int k = 1; k < NBERROR; ++k)
        if (Berror[k]) keys.push_back(BERROR_KEYS[k]);
    return keys;
}
