// cli_sweep.h: the values of a sweep's keys, and its outcome as a table, a
// CSV file and a JSON document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Simulation.h"
#include "cli_args.h"
#include "cli_json.h"
#include "params.h"

// One swept key: its name as the reader spells it, its kind, and its values,
// each with the text that a plan line (or --set) holding it would have.
struct SweepAxis {
    std::string key;
    ParamKind kind = PARAM_DECIMAL;
    std::vector<std::string> texts;
    std::vector<double> values;  // exactly the field's value at each point
};

// One variation's outcome.
struct SweepPoint {
    uint32_t trials = 0;
    int nmodes = 3;  // modes 0..2, then the plan's strategies
    uint32_t successes[NMODES_MAX] = {};
};

// Works out the values of `over` for the plan now in the records (read by
// read_params, changed by set_param): FROM + i * STEP formed in double and
// rounded once to the key's type, and for each the shortest text the plan
// reader turns into exactly that value (with "%.Nf", N = 0 .. 9; should none
// do, the value is what the reader makes of the text with nine decimals).
// Returns "" or the reason the key cannot be swept: a key plans do not have,
// a name or a Y/N switch, a batch setting (no single run uses it), a decimal
// value for a key of whole numbers, or a value beyond what the key can hold.
// Leaves the key set to the text of the last value.
std::string sweep_axis(const SweepOver& over, SweepAxis& axis);

// One key: a line per value with the successes and rate of each mode (0..2,
// then the strategy modes the points hold; only `mode` when it is given). Two keys: the success rates of `mode` (0 when
// -1), the first key's values down, the second's across. `points` runs
// through the first key's values, within each the second's.
std::string sweep_table(const std::vector<SweepAxis>& axes, const std::vector<SweepPoint>& points, int mode);

// The CSV file: a header of the keys' names and "mode,successes,trials,rate",
// then a line per variation (in the order of `points`) and mode (0, 1, 2 and
// the strategy modes, or only `mode`); the rate in whole percent, truncated, as everywhere.
std::string sweep_csv(const std::vector<SweepAxis>& axes, const std::vector<SweepPoint>& points, int mode);

// The JSON document: {"command": "sweep", "plan", "over": [{"key", "values"}],
// "points": [{"values": [...], "trials", "modes": [{"mode", "successes",
// "success_percent"}]}]}, the modes as in the CSV, the fields named as in
// the document of "run".
Json sweep_json(const std::string& plan, const std::vector<SweepAxis>& axes, const std::vector<SweepPoint>& points,
                int mode);
