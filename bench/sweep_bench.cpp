// sweep_bench.cpp: a sweep of 20 x 20 variations of 10^4 trials of 31 years,
// the engine's part alone and `kestrovanda-cli sweep` end to end.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_plan.h"
#include "crt.h"
#include "sweep.h"

#if !defined(_WIN32) && defined(KV_CLI_PATH)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

extern char** environ;
#endif

namespace {

// Stashes of $600,000 to $1,550,000 against full spending of the first
// category from $20,000 to $39,000: 400 variations of the typical plan.
std::vector<SimParams> grid() {
    // Fills the global params, which the loop below only copies, so the variations differ from the
    // plan in two fields alone.
    typical_plan(10000);
    std::vector<SimParams> plans;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
            SimParams p = params;
            p.start_amount = float(600000 + 50000 * i);
            // At j = 0 the maximum is 20000, equal to the plan's minimum, so the range has no
            // width but never turns upside down.
            p.cat1_expense_amount_max = float(20000 + 1000 * j);
            plans.push_back(p);
        }
    return plans;
}

void BM_Sweep(benchmark::State& st) {
    const std::vector<SimParams> plans = grid();
    // Three success counts and one trial count for each plan: 1200 and 400 entries for the 400
    // plans, reused by every iteration.
    std::vector<uint32_t> successes(3 * plans.size()), trials(plans.size());
    crt_rand_reset();
    for (auto _ : st) {
        if (sweep_runs(plans.data(), plans.size(), successes.data(), trials.data()) != 0)
            st.SkipWithError("sweep failed");
        benchmark::DoNotOptimize(successes.data());
    }
    // One iteration is 400 * 10000 * 31 = 124 million trial-years.
    st.counters["trial_years/s"] =
        benchmark::Counter(400.0 * 10000 * 31 * double(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Sweep)->Unit(benchmark::kMillisecond)->UseRealTime();

#if !defined(_WIN32) && defined(KV_CLI_PATH)
// The same sweep as a script runs it: the process started, the plan read, the
// 400 variations read through --over, run, and printed.
void BM_CliSweep(benchmark::State& st) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kv-sweep-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string plan = (dir / "plan.ini").string();
    typical_plan(10000);
    if (save_params(plan.c_str()) != 0) st.SkipWithError("cannot write the plan");
    const std::string program = KV_CLI_PATH;
    std::vector<std::string> words = {program,
                                      "sweep",
                                      plan,
                                      "--over",
                                      "start_amount=600000:1550000:50000",
                                      "--over",
                                      "cat1_expense_amount_max=20000:39000:1000"};
    // The pointers lead into the strings of words, which must stay unchanged while argv is in use;
    // posix_spawn needs the null at the end.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (auto _ : st) {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid;
        int status = -1;
        // The order matters: pid is set only if the spawn succeeded, and status can be decoded
        // only after waitpid returned that child. A child ended by a signal fails WIFEXITED and
        // counts as an error too.
        if (posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            st.SkipWithError("kestrovanda-cli sweep failed");
        posix_spawn_file_actions_destroy(&files);
    }
    // With an error_code, a failed removal is ignored instead of throwing.
    std::error_code gone;
    std::filesystem::remove_all(dir, gone);
}
// The work is done in a child process, whose processor time is not this one's, so real time is
// what must be measured.
BENCHMARK(BM_CliSweep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
#endif

}  // namespace
