// params_flows.h: the plan's cash flows in the parameter file: their keys,
// reading and flagging them, writing them, and the lines that show them.
//
// A flow is an income (a positive amount) or an expense (a negative one)
// paid in every year whose age lies in [from_age, to_age]; only a flow whose
// amount is not 0 is in the plan (and written). The engine's side is flows.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "params.h"

// The five keys of a flow, in the order of their flags.
enum FlowField { FLOW_NAME, FLOW_AMOUNT, FLOW_FROM_AGE, FLOW_TO_AGE, FLOW_GROWTH };

// The key of field j of flow i (0 .. NFLOWS - 1): flow_key(2, FLOW_AMOUNT) is
// "flow3_amount". nullptr outside the ranges.
const char* flow_key(int i, int j);

// The Perror flag of field j of flow i.
constexpr int flow_flag(int i, int j) { return FLOW_FLAG0 + FLOW_KEYS * i + j; }

// Whether the flow is in the plan: its amount is not 0.
inline bool flow_used(const CashFlow& f) { return f.amount != 0; }

// Whether the plan holds any flow (every output shows flows only then).
bool plan_has_flows(const SimParams& p);

// The plan's incomes (amount above 0) and expenses (below 0).
void count_flows(const SimParams& p, int* incomes, int* expenses);

// "3 incomes, 2 expenses", "1 income", "2 expenses": the counts of the plan's
// flows, a count of none left out; "" for a plan without flows.
std::string flows_counts_text(const SimParams& p);

// The reasons a flow's fields may be in error, as the reader flags them:
// the last age below the first, growth at or below -100 percent. Each gives
// "" when the field is fine.
const char* flow_ages_problem(const CashFlow& f);
const char* flow_growth_problem(const CashFlow& f);

// The signed decimal parsers of flow amounts and growth: an optional minus
// sign right before the number, then what atof_e (or, for what the user
// types, ctof_e with its dollar signs and commas) takes. Same results as
// those: 0 valid, 1 otherwise (the output then holds what was read before
// the bad character, negated after a sign).
unsigned char atof_signed_e(float* out, const char* text);
// Why a signed parser turned `text` down after reading `value` from its
// start: "'-12x' is not a number: only its start reads, as -12", or
// "'-' is not a number".
std::string signed_number_reason(const char* text, float value);
unsigned char ctof_signed_e(float* out, const char* text);

// Reads the keys of every flow of the plan last parsed into `p` with their
// Perror flags (a value in error keeps what the parser read, as every key
// does), then flags a flow whose to_age is below its from_age (to_age),
// whose growth is at or below -100 (growth) or whose amount the program
// cannot show (amount), noting why each flag is set. Called by the reader.
void read_flows(SimParams& p);

// Writes the lines of the plan's flows (those whose amount is not 0, and
// those holding a value in error as the user wrote it, which is written so),
// each flow after a separator line, to the plan file being saved. Nothing for
// a plan without flows.
void write_flows(std::FILE* f, const char* separator);

// The summary report's lines of the flows, after a heading line with their
// counts, closed by a rule and an empty line. Nothing for a plan without flows.
void write_flows_info(std::FILE* stream);

// One flow as the summary report and the desktop show it:
// "Pension: $24,000 a year, ages 65 to 95, growth 2.000%", or for a one-off
// "New roof: -$30,000 at age 72" (no name: the amount first).
std::string flow_text(const CashFlow& f);

// For the reader's own files: the reader notes the key it reads into
// `field` of kind `kind`, for param_key_field (sweeps).
void note_param_key(const char* key, ParamKind kind, void* field);
