// returns_plan.h: where a plan's yearly rates of return come from: the
// model, each age phase's mix of the returns file's columns, where that file
// is found, and the table read for the plan now in `params`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "params.h"
#include "returns_file.h"

// The models of the year's rate (the plan key return_model).
enum ReturnModel : uint32_t {
    RETURN_UNIFORM = 0,    // drawn evenly from the phase's band
    RETURN_BOOTSTRAP = 1,  // blocks of file years drawn at random
    RETURN_HISTORY = 2,    // every whole period of the file, oldest first
};

constexpr uint32_t RETURNS_BLOCK_MAX = 50;

// "uniform", "bootstrap" or "history".
const char* return_model_name(uint32_t model);
// Reads a model's name in any case; false, *model untouched, for anything else.
bool return_model_parse(const char* text, uint32_t* model);

// One part of a phase's portfolio: a column and its weight in percent.
struct MixPart {
    std::string name;
    double weight;
};

// Reads a mix "name:weight,name:weight,...": names of letters, digits, '_'
// and '-'; weights non-negative numbers summing to 100 (within 0.001),
// parsed to double. Blanks around names and weights are allowed. An empty
// text is the default mix (no parts: the file's first column at 100). False,
// with `why` saying what is wrong, for anything else.
bool mix_parse(const char* text, std::vector<MixPart>* parts, std::string* why);

// The mix of phase p (0, 1, 2) of plan `p`: the parts as written, or the
// file's first column at 100 when the key is empty. False when the text is
// malformed or names a column the table lacks (`why` says which).
bool mix_of_phase(const SimParams& p, int phase, const ReturnsTable& table, std::vector<MixPart>* parts,
                  std::string* why);

// The file a returns_file value names: an absolute path as it is; otherwise
// the path in `plan_folder` when a file is there; a bare name (no folder in
// it) not found there is looked for in the program's data folders: beside the
// program (and its data/ folder), the source tree's data/ folder and the
// installed data folder (<prefix>/share/kestrovanda/data). When no such file
// exists, the path in the plan's folder (so that the error names it).
std::string returns_resolve(const std::string& value, const std::string& plan_folder);

// The table read for the plan in `params`: `plan_returns_for` is the
// returns_file value it was read for (""/no years when none was read).
extern ReturnsTable plan_returns;
extern std::string plan_returns_for;

// Reads the returns file `params` names, resolved from `plan_folder`, into
// plan_returns and checks the returns keys that depend on it (a non-uniform
// model without a file, a mix naming a missing column, real returns without
// a cpi column), setting their Perror flags (never clearing others). A file
// that cannot be read flags returns_file and its message goes to standard
// error (also crt_last_error). Returns true when nothing was flagged.
bool load_plan_returns(const std::string& plan_folder);

// The number of whole periods of `years` file years a plan of `plan_years`
// years holds: N - Y + 1, or 0 when the file is shorter than the plan.
uint32_t history_periods(uint64_t file_years, uint64_t plan_years);
