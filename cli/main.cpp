// main.cpp: kestrovanda-cli, the headless front end. It drives the core the
// way the desktop program's commands do: open a plan, run it or its batch,
// save the results next to the plan, write a plan in the program's layout.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "Simulation.h"
#include "cli_args.h"
#include "cli_json.h"
#include "cli_lines.h"
#include "cli_returns.h"
#include "cli_sweep.h"
#include "cli_years.h"
#include "crt.h"
#include "ini.h"
#include "params.h"
#include "params_strategies.h"
#include "progress.h"
#include "reports.h"
#include "returns_file.h"
#include "returns_plan.h"
#include "solve.h"
#include "spending_years.h"
#include "sweep.h"
#include "yearly.h"

namespace fs = std::filesystem;

namespace {

// Exit statuses other tools rely on.
constexpr int EXIT_OK = 0;
constexpr int EXIT_WRITE = 1;      // a result or parameter file cannot be written
constexpr int EXIT_USAGE = 2;      // usage error, unreadable or malformed plan or returns file, "new" over a file
constexpr int EXIT_VALUES = 3;     // the plan holds values in error
constexpr int EXIT_RUN = 4;        // the simulation failed
constexpr int EXIT_STOPPED = 130;  // stopped by Ctrl-C (128 + SIGINT, as shells report it)

// Ctrl-C asks the work under way to stop; the work then leaves every record
// and file as it was. The engine's request is one lock-free atomic store, safe
// in a signal handler.
extern "C" void on_interrupt(int) { sims_request_stop(); }

// The progress bar on standard error: only when that is a terminal, only
// after the work has gone on for a second, redrawn at most four times a second,
// and wiped when the work ends, so that no output changes.
struct ProgressBar {
    const char* label;
    std::chrono::steady_clock::time_point start, last;
    bool shown = false;
    double base = 0, scale = 1;  // the part of the whole that the current run covers
};

bool stderr_is_terminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

void draw_bar(double fraction, void* context) {
    ProgressBar* bar = static_cast<ProgressBar*>(context);
    const auto now = std::chrono::steady_clock::now();
    if (now - bar->start < std::chrono::seconds(1)) return;
    if (bar->shown && now - bar->last < std::chrono::milliseconds(250)) return;
    const double whole = bar->base + fraction * bar->scale;
    const int percent = int(whole * 100);
    const int filled = int(whole * 30);
    std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", bar->label, filled, "##############################", 30 - filled, "",
                 percent);
    std::fflush(stderr);
    bar->shown = true;
    bar->last = now;
}

// Starts the bar for a piece of work when standard error is a terminal.
void start_bar(ProgressBar* bar, const char* label) {
    bar->label = label;
    bar->start = std::chrono::steady_clock::now();
    bar->shown = false;
    if (stderr_is_terminal()) sims_set_progress(draw_bar, bar);
}

void end_bar(ProgressBar* bar) {
    sims_set_progress(nullptr, nullptr);
    if (bar->shown) std::fprintf(stderr, "\r%*s\r", int(std::strlen(bar->label)) + 38, "");
    bar->shown = false;
}

// A message of our own on standard error, after whatever standard output holds.
void say(const char* format, ...) {
    std::fflush(stdout);
    std::fputs("kestrovanda-cli: ", stderr);
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fputc('\n', stderr);
}

// One of the desktop program's fixed texts, alone on its line.
void say_fixed(const char* text) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", text);
}

// Ctrl-C came: what was left undone.
int stopped(const char* what) {
    say("stopped by Ctrl-C; %s", what);
    return EXIT_STOPPED;
}

// The path as a file chooser hands it: absolute, with the platform's separator,
// so that the folder of the plan is never empty.
bool chooser_path(const std::string& given, std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(given), ec);
    if (ec) {
        say("cannot make \"%s\" an absolute path: %s", given.c_str(), ec.message().c_str());
        return false;
    }
    p.make_preferred();
    path = p.string();
    return true;
}

// Everything before the last separator found at position 1 or later.
std::string folder_of_path(const std::string& path) {
    size_t sep = path.rfind(PATH_SEP);
    return sep == std::string::npos || sep == 0 ? std::string() : path.substr(0, sep);
}

std::string join_keys(const std::vector<std::string>& keys) {
    std::string s;
    for (const std::string& k : keys) s += (s.empty() ? "" : ", ") + k;
    return s;
}

// The plan as the user named it on the command line, for the warnings.
std::string plan_name;

// The reader's warnings about the plan's lines it does not use, each on its
// own line of standard error, for every command that reads a plan.
void say_plan_warnings() {
    std::fflush(stdout);
    for (const std::string& w : plan_warnings(plan_name.c_str())) std::fprintf(stderr, "Warning: %s\n", w.c_str());
}

// The warnings as the --json documents carry them (none: no member).
void add_warnings(Json& doc) {
    const std::vector<std::string> w = plan_warnings(plan_name.c_str());
    if (!w.empty()) doc["warnings"] = w;
}

// Each flagged key with why it is in error, one line each.
void say_reasons() {
    for (int k = 1; k < NPERROR; ++k)
        if (Perror[k])
            if (const std::string why = param_flag_reason(k); !why.empty())
                say("  %s: %s", param_key_of_flag(k), why.c_str());
    for (int k = 1; k < NBERROR; ++k)
        if (Berror[k])
            if (const std::string why = batch_flag_reason(k); !why.empty())
                say("  %s: %s", batch_key_of_flag(k), why.c_str());
}

// Reads each --set value into its key as the plan's own line for the key
// would be read. Returns EXIT_OK with `rc` the reading's code for the plan so
// changed, or the exit status of a usage error.
int apply_sets(const std::vector<std::pair<std::string, std::string>>& sets, unsigned char& rc) {
    for (const auto& [key, value] : sets) {
        const unsigned char set_rc = set_param(key.c_str(), value.c_str());
        if (set_rc == 2) {
            say("--set %s: the value cannot stand in a plan line (a line break, or longer than %d characters)",
                key.c_str(), INI_MAX_VALUE_TEXT);
            return EXIT_USAGE;
        }
        if (set_rc == 1) {
            say("--set %s: not enough memory", key.c_str());
            return EXIT_USAGE;
        }
        rc = set_rc;
    }
    // Only once every value is in does the reader ask for every key it knows.
    for (const auto& [key, value] : sets)
        if (!param_key_read(key.c_str())) {
            say("--set %s: plans have no key of that name", key.c_str());
            return EXIT_USAGE;
        }
    return EXIT_OK;
}

// Reads the plan as the open command does: the defaults first, then the file,
// then the --set values. Returns EXIT_OK when the records may be used.
// `quiet` leaves out the "Reading parameter file" line (standard output then
// holds a JSON document).
int open_plan(const std::string& path, bool force, bool quiet = false,
              const std::vector<std::pair<std::string, std::string>>& sets = {}) {
    std::error_code ec;
    if (fs::is_directory(fs::path(path), ec)) {
        if (!quiet) std::printf("\nReading parameter file \"%s\"...\n", path.c_str());
        say("cannot read parameter file \"%s\": it is a folder", path.c_str());
        return EXIT_USAGE;
    }
    init_params();
    errno = 0;
    unsigned char rc = read_params(path.c_str(), quiet ? 1 : 0);
    std::fflush(stdout);  // the line shows before long work
    const int why = errno;
    if (rc == 0 || rc == 100 || rc == 101) {
        if (!INI_HasSection(PARAM_SECTION))
            say("warning: \"%s\" has no [%s] section: the plan is the defaults", path.c_str(), PARAM_SECTION);
        say_plan_warnings();
        if (int status = apply_sets(sets, rc); status != EXIT_OK) return status;
    }
    const char* with_sets = sets.empty() ? "" : " with the --set values";
    switch (rc) {
        case 0:
            return EXIT_OK;
        case 1:
            say("cannot open parameter file \"%s\": %s", path.c_str(),
                why ? std::strerror(why) : "the file cannot be opened");
            return EXIT_USAGE;
        case 2:
            say("parameter file \"%s\", line %d: malformed line (neither a section, a comment nor key = value)",
                path.c_str(), INI_ErrorLine());
            return EXIT_USAGE;
        case 100:
        case 101: {
            const std::vector<std::string> keys = flagged_keys();
            if (rc == 100)
                say("parameter file \"%s\"%s holds values in error: %s", path.c_str(), with_sets,
                    join_keys(keys).c_str());
            else
                say("parameter file \"%s\"%s: an expense minimum is above its maximum: %s", path.c_str(), with_sets,
                    join_keys(keys).c_str());
            say_reasons();
            if (force) return EXIT_OK;
            say("nothing done; correct the plan%s, or give --force to go on with the values as read",
                sets.empty() ? "" : " or the --set values");
            return EXIT_VALUES;
        }
        default:
            say("parameter file \"%s\": unexpected reading result %d", path.c_str(), int(rc));
            return EXIT_USAGE;
    }
}

// The save-results dialog's four fields, then its OK.
int save_reports(const CliOptions& o, const std::string& plan) {
    if (o.summary_file) std::snprintf(params.SummaryFile, sizeof params.SummaryFile, "%s", o.summary_file->c_str());
    if (o.histogram_file)
        std::snprintf(params.HistogramFile, sizeof params.HistogramFile, "%s", o.histogram_file->c_str());
    if (o.detail) params.detail_summary = *o.detail;
    if (o.histogram) params.histogram = *o.histogram;

    const int rc = save_results(plan.c_str());
    if (rc == 0) return EXIT_OK;
    const std::string folder = folder_of_path(plan);
    const std::string summary = folder + PATH_SEP + params.SummaryFile;
    const std::string histogram = folder + PATH_SEP + params.HistogramFile;
    if (rc == 1)
        say("results not saved into \"%s\"", folder.c_str());  // the reason is on the line above
    else if (params.histogram && histogram == save_results_file())
        say("results not saved: cannot create the histogram file \"%s\"", histogram.c_str());
    else
        say("results not saved: cannot create the summary report \"%s\"", summary.c_str());
    return EXIT_WRITE;
}

int command_run(const CliOptions& o) {
    std::string plan;
    if (!chooser_path(o.plan, plan)) return EXIT_USAGE;
    if (int rc = open_plan(plan, o.force, o.json, o.sets); rc != EXIT_OK) return rc;
    Json runs = Json::array();
    std::vector<YearFigures> years;
    std::vector<YearSpending> spending;
    ProgressBar bar;
    start_bar(&bar, "Running");
    for (uint32_t i = 0; i < o.repeat; ++i) {
        bar.base = double(i) / o.repeat;
        bar.scale = 1.0 / o.repeat;
        const uint32_t first_state = crt_rand_state();
        int rc = o.years_file ? run_sims_years(&years) : run_sims();
        // The document's figures of every year of a run with strategy modes
        // add each mode's spending, from a replay of the run's trials.
        const bool with_spending = rc == 0 && o.years_file && o.json && plan_strategy_count(params) > 0;
        if (with_spending) rc = spending_by_year(first_state, &spending);
        if (rc == 2) {
            end_bar(&bar);
            return stopped(o.save_reports ? "no report was written" : "the run was not finished");
        }
        if (rc != 0) {
            end_bar(&bar);
            say_fixed("Simulation Errors!");
            say("run %u of \"%s\" failed; the reason is above", unsigned(i + 1), plan.c_str());
            return EXIT_RUN;
        }
        if (bar.shown) end_bar(&bar), start_bar(&bar, "Running");  // the lines go where the bar was
        if (o.json)
            runs.push_back(run_json(o.years_file ? &years : nullptr, spending.empty() ? nullptr : &spending));
        else {
            for (int m = 0; m < 3; ++m)
                std::fputs(mode_line(m, summaries[m].successes, results_trials()).c_str(), stdout);
            std::fputs(strategy_mode_lines().c_str(), stdout);
        }
        std::fflush(stdout);
    }
    end_bar(&bar);
    if (sims_stop_requested()) return stopped("no report was written");
    if (o.json) {
        Json doc = {{"command", "run"}, {"plan", plan}, {"runs", runs}};
        add_warnings(doc);
        if (const Json returns = returns_json(); !returns.is_null()) doc["returns"] = returns;
        if (const Json flows = flows_json(); !flows.is_null()) doc["flows"] = flows;
        std::fputs((doc.dump(2) + "\n").c_str(), stdout);
    }
    int status = EXIT_OK;
    if (o.years_file) {
        // Named from the current folder, as any file name given on the command line.
        const std::string reason = write_whole(*o.years_file, years_csv(years));
        if (!reason.empty()) {
            say("cannot write the per-year table \"%s\": %s", o.years_file->c_str(), reason.c_str());
            status = EXIT_WRITE;
        }
    }
    if (o.save_reports && save_reports(o, plan) != EXIT_OK) status = EXIT_WRITE;
    return status;
}

int command_batch(const CliOptions& o) {
    std::string plan;
    if (!chooser_path(o.plan, plan)) return EXIT_USAGE;
    if (int rc = open_plan(plan, o.force, o.json, o.sets); rc != EXIT_OK) return rc;
    crt_clear_error();
    ProgressBar bar;
    start_bar(&bar, "Batch");
    const int rc = run_batch();
    end_bar(&bar);
    if (rc == 2) return stopped("Batch.txt and the reports are as they were");
    if (rc != 0) {
        say_fixed("Batch Run Simulation Errors!");
        say("the batch of \"%s\" failed; the reason is above", plan.c_str());
        return EXIT_RUN;
    }
    // The only failure a successful batch reports is a Batch.txt it could not create.
    const bool list_failed = crt_last_error()[0] != '\0';
    const int cells = 5 * nbatchc * nbatchs;
    // Cells are numbered from 1 for the reader: the first cell of the grid is line 1.
    if (o.json) {
        Json doc = {{"command", "batch"}, {"plan", plan}, {"cells", batch_json()}};
        add_warnings(doc);
        if (const Json returns = returns_json(); !returns.is_null()) doc["returns"] = returns;
        if (const Json flows = flows_json(); !flows.is_null()) doc["flows"] = flows;
        std::fputs((doc.dump(2) + "\n").c_str(), stdout);
    } else {
        for (int i = 0; i < cells && i < NBATCH; ++i) std::fputs(cell_line(i + 1, batch_results[i]).c_str(), stdout);
    }
    if (sims_stop_requested()) return stopped("no report was written");
    int status = o.save_reports ? save_reports(o, plan) : EXIT_OK;
    if (list_failed) {
        say("the list of variations Batch.txt could not be written in the current folder");
        status = EXIT_WRITE;
    }
    return status;
}

// Whether the --mode of `o` is one of the plan's modes; says why not, as a
// usage error of the command line is said.
bool mode_usable(const CliOptions& o) {
    const std::string error = mode_error(o);
    if (error.empty()) return true;
    say("%s", error.c_str());
    std::fputs("Try 'kestrovanda-cli --help' for the usage.\n", stderr);
    return false;
}

int command_solve(const CliOptions& o) {
    std::string plan;
    if (!chooser_path(o.plan, plan)) return EXIT_USAGE;
    // With --json, standard output holds the document and nothing else.
    if (int rc = open_plan(plan, o.force, o.json, o.sets); rc != EXIT_OK) return rc;
    if (!mode_usable(o)) return EXIT_USAGE;
    ProgressBar bar;
    start_bar(&bar, "Solving");
    SolveResult r;
    const int rc = solve(o.solve_for, o.target_tenths, solve_modes_of(o), &r);
    end_bar(&bar);
    if (rc == 2) return stopped("nothing was solved");
    if (rc != 0) {
        say("cannot solve \"%s\"; the reason is above", plan.c_str());
        return EXIT_RUN;
    }
    if (o.json) {
        std::string text = solve_json(r);
        const Json returns = returns_json(), flows = flows_json();
        if (!returns.is_null() || !flows.is_null() || !plan_warnings("").empty()) {
            Json doc = Json::parse(text);
            if (!returns.is_null()) doc["returns"] = returns;
            if (!flows.is_null()) doc["flows"] = flows;
            add_warnings(doc);
            text = doc.dump() + "\n";
        }
        std::fputs(text.c_str(), stdout);
        for (int m = 0; m < NMODES_MAX; ++m)
            if (r.mode[m].asked && r.mode[m].reached && !r.mode[m].monotone)
                say("mode %d: the rates near the answer do not fall steadily", m);
    } else {
        for (int m = 0; m < NMODES_MAX; ++m)
            if (r.mode[m].asked) std::fputs(solve_line(m, r).c_str(), stdout);
    }
    return EXIT_OK;
}

int command_sweep(const CliOptions& o) {
    std::string plan;
    if (!chooser_path(o.plan, plan)) return EXIT_USAGE;
    if (int rc = open_plan(plan, o.force, o.json, o.sets); rc != EXIT_OK) return rc;
    if (!mode_usable(o)) return EXIT_USAGE;
    std::vector<SweepAxis> axes(o.over.size());
    for (size_t a = 0; a < axes.size(); ++a) {
        const std::string error = sweep_axis(o.over[a], axes[a]);
        if (!error.empty()) {
            say("%s", error.c_str());
            return EXIT_USAGE;
        }
    }
    // Every variation is the plan read with its values as --set would read
    // them; each is checked as a plan is before anything runs.
    const size_t across = axes.size() == 2 ? axes[1].texts.size() : 1;
    const size_t count = axes[0].texts.size() * across;
    std::vector<SimParams> plans;
    plans.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        std::string at = axes[0].key + "=" + axes[0].texts[k / across];
        unsigned char rc = set_param(axes[0].key.c_str(), axes[0].texts[k / across].c_str());
        if (axes.size() == 2) {
            at += ", " + axes[1].key + "=" + axes[1].texts[k % across];
            rc = set_param(axes[1].key.c_str(), axes[1].texts[k % across].c_str());
        }
        if ((rc == 100 || rc == 101) && !o.force) {
            say("at %s the plan holds values in error: %s", at.c_str(), join_keys(flagged_keys()).c_str());
            say_reasons();
            say("nothing done; change the range, or give --force to go on with the values as read");
            return EXIT_VALUES;
        }
        const char* why = params.end_age < params.start_age ? "the ending age is below the retirement age"
                          : uint64_t(params.end_age - params.start_age) >= 4096
                              ? "the plan has more than 4096 years, more than a sweep runs"
                              : nullptr;
        if (why) {
            say("cannot run the sweep at %s: %s", at.c_str(), why);
            return EXIT_RUN;
        }
        plans.push_back(params);
    }
    // Modes 0..2, then the plan's strategies (every variation has them).
    const int nmodes = 3 + plan_strategy_count(plans[0]);
    std::vector<SweepPoint> points(count);
    std::vector<uint32_t> successes(size_t(nmodes) * count), trials(count);
    ProgressBar bar;
    start_bar(&bar, "Sweeping");
    const int rc = sweep_runs_modes(plans.data(), count, nmodes, successes.data(), trials.data());
    end_bar(&bar);
    if (rc == 2) return stopped("nothing was written");
    if (rc != 0) {
        say("the sweep of \"%s\" failed; the reason is above (variations count from 0, the first key's values "
            "outermost)",
            plan.c_str());
        return EXIT_RUN;
    }
    for (size_t k = 0; k < count; ++k) {
        points[k].trials = trials[k];
        points[k].nmodes = nmodes;
        for (int m = 0; m < nmodes; ++m) points[k].successes[m] = successes[size_t(nmodes) * k + size_t(m)];
    }
    if (o.json) {
        Json doc = sweep_json(plan, axes, points, o.sweep_mode);
        add_warnings(doc);
        std::fputs((doc.dump(2) + "\n").c_str(), stdout);
    } else
        std::fputs(sweep_table(axes, points, o.sweep_mode).c_str(), stdout);
    if (o.csv_file) {
        const std::string reason = write_whole(*o.csv_file, sweep_csv(axes, points, o.sweep_mode));
        if (!reason.empty()) {
            say("cannot write the sweep table \"%s\": %s", o.csv_file->c_str(), reason.c_str());
            return EXIT_WRITE;
        }
    }
    return EXIT_OK;
}

int command_new(const CliOptions& o) {
    std::string path;
    if (!chooser_path(o.plan, path)) return EXIT_USAGE;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(fs::path(path), ec))) {
        say("\"%s\" already exists; it is not replaced", path.c_str());
        return EXIT_USAGE;
    }
    init_params();
    if (save_params(path.c_str()) != 0) {
        say("cannot write parameter file \"%s\"", path.c_str());
        return EXIT_WRITE;
    }
    return EXIT_OK;
}

int command_save(const CliOptions& o) {
    std::string plan, out;
    if (!chooser_path(o.plan, plan) || !chooser_path(o.out, out)) return EXIT_USAGE;
    if (int rc = open_plan(plan, o.force, false, o.sets); rc != EXIT_OK) return rc;
    if (save_params(out.c_str()) != 0) {
        say("cannot write parameter file \"%s\"", out.c_str());
        return EXIT_WRITE;
    }
    return EXIT_OK;
}

// The years and columns of a returns file and each column's figures. The file
// is named from the current folder, as any file given on the command line; a
// bare name that is not there is looked for in the program's data folders, as
// a plan's returns_file is, so "returns us-returns.csv" works anywhere.
int command_returns(const CliOptions& o) {
    ReturnsTable table;
    std::string error;
    if (returns_read(returns_resolve(o.plan, ""), table, error) != 0) {
        say_fixed(error.c_str());
        return EXIT_USAGE;
    }
    std::fputs((o.json ? returns_json_text(table) : returns_lines(table)).c_str(), stdout);
    return EXIT_OK;
}

int dispatch(const CliOptions& o) {
    plan_name = o.plan;
    switch (o.command) {
        case CliCommand::help:
            std::fputs(help_text(), stdout);
            std::fputs(usage_text(), stdout);
            return EXIT_OK;
        case CliCommand::version:
            std::printf("%s\n", version_text());
            return EXIT_OK;
        case CliCommand::run:
            return command_run(o);
        case CliCommand::batch:
            return command_batch(o);
        case CliCommand::new_plan:
            return command_new(o);
        case CliCommand::save:
            return command_save(o);
        case CliCommand::solve:
            return command_solve(o);
        case CliCommand::sweep:
            return command_sweep(o);
        case CliCommand::returns:
            return command_returns(o);
    }
    return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGINT, on_interrupt);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    CliOptions options;
    const std::string error = parse_args(args, options);
    if (!error.empty()) {
        // One line of hint; the whole usage text is for --help.
        say("%s", error.c_str());
        std::fputs("Try 'kestrovanda-cli --help' for the usage.\n", stderr);
        return EXIT_USAGE;
    }
    int status = dispatch(options);
    sims_done();
    // Output that never reached its destination is no success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "kestrovanda-cli: cannot write to standard output: %s\n", std::strerror(errno));
        if (status == EXIT_OK) status = EXIT_WRITE;
    }
    return status;
}
