// cli_solve_test.cpp: kestrovanda-cli solve end to end against the same solve
// in process, and Ctrl-C stopping a run, a batch and a solve cleanly.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>
// POSIX leaves it to the program to declare environ. interrupt_cli hands it to posix_spawn, so the
// child gets this process's environment.
extern char** environ;
#endif

#include "cli_lines.h"
#include "cli_support.h"
#include "solve.h"

namespace {

class CliSolve : public CliTest {};

// The same solve in process, from a freshly started program that opened the plan.
SolveResult solve_in_process(const fs::path& plan, SolveFor what, uint32_t tenths, unsigned modes) {
    // solve() is given no plan: it works on the one opened last in this process, so the opening
    // must come first. EXPECT is used because gtest's ASSERT macros cannot stand in a function
    // that returns a value.
    EXPECT_EQ(open_in_process(plan), 0);
    SolveResult r{};
    EXPECT_EQ(solve(what, tenths, modes, &r), 0);
    return r;
}

// Each case is solved in process first, then by the program twice, as lines and with --json, and
// both outputs are held against the one SolveResult.
TEST_F(CliSolve, LinesAndDocumentAreThoseOfTheCore) {
    struct Case {
        const char* plan;  // a sample plan, or "" for the small plan
        std::vector<std::string> options;
        SolveFor what;
        // The target success rate in tenths of a percent: 87.5 is 875, and a case without --target
        // expects 900, that is 90 %.
        uint32_t tenths;
        // Bit m asks for mode m: no --mode gives 7 (modes 0, 1 and 2), --mode 1 gives 2 and --mode
        // 2 gives 4.
        unsigned modes;
    };
    const Case cases[] = {
        {"couple-62.ini", {"--for", "stash"}, SOLVE_STASH, 900, 7},
        {"couple-62.ini", {"--for", "spending", "--target", "87.5"}, SOLVE_SPENDING, 875, 7},
        {"lean-60.ini", {"--for", "horizon", "--mode", "1"}, SOLVE_HORIZON, 900, 2},
        {"widow-70.ini", {"--for", "spending", "--target", "100", "--mode", "2"}, SOLVE_SPENDING, 1000, 4},
        {"", {"--for", "stash", "--target", "99.9"}, SOLVE_STASH, 999, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.plan << " " << c.options[1]);
        const std::string text = *c.plan ? read_file(fs::path(KV_EXAMPLES) / c.plan) : plan_text(small_plan());
        const fs::path plan = put_cli_plan(*c.plan ? c.plan : "small.ini", text);
        const SolveResult expected = solve_in_process(plan, c.what, c.tenths, c.modes);

        std::vector<std::string> args = {"solve", native(plan)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliResult lines = cli(args);
        EXPECT_EQ(lines.status, 0) << lines.err;
        EXPECT_EQ(lines.err, "") << "no progress bar when standard error is a file";
        std::string want = reading_line(plan);
        for (int m = 0; m < 3; ++m)
            if (c.modes & (1u << m)) want += solve_line(m, expected);
        EXPECT_EQ(lines.out, want);

        args.push_back("--json");
        const CliResult doc = cli(args);
        EXPECT_EQ(doc.status, 0) << doc.err;
        // parse() throws on any text before or after the document, so a stray line on standard
        // output fails the test here.
        const nlohmann::json j = nlohmann::json::parse(doc.out);  // the document and nothing else
        EXPECT_EQ(j["for"], c.options[1]);
        // Exact equality holds: 999 / 10.0 is rounded to the double nearest 99.9, which is also
        // what parsing "99.9" gives.
        EXPECT_EQ(j["target"].get<double>(), c.tenths / 10.0);
        EXPECT_EQ(j["trials"], expected.trials);
        // i counts the entries of the document and m the modes, which differ when --mode is given:
        // with --mode 2, mode 2 is entry 0.
        size_t i = 0;
        for (int m = 0; m < 3; ++m) {
            if (!(c.modes & (1u << m))) continue;
            SCOPED_TRACE(m);
            // Must stop the test, because indexing a const JSON array past its end is undefined.
            ASSERT_LT(i, j["modes"].size());
            const nlohmann::json& one = j["modes"][i++];
            const SolveAnswer& a = expected.mode[m];
            EXPECT_EQ(one["mode"], m);
            EXPECT_EQ(one["value"], a.reached ? nlohmann::json(a.value) : nlohmann::json(nullptr));
            EXPECT_EQ(one["successes"], a.successes);
            EXPECT_EQ(one["beyond"], a.has_beyond ? nlohmann::json(a.beyond) : nlohmann::json(nullptr));
            EXPECT_EQ(one["beyond_successes"],
                      a.has_beyond ? nlohmann::json(a.beyond_successes) : nlohmann::json(nullptr));
        }
        // The loop took one entry for each mode asked for; this shows that none is left over.
        EXPECT_EQ(i, j["modes"].size());
        EXPECT_EQ(files_in(dir_), (std::vector<std::string>{"cli-io", "plans"})) << "a solve writes no file";
    }
}

// With no stash and no social security no spending reaches the target. That is still an answer, so
// the status is 0 and the value is null. The whole text is compared, which also fixes the order of
// the keys and the target's form, 90 and not 90.0.
TEST_F(CliSolve, TargetOutOfReach) {
    const fs::path plan =
        put_cli_plan("broke.ini", plan_text(small_plan({{"start_amount", "0"}, {"soc_sec_use", "N"}})));
    const CliResult r = cli({"solve", native(plan), "--for", "spending", "--mode", "0", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, R"({"for":"spending","target":90,"trials":150,"modes":[{"mode":0,"value":null,"successes":0,)"
                     R"("beyond":null,"beyond_successes":null}]})"
                     "\n");
}

TEST_F(CliSolve, PlanThatCannotBeSolved) {
    // The end age stays above the start, so the plan itself holds no error and the refusal comes
    // from the solve, with status 4 and not 3.
    const fs::path plan = put_cli_plan("late.ini", plan_text(small_plan({{"start_age", "121"}, {"end_age", "125"}})));
    const CliResult r = cli({"solve", native(plan), "--for", "horizon"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, reading_line(plan));
    EXPECT_EQ(r.err,
              "Solve error: the plan starts after age 120, the last end age a solve tries\n"
              "kestrovanda-cli: cannot solve \"" +
                  native(plan) + "\"; the reason is above\n");
}

// With few trials the rate of a longer plan may rise again: the lines say so
// after each answer whose neighbours' rates do not fall steadily, and with
// --json standard error does (the document stays as it is).
TEST_F(CliSolve, NoteWhenRatesDoNotFallSteadily) {
    // With 40 trials a single one moves the rate by 2.5 points, enough for a longer plan to come
    // out above a shorter one.
    const fs::path plan = put_cli_plan("few.ini", plan_text(small_plan({{"num_sims", "40"}})));
    const SolveResult expected = solve_in_process(plan, SOLVE_HORIZON, 500, SOLVE_ALL_MODES);
    // Modes 0 and 1 of this plan have such answers, mode 2 has not.
    ASSERT_FALSE(expected.mode[0].monotone);
    // The checks below rest on this plan having both kinds of answer. If a change to the
    // simulation alters that, the test stops here and another plan must be found.
    ASSERT_FALSE(expected.mode[1].monotone);
    ASSERT_TRUE(expected.mode[2].monotone);
    const CliResult lines = cli({"solve", native(plan), "--for", "horizon", "--target", "50"});
    EXPECT_EQ(lines.status, 0) << lines.err;
    const std::string note = " (the rates near it do not fall steadily)\n";
    std::vector<std::string> shown;
    // Each match is the newline before a mode's line; the line naming the plan supplies the one
    // before Mode 0. The piece cut out keeps its own newline: with at 10 and the next newline at
    // 50, it is the 40 characters from 11 to 50.
    for (size_t at = lines.out.find("\nMode "); at != std::string::npos; at = lines.out.find("\nMode ", at + 1))
        shown.push_back(lines.out.substr(at + 1, lines.out.find('\n', at + 1) - at));
    ASSERT_EQ(shown.size(), 3u) << lines.out;
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        // The size is compared first because the subtraction after it is unsigned and would wrap
        // round for a line shorter than the note.
        const bool noted = shown[size_t(m)].size() > note.size() &&
                           shown[size_t(m)].compare(shown[size_t(m)].size() - note.size(), note.size(), note) == 0;
        EXPECT_EQ(noted, m < 2) << shown[size_t(m)];
    }
    const CliResult doc = cli({"solve", native(plan), "--for", "horizon", "--target", "50", "--json"});
    EXPECT_EQ(doc.status, 0) << doc.err;
    EXPECT_EQ(doc.err,
              "kestrovanda-cli: mode 0: the rates near the answer do not fall steadily\n"
              "kestrovanda-cli: mode 1: the rates near the answer do not fall steadily\n");
    const nlohmann::json j = nlohmann::json::parse(doc.out);  // the document and nothing else
    EXPECT_EQ(j["modes"].size(), 3u);
}

#ifndef _WIN32
// Starts kestrovanda-cli with `args` in the current folder, standard output
// into a pipe, waits for the line naming the plan (the plan has been read and
// the work begins), sends Ctrl-C's signal and returns the exit status.
struct Interrupted {
    // These values are also what the caller gets if the pipe or the program could not be made, so
    // its checks on exited and status then fail.
    int status = -1;
    bool exited = false;
    std::string out;
};

Interrupted interrupt_cli(const std::vector<std::string>& args, const fs::path& err) {
    Interrupted result;
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries these actions out in the order they are added, so the pipe must be copied
    // to descriptor 1 before its own descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    // Standard error goes to a file, so there is only one pipe to drain and the child cannot block
    // on a second one.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> words = {KV_CLI_EXE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must not change from here until the program
    // has been started.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid;
    const int spawned = posix_spawn(&pid, KV_CLI_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its copy of the writing end, or read() below would never see the
    // end of the output and the loop would hang.
    close(pipe_fds[1]);
    if (spawned != 0) {
        close(pipe_fds[0]);
        return result;
    }
    bool sent = false;
    char buf[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;) {
        result.out.append(buf, size_t(n));
        // The search covers all the output so far, since the line may arrive in pieces. It stays
        // found afterwards, so sent keeps the signal to one.
        if (!sent && result.out.find("\"...\n") != std::string::npos) {
            kill(pid, SIGINT);
            sent = true;
        }
    }
    close(pipe_fds[0]);
    int status = 0;
    // The loop ended when the output was closed; this waits for the process itself and collects
    // its status.
    waitpid(pid, &status, 0);
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : -1;
    return result;
}

// Plans that would run for minutes: a thousand years a trial.
Keys endless_plan(const char* trials) {
    // Ages 20 to 1019, both counted, make the 1000 years. The expense minimums stay below their
    // maximums, so the plan runs without --force.
    return small_plan({{"start_age", "20"},
                       {"end_age", "1019"},
                       {"num_sims", trials},
                       {"cat1_expense_amount_min", "1"},
                       {"cat1_expense_amount_max", "2"},
                       {"cat2_expense_amount_min", "1"},
                       {"cat2_expense_amount_max", "2"}});
}

TEST_F(CliSolve, CtrlCStopsCleanly) {
    struct Case {
        const char* why;
        // The first word is the command and is put before the plan; the others follow it.
        std::vector<std::string> args;  // after the plan
        // Fewer for batch and sweep, which run the plan several times over: start_amount=1:2:1
        // alone is two runs.
        const char* trials;
        const char* message;
    };
    const Case cases[] = {
        {"run with reports", {"run", "--save", "--histogram"}, "2000000", "no report was written"},
        {"batch", {"batch", "--save"}, "400000", "Batch.txt and the reports are as they were"},
        {"solve", {"solve", "--for", "stash"}, "1000000", "nothing was solved"},
        {"sweep", {"sweep", "--over", "start_amount=1:2:1", "--csv", "sweep.csv"}, "400000", "nothing was written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const fs::path folder = dir_ / "work";
        fs::remove_all(folder);
        InFolder in(folder);
        const fs::path plan = put_cli_plan("endless.ini", plan_text(endless_plan(c.trials)));
        // Planted so that a stopped command that emptied or rewrote the list would be found out by
        // the last check.
        write_file(folder / "Batch.txt", "an earlier list\n");
        std::vector<std::string> args = {c.args[0], native(plan)};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        // The file for standard error lies outside the work folder, which must hold nothing but
        // Batch.txt at the end.
        const Interrupted r = interrupt_cli(args, dir_ / "stderr.txt");
        EXPECT_TRUE(r.exited) << "ended by its own exit, not by the signal";
        // 128 plus 2, the number of SIGINT: the status a shell reports for a program ended by
        // Ctrl-C, here returned by the program itself.
        EXPECT_EQ(r.status, 130);
        EXPECT_EQ(r.out, reading_line(plan)) << "no lines of a run that was stopped";
        EXPECT_EQ(read_text(dir_ / "stderr.txt"),
                  std::string("kestrovanda-cli: stopped by Ctrl-C; ") + c.message + "\n");
        EXPECT_EQ(files_in(plans()), std::vector<std::string>{"endless.ini"}) << "no report";
        // sweep.csv is named without a folder, so a file begun by the stopped sweep would show up
        // here.
        EXPECT_EQ(files_in(folder), std::vector<std::string>{"Batch.txt"});
        EXPECT_EQ(read_text(folder / "Batch.txt"), "an earlier list\n");
    }
}
#endif

}  // namespace
