// cli_progress_test.cpp: the progress bar of kestrovanda-cli on a terminal,
// through a pseudo-terminal: it appears after a second, redraws as the work
// goes on, and is wiped before anything else is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
extern char** environ;
#endif

#include "cli_support.h"

namespace {

#ifndef _WIN32
class CliProgress : public CliTest {};

// What the program wrote on its terminal, and when the first of it came.
struct OnTerminal {
    std::string err;
    std::string out;
    double first_after = -1;  // seconds from the start to the first byte on the terminal
    int status = -1;
};

// Runs kestrovanda-cli with `args`, standard error on a pseudo-terminal (raw:
// the bytes as written) and standard output into a file; once the bar has been
// drawn `draws` times, sends Ctrl-C's signal so that the work ends at once.
OnTerminal on_terminal(const std::vector<std::string>& args, const fs::path& out, int draws) {
    OnTerminal r;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return r;
    const std::string slave_name = ptsname(master);
    const int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0) return r;
    termios raw;
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addclose(&actions, master);
    posix_spawn_file_actions_addclose(&actions, slave);
    std::vector<std::string> words = {KV_CLI_EXE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    const int spawned = posix_spawn(&pid, KV_CLI_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(slave);
    if (spawned != 0) {
        close(master);
        return r;
    }
    bool sent = false;
    for (;;) {
        pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 200) == 0) {
            // Nothing for a while: done once the program has ended.
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                pid = -1;
                // Whatever is still buffered on the terminal.
                char buf[4096];
                for (pollfd q = {master, POLLIN, 0}; poll(&q, 1, 100) > 0;) {
                    const ssize_t n = read(master, buf, sizeof buf);
                    if (n <= 0) break;
                    r.err.append(buf, size_t(n));
                }
                break;
            }
            continue;
        }
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;  // the terminal's last holder closed it
        if (r.first_after < 0)
            r.first_after = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        r.err.append(buf, size_t(n));
        size_t drawn = 0;
        for (size_t at = r.err.find('%'); at != std::string::npos; at = r.err.find('%', at + 1)) ++drawn;
        if (!sent && int(drawn) >= draws) {
            kill(pid, SIGINT);
            sent = true;
        }
    }
    close(master);
    if (pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    r.out = read_text(out);
    return r;
}

// A plan that would run for minutes: thousands of years a trial.
Keys long_plan(const char* trials, const char* end_age) {
    return small_plan({{"start_age", "20"},
                       {"end_age", end_age},
                       {"num_sims", trials},
                       {"cat1_expense_amount_min", "1"},
                       {"cat1_expense_amount_max", "2"},
                       {"cat2_expense_amount_min", "1"},
                       {"cat2_expense_amount_max", "2"}});
}

TEST_F(CliProgress, BarOnATerminalAppearsRedrawsAndIsWiped) {
    struct Case {
        std::vector<std::string> args;  // after the plan
        const char* trials;
        const char* end_age;  // beyond 4096 years a run takes the slower year-by-year way; a solve needs fewer
        std::string label;
        const char* stopped;
    };
    const Case cases[] = {
        {{"run"}, "1000000", "5019", "Running", "the run was not finished"},
        {{"batch"}, "100000", "5019", "Batch", "Batch.txt and the reports are as they were"},
        {{"solve", "--for", "stash"}, "1000000", "4019", "Solving", "nothing was solved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path folder = dir_ / "work";
        fs::remove_all(folder);
        InFolder in(folder);
        const fs::path plan = put_cli_plan("long.ini", plan_text(long_plan(c.trials, c.end_age)));
        std::vector<std::string> args = {c.args[0], native(plan)};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        const OnTerminal r = on_terminal(args, dir_ / "stdout.txt", 3);
        EXPECT_EQ(r.status, 130);
        EXPECT_EQ(r.out, reading_line(plan));
        EXPECT_GE(r.first_after, 1.0) << "the bar waits a second before it shows";

        // The draws, each "\r<label> [<30 places>] <percent>%", then the wipe:
        // "\r", as many blanks as the longest draw, "\r"; then the message.
        const std::string message = "kestrovanda-cli: stopped by Ctrl-C; " + std::string(c.stopped) + "\n";
        const std::string wipe = "\r" + std::string(c.label.size() + 38, ' ') + "\r";
        ASSERT_GE(r.err.size(), wipe.size() + message.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - message.size()), message);
        const size_t wiped_at = r.err.size() - message.size() - wipe.size();
        EXPECT_EQ(r.err.substr(wiped_at, wipe.size()), wipe);
        const std::string draws = r.err.substr(0, wiped_at);
        std::vector<int> percents;
        for (size_t at = 0; at < draws.size();) {
            ASSERT_EQ(draws.compare(at, 1 + c.label.size() + 2, "\r" + c.label + " ["), 0) << draws.substr(at);
            const size_t bar = at + 1 + c.label.size() + 2;
            ASSERT_GE(draws.size(), bar + 30 + 6);
            const std::string places = draws.substr(bar, 30);
            const size_t filled = places.find_first_not_of('#');
            EXPECT_EQ(places.find_first_not_of(' ', filled == std::string::npos ? 30 : filled), std::string::npos)
                << places;
            EXPECT_EQ(draws.compare(bar + 30, 2, "] "), 0);
            const int percent = std::stoi(draws.substr(bar + 32, 3));
            EXPECT_EQ(draws[bar + 35], '%');
            // Both from one fraction w: percent = floor(100 w), places = floor(30 w).
            const int places_filled = int(filled == std::string::npos ? 30 : filled);
            EXPECT_GE(places_filled, percent * 30 / 100) << places << " " << percent;
            EXPECT_LE(places_filled, (percent * 30 + 30) / 100) << places << " " << percent;
            percents.push_back(percent);
            at = bar + 36;
        }
        EXPECT_GE(percents.size(), 3u) << "the bar is redrawn as the work goes on";
        for (size_t i = 1; i < percents.size(); ++i) EXPECT_GE(percents[i], percents[i - 1]);
        if (HasFailure()) return;
    }
}
#endif

}  // namespace
