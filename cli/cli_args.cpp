// cli_args.cpp: parsing kestrovanda-cli's command line, and its usage texts.
#include "cli_args.h"

#include <cstring>

namespace {

constexpr size_t NAME_MAX_CHARS = 259;  // SummaryFile and HistogramFile hold 260 bytes

// Which options each command takes.
struct Allowed {
    bool repeat, save, report, force;
    size_t positionals;
};

Allowed allowed_for(CliCommand c) {
    switch (c) {
        case CliCommand::run:
            return {true, true, true, true, 1};
        case CliCommand::batch:
            return {false, true, true, true, 1};
        case CliCommand::new_plan:
            return {false, false, false, false, 1};
        case CliCommand::save:
            return {false, false, false, true, 2};
        default:
            return {false, false, false, false, 0};
    }
}

// A positive count of at most 32 bits, digits only.
bool parse_count(const std::string& text, uint32_t& value) {
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v == 0 || v > UINT32_MAX) return false;
    value = uint32_t(v);
    return true;
}

}  // namespace

std::string parse_args(const std::vector<std::string>& args, CliOptions& o) {
    o = CliOptions{};
    if (args.empty()) return "no command given";
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            o.command = CliCommand::help;
            return "";
        }
    const std::string& cmd = args[0];
    if (cmd == "--version") {
        if (args.size() > 1) return "--version takes no arguments";
        o.command = CliCommand::version;
        return "";
    }
    if (cmd == "run")
        o.command = CliCommand::run;
    else if (cmd == "batch")
        o.command = CliCommand::batch;
    else if (cmd == "new")
        o.command = CliCommand::new_plan;
    else if (cmd == "save")
        o.command = CliCommand::save;
    else
        return "unknown command '" + cmd + "'";

    const Allowed allow = allowed_for(o.command);
    std::vector<std::string> positionals;
    bool report_option = false;
    bool options_ended = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options_ended || a.size() < 2 || a[0] != '-') {
            positionals.push_back(a);
            continue;
        }
        if (a == "--") {
            options_ended = true;
            continue;
        }
        // "--name=value" or "--name value" for the options that take a value.
        std::string name = a, value;
        bool has_inline = false;
        if (size_t eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            has_inline = true;
        }
        const bool takes_value = name == "--repeat" || name == "--summary" || name == "--histogram-file";
        if (has_inline && !takes_value) return "option " + name + " takes no value";
        if (takes_value && !has_inline) {
            if (i + 1 >= args.size()) return "option " + name + " needs a value";
            value = args[++i];
        }
        const std::string for_cmd = " is not an option of '" + cmd + "'";
        if (name == "--repeat") {
            if (!allow.repeat) return name + for_cmd;
            if (!parse_count(value, o.repeat))
                return "--repeat needs a whole number from 1 to 4294967295, not '" + value + "'";
        } else if (name == "--summary" || name == "--histogram-file") {
            if (!allow.report) return name + for_cmd;
            if (value.size() > NAME_MAX_CHARS) return "the file name of " + name + " is longer than 259 characters";
            if (value.find('\0') != std::string::npos) return "the file name of " + name + " holds a NUL";
            (name == "--summary" ? o.summary_file : o.histogram_file) = value;
            report_option = true;
        } else if (name == "--detail" || name == "--no-detail") {
            if (!allow.report) return name + for_cmd;
            o.detail = name == "--detail";
            report_option = true;
        } else if (name == "--histogram" || name == "--no-histogram") {
            if (!allow.report) return name + for_cmd;
            o.histogram = name == "--histogram";
            report_option = true;
        } else if (name == "--save") {
            if (!allow.save) return name + for_cmd;
            o.save_reports = true;
        } else if (name == "--force") {
            if (!allow.force) return name + for_cmd;
            o.force = true;
        } else {
            return "unknown option '" + a + "'";
        }
    }
    if (report_option && !o.save_reports)
        return "the report options (--summary, --histogram-file, --detail, --histogram) need --save";
    if (positionals.size() < allow.positionals)
        return o.command == CliCommand::save && positionals.size() == 1 ? "'save' needs PLAN and OUT"
                                                                        : "'" + cmd + "' needs PLAN";
    if (positionals.size() > allow.positionals) return "unexpected argument '" + positionals[allow.positionals] + "'";
    for (const std::string& p : positionals)
        if (p.empty()) return "an empty file name";
    o.plan = positionals[0];
    if (o.command == CliCommand::save) o.out = positionals[1];
    return "";
}

const char* usage_text() {
    return "Usage:\n"
           "  kestrovanda-cli run PLAN [--repeat N] [--save] [--summary NAME] [--histogram-file NAME]\n"
           "                      [--detail | --no-detail] [--histogram | --no-histogram] [--force]\n"
           "  kestrovanda-cli batch PLAN [--save] [--summary NAME] [--histogram-file NAME]\n"
           "                      [--detail | --no-detail] [--histogram | --no-histogram] [--force]\n"
           "  kestrovanda-cli new PLAN\n"
           "  kestrovanda-cli save PLAN OUT [--force]\n"
           "  kestrovanda-cli --help | --version\n";
}

const char* help_text() {
    return "kestrovanda-cli: run, save and report Kestrovanda retirement plans without the desktop program.\n"
           "\n"
           "Commands:\n"
           "  run PLAN      Read PLAN (defaults first, then the file) and run the single simulation,\n"
           "                N times with --repeat N (the random sequence carries on from run to run).\n"
           "                Prints the success rate of each spending mode after each run.\n"
           "  batch PLAN    Run the batch variations of PLAN, writing Batch.txt in the current folder,\n"
           "                and print each cell: its number (from 1), label, and the success rates of modes 0, 1, 2.\n"
           "  new PLAN      Write a parameter file holding the defaults; an existing file is kept.\n"
           "  save PLAN OUT Read PLAN and write it to OUT in the program's own layout.\n"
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
           "  --force               go on although PLAN holds values in error\n"
           "  --help, --version\n"
           "\n"
           "The run log Debug.txt (when PLAN sets logs or debug) and Batch.txt go to the current folder.\n"
           "\n"
           "Exit status: 0 done; 1 a result or parameter file cannot be written; 2 usage error, or PLAN\n"
           "cannot be read or holds a malformed line, or 'new' would replace a file; 3 PLAN holds values\n"
           "in error (without --force); 4 the simulation failed.\n"
           "\n";
}

const char* version_text() { return "kestrovanda-cli " KV_VERSION; }
