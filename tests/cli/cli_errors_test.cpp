// cli_errors_test.cpp: kestrovanda-cli end to end on bad input: every exit
// status, its message, and nothing run or written that should not be.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"

namespace {

// Runs the command-line program as a user would, with arguments or files that must fail, and
// checks exit status, message and what is left on disk. The tests together fix the meaning of the
// statuses: 2 for arguments or a plan file that cannot be used, 3 for values in error, 4 for a
// simulation that failed, 1 for output that could not be written. Plans are written into the
// folder plans(), while Batch.txt and Debug.txt are looked for in dir_, its surroundings. Two
// tests put a folder where the program wants a file, which makes creating that file fail.
class CliErrors : public CliTest {
protected:
    // Only builds the path and creates nothing, so a test can also name a file that is meant to be
    // missing.
    fs::path plan(const std::string& name) const { return plans() / name; }
};

// An empty part is found in every text, so an expected fragment has to be non-empty to check
// anything.
bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// No plan named here is ever written. A plan that cannot be opened also gives status 2, so the
// message, not the status, proves that the arguments were refused first.
TEST_F(CliErrors, UsageErrorsExitTwoWithTheUsage) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Several rows sit just past a limit: 4294967296 is one more than the largest repeat count,
    // 4294967295, and the 260-character name is one longer than the 259 allowed. The row with -3
    // expects it to be read as the value of --repeat, not as another option.
    const Case cases[] = {
        {{}, "no command given"},
        {{"simulate", "x.ini"}, "unknown command 'simulate'"},
        {{"run"}, "'run' needs PLAN"},
        {{"run", "a.ini", "b.ini"}, "unexpected argument 'b.ini'"},
        {{"run", "a.ini", "--repeat", "0"}, "--repeat needs a whole number from 1 to 4294967295, not '0'"},
        {{"run", "a.ini", "--repeat", "-3"}, "--repeat needs a whole number"},
        {{"run", "a.ini", "--repeat", "4294967296"}, "not '4294967296'"},
        {{"run", "a.ini", "--repeat"}, "option --repeat needs a value"},
        {{"run", "a.ini", "--bogus"}, "unknown option '--bogus'"},
        {{"run", "a.ini", "--summary", "s.txt"}, "need --save"},
        {{"run", "a.ini", "--save", "--summary", std::string(260, 's')}, "longer than 259 characters"},
        {{"run", "a.ini", "--force=yes"}, "option --force takes no value"},
        {{"batch", "a.ini", "--repeat", "2"}, "--repeat is not an option of 'batch'"},
        {{"new", "a.ini", "--force"}, "--force is not an option of 'new'"},
        {{"new"}, "'new' needs PLAN"},
        {{"save", "a.ini"}, "'save' needs PLAN and OUT"},
        {{"save", "a.ini", "b.ini", "--save"}, "--save is not an option of 'save'"},
        {{"--version", "extra"}, "--version takes no arguments"},
    };
    for (const Case& c : cases) {
        std::string shown;
        // Arguments are cut to 20 characters so that the 260-character name does not flood the
        // trace.
        for (const std::string& a : c.args) shown += a.substr(0, 20) + " ";
        SCOPED_TRACE(shown);
        const CliResult r = cli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // Searching backwards from position 0 can match only at the very start, so the message
        // must open with the program's name.
        EXPECT_EQ(r.err.rfind("kestrovanda-cli: ", 0), 0u) << r.err;
        EXPECT_TRUE(holds(r.err, c.message)) << r.err;
        // One line of hint, not the whole usage text.
        EXPECT_FALSE(holds(r.err, "Usage:")) << r.err;
        EXPECT_TRUE(holds(r.err, "\nTry 'kestrovanda-cli --help' for the usage.\n")) << r.err;
    }
}

TEST_F(CliErrors, PlansThatCannotBeUsed) {
    const std::string good = plan_text(small_plan({{"num_sims", "20"}}));
    // One bad number, one value out of range and one bad yes/no word; the message must list all
    // three keys, in the order held in flagged.
    const std::string values =
        plan_text(small_plan({{"start_amount", "12x"}, {"soc_sec_inflation", "-2"}, {"UseAltCPI3", "maybe"}}));
    const std::string range =
        plan_text(small_plan({{"cat2_expense_amount_min", "9500"}, {"cat3_expense_amount_min", "7"}}));
    const std::string malformed = "[Zelvaron]\nstart_amount = 5\nthis line has no equals sign\nend_age = 90\n";
    struct Case {
        const char* why;
        std::string text;               // the plan's content; empty: no such file
        std::vector<std::string> args;  // "PLAN" and "OUT" stand for the paths
        int status;
        std::vector<std::string> stderr_parts;
        bool runs;  // whether Mode lines or cells may be printed
    };
    const std::string flagged = "holds values in error: start_amount, soc_sec_inflation, UseAltCPI3";
    const std::string minmax =
        "an expense minimum is above its maximum: cat2_expense_amount_min, cat2_expense_amount_max";
    // The ending ages separate two checks. With 64 the plan itself is in error and is refused with
    // status 3; --force gets past that, and the simulation then fails with status 4. With 65 the
    // plan passes, but the batch also tries later retirement ages, which end_age does not reach,
    // so it fails with 4. Report rows with status 1 expect printed results, since the simulation
    // finishes before the report fails; saving a plan simulates nothing, so its row does not.
    const Case cases[] = {
        {"missing plan", "", {"run", "PLAN"}, 2, {"cannot open parameter file \"", "missing plan.ini\""}, false},
        {"missing plan, batch", "", {"batch", "PLAN"}, 2, {"cannot open parameter file"}, false},
        {"missing plan, save", "", {"save", "PLAN", "OUT"}, 2, {"cannot open parameter file"}, false},
        {"malformed line", malformed, {"run", "PLAN"}, 2, {"\", line 3: malformed line"}, false},
        {"malformed line, batch", malformed, {"batch", "PLAN"}, 2, {"line 3: malformed"}, false},
        {"malformed line, save", malformed, {"save", "PLAN", "OUT"}, 2, {"line 3: malformed"}, false},
        {"missing plan, solve",
         "",
         {"solve", "PLAN", "--for", "stash"},
         2,
         {"cannot open parameter file \"", "missing plan.ini\""},
         false},
        {"malformed line, solve", malformed, {"solve", "PLAN", "--for", "horizon"}, 2, {"line 3: malformed"}, false},
        {"values in error, solve", values, {"solve", "PLAN", "--for", "spending"}, 3, {flagged, "--force"}, false},
        {"ending age below the retirement age, solve",
         plan_text(small_plan({{"end_age", "64"}})),
         {"solve", "PLAN", "--for", "stash", "--json"},
         3,
         {"holds values in error: end_age\n", "--force"},
         false},
        {"values in error", values, {"run", "PLAN", "--save"}, 3, {flagged, "--force"}, false},
        {"values in error, batch", values, {"batch", "PLAN"}, 3, {flagged}, false},
        {"values in error, save", values, {"save", "PLAN", "OUT"}, 3, {flagged}, false},
        {"minimum above maximum", range, {"run", "PLAN"}, 3, {minmax}, false},
        {"minimum above maximum, batch", range, {"batch", "PLAN"}, 3, {minmax}, false},
        {"no trials",
         plan_text(small_plan({{"num_sims", "0"}})),
         {"run", "PLAN"},
         4,
         {"Simulation Errors!\n", "kestrovanda-cli: run 1 of \"", "plan.ini\" failed"},
         false},
        {"no trials, batch",
         plan_text(small_plan({{"num_sims", "0"}})),
         {"batch", "PLAN"},
         4,
         {"Batch Run Simulation Errors!\n", "kestrovanda-cli: the batch of \""},
         false},
        {"ending age below the retirement age",
         plan_text(small_plan({{"end_age", "64"}})),
         {"run", "PLAN"},
         3,
         {"holds values in error: end_age\n", "--force"},
         false},
        {"ending age below the retirement age, batch",
         plan_text(small_plan({{"end_age", "64"}})),
         {"batch", "PLAN"},
         3,
         {"holds values in error: end_age\n"},
         false},
        {"ending age below the retirement age, forced",
         plan_text(small_plan({{"end_age", "64"}})),
         {"run", "PLAN", "--force", "--save"},
         4,
         {"Simulation error: the ending age is below the retirement age\nSimulation Errors!\n"},
         false},
        {"ending age below the two later rows of the batch",
         plan_text(small_plan({{"end_age", "65"}})),
         {"batch", "PLAN"},
         4,
         {"Simulation error: the ending age is below the retirement age\n", "Batch Run Simulation Errors!\n"},
         false},
        {"summary in a missing folder",
         good,
         {"run", "PLAN", "--save", "--summary", "nowhere/s.txt"},
         1,
         {"report file error:", "cannot create the summary report \"", "s.txt\""},
         true},
        {"histogram in a missing folder",
         good,
         {"run", "PLAN", "--save", "--histogram", "--histogram-file", "nowhere/h.csv"},
         1,
         {"report file error:", "cannot create the histogram file \"", "h.csv\""},
         true},
        {"empty summary name", good, {"run", "PLAN", "--save", "--summary", ""}, 1, {"report file error:"}, true},
        {"batch summary in a missing folder",
         good,
         {"batch", "PLAN", "--save", "--summary", "nowhere/s.txt"},
         1,
         {"report file error:"},
         true},
        {"save into a missing folder",
         good,
         {"save", "PLAN", "nowhere/out.ini"},
         1,
         {"Parameter file error:", "cannot write parameter file \""},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts from an empty folder; otherwise a file left by one case would be blamed
        // on the next.
        fs::remove_all(plans());
        fs::create_directories(plans());
        // Batch.txt lies outside the plans folder, so clearing that folder does not remove it, and
        // a stale copy would look like a batch that ran.
        fs::remove(dir_ / "Batch.txt");
        const fs::path p = plan(c.text.empty() ? "missing plan.ini" : "plan.ini");
        if (!c.text.empty()) write_file(p, c.text);
        std::vector<std::string> args;
        // The output of save is a path in its own right and is made absolute under plans(),
        // whereas report names go through unchanged.
        for (const std::string& a : c.args)
            args.push_back(a == "PLAN"                                   ? native(p)
                           : a == "OUT"                                  ? native(plan("out.ini"))
                           : holds(a, "nowhere/") && c.args[0] == "save" ? native(plans() / a)
                                                                         : a);  // a report name: beside the plan
        const CliResult r = cli(args);
        EXPECT_EQ(r.status, c.status);
        for (const std::string& part : c.stderr_parts) EXPECT_TRUE(holds(r.err, part)) << part << "\n" << r.err;
        // Mode lines come from run and SSI cells from batch, so one test serves both commands.
        EXPECT_EQ(holds(r.out, "Mode 0:") || holds(r.out, "SSI "), c.runs) << r.out;
        // A batch that fails with status 4 still leaves Batch.txt although it prints no cells; one
        // refused with 2 or 3 must not create it.
        const bool batch_ran = c.args[0] == "batch" && (c.runs || c.status == 4);
        EXPECT_EQ(fs::exists(dir_ / "Batch.txt"), batch_ran);
        // Nothing half-done: the plan's folder holds only what was there (a
        // summary is not left behind when its histogram file fails).
        for (const std::string& f : files_in(plans())) EXPECT_EQ(f, "plan.ini");
    }
}

TEST_F(CliErrors, PlanThatIsAFolder) {
    // The folder carries a plan's name, so only its kind can give it away.
    fs::create_directories(plan("folder.ini"));
    for (const char* command : {"run", "batch"}) {
        SCOPED_TRACE(command);
        const CliResult r = cli({command, native(plan("folder.ini"))});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(holds(r.err, "folder.ini\": it is a folder")) << r.err;
        EXPECT_FALSE(holds(r.out, "Mode") || holds(r.out, "SSI"));
    }
}

TEST_F(CliErrors, RunLogThatCannotBeCreated) {
    fs::create_directories(dir_ / "Debug.txt");  // a folder where the run log would go
    put_cli_plan("plan.ini", plan_text(small_plan({{"num_sims", "2"}, {"logs", "Y"}})));
    for (const char* command : {"run", "batch"}) {
        SCOPED_TRACE(command);
        // --save is given so that the missing Summary.txt checked below means the failed run wrote
        // no report.
        const CliResult r = cli({command, native(plan("plan.ini")), "--save"});
        EXPECT_EQ(r.status, 4);
        EXPECT_TRUE(holds(r.err, "Debug file error:")) << r.err;
        // The leading newline matters: without it the run's message would also be found inside the
        // batch's longer one. The std::string makes the comparison one of contents, not of
        // pointers.
        EXPECT_TRUE(
            holds(r.err, std::string(command) == "run" ? "\nSimulation Errors!\n" : "\nBatch Run Simulation Errors!\n"))
            << r.err;
        EXPECT_FALSE(fs::exists(plan("Summary.txt")));
    }
}

// Unlike the run log, a batch list that cannot be created does not stop the simulation, so the
// status is 1 and not 4.
TEST_F(CliErrors, BatchListThatCannotBeCreated) {
    fs::create_directories(dir_ / "Batch.txt");
    put_cli_plan("plan.ini", plan_text(small_plan({{"num_sims", "10"}})));
    const CliResult r = cli({"batch", native(plan("plan.ini"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(holds(r.err, "Batch.txt could not be written")) << r.err;
    EXPECT_TRUE(holds(r.out, "\n5 Retire in 2032, Age 67, CPI  3.00%, +SSI")) << r.out;  // the grid is still shown
}

TEST_F(CliErrors, NewKeepsAnExistingFile) {
    // The content is no valid plan, so any rewriting of the file would show.
    put_cli_plan("mine.ini", "precious\n");
    const CliResult r = cli({"new", native(plan("mine.ini"))});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(holds(r.err, "mine.ini\" already exists; it is not replaced")) << r.err;
    EXPECT_EQ(read_file(plan("mine.ini")), "precious\n");

    // The folder nowhere does not exist and new must not create it; this is a failed write, status
    // 1, not the refusal with 2 above.
    const CliResult nowhere = cli({"new", native(plans() / "nowhere" / "x.ini")});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_TRUE(holds(nowhere.err, "Parameter file error:")) << nowhere.err;
    EXPECT_TRUE(holds(nowhere.err, "cannot write parameter file \"")) << nowhere.err;
}

#ifndef _WIN32
TEST_F(CliErrors, OutputThatCannotBeWrittenIsNoSuccess) {
    // Writes to this Linux device fail as if the disk were full; systems without it skip the test.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    put_cli_plan("plan.ini", plan_text(small_plan({{"num_sims", "5"}})));
    // The command is built by hand because standard output has to go to the device, while the
    // messages go to a file that can be read afterwards.
    const std::string cmd = shell_quote(KV_CLI_EXE) + " run " + shell_quote(native(plan("plan.ini"))) +
                            " >/dev/full 2>" + shell_quote(native(dir_ / "err.txt"));
    const int rc = std::system(cmd.c_str());
    // std::system returns a wait status, and the exit code in it means something only after a
    // normal exit, so this is asserted first.
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    EXPECT_TRUE(holds(read_file(dir_ / "err.txt"), "cannot write to standard output")) << read_file(dir_ / "err.txt");
}
#endif

}  // namespace
