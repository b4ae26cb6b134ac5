// cli_args.h: the command line of kestrovanda-cli, parsed into one record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "solve.h"
#include "sweep.h"

enum class CliCommand { run, batch, new_plan, save, solve, sweep, returns, help, version };

// One --over KEY=FROM:TO:STEP of "sweep": the values FROM + i * STEP up to TO.
struct SweepOver {
    std::string key;
    double from = 0, to = 0, step = 1;
    size_t count = 1;  // the values, TO included when a step lands on it
};

struct CliOptions {
    CliCommand command = CliCommand::help;
    std::string plan;                       // PLAN as given; FILE of "returns"
    std::string out;                        // OUT of "save"
    uint32_t repeat = 1;                    // runs of "run", at least 1
    bool save_reports = false;              // --save
    bool force = false;                     // --force: go on although the plan holds values in error
    bool json = false;                      // --json: the outcome as one JSON document on standard output
    std::optional<std::string> years_file;  // --years FILE of "run": the per-year table
    // The save-results dialog's four fields; unset keeps what the plan says.
    std::optional<std::string> summary_file;
    std::optional<std::string> histogram_file;
    std::optional<bool> detail;
    std::optional<bool> histogram;
    // "solve": the quantity (--for), the target rate in tenths of a percent
    // (--target, 900 unless given) and the modes as bits (--mode m: only bit
    // m; without --mode every mode, the plan's strategies included, once the
    // plan is read).
    SolveFor solve_for = SOLVE_STASH;
    uint32_t target_tenths = 900;
    unsigned solve_modes = SOLVE_ALL_MODES;
    // --set KEY=VALUE, in the order given (a later one of the same key wins).
    std::vector<std::pair<std::string, std::string>> sets;
    // "sweep": one or two keys and their values; --mode m (-1: not given);
    // --csv FILE.
    std::vector<SweepOver> over;
    int sweep_mode = -1;
    // The text of --mode of solve or sweep ("" when not given): one digit,
    // 0 .. 9. Modes 3 and on are the plan's strategies; whether the plan has
    // mode M is known once it is read (mode_error).
    std::string mode_text;
    std::optional<std::string> csv_file;
};

// Parses the arguments after the program name. Returns "" and fills `options`
// on success, or the reason for a usage error. A name given to --summary or
// --histogram-file must fit the 259 characters of its field.
std::string parse_args(const std::vector<std::string>& args, CliOptions& options);

// "" when the --mode of `options` names a mode of the plan now read (or
// none was given), else the reason: "--mode needs 0, 1 or 2, not '5'" for a
// plan without strategies, "--mode needs 0 to 4, not '5'" for one with two.
std::string mode_error(const CliOptions& options);

// The modes a solve asks for once the plan is read: --mode's bit, or without
// it modes 0..2 and every strategy mode of the plan.
unsigned solve_modes_of(const CliOptions& options);

// The short usage text shown with a usage error, and the full --help text.
const char* usage_text();
const char* help_text();
// "kestrovanda-cli <version>".
const char* version_text();
