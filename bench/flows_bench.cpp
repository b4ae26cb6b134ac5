// flows_bench.cpp: the cost of cash flows: the typical plan with ten flows
// against the same plan without any, on each path of a run. The flows are a
// table by age worked out once per run, so the plan with them should run at
// no less than 95 % of the speed of the plan without (speed_with_flows >= 0.95).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "Simulation.h"
#include "bench_plan.h"
#include "crt.h"
#include "params.h"

namespace {

void put_flow(int i, const char* name, float amount, uint32_t from, uint32_t to, float growth) {
    CashFlow& f = params.flow[i];
    std::snprintf(f.name, sizeof f.name, "%s", name);
    f.amount = amount;
    f.from_age = from;
    f.to_age = to;
    f.growth = growth;
}

// Ten flows over the typical plan's ages 65 to 95.
void ten_flows() {
    put_flow(0, "Pension", 12000, 60, 95, 1.5f);
    put_flow(1, "Second social security", 9000, 70, 120, 2.1f);
    put_flow(2, "Part-time work", 20000, 65, 67, 0);
    put_flow(3, "Annuity", 5000, 80, 95, 0);
    put_flow(4, "New roof", -30000, 72, 72, 0);
    put_flow(5, "Car", -25000, 75, 75, 0);
    put_flow(6, "Travel", -8000, 65, 75, -3.3f);
    put_flow(7, "Help for a child", -6000, 66, 69, 7.7f);
    put_flow(8, "Inheritance", 150000, 80, 80, 0);
    put_flow(9, "Room let", 3333, 65, 95, 2.9f);
}

// The paths: 0 the fast way on every thread, 1 the fast way on one thread in
// the vectors every machine has, 2 year by year (a run log's way, without
// the log).
const char* const PATHS[] = {"fast, all threads", "fast, one thread, baseline vectors", "year by year"};

// With and without flows, alternating, so that the load of the machine
// falls on both alike: the time without over the time with, in wall-clock
// time and in the processor time of all threads.
void BM_FlowsAgainstNone(benchmark::State& st) {
    const int path = int(st.range(0));
    const uint32_t trials = path == 2 ? 20000 : 200000;
    if (path == 1) {
        sims_set_threads(1);
        sims_set_vector_width(0);
    }
    double with_s = 0, without_s = 0, with_cpu = 0, without_cpu = 0;
    for (auto _ : st) {
        for (int round = 0; round < 6; ++round) {
            for (bool with : {false, true}) {
                typical_plan(trials);
                if (with) ten_flows();
                crt_rand_reset();
                const std::clock_t c0 = std::clock();
                const auto t0 = std::chrono::steady_clock::now();
                const int rc = path == 2 ? run_sims_reference() : run_sims();
                const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                const double cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
                if (rc != 0 || sims_last_run_fast() != (path != 2)) st.SkipWithError("not the path asked for");
                (with ? with_s : without_s) += wall;
                (with ? with_cpu : without_cpu) += cpu;
            }
        }
    }
    sims_set_threads(0);
    sims_allow_wide_vectors(true);
    st.SetLabel(PATHS[path]);
    st.counters["speed_with_flows"] = without_s / with_s;
    st.counters["cpu_speed_with_flows"] = without_cpu / with_cpu;
}
BENCHMARK(BM_FlowsAgainstNone)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
