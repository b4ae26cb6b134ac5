// cli_lines.h: the lines kestrovanda-cli prints: success rates, batch cells,
// and the names of the keys a parameter file holds in error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Simulation.h"

// "Mode %d: %5d of %5d successes for %3d%% success rate.\n", as the main
// window shows a single run; the rate is the engine's success_percent, which
// cannot overflow for any count.
std::string mode_line(int mode, uint32_t successes, uint32_t num_sims);

// "<number> <label><rate 0><rate 1><rate 2>\n", each rate as "%4d"; cells are
// numbered from 1 (batch_results[0] is cell 1).
std::string cell_line(int index, const BatchCell& cell);

// The parameter file keys whose Perror (1..35) or Berror (1..10) flag is set,
// in the order of the file.
std::vector<std::string> flagged_keys();

// The key of Perror flag k (1..35) and of Berror flag k (1..10).
const char* perror_key(int k);
const char* berror_key(int k);
