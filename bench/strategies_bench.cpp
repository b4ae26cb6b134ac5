// strategies_bench.cpp: the cost of the spending strategies: the typical plan
// with all four (seven modes) against the same plan with the three modes,
// each run as run_sims takes it (the plan with strategies takes the fast way
// in its plain form, eight trials at a time; the plan without takes its
// vector lanes). The target is no less than 40 % of
// the trial-years per second of the three modes (speed_with_strategies >=
// 0.40); the third row sets it against the three modes year by year.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "Simulation.h"
#include "bench_plan.h"
#include "crt.h"
#include "params.h"

namespace {

void all_strategies() {
    params.strategies[0] = STRATEGY_GUARDRAILS;
    params.strategies[1] = STRATEGY_VPW;
    params.strategies[2] = STRATEGY_DYNAMIC;
    params.strategies[3] = STRATEGY_PERCENT;
}

const char* const PATHS[] = {"three modes the fast way, all threads", "three modes the fast way, one thread",
                             "three modes year by year"};

// With and without strategies, alternating, so that the load of the machine
// falls on both alike: the time without over the time with.
void BM_StrategiesAgainstThreeModes(benchmark::State& st) {
    const int path = int(st.range(0));
    const uint32_t trials = 20000;
    double with_s = 0, without_s = 0, with_cpu = 0, without_cpu = 0;
    for (auto _ : st) {
        for (int round = 0; round < 3; ++round) {
            for (bool with : {false, true}) {
                typical_plan(trials);
                if (with) all_strategies();
                sims_set_threads(path == 1 ? 1 : 0);
                crt_rand_reset();
                const std::clock_t c0 = std::clock();
                const auto t0 = std::chrono::steady_clock::now();
                const int rc = path == 2 && !with ? run_sims_reference() : run_sims();
                const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                const double cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
                if (rc != 0) st.SkipWithError("the run failed");
                (with ? with_s : without_s) += wall;
                (with ? with_cpu : without_cpu) += cpu;
            }
        }
    }
    sims_set_threads(0);
    st.SetLabel(PATHS[path]);
    st.counters["speed_with_strategies"] = without_s / with_s;
    st.counters["cpu_speed_with_strategies"] = without_cpu / with_cpu;
}
BENCHMARK(BM_StrategiesAgainstThreeModes)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
