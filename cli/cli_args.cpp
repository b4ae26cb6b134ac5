// cli_args.cpp: parsing kestrovanda-cli's command line with CLI11, and its
// usage texts. CLI11 splits the words into commands, options and values; the
// checks and messages that follow are the program's own.
#include "cli_args.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "params_strategies.h"

namespace {

// A name of 259 characters and its terminating NUL fill the 260 bytes exactly; parse_args refuses
// a longer one.
constexpr size_t NAME_MAX_CHARS = 259;  // SummaryFile and HistogramFile hold 260 bytes

// The words of one command line as CLI11 binds them, before they are checked.
struct Words {
    // CLI11 keeps references to these fields, so the record has to outlive the CLI::App. Commands
    // share fields (w.mode serves solve and sweep), which works because one line runs one command.
    std::vector<std::string> positionals;
    std::string repeat;
    // An empty string can mean "not given" or "given as empty"; the checks ask count() of the
    // command to tell the two apart.
    std::string summary, histogram_file, years;
    // false is the value of a flag left out and also that of --no-detail or --no-histogram, so
    // parse_args copies detail and histogram over only when count() says one was given.
    bool detail = false, histogram = false, save = false, force = false, json = false;
    std::string solve_for, target, mode;
    std::vector<std::string> sets, over;
    std::string csv;
};

// Every option of every command, to tell an option of another command from
// one that does not exist.
const char* const ALL_OPTIONS[] = {"--repeat",    "--save",      "--summary",      "--histogram-file", "--detail",
                                   "--no-detail", "--histogram", "--no-histogram", "--force",          "--years",
                                   "--json",      "--for",       "--target",       "--mode",           "--set",
                                   "--over",      "--csv"};

// The option and flag sets the commands share. A value option given twice
// keeps the last value, as a flag and its opposite do.
void add_value_option(CLI::App& cmd, const char* name, std::string& value) {
    // CLI11's default policy refuses a repeated single-value option with an ArgumentMismatch,
    // which parse_args would then report as a missing value. TakeLast keeps that exception for the
    // one case it is read as.
    cmd.add_option(name, value)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}
void add_report_options(CLI::App& cmd, Words& w) {
    cmd.add_flag("--save", w.save);
    add_value_option(cmd, "--summary", w.summary);
    add_value_option(cmd, "--histogram-file", w.histogram_file);
    // The '!' makes --no-detail another name of the same flag, one that stores false.
    // count("--detail") therefore counts either spelling.
    cmd.add_flag("--detail,!--no-detail", w.detail);
    cmd.add_flag("--histogram,!--no-histogram", w.histogram);
}
void add_force(CLI::App& cmd, Words& w) { cmd.add_flag("--force", w.force); }
// An option that may be given again and again, one value each time, all kept in order.
void add_list_option(CLI::App& cmd, const char* name, std::vector<std::string>& values) {
    // Without expected(1) a vector option goes on taking words: in `--set A=1 plan` it would
    // swallow the plan as a second value. TakeAll then joins the values of the separate
    // occurrences.
    cmd.add_option(name, values)->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// A command: its name, and every word that is not an option goes to the positionals.
CLI::App* add_command(CLI::App& app, const char* name, Words& w) {
    CLI::App* cmd = app.add_subcommand(name);
    // Called without a name, this removes CLI11's built-in help flag; parse_args has already
    // looked for --help and -h before CLI11 runs.
    cmd->set_help_flag();
    // Unrecognised options land in remaining() instead of raising an error, so that extra_message
    // can tell a misplaced option from an unknown one.
    cmd->allow_extras();
    // The vector takes as many names as come. parse_args compares their number with what the
    // command wants at the end, once the names after a "--" have joined them.
    cmd->add_option("args", w.positionals);
    return cmd;
}

// A positive count of at most 32 bits, digits only.
bool parse_count(const std::string& text, uint32_t& value) {
    // Ten digits are enough for 4294967295 and keep the sum below far inside 64 bits. Leading
    // zeros count towards the ten.
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint64_t(c - '0');
    }
    // 4294967295 is accepted and 4294967296 is not. On refusal `value` keeps what it had.
    if (v == 0 || v > UINT32_MAX) return false;
    value = uint32_t(v);
    return true;
}

// Whether `word` looks like an option: a dash and at least one more character.
bool option_like(const std::string& word) { return word.size() >= 2 && word[0] == '-'; }

// An option of `cmd` that takes a value (not a flag), or null.
const CLI::Option* value_option(const CLI::App& cmd, const std::string& name) {
    const CLI::Option* opt = cmd.get_option_no_throw(name);
    // CLI11 also finds a positional by its name, so a plan file called "args" gets a hit in the
    // lookup; get_positional() rules that out. A flag expects at most 0 values and fails the last
    // test.
    return opt != nullptr && !opt->get_positional() && opt->get_expected_max() > 0 ? opt : nullptr;
}

// Splits the words after the command into those CLI11 parses and the names
// after a "--", which are names whatever they look like. A value given to a
// flag with "=" is an error; "--name=" gives the option an empty value. The
// word after an option that takes a value is that value, even "--".
std::string split_words(const CLI::App& cmd, const std::vector<std::string>& args, std::vector<std::string>& words,
                        std::vector<std::string>& names) {
    // The command's own name stays in front because app.parse needs it to choose the subcommand.
    words.assign(1, args[0]);
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            // For `run -- -a --json`, names becomes {-a, --json} and CLI11 sees `run` alone.
            // parse_args appends them after its test for words that look like options, which is
            // what lets a name start with a dash.
            names.assign(args.begin() + std::ptrdiff_t(i) + 1, args.end());
            break;
        }
        const size_t eq = a.find('=');
        // Only words with two dashes are cut at '=', so a file called a=b stays whole. `--foo=1`,
        // when the command has no --foo, also passes on whole and comes back through remaining().
        if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
            const std::string name = a.substr(0, eq);
            const CLI::Option* opt = cmd.get_option_no_throw(name);
            // `--json=1` ends here: the option exists, but value_option returns null for a flag.
            if (opt != nullptr && value_option(cmd, name) == nullptr) return "option " + name + " takes no value";
            if (opt != nullptr && eq + 1 == a.size()) {
                // Handed over as two words, the empty string is a value in its own right, so the
                // option cannot take the word that follows instead.
                words.insert(words.end(), {name, ""});
                continue;
            }
        }
        words.push_back(a);
        // The ++i steps over the value, so in `--summary -- plan` the "--" is the report's name
        // and plan is still the plan. `--summary=x` matches no option name here, as its value is
        // already in the word, and the next word gets its own turn. A value option in last place
        // goes on alone and makes CLI11 raise the mismatch that parse_args catches.
        if (value_option(cmd, a) != nullptr && i + 1 < args.size()) words.push_back(args[++i]);
    }
    return "";
}

// The first word CLI11 left over in `cmd`: an option that does not exist, or
// one of another command.
std::string extra_message(const CLI::App& cmd, const std::string& word) {
    // Only the part before '=' is compared, so `new plan --repeat=3` is answered with "--repeat is
    // not an option of 'new'". An option added in parse_args belongs in ALL_OPTIONS too, or the
    // commands without it will call it unknown.
    const std::string name = word.substr(0, word.find('='));
    const bool known =
        std::any_of(std::begin(ALL_OPTIONS), std::end(ALL_OPTIONS), [&](const char* o) { return name == o; });
    if (known) return name + " is not an option of '" + cmd.get_name() + "'";
    return "unknown option '" + word + "'";
}

// The options of "solve", checked.
std::string solve_options(const CLI::App& solve, const Words& w, CliOptions& o) {
    // Asking count() gives a missing --for this message, while `--for=` goes on to the one below
    // that quotes the empty text.
    if (!solve.count("--for")) return "'solve' needs --for stash, spending or horizon";
    const std::pair<const char*, SolveFor> quantities[] = {
        {"stash", SOLVE_STASH}, {"spending", SOLVE_SPENDING}, {"horizon", SOLVE_HORIZON}};
    bool known = false;
    // The comparison is exact, case included. Without a match o.solve_for keeps its default, and
    // the error below keeps that default from being used.
    for (const auto& [name, what] : quantities)
        if (w.solve_for == name) o.solve_for = what, known = true;
    if (!known) return "--for needs stash, spending or horizon, not '" + w.solve_for + "'";
    // solve_parse_target reads a C string, which ends at the first NUL; the search before it keeps
    // text behind a NUL from being dropped unnoticed. The rate is held in tenths of a percent, so
    // 87.5 is 875.
    if (solve.count("--target") &&
        (w.target.find('\0') != std::string::npos || !solve_parse_target(w.target.c_str(), &o.target_tenths)))
        return "--target needs a rate above 0 and at most 100, whole or with one decimal (90, 87.5), not '" + w.target +
               "'";
    if (solve.count("--mode")) {
        // Modes 3 and on are the plan's strategies, checked once it is read.
        if (w.mode.size() != 1 || w.mode[0] < '0' || w.mode[0] > '9')
            return "--mode needs 0, 1 or 2, not '" + w.mode + "'";
        // Mode 3 becomes 1u << 3 = 8. The single digit tested above keeps the shift at 9 or less.
        // The digit is also kept as text, because mode_error and solve_modes_of need it once the
        // number of strategies is known.
        o.solve_modes = 1u << (w.mode[0] - '0');
        o.mode_text = w.mode;
    }
    o.json = w.json;
    return "";
}

// --set KEY=VALUE, each split at its first '='; the key as a plan line would
// hold it (trimmed). Whether the key exists is known once the plan is read.
std::string set_options(const Words& w, CliOptions& o) {
    for (const std::string& s : w.sets) {
        const size_t eq = s.find('=');
        std::string key = eq == std::string::npos ? "" : s.substr(0, eq);
        // For " Rate =5" the '=' is at 6 and the key is " Rate "; first is 1 and last is 4, so
        // substr(1, 4) leaves "Rate". A key of blanks alone gives npos and becomes empty, which
        // the next check refuses along with a missing '='.
        const size_t first = key.find_first_not_of(" \t"), last = key.find_last_not_of(" \t");
        key = first == std::string::npos ? "" : key.substr(first, last - first + 1);
        if (eq == std::string::npos || key.empty()) return "--set needs KEY=VALUE, not '" + s + "'";
        // The value is kept as typed: "A=b=c" gives key A and value "b=c", and "A=" an empty
        // value. Repeated keys are stored one after the other, so their order has to be preserved
        // for the later one to win.
        o.sets.emplace_back(key, s.substr(eq + 1));
    }
    return "";
}

// A number as a plan line holds one: digits with at most one decimal point,
// no sign, no exponent.
bool parse_plain_number(const std::string& text, double& value) {
    // Forty characters of plain digits stay far below the largest double, so strtod cannot
    // overflow on what passes here.
    if (text.empty() || text.size() > 40) return false;
    bool point = false, digit = false;
    for (char c : text) {
        if (c == '.') {
            if (point) return false;
            point = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            // A minus sign ends here, which is why over_option does not test FROM or TO against 0
            // itself. An "e" ends here as well, so 1e5 has to be written 100000.
            return false;
        }
    }
    // A lone "." is refused, while "5." and ".5" pass.
    if (!digit) return false;
    value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value);
}

// --over KEY=FROM:TO:STEP: FROM and TO at least 0, FROM at most TO, STEP
// above 0. The count of values is worked out here; whether the key takes
// whole numbers is known once the plan is read.
std::string over_option(const std::string& s, SweepOver& over) {
    // The message is built first because several checks below return it; the later ones have a key
    // to name and give their own.
    const std::string form = "--over needs KEY=FROM:TO:STEP (numbers without a sign), not '" + s + "'";
    const size_t eq = s.find('=');
    if (eq == std::string::npos || eq == 0) return form;
    over.key = s.substr(0, eq);
    const std::string range = s.substr(eq + 1);
    // For "60:70:5", c1 is 2 and c2 is 5, so the parts are "60", "70" and "5". Without a first
    // colon c2 is npos as well, and the next line refuses the range, as it does one with a third
    // colon.
    const size_t c1 = range.find(':'), c2 = c1 == std::string::npos ? c1 : range.find(':', c1 + 1);
    if (c2 == std::string::npos || range.find(':', c2 + 1) != std::string::npos) return form;
    if (!parse_plain_number(range.substr(0, c1), over.from) ||
        !parse_plain_number(range.substr(c1 + 1, c2 - c1 - 1), over.to) ||
        !parse_plain_number(range.substr(c2 + 1), over.step))
        return form;
    // This has to come before the division that counts the steps.
    if (over.step <= 0) return "--over " + over.key + ": the step must be above 0";
    if (over.to < over.from) return "--over " + over.key + ": TO is below FROM";
    // A step that lands on TO up to the rounding of decimal steps counts it.
    const double steps = (over.to - over.from) / over.step;
    // A tiny step can give a quotient too large for size_t, and converting that would be
    // undefined. The count is capped at 1e15 instead, which sweep_options still recognises as too
    // many.
    over.count = steps < 1e15 ? size_t(std::floor(steps + 1e-9)) + 1 : size_t(1e15);
    return "";
}

// Takes the --over ranges first, since the limit on variations needs their counts, then --mode and
// --csv. An error part way leaves o.over partly filled, so `o` is of use only when "" comes back.
std::string sweep_options(const CLI::App& sweep, const Words& w, CliOptions& o) {
    if (w.over.empty()) return "'sweep' needs --over KEY=FROM:TO:STEP";
    if (w.over.size() > 2) return "'sweep' takes at most two --over keys";
    for (const std::string& s : w.over) {
        SweepOver over;
        if (std::string error = over_option(s, over); !error.empty()) return error;
        o.over.push_back(over);
    }
    if (o.over.size() == 2) {
        const std::string& a = o.over[0].key;
        const std::string& b = o.over[1].key;
        // Keys that differ only in case count as the same one, so Age and age are refused as a
        // pair. std::tolower is undefined for negative values, hence the casts to unsigned char.
        if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
            }))
            return "--over names " + a + " twice";
    }
    // The product is formed in double because two capped counts multiply to 1e30, which would wrap
    // in size_t. Ranges of 200 and 60 values make 12000 points, over the limit of 10000 that the
    // messages give.
    double points = 1;
    for (const SweepOver& over : o.over) points *= double(over.count);
    if (points > double(SWEEP_MAX_POINTS)) {
        char text[160];
        // Below 1e15 the number has at most 15 digits and fits the buffer with its sentence. From
        // there on the count may be the cap of over_option rather than a real count, so no figure
        // is printed.
        if (points < 1e15)
            std::snprintf(text, sizeof text, "the sweep has %.0f variations; at most 10000 are run", points);
        else
            std::snprintf(text, sizeof text, "the sweep has more than 10^15 variations; at most 10000 are run");
        return text;
    }
    if (sweep.count("--mode")) {
        if (w.mode.size() != 1 || w.mode[0] < '0' || w.mode[0] > '9')
            return "--mode needs 0, 1 or 2, not '" + w.mode + "'";
        // Unlike solve, which keeps a bit, sweep keeps the number itself; -1 stays when --mode is
        // absent. Whether the plan has this mode is left to mode_error.
        o.sweep_mode = w.mode[0] - '0';
        o.mode_text = w.mode;
    }
    if (sweep.count("--csv")) {
        if (w.csv.empty()) return "the file name of --csv is empty";
        if (w.csv.find('\0') != std::string::npos) return "the file name of --csv holds a NUL";
        o.csv_file = w.csv;
    }
    return "";
}

}  // namespace

// Turns the words into `o` in stages: --help and --version first, then the options registered per
// command, split_words, CLI11, and the program's checks on what CLI11 bound. `o` is reset on entry
// but filled along the way, so after an error it holds a mix of defaults and values and must not
// be used. Whatever depends on the plan (keys, strategy modes) is left for after it is read.
std::string parse_args(const std::vector<std::string>& args, CliOptions& o) {
    o = CliOptions{};
    if (args.empty()) return "no command given";
    // --help or -h wins wherever it stands, even after a "--" or where an option expects its
    // value, since nothing has been split yet.
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            o.command = CliCommand::help;
            return "";
        }
    // --version counts only as the first word. Later on the line it is an ordinary option that the
    // commands do not have.
    if (args[0] == "--version") {
        if (args.size() > 1) return "--version takes no arguments";
        o.command = CliCommand::version;
        return "";
    }

    // Declared before `app`, whose options hold references to its fields, so that it is destroyed
    // after it.
    Words w;
    CLI::App app;
    app.set_help_flag();
    app.allow_extras();
    app.require_subcommand(1);
    CLI::App* run = add_command(app, "run", w);
    add_value_option(*run, "--repeat", w.repeat);
    add_report_options(*run, w);
    add_force(*run, w);
    add_value_option(*run, "--years", w.years);
    run->add_flag("--json", w.json);
    CLI::App* batch = add_command(app, "batch", w);
    add_report_options(*batch, w);
    add_force(*batch, w);
    batch->add_flag("--json", w.json);
    CLI::App* new_plan = add_command(app, "new", w);
    CLI::App* save = add_command(app, "save", w);
    add_force(*save, w);
    CLI::App* solve = add_command(app, "solve", w);
    add_value_option(*solve, "--for", w.solve_for);
    add_value_option(*solve, "--target", w.target);
    add_value_option(*solve, "--mode", w.mode);
    solve->add_flag("--json", w.json);
    add_force(*solve, w);
    CLI::App* sweep = add_command(app, "sweep", w);
    add_list_option(*sweep, "--over", w.over);
    add_value_option(*sweep, "--mode", w.mode);
    add_value_option(*sweep, "--csv", w.csv);
    sweep->add_flag("--json", w.json);
    add_force(*sweep, w);
    // new and returns are left out, so a --set given to them is reported as not an option of that
    // command.
    for (CLI::App* c : {run, batch, save, solve, sweep}) add_list_option(*c, "--set", w.sets);
    CLI::App* returns = add_command(app, "returns", w);
    returns->add_flag("--json", w.json);
    const std::pair<CLI::App*, CliCommand> commands[] = {{run, CliCommand::run},           {batch, CliCommand::batch},
                                                         {new_plan, CliCommand::new_plan}, {save, CliCommand::save},
                                                         {solve, CliCommand::solve},       {sweep, CliCommand::sweep},
                                                         {returns, CliCommand::returns}};

    // The first word names the command.
    const std::string& name = args[0];
    // The command is looked up here rather than by CLI11, as split_words needs its options before
    // parsing starts. An unknown word gets the program's own message.
    CLI::App* cmd = nullptr;
    for (const auto& [c, command] : commands)
        if (c->get_name() == name) cmd = c, o.command = command;
    if (cmd == nullptr) return "unknown command '" + name + "'";

    std::vector<std::string> words, names;
    if (std::string error = split_words(*cmd, args, words, names); !error.empty()) return error;
    try {
        std::vector<std::string> reversed(words.rbegin(), words.rend());  // CLI11 takes the words last first
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch& e) {
        // The only mismatch left: an option that takes a value is the last word.
        const std::string what = e.what();
        return "option " + what.substr(0, what.find(':')) + " needs a value";
    } catch (const CLI::ParseError& e) {
        return e.what();
    }
    // The loop returns on its first pass and so reports the first leftover. It runs before names
    // are counted: in `new plan --repeat 3` the reply is about --repeat, not about the stray 3.
    for (const std::string& extra : cmd->remaining()) return extra_message(*cmd, extra);
    for (const std::string& extra : app.remaining()) return "unexpected argument '" + extra + "'";
    // CLI11 reads a dash and a digit as a name; it is an option that does not exist.
    for (const std::string& p : w.positionals)
        if (option_like(p)) return "unknown option '" + p + "'";
    // Added after the dash test above and before the count below, so these names may look like
    // options but still count as PLAN or OUT.
    w.positionals.insert(w.positionals.end(), names.begin(), names.end());

    // `run` exists whatever the command is, and its count is 0 when another one was given, so no
    // test of the command is needed.
    if (run->count("--repeat") && !parse_count(w.repeat, o.repeat))
        return "--repeat needs a whole number from 1 to 4294967295, not '" + w.repeat + "'";
    for (const auto& [option, value, field] : {std::tuple{"--summary", &w.summary, &o.summary_file},
                                               std::tuple{"--histogram-file", &w.histogram_file, &o.histogram_file}}) {
        // count() throws for an option the command does not have, such as --summary under solve,
        // hence the lookup first.
        if (!cmd->get_option_no_throw(option) || !cmd->count(option)) continue;
        if (value->size() > NAME_MAX_CHARS)
            return std::string("the file name of ") + option + " is longer than 259 characters";
        if (value->find('\0') != std::string::npos) return std::string("the file name of ") + option + " holds a NUL";
        *field = *value;
    }
    // The optional is set for --no-detail too, with false; left unset, it means that the plan's
    // own setting holds.
    if (cmd->get_option_no_throw("--detail") && cmd->count("--detail")) o.detail = w.detail;
    if (cmd->get_option_no_throw("--histogram") && cmd->count("--histogram")) o.histogram = w.histogram;
    if (run->count("--years")) {
        if (w.years.empty()) return "the file name of --years is empty";
        if (w.years.find('\0') != std::string::npos) return "the file name of --years holds a NUL";
        o.years_file = w.years;
    }
    o.save_reports = w.save;
    o.force = w.force;
    o.json = w.json;
    if (o.command == CliCommand::solve) {
        if (std::string error = solve_options(*solve, w, o); !error.empty()) return error;
    }
    if (o.command == CliCommand::sweep) {
        if (std::string error = sweep_options(*sweep, w, o); !error.empty()) return error;
    }
    if (std::string error = set_options(w, o); !error.empty()) return error;
    // The optionals are tested for being set, not for their value, so --no-detail without --save
    // is refused as well.
    if ((o.summary_file || o.histogram_file || o.detail || o.histogram) && !o.save_reports)
        return "the report options (--summary, --histogram-file, --detail, --histogram) need --save";

    // save needs PLAN and OUT, the other commands one name. With names a b c, save finds
    // positionals[2], c, to be the one too many.
    const size_t wanted = o.command == CliCommand::save ? 2 : 1;
    if (w.positionals.size() < wanted) {
        if (o.command == CliCommand::returns) return "'returns' needs FILE";
        return o.command == CliCommand::save && w.positionals.size() == 1 ? "'save' needs PLAN and OUT"
                                                                          : "'" + name + "' needs PLAN";
    }
    if (w.positionals.size() > wanted) return "unexpected argument '" + w.positionals[wanted] + "'";
    for (const std::string& p : w.positionals)
        if (p.empty()) return "an empty file name";
    o.plan = w.positionals[0];
    if (o.command == CliCommand::save) o.out = w.positionals[1];
    return "";
}

// Reads the global params, so the plan has to be loaded first. mode_text is empty or one digit
// when parse_args succeeded, which makes looking at its first character enough.
std::string mode_error(const CliOptions& o) {
    if (o.mode_text.empty()) return "";
    const int last = 2 + plan_strategy_count(params);
    if (o.mode_text[0] - '0' <= last) return "";
    if (last == 2) return "--mode needs 0, 1 or 2, not '" + o.mode_text + "'";
    return "--mode needs 0 to " + std::to_string(last) + ", not '" + o.mode_text + "'";
}

unsigned solve_modes_of(const CliOptions& o) {
    if (!o.mode_text.empty()) return o.solve_modes;
    // With two strategies this is (1u << 5) - 1 = 31, bits 0 to 4. Like mode_error it needs the
    // plan in params, and the branch for a given --mode relies on mode_error having accepted it.
    return (1u << (3 + plan_strategy_count(params))) - 1;
}

// A string literal that the caller must not free. Its lines are kept by hand, so an option
// registered in parse_args has to be added here and in help_text.
const char* usage_text() {
    return "Usage:\n"
           "  kestrovanda-cli run PLAN [--repeat N] [--save] [--summary NAME] [--histogram-file NAME]\n"
           "                      [--detail | --no-detail] [--histogram | --no-histogram] [--force]\n"
           "                      [--years FILE] [--json] [--set KEY=VALUE]...\n"
           "  kestrovanda-cli batch PLAN [--save] [--summary NAME] [--histogram-file NAME]\n"
           "                      [--detail | --no-detail] [--histogram | --no-histogram] [--force]\n"
           "                      [--json] [--set KEY=VALUE]...\n"
           "  kestrovanda-cli new PLAN\n"
           "  kestrovanda-cli save PLAN OUT [--force] [--set KEY=VALUE]...\n"
           "  kestrovanda-cli solve PLAN --for stash|spending|horizon [--target RATE] [--mode M] [--json]\n"
           "                      [--force] [--set KEY=VALUE]...\n"
           "  kestrovanda-cli sweep PLAN --over KEY=FROM:TO:STEP [--over KEY2=FROM:TO:STEP] [--mode M]\n"
           "                      [--csv FILE] [--json] [--force] [--set KEY=VALUE]...\n"
           "  kestrovanda-cli returns FILE [--json]\n"
           "  kestrovanda-cli --help | --version\n";
}

// Limits and defaults stand here as plain text: the 10000 variations go with SWEEP_MAX_POINTS and
// the default target of 90 with target_tenths = 900. A change to one calls for a change to the
// other.
const char* help_text() {
    return "kestrovanda-cli: run, save and report Kestrovanda retirement plans without the desktop program.\n"
           "\n"
           "Commands:\n"
           "  run PLAN      Read PLAN (defaults first, then the file) and run the single simulation,\n"
           "                N times with --repeat N (the random sequence carries on from run to run).\n"
           "                Prints the success rate of each spending mode after each run.\n"
           "  batch PLAN    Run the batch variations of PLAN, writing Batch.txt in the current folder,\n"
           "                and print each cell: its number (from 1), label, and the success rates of modes 0, 1, 2\n"
           "                (then those of the plan's strategy modes 3, 4, ...).\n"
           "  new PLAN      Write a parameter file holding the defaults; an existing file is kept.\n"
           "  save PLAN OUT Read PLAN and write it to OUT in the program's own layout.\n"
           "  solve PLAN    Find, for each spending mode (the plan's strategies included), how far PLAN\n"
           "                can be pushed and still succeed in the target share of its trials: the\n"
           "                least stash (in steps of $100), the largest spending factor (in\n"
           "                thousandths, applied to every expense amount)\n"
           "                or the latest end age (up to 120). Prints one line per mode: the value, its\n"
           "                successes and rate, and the rate one step beyond (a stash $100 smaller, a\n"
           "                factor 0.001 larger, an end age a year later). Writes no file.\n"
           "  sweep PLAN    Run PLAN at every value of one or two keys (--over), every variation from\n"
           "                the same point of the random sequence, so that they differ only by those\n"
           "                values; at most 10000 variations. One key: a line per value with each\n"
           "                mode's successes and rate; two keys: the rates of one mode (--mode, default\n"
           "                0), the first key down and the second across. Writes no file but --csv's.\n"
           "  returns FILE  Read FILE, a returns file (a header 'year,<name>,...' and a line per year\n"
           "                of percents), and print its years and columns and, for each column, the\n"
           "                arithmetic mean, the geometric mean, the standard deviation (of the\n"
           "                sample) and the worst and the best year. A bare name not found in the\n"
           "                current folder is looked for in the program's data folders\n"
           "                (returns us-returns.csv shows the shipped US returns).\n"
           "\n"
           "Options:\n"
           "  --repeat N            run: the number of runs (default 1)\n"
           "  --save                after the (last) run, write the summary report, and the histogram\n"
           "                        file when histogram is on, into the folder of PLAN\n"
           "  --summary NAME        with --save: the summary report's file name (SummaryFile)\n"
           "  --histogram-file NAME with --save: the histogram file's name (HistogramFile)\n"
           "  --detail, --no-detail with --save: list every trial in the summary report, or not\n"
           "  --histogram, --no-histogram\n"
           "                        with --save: write the histogram section and file, or not\n"
           "  --for QUANTITY        solve: stash, spending or horizon\n"
           "  --target RATE         solve: the success rate to reach in percent, whole or with one\n"
           "                        decimal (default 90)\n"
           "  --mode M              solve: only spending mode M (0, 1 or 2, or 3 and on for the plan's\n"
           "                        strategies)\n"
           "  --json                solve, returns: print one JSON document instead of the lines\n"
           "  --set KEY=VALUE       run, batch, save, solve, sweep: read VALUE as PLAN's value of KEY, as\n"
           "                        if PLAN's line for KEY said so (again and again; a later one of the\n"
           "                        same key wins); save writes the plan so changed\n"
           "  --over KEY=FROM:TO:STEP\n"
           "                        sweep: the values FROM, FROM + STEP, ... up to TO (TO included when\n"
           "                        a step lands on it), each formed in double and rounded once to KEY's\n"
           "                        type; whole numbers for ages, years and counts\n"
           "  --mode M              sweep: only spending mode M (0, 1 or 2, or 3 and on for the plan's\n"
           "                        strategies) in the lines and the CSV;\n"
           "                        the mode of the two-key table\n"
           "  --csv FILE            sweep: write FILE (whole or not at all): the keys' names, then\n"
           "                        mode,successes,trials,rate; a line per variation and mode\n"
           "  --force               go on although PLAN holds values in error\n"
           "  --years FILE          run: write the figures of every simulated year of the (last) run to\n"
           "                        FILE as CSV: year,age,mode,above_zero,above_zero_percent,p5,p10,p25,\n"
           "                        p50,p75,p90,p95, a line per year and mode (modes 0, 1, 2 within a year)\n"
           "  --json                print the outcome as one JSON document instead of the text lines: for\n"
           "                        run, each run's success counts and rates, each mode's min, max,\n"
           "                        average and median, the report's percentile rows (and with --years\n"
           "                        the figures of every year, with each mode's 10, 50 and 90 % spending\n"
           "                        when PLAN has strategies); for batch, the grid's cells; for sweep,\n"
           "                        the keys' values and each variation's successes and rates\n"
           "  --help, --version\n"
           "\n"
           "The run log Debug.txt (when PLAN sets logs or debug) and Batch.txt go to the current folder.\n"
           "Long work shows its progress on standard error when that is a terminal. Ctrl-C stops it with\n"
           "exit status 130: no report is written and Batch.txt stays as it was.\n"
           "\n"
           "Exit status: 0 done; 1 a result or parameter file cannot be written; 2 usage error (also a\n"
           "--set or --over key that plans do not have), or PLAN cannot be read or holds a malformed line,\n"
           "or 'new' would replace a file, or the FILE of 'returns' cannot be read or is malformed; 3 PLAN\n"
           "holds values in error, --set's included (without --force); 4 the simulation failed, or PLAN\n"
           "cannot be solved; 130 stopped by Ctrl-C.\n"
           "\n";
}

// The two literals are joined at compile time, so KV_VERSION has to expand to a string literal.
const char* version_text() { return "kestrovanda-cli " KV_VERSION; }
