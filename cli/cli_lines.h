// cli_lines.h: the lines kestrovanda-cli prints: success rates, batch cells,
// and the names of the keys a parameter file holds in error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Simulation.h"
#include "solve.h"

// "Mode %d: %5d of %5d successes for %3d%% success rate.\n", as the main
// window shows a single run; the rate is the engine's success_percent, which
// cannot overflow for any count.
std::string mode_line(int mode, uint32_t successes, uint32_t num_sims);

// The lines of the strategy modes of the run kept, each a mode line whose
// name follows in brackets: "Mode 3:   812 of  1000 successes for  81% success
// rate. (guardrails)"; "" when the run had none.
std::string strategy_mode_lines();

// "<number> <label><rate 0><rate 1><rate 2>\n", each rate as "%4d", the
// cell's strategy modes' rates after rate 2 when it has any; cells are
// numbered from 1 (batch_results[0] is cell 1).
std::string cell_line(int index, const BatchCell& cell);

// A whole amount of money of any size a solve reports: "$1,234,500",
// "-$1,000" (a double is truncated toward zero; one beyond the 64-bit range
// shows as ten asterisks).
std::string money_text(double amount);

// A target or rate in tenths of a percent: "90%", "87.5%".
std::string tenths_text(uint32_t tenths);

// One mode's answer of a solve, as a line: the value, its successes and rate
// (in tenths of a percent, truncated), and the rate one step beyond; or the
// best value of the range and what it reaches when the target is out of reach.
// A strategy mode (3 and on) is named after its number: "Mode 3 (vpw): ...",
// the names those of the plan now read.
std::string solve_line(int mode, const SolveResult& r);

// The whole solve as one JSON document and a line end: {"for", "target",
// "trials", "modes": [{"mode", "value", "successes", "beyond",
// "beyond_successes"}, ...]} with the modes asked for; value is the stash, the
// whole k of the factor k / 1000, or the end age, null when the target is out
// of reach (successes then being the best value's); beyond and
// beyond_successes are null where there is no step beyond. A strategy mode
// has its name as "strategy" after "mode".
std::string solve_json(const SolveResult& r);

// The parameter file keys whose Perror (1..35) or Berror (1..10) flag is set,
// in the order of the file.
std::vector<std::string> flagged_keys();

// The key of Perror flag k (1..35) and of Berror flag k (1..10).
const char* perror_key(int k);
const char* berror_key(int k);
