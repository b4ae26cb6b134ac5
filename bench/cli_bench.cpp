// cli_bench.cpp: `kestrovanda-cli run` end to end, as a script calls it: the
// process started, the plan read, its 10^6 trials of 31 years played, the
// rates printed and the process gone.
#include <benchmark/benchmark.h>

#if !defined(_WIN32) && defined(KV_CLI_PATH)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_plan.h"
#include "params.h"

extern char** environ;

namespace {

// Runs the CLI on `plan` with its output thrown away; its exit status, or -1.
int run_cli(const std::string& plan) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string program = KV_CLI_PATH;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("run"), const_cast<char*>(plan.c_str()),
                    nullptr};
    pid_t pid;
    int status = -1;
    if (posix_spawn(&pid, program.c_str(), &files, nullptr, argv, environ) == 0 && waitpid(pid, &status, 0) == pid &&
        WIFEXITED(status))
        status = WEXITSTATUS(status);
    else
        status = -1;
    posix_spawn_file_actions_destroy(&files);
    return status;
}

void BM_CliRun(benchmark::State& st) {
    const uint32_t trials = uint32_t(st.range(0));
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kv-cli-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string plan = (dir / "plan.ini").string();
    typical_plan(trials);
    if (save_params(plan.c_str()) != 0) st.SkipWithError("cannot write the plan");
    for (auto _ : st)
        if (run_cli(plan) != 0) st.SkipWithError("kestrovanda-cli run failed");
    st.counters["trial_years/s"] = benchmark::Counter(double(trials) * 31 * double(st.iterations()),
                                                      benchmark::Counter::kIsRate);
    std::error_code gone;
    std::filesystem::remove_all(dir, gone);
}
BENCHMARK(BM_CliRun)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
#endif
