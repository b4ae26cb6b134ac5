// params_strategies.h: the plan's spending strategies in the parameter file:
// the `strategies` list and the seven rates, reading and flagging them,
// writing them (only when not at their defaults), and their names.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "params.h"

// The keys in the order of their flags: STRATEGY_FLAG0 + j.
enum StrategyField {
    STRATEGY_LIST,
    STRATEGY_PERCENT_RATE,
    STRATEGY_VPW_RATE,
    STRATEGY_DYNAMIC_RATE,
    STRATEGY_DYNAMIC_CEILING,
    STRATEGY_DYNAMIC_FLOOR,
    STRATEGY_GUARDRAILS_GUARD,
    STRATEGY_GUARDRAILS_ADJUST,
};

// "strategies", "percent_rate", ... for field j; nullptr outside 0..7.
const char* strategy_key(int j);

// The default of rate field j (1..7); 0 for the list.
float strategy_default(int j);

// Sets the list empty and the seven rates to their defaults.
void init_strategies(SimParams& p);

// How many strategies the plan runs (the list up to its first STRATEGY_NONE).
int plan_strategy_count(const SimParams& p);

// "guardrails", "vpw", "dynamic", "percent"; "" for anything else.
const char* strategy_name(uint8_t code);

// Reads a list as the plan writes it ("guardrails, vpw": names separated by
// commas, blanks around them ignored, each at most once; "" the empty list)
// into out[NSTRATEGIES]. False, with *why saying what is wrong, for an
// unknown name, a repeat or an empty item; out then holds the names before it.
bool parse_strategies(const char* text, uint8_t out[NSTRATEGIES], std::string* why);

// The list as the plan writes it: "guardrails, vpw"; "" for none.
std::string strategies_text(const SimParams& p);

// Reads the eight keys of the plan last parsed into `p` with their flags and
// reasons: a list that does not parse, a rate that does not parse or lies
// outside 0 to 100 percent. Called by the reader.
void read_strategies(SimParams& p);

// Writes the keys that are not at their defaults (and those in error, as
// the user wrote them) after a separator line; nothing when all are.
void write_strategies(std::FILE* f, const char* separator);

// The summary report's lines of the strategies with their rates, closed by a
// rule and an empty line. Nothing for a plan without strategies.
void write_strategies_info(std::FILE* stream);
