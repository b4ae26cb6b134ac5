// params.cpp: the parameter record, the batch settings, their flags and
// defaults, whether two plans are the same, and the keys the flags belong to.
#include "params.h"

#include <cstring>

#include "params_flows.h"

// Holds the one global plan that the rest of the program reads and writes, and the helpers that
// work on it as a whole. init_params fills both records with defaults, which the flow readers
// leave standing for a key the file lacks. same_plan compares two copies of the records and looks
// at no global. The two key lookups turn a flag's index in Perror or Berror back into the key
// text, so the tables behind them must keep the order in which the flags are numbered.
SimParams params;
// NPERROR is 43 + 5 * 10 = 93: slot 0, slots 1 to 42 for the single fields, slots 43 to 92 for the
// ten flows.
unsigned char Perror[NPERROR];
BatchParams BatchDat;
unsigned char Berror[NBERROR];

// Each field is assigned by name, so a field added to either record needs a line here; without one
// it keeps the value of the plan held before.
int init_params() {
    params.start_amount = 100;
    params.start_year = 2030;
    params.start_age = 65;
    params.end_age = 95;
    params.mkt_return_avg1 = 0;
    params.mkt_return_range1 = 0;
    params.age_ror_phase2 = 0;
    params.mkt_return_avg2 = 0;
    params.mkt_return_range2 = 0;
    params.age_ror_phase3 = 0;
    params.mkt_return_avg3 = 0;
    params.mkt_return_range3 = 0;
    // Only the first byte is cleared. Characters of an earlier name stay behind the terminator, so
    // texts can't be compared by their whole buffers.
    params.cat1_expense_name[0] = '\0';
    params.cat1_expense_amount_min = 0;
    params.cat1_expense_amount_max = 0;
    params.cat1_expense_inflation = 0;
    params.cat2_expense_name[0] = '\0';
    params.cat2_expense_amount_min = 0;
    params.cat2_expense_amount_max = 0;
    params.cat2_expense_inflation = 0;
    params.cat3_expense_name[0] = '\0';
    params.cat3_expense_amount_min = 0;
    params.cat3_expense_amount_max = 0;
    params.cat3_expense_inflation = 0;
    params.soc_sec_age_start = 62;
    params.soc_sec_amt = 0;
    params.soc_sec_inflation = 0;
    params.soc_sec_use = false;
    params.num_sims = 500;
    params.logs = false;
    params.detail_summary = false;
    params.histogram = false;
    params.debug = false;
    // The copy is unchecked: a default must fit the 260-byte buffer with its terminator, as these
    // two do with 12 and 14 bytes.
    std::strcpy(params.SummaryFile, "Summary.txt");
    std::strcpy(params.HistogramFile, "Histogram.csv");
    params.return_model = 0;
    params.returns_file[0] = '\0';
    params.returns_mix1[0] = '\0';
    params.returns_mix2[0] = '\0';
    params.returns_mix3[0] = '\0';
    // The block length runs from 1 to 50, so 0 would not be a valid default here.
    params.returns_block = 1;
    params.returns_real = false;
    // An emptied flow has both ages 0 and growth 0, which pass the checks on age order and on
    // growth above -100, so a flow absent from the file raises no flag.
    for (CashFlow& f : params.flow) f = CashFlow{};

    BatchDat.Batch_Stash0 = 0;
    BatchDat.Batch_Stash1 = 0;
    BatchDat.Batch_Stash2 = 0;
    BatchDat.Batch_Stash3 = 0;
    BatchDat.Batch_Stash4 = 0;
    BatchDat.AltCPI = 0;
    BatchDat.UseAltCPI1 = false;
    BatchDat.UseAltCPI2 = false;
    BatchDat.UseAltCPI3 = false;
    BatchDat.BothSSIs = false;
    return 0;
}

namespace {

// Numbers compare bit for bit, so that any stored change counts; texts up to
// their end, whatever their buffers hold after it.
bool same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// Taking the arrays by reference keeps their size N, and two buffers of different sizes don't
// compile.
template <size_t N>
bool same(const char (&a)[N], const char (&b)[N]) {
    // The bound N stops the comparison at the buffer's end even when no terminator is found.
    return std::strncmp(a, b, N) == 0;
}

// Flows are compared slot by slot, empty slots included: the same two flows in swapped slots make
// different plans.
bool same_flows(const SimParams& a, const SimParams& b) {
    for (int i = 0; i < NFLOWS; ++i) {
        const CashFlow &x = a.flow[i], &y = b.flow[i];
        // Bitwise comparison tells an amount of -0 from 0, which == would call equal, and finds a
        // NaN equal to its own copy.
        if (!same(x.name, y.name) || !same(x.amount, y.amount) || x.from_age != y.from_age || x.to_age != y.to_age ||
            !same(x.growth, y.growth))
            return false;
    }
    return true;
}

}  // namespace

// The fields are compared one by one because padding and the bytes after a text's end may differ
// between equal plans. A new field must be added to this chain, or a change to it goes unnoticed.
// The error flags and the texts kept for values in error take no part.
bool same_plan(const SimParams& a, const BatchParams& ab, const SimParams& b, const BatchParams& bb) {
    return same_flows(a, b) && same(a.start_amount, b.start_amount) && a.start_year == b.start_year &&
           a.start_age == b.start_age && a.end_age == b.end_age && same(a.mkt_return_avg1, b.mkt_return_avg1) &&
           same(a.mkt_return_range1, b.mkt_return_range1) && a.age_ror_phase2 == b.age_ror_phase2 &&
           same(a.mkt_return_avg2, b.mkt_return_avg2) && same(a.mkt_return_range2, b.mkt_return_range2) &&
           a.age_ror_phase3 == b.age_ror_phase3 && same(a.mkt_return_avg3, b.mkt_return_avg3) &&
           same(a.mkt_return_range3, b.mkt_return_range3) && same(a.cat1_expense_name, b.cat1_expense_name) &&
           same(a.cat1_expense_amount_min, b.cat1_expense_amount_min) &&
           same(a.cat1_expense_amount_max, b.cat1_expense_amount_max) &&
           same(a.cat1_expense_inflation, b.cat1_expense_inflation) && same(a.cat2_expense_name, b.cat2_expense_name) &&
           same(a.cat2_expense_amount_min, b.cat2_expense_amount_min) &&
           same(a.cat2_expense_amount_max, b.cat2_expense_amount_max) &&
           same(a.cat2_expense_inflation, b.cat2_expense_inflation) && same(a.cat3_expense_name, b.cat3_expense_name) &&
           same(a.cat3_expense_amount_min, b.cat3_expense_amount_min) &&
           same(a.cat3_expense_amount_max, b.cat3_expense_amount_max) &&
           same(a.cat3_expense_inflation, b.cat3_expense_inflation) && a.soc_sec_age_start == b.soc_sec_age_start &&
           same(a.soc_sec_amt, b.soc_sec_amt) && same(a.soc_sec_inflation, b.soc_sec_inflation) &&
           a.soc_sec_use == b.soc_sec_use && a.num_sims == b.num_sims && a.logs == b.logs &&
           a.detail_summary == b.detail_summary && a.histogram == b.histogram && a.debug == b.debug &&
           same(a.SummaryFile, b.SummaryFile) && same(a.HistogramFile, b.HistogramFile) &&
           a.return_model == b.return_model && same(a.returns_file, b.returns_file) &&
           same(a.returns_mix1, b.returns_mix1) && same(a.returns_mix2, b.returns_mix2) &&
           same(a.returns_mix3, b.returns_mix3) && a.returns_block == b.returns_block &&
           a.returns_real == b.returns_real && same(ab.Batch_Stash0, bb.Batch_Stash0) &&
           same(ab.Batch_Stash1, bb.Batch_Stash1) && same(ab.Batch_Stash2, bb.Batch_Stash2) &&
           same(ab.Batch_Stash3, bb.Batch_Stash3) && same(ab.Batch_Stash4, bb.Batch_Stash4) &&
           same(ab.AltCPI, bb.AltCPI) && ab.UseAltCPI1 == bb.UseAltCPI1 && ab.UseAltCPI2 == bb.UseAltCPI2 &&
           ab.UseAltCPI3 == bb.UseAltCPI3 && ab.BothSSIs == bb.BothSSIs;
}

namespace {

// Perror flag k belongs to the k-th key of the parameter file.
const char* const PARAM_KEYS[FLOW_FLAG0] = {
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
    "return_model",
    "returns_file",
    "returns_mix1",
    "returns_mix2",
    "returns_mix3",
    "returns_block",
    "returns_real",
};

// Berror flag k belongs to the k-th batch key.
const char* const BATCH_KEYS[NBERROR] = {
    nullptr,  "Batch_Stash0", "Batch_Stash1", "Batch_Stash2", "Batch_Stash3", "Batch_Stash4",
    "AltCPI", "UseAltCPI1",   "UseAltCPI2",   "UseAltCPI3",   "BothSSIs",
};

}  // namespace

// Flow flags are computed rather than listed: for k = 50, 50 - 43 = 7, 7 / 5 = 1 and 7 % 5 = 2,
// giving flow_key(1, 2), "flow2_from_age". The last flag, 92, gives "flow10_growth". The text
// belongs to a static table, so callers must not free it.
const char* param_key_of_flag(int k) {
    if (k >= FLOW_FLAG0 && k < NPERROR) return flow_key((k - FLOW_FLAG0) / FLOW_KEYS, (k - FLOW_FLAG0) % FLOW_KEYS);
    // A table with too few names would still compile and answer nullptr for its last flags.
    return k >= 1 && k < FLOW_FLAG0 ? PARAM_KEYS[k] : nullptr;
}
// Flag 6 gives "AltCPI"; flag 0, which belongs to no single key, gives nullptr like any index out
// of range.
const char* batch_key_of_flag(int k) { return k >= 1 && k < NBERROR ? BATCH_KEYS[k] : nullptr; }
