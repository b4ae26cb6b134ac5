// cli_support.h: running the built kestrovanda-cli from a test, and the same
// work done in process through the core, to compare the two.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "Simulation.h"
#include "crt.h"
#include "params.h"
#include "reports.h"
#include "test_support.h"

namespace fs = std::filesystem;

// A path in the platform's own form.
inline std::string native(const fs::path& p) {
    fs::path q = p;
    q.make_preferred();
    return q.string();
}

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string shell_quote(const std::string& s) {
#ifdef _WIN32
    return "\"" + s + "\"";  // the tests pass no double quotes
#else
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
#endif
}

// Runs kestrovanda-cli with `args` in the current folder; standard output and
// error are caught in files of `io_dir`. `shell_setup` (POSIX shell commands
// ending in ';', such as a ulimit) runs in the shell first.
inline CliResult run_cli(const std::vector<std::string>& args, const fs::path& io_dir,
                         const std::string& shell_setup = "") {
    fs::create_directories(io_dir);
    const fs::path out = io_dir / "stdout.txt", err = io_dir / "stderr.txt";
    std::string cmd = shell_setup + shell_quote(native(KV_CLI_EXE));
    for (const std::string& a : args) cmd += " " + shell_quote(a);
    cmd += " >" + shell_quote(native(out)) + " 2>" + shell_quote(native(err));
#ifdef _WIN32
    cmd = "\"" + cmd + "\"";  // cmd.exe strips one outer pair of quotes
#endif
    std::fflush(nullptr);
    const int rc = std::system(cmd.c_str());
    CliResult r;
#ifdef _WIN32
    r.status = rc;
#else
    r.status = rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
#endif
    r.out = read_text(out);
    r.err = read_text(err);
    return r;
}

// The fixture of the end-to-end tests. Each test has a folder of its own: the
// CLI's output is caught in cli-io/, it reads its plans from plans/, and the
// same work done in process for comparison reads its copy in oracle/.
class CliTest : public TempDirTest {
protected:
    fs::path io() const { return dir_ / "cli-io"; }
    fs::path plans() const { return dir_ / "plans"; }
    fs::path oracle() const { return dir_ / "oracle"; }

    // Writes the plan where the CLI reads it only.
    fs::path put_cli_plan(const std::string& name, const std::string& text) {
        fs::create_directories(plans());
        write_file(plans() / name, text);
        return plans() / name;
    }
    // Writes the plan both where the CLI reads it and where the in-process run reads it.
    fs::path put_plan(const std::string& name, const std::string& text) {
        fs::create_directories(oracle());
        write_file(oracle() / name, text);
        return put_cli_plan(name, text);
    }
    // The sample plan of that name, put as put_plan does.
    fs::path put_example(const std::string& name) { return put_plan(name, read_file(fs::path(KV_EXAMPLES) / name)); }

    CliResult cli(const std::vector<std::string>& args, const std::string& shell_setup = "") {
        return run_cli(args, io(), shell_setup);
    }
};

// A plan as "key = value" lines under the program's section.
using Keys = std::vector<std::pair<std::string, std::string>>;
inline std::string plan_text(const Keys& keys) {
    std::string s = "[Zelvaron]\n";
    for (const auto& [k, v] : keys) s += k + " = " + v + "\n";
    return s;
}

// A small plan whose modes neither all fail nor all succeed.
inline Keys small_plan(std::initializer_list<std::pair<std::string, std::string>> changes = {}) {
    Keys keys = {
        {"start_amount", "400000"},
        {"start_year", "2030"},
        {"start_age", "65"},
        {"end_age", "90"},
        {"mkt_return_avg1", "5"},
        {"mkt_return_range1", "12"},
        {"age_ror_phase2", "75"},
        {"mkt_return_avg2", "4"},
        {"mkt_return_range2", "8"},
        {"cat1_expense_name", "Home"},
        {"cat1_expense_amount_min", "16000"},
        {"cat1_expense_amount_max", "22000"},
        {"cat1_expense_inflation", "3"},
        {"cat2_expense_name", "Fun"},
        {"cat2_expense_amount_min", "2000"},
        {"cat2_expense_amount_max", "9000"},
        {"cat2_expense_inflation", "2"},
        {"soc_sec_age_start", "67"},
        {"soc_sec_amt", "12000"},
        {"soc_sec_inflation", "2"},
        {"soc_sec_use", "Y"},
        {"num_sims", "150"},
        {"Batch_Stash0", "360000"},
        {"Batch_Stash1", "380000"},
        {"Batch_Stash2", "400000"},
        {"Batch_Stash3", "420000"},
        {"Batch_Stash4", "440000"},
        {"AltCPI", "5"},
    };
    for (const auto& [k, v] : changes) {
        bool found = false;
        for (auto& kv : keys)
            if (kv.first == k) kv.second = v, found = true;
        if (!found) keys.push_back({k, v});
    }
    return keys;
}

// Makes `dir` the current folder for as long as it lives.
class InFolder {
public:
    explicit InFolder(const fs::path& dir) : old_(fs::current_path()) {
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    ~InFolder() { fs::current_path(old_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path old_;
};

// The line the open command prints before it reads a plan.
inline std::string reading_line(const fs::path& plan) {
    return "\nReading parameter file \"" + native(fs::absolute(plan)) + "\"...\n";
}

// The main window's three lines after a single run, from the current summaries.
inline std::string window_lines() {
    std::string s;
    for (int m = 0; m < 3; ++m) {
        char line[128];
        const uint32_t n = params.num_sims, ok = summaries[m].successes;
        std::snprintf(line, sizeof line, "Mode %d: %5d of %5d successes for %3d%% success rate.\n", m, int(ok), int(n),
                      int(uint64_t(ok) * 100 / n));
        s += line;
    }
    return s;
}

// The batch grid's lines from the current cells.
inline std::string grid_lines() {
    std::string s;
    for (int i = 0; i < 5 * nbatchc * nbatchs; ++i) {
        char line[128];
        const BatchCell& c = batch_results[i];
        std::snprintf(line, sizeof line, "%d %.*s%4d%4d%4d\n", i + 1, int(sizeof c.label), c.label,
                      int(c.success_rate[0]), int(c.success_rate[1]), int(c.success_rate[2]));
        s += line;
    }
    return s;
}

// The state of a freshly started program that has opened `plan`.
inline unsigned char open_in_process(const fs::path& plan) {
    crt_rand_reset();
    init_params();
    for (unsigned char& f : Perror) f = 0;
    for (unsigned char& f : Berror) f = 0;
    return read_params(native(fs::absolute(plan)).c_str(), 1);
}

// The files directly in `dir`, by name, sorted.
inline std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
