// engine_bench.cpp: throughput of the simulation run (simulated trial-years
// per second), the faster run against the year-by-year one, a run with the
// figures of every year against one without (time and memory), the batch
// grid, and the memory a run takes per trial.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "Simulation.h"
#include "bench_plan.h"
#include "crt.h"
#include "params.h"
#include "progress.h"
#include "reports.h"
#include "returns_plan.h"
#include "solve.h"
#include "yearly.h"

#if defined(__GLIBC__)
#include <malloc.h>
#define KV_COUNT_MEMORY 1
#endif

#ifdef KV_COUNT_MEMORY
// The C++ allocations of the process (plan tables, thread records), counted so
// that the memory a run takes besides `results` can be reported.
namespace {
std::atomic<long long> cxx_now{0}, cxx_peak{0};
}

// The replacements below pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    const long long now = cxx_now += (long long)malloc_usable_size(p);
    long long peak = cxx_peak.load();
    while (now > peak && !cxx_peak.compare_exchange_weak(peak, now)) {
    }
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    cxx_now -= (long long)malloc_usable_size(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

#endif

namespace {

constexpr double YEARS = 31;

void report_rate(benchmark::State& st, double trials) {
    st.counters["trial_years/s"] =
        benchmark::Counter(trials * YEARS * double(st.iterations()), benchmark::Counter::kIsRate);
}

// run_sims as the program calls it (no run log: the faster way).
void BM_RunSims(benchmark::State& st) {
    const uint32_t trials = uint32_t(st.range(0));
    typical_plan(trials);
    crt_rand_reset();
    for (auto _ : st) {
        if (run_sims() != 0 || !sims_last_run_fast()) st.SkipWithError("not the fast run");
        benchmark::DoNotOptimize(summaries);
    }
    report_rate(st, trials);
}
BENCHMARK(BM_RunSims)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cost of the progress reports and the stop checks: the same run with a
// callback that counts the reports, against one without (arg 1 / arg 0). The
// checks of the stop flag are made in both.
void count_reports(double, void* calls) { ++*static_cast<long*>(calls); }

void BM_RunSimsProgress(benchmark::State& st) {
    typical_plan(100000);
    crt_rand_reset();
    long calls = 0;
    sims_set_progress(st.range(0) ? count_reports : nullptr, &calls);
    for (auto _ : st) {
        if (run_sims() != 0 || !sims_last_run_fast()) st.SkipWithError("not the fast run");
        benchmark::DoNotOptimize(summaries);
    }
    sims_set_progress(nullptr, nullptr);
    report_rate(st, 100000);
    st.counters["reports/run"] = double(calls) / double(st.iterations());
}
BENCHMARK(BM_RunSimsProgress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both in one benchmark, alternating, so that the load of the machine falls
// on both alike: the time with reports over the time without, in wall-clock
// time and in the processor time of all threads (which other work on the
// machine disturbs less).
void BM_ProgressCost(benchmark::State& st) {
    typical_plan(100000);
    long calls = 0;
    double with_s = 0, without_s = 0, with_cpu = 0, without_cpu = 0;
    for (auto _ : st) {
        for (int round = 0; round < 10; ++round) {
            for (bool with : {false, true}) {
                crt_rand_reset();
                sims_set_progress(with ? count_reports : nullptr, &calls);
                const std::clock_t c0 = std::clock();
                const auto t0 = std::chrono::steady_clock::now();
                if (run_sims() != 0) st.SkipWithError("run failed");
                const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                const double cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
                (with ? with_s : without_s) += wall;
                (with ? with_cpu : without_cpu) += cpu;
            }
        }
    }
    sims_set_progress(nullptr, nullptr);
    st.counters["with_over_without"] = with_s / without_s;
    st.counters["cpu_with_over_without"] = with_cpu / without_cpu;
}
BENCHMARK(BM_ProgressCost)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A solve of all three modes of a plan of 10^5 trials of 31 years, for each
// quantity (arg: 0 stash, 1 spending, 2 horizon) at 90 %.
void BM_Solve(benchmark::State& st) {
    typical_plan(100000);
    crt_rand_reset();
    SolveResult r;
    double cpu = 0;
    for (auto _ : st) {
        const std::clock_t c0 = std::clock();
        if (solve(SolveFor(st.range(0)), 900, SOLVE_ALL_MODES, &r) != 0) st.SkipWithError("solve failed");
        cpu += double(std::clock() - c0) / CLOCKS_PER_SEC;
        benchmark::DoNotOptimize(r);
    }
    st.counters["probes"] = r.probes;
    // The processor time of all threads: on an idle machine of two cores the
    // solve takes about half of it.
    st.counters["cpu_s_all_threads"] = cpu / double(st.iterations());
}
BENCHMARK(BM_Solve)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The year-by-year run that a run log takes.
void BM_RunSimsReference(benchmark::State& st) {
    const uint32_t trials = uint32_t(st.range(0));
    typical_plan(trials);
    crt_rand_reset();
    for (auto _ : st) {
        if (run_sims_reference() != 0) st.SkipWithError("run failed");
        benchmark::DoNotOptimize(summaries);
    }
    report_rate(st, trials);
}
BENCHMARK(BM_RunSimsReference)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both ways on the same 10^6 trials in one benchmark: the ratio of their times.
void BM_FastOverReference(benchmark::State& st) {
    const uint32_t trials = uint32_t(st.range(0));
    typical_plan(trials);
    double fast_s = 0, ref_s = 0;
    for (auto _ : st) {
        crt_rand_reset();
        auto t0 = std::chrono::steady_clock::now();
        if (run_sims_reference() != 0) st.SkipWithError("run failed");
        auto t1 = std::chrono::steady_clock::now();
        crt_rand_reset();
        if (run_sims() != 0) st.SkipWithError("run failed");
        auto t2 = std::chrono::steady_clock::now();
        ref_s += std::chrono::duration<double>(t1 - t0).count();
        fast_s += std::chrono::duration<double>(t2 - t1).count();
    }
    st.counters["speedup"] = ref_s / fast_s;
    st.counters["fast_trial_years/s"] = trials * YEARS * double(st.iterations()) / fast_s;
    st.counters["ref_trial_years/s"] = trials * YEARS * double(st.iterations()) / ref_s;
}
BENCHMARK(BM_FastOverReference)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A run of 10^6 trials of 31 years with the figures of every year against the
// same run without them, alternating: the ratio of their times. The first pair
// is played before the timing, a run with figures that finds no memory kept
// from an earlier one against a plain run that finds its results array: its
// ratio is `first_ratio` (on this machine fresh memory costs about 15 us a
// page). The pairs timed after it are what repeated runs of a plan see.
void BM_YearlyOverPlain(benchmark::State& st) {
    const uint32_t trials = uint32_t(st.range(0));
    typical_plan(trials);
    std::vector<YearFigures> years;
    auto pair = [&](double* plain_s, double* years_s) {
        crt_rand_reset();
        auto t0 = std::chrono::steady_clock::now();
        if (run_sims() != 0) st.SkipWithError("run failed");
        auto t1 = std::chrono::steady_clock::now();
        crt_rand_reset();
        if (run_sims_years(&years) != 0 || !sims_last_run_fast()) st.SkipWithError("run failed");
        auto t2 = std::chrono::steady_clock::now();
        *plain_s += std::chrono::duration<double>(t1 - t0).count();
        *years_s += std::chrono::duration<double>(t2 - t1).count();
    };
    double first_plain = 0, first_years = 0;
    crt_rand_reset();
    if (run_sims() != 0) st.SkipWithError("run failed");  // the results array in place
    yearly_release_memory();
    pair(&first_plain, &first_years);
    double plain_s = 0, years_s = 0;
    for (auto _ : st) pair(&plain_s, &years_s);
    st.counters["ratio"] = years_s / plain_s;
    st.counters["plain_s"] = plain_s / double(st.iterations());
    st.counters["years_s"] = years_s / double(st.iterations());
    st.counters["first_ratio"] = first_years / first_plain;
    st.counters["first_years_s"] = first_years;
    st.counters["replays"] = yearly_last_replays();
}
BENCHMARK(BM_YearlyOverPlain)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The faster way at each vector width this machine offers, and the
// year-by-year way, played in turns on the same 10^6 trials so that a busy
// machine slows them alike. Argument: the threads (0: as many as pay off).
// Besides the rates in real time, the rates per second of processor time
// (all threads together) show what each core delivers on a loaded machine.
void BM_VectorWidths(benchmark::State& st) {
    const uint32_t trials = 1000000;
    typical_plan(trials);
    sims_set_threads(unsigned(st.range(0)));
    const unsigned widths[] = {512, 256, 0};
    double seconds[4] = {}, cpu_seconds[4] = {};
    for (auto _ : st) {
        for (int w = 0; w < 4; ++w) {
            if (w < 3 && !sims_set_vector_width(widths[w])) continue;
            crt_rand_reset();
            const auto t0 = std::chrono::steady_clock::now();
            const std::clock_t c0 = std::clock();
            if ((w < 3 ? run_sims() : run_sims_reference()) != 0) st.SkipWithError("run failed");
            cpu_seconds[w] += double(std::clock() - c0) / CLOCKS_PER_SEC;
            seconds[w] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
    }
    sims_allow_wide_vectors(true);
    sims_set_threads(0);
    const char* names[] = {"avx512", "avx2", "baseline", "year_by_year"};
    const double work = trials * YEARS * double(st.iterations());
    for (int w = 0; w < 4; ++w) {
        if (seconds[w] == 0) continue;
        st.counters[std::string(names[w]) + "_trial_years/s"] = work / seconds[w];
        if (cpu_seconds[w] > 0) st.counters[std::string(names[w]) + "_per_cpu_s"] = work / cpu_seconds[w];
    }
}
BENCHMARK(BM_VectorWidths)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The year's rate from a returns file against the band: the uniform model,
// the bootstrap of single years and of blocks of 5, played in turns on the
// same 10^6 trials of 31 years, so that a busy machine slows them alike. The
// table is 97 years of three columns, the size of the shipped data; its
// figures do not change the work. Argument: the threads (0: as many as pay
// off). "bootstrap_share" is the bootstrap's rate over the uniform one.
void BM_ReturnModels(benchmark::State& st) {
    const uint32_t trials = 1000000;
    typical_plan(trials);
    ReturnsTable table;
    table.file = "bench.csv";
    table.columns = {"stocks", "bonds", "cpi"};
    table.first_year = 1928;
    table.years = 97;
    table.cpi = 2;
    table.values.assign(3, std::vector<double>(97));
    for (int i = 0; i < 97; ++i) {
        table.values[0][size_t(i)] = double((i * 37) % 71) - 25.5;
        table.values[1][size_t(i)] = double((i * 13) % 23) / 2 - 3;
        table.values[2][size_t(i)] = double((i * 7) % 11) / 2 - 1;
    }
    plan_returns = table;
    plan_returns_for = "bench.csv";
    std::snprintf(params.returns_file, sizeof params.returns_file, "bench.csv");
    std::snprintf(params.returns_mix1, sizeof params.returns_mix1, "stocks:70,bonds:30");
    std::snprintf(params.returns_mix2, sizeof params.returns_mix2, "stocks:60,bonds:40");
    std::snprintf(params.returns_mix3, sizeof params.returns_mix3, "stocks:40,bonds:60");
    sims_set_threads(unsigned(st.range(0)));
    const uint32_t models[3] = {RETURN_UNIFORM, RETURN_BOOTSTRAP, RETURN_BOOTSTRAP};
    const uint32_t blocks[3] = {1, 1, 5};
    double seconds[3] = {}, cpu_seconds[3] = {};
    for (auto _ : st) {
        for (int k = 0; k < 3; ++k) {
            params.return_model = models[k];
            params.returns_block = blocks[k];
            crt_rand_reset();
            const auto t0 = std::chrono::steady_clock::now();
            const std::clock_t c0 = std::clock();
            if (run_sims() != 0 || !sims_last_run_fast()) st.SkipWithError("not the fast run");
            cpu_seconds[k] += double(std::clock() - c0) / CLOCKS_PER_SEC;
            seconds[k] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
    }
    sims_set_threads(0);
    init_params();
    plan_returns = ReturnsTable();
    plan_returns_for.clear();
    const char* names[3] = {"uniform", "bootstrap1", "bootstrap5"};
    const double work = trials * YEARS * double(st.iterations());
    for (int k = 0; k < 3; ++k) {
        st.counters[std::string(names[k]) + "_trial_years/s"] = work / seconds[k];
        if (cpu_seconds[k] > 0) st.counters[std::string(names[k]) + "_per_cpu_s"] = work / cpu_seconds[k];
    }
    st.counters["bootstrap_share"] = seconds[0] / seconds[1];
    st.counters["bootstrap5_share"] = seconds[0] / seconds[2];
}
BENCHMARK(BM_ReturnModels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The batch grid at its largest: 20 cells of 10^4 trials each.
void BM_RunBatch20(benchmark::State& st) {
    const uint32_t trials = uint32_t(st.range(0));
    typical_plan(trials);
    BatchDat.Batch_Stash0 = 800000;
    BatchDat.Batch_Stash1 = 900000;
    BatchDat.Batch_Stash2 = 1000000;
    BatchDat.Batch_Stash3 = 1100000;
    BatchDat.Batch_Stash4 = 1200000;
    BatchDat.AltCPI = 4;
    BatchDat.UseAltCPI1 = true;
    BatchDat.BothSSIs = true;
    for (auto _ : st) {
        if (run_batch() != 0) st.SkipWithError("batch failed");
        benchmark::DoNotOptimize(batch_results);
    }
    // Rows retire later and simulate fewer years: 33 + 32 + 31 + 30 + 29.
    st.counters["trial_years/s"] = benchmark::Counter(4.0 * trials * (33 + 32 + 31 + 30 + 29) * double(st.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunBatch20)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef KV_COUNT_MEMORY
// Saving the summary report (with the histogram spread and its spreadsheet
// file) of a run of 10^6 trials: the report sorts the results for the
// percentiles and the medians. Each round starts from the results in trial
// order, as a run leaves them.
void BM_SummaryReport(benchmark::State& st) {
    const uint32_t trials = uint32_t(st.range(0));
    typical_plan(trials);
    params.histogram = true;
    crt_rand_reset();
    if (run_sims() != 0) st.SkipWithError("run failed");
    const std::vector<SimResult> run(results, results + num_results);
    ModeSummary run_summaries[3];
    std::memcpy(run_summaries, summaries, sizeof summaries);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kv-bench-report";
    std::filesystem::create_directories(dir);
    const std::string plan = (dir / "plan.ini").string();
    for (auto _ : st) {
        st.PauseTiming();
        std::memcpy(results, run.data(), run.size() * sizeof(SimResult));
        std::memcpy(summaries, run_summaries, sizeof summaries);
        st.ResumeTiming();
        if (save_results(plan.c_str()) != 0) st.SkipWithError("report failed");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SummaryReport)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Memory a run holds per trial: the results block (heap in use after the run
// against before it, the block released first) and, for the whole run, the
// peak of everything else it allocates.
void BM_MemoryPerTrial(benchmark::State& st) {
    const uint32_t trials = uint32_t(st.range(0));
    typical_plan(trials);
    double results_bytes = 0, other_peak = 0;
    for (auto _ : st) {
        sims_done();
        const struct mallinfo2 before = mallinfo2();
        const long long cxx_before = cxx_now.load();
        cxx_peak = cxx_before;
        if (run_sims() != 0) st.SkipWithError("run failed");
        const struct mallinfo2 after = mallinfo2();
        results_bytes = double((after.uordblks + after.hblkhd) - (before.uordblks + before.hblkhd)) -
                        double(cxx_now.load() - cxx_before);
        other_peak = double(cxx_peak.load() - cxx_before);
    }
    st.counters["results_bytes/trial"] = results_bytes / trials;
    st.counters["other_peak_bytes"] = other_peak;
    st.counters["peak_bytes/trial"] = (results_bytes + other_peak) / trials;
}
BENCHMARK(BM_MemoryPerTrial)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Memory a run of 10^6 trials of 31 years takes with the figures of every
// year beyond the same run without them: the peak of the C++ allocations
// (the collector's windows, rounds and buffers; `results` is the same block
// in both and is left out).
void BM_YearlyMemory(benchmark::State& st) {
    const uint32_t trials = uint32_t(st.range(0));
    typical_plan(trials);
    std::vector<YearFigures> years;
    years.reserve(64);
    double plain_peak = 0, years_peak = 0;
    for (auto _ : st) {
        crt_rand_reset();
        long long before = cxx_now.load();
        cxx_peak = before;
        if (run_sims() != 0) st.SkipWithError("run failed");
        plain_peak = double(cxx_peak.load() - before);
        crt_rand_reset();
        yearly_release_memory();  // all the working memory counted, none kept from an earlier run
        before = cxx_now.load();
        cxx_peak = before;
        if (run_sims_years(&years) != 0) st.SkipWithError("run failed");
        years_peak = double(cxx_peak.load() - before);
    }
    st.counters["plain_peak_MB"] = plain_peak / 1048576.0;
    st.counters["years_peak_MB"] = years_peak / 1048576.0;
    st.counters["extra_MB"] = (years_peak - plain_peak) / 1048576.0;
}
BENCHMARK(BM_YearlyMemory)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

#endif

}  // namespace
