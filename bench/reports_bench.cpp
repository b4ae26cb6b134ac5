// reports_bench.cpp: saving the summary report and histogram of a run of a
// million trials, sorting and medians included.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "crt.h"
#include "params.h"
#include "reports.h"

namespace {

constexpr uint32_t TRIALS = 1000000;

// A spread of end estates like a real run's: many failures below zero, a long
// tail of large estates, and a fair share of ties.
std::vector<SimResult> make_trials() {
    std::vector<SimResult> trials(TRIALS);
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;  // 24 random bits
    };
    for (SimResult& r : trials) {
        for (float& e : r.estate) e = float(int32_t(next() % 4000000u) - 500000) * 0.75f;
        r.avg_ror = float(next() % 20000u) / 1000.0f - 5.0f;
    }
    return trials;
}

void fill_summaries(const std::vector<SimResult>& trials) {
    for (int m = 0; m < 3; ++m) {
        ModeSummary& s = summaries[m];
        s = ModeSummary{0, trials[0].estate[m], trials[0].estate[m], 0, 0, false};
        double sum = 0;
        for (const SimResult& r : trials) {
            const float e = r.estate[m];
            if (e > 0) ++s.successes;
            if (e < s.min) s.min = e;
            if (e > s.max) s.max = e;
            sum += e;
        }
        s.avg = float(sum / TRIALS);
    }
}

// Arg: 0 without the trial listing, 1 with it (a line per trial).
void BM_SaveResults(benchmark::State& state) {
    const std::vector<SimResult> trials = make_trials();
    std::vector<SimResult> work(trials);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kv-reports-bench";
    std::filesystem::create_directories(dir);
    const std::string srcfile = (dir / "plan.ini").string();

    init_params();
    params.num_sims = TRIALS;
    params.detail_summary = state.range(0) != 0;
    params.histogram = true;
    results = work.data();
    num_results = TRIALS;

    for (auto _ : state) {
        state.PauseTiming();
        work = trials;  // every save after a run starts from the trial order
        fill_summaries(trials);
        state.ResumeTiming();
        if (save_results(srcfile.c_str()) != 0) {
            state.SkipWithError(crt_last_error());
            break;
        }
    }
    results = nullptr;
    num_results = 0;
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(int64_t(state.iterations()) * TRIALS);
}

}  // namespace

BENCHMARK(BM_SaveResults)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
