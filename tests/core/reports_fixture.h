// reports_fixture.h: small runs for the report tests, set up the way a run
// leaves them (results in trial order, summaries without medians), the
// fixture they run in, the capture of what a writer puts into a stream and the
// rows of a histogram file.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Simulation.h"
#include "crt.h"
#include "params.h"
#include "test_support.h"

// Each test in a folder of its own, from the default plan with no error left
// from an earlier test. A test may point `results` at a run of its own; the
// fixture lets go of it at the end, so that no later test reads a run that is
// gone.
class ReportsTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        init_params();
        crt_clear_error();
    }
    void TearDown() override {
        results = nullptr;
        num_results = 0;
        init_params();
        TempDirTest::TearDown();
    }
};

struct Trial {
    double ror;
    double estate[3];
};

// The trials of a run, stored as the engine stores them (each figure rounded
// once to a float).
inline std::vector<SimResult> make_run(const std::vector<Trial>& trials) {
    std::vector<SimResult> run;
    for (const Trial& t : trials)
        run.push_back(SimResult{{float(t.estate[0]), float(t.estate[1]), float(t.estate[2])}, float(t.ror)});
    return run;
}

// Points `results` at `run` and fills `summaries` as a run of these trials
// does: successes above zero, smallest, largest, average, median not known.
inline void install_run(std::vector<SimResult>& run) {
    const uint32_t n = uint32_t(run.size());
    results = run.data();
    num_results = n;
    results_label[0] = '\0';  // a single run's
    params.num_sims = n;
    for (int m = 0; m < 3; ++m) {
        ModeSummary& s = summaries[m];
        s = ModeSummary{0, run[0].estate[m], run[0].estate[m], 0.0f, 0.0f, false};
        double sum = 0;
        for (const SimResult& r : run) {
            const float e = r.estate[m];
            if (e > 0) ++s.successes;
            if (e < s.min) s.min = e;
            if (e > s.max) s.max = e;
            sum += e;
        }
        s.avg = float(sum / n);
    }
}

// What `write` puts into a stream.
template <class Write>
std::string capture(Write write) {
    FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return "";
    write(f);
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
    std::fclose(f);
    return text;
}

// A row of a histogram file: the bucket's two edges as printed and the count
// of each mode.
struct HistogramRow {
    std::string from, to;
    std::vector<uint32_t> counts;
};

// The rows of a histogram file below its three heading lines.
inline std::vector<HistogramRow> histogram_rows(const std::string& csv) {
    std::vector<HistogramRow> rows;
    std::istringstream in(csv);
    std::string line;
    for (int skip = 0; skip < 3 && std::getline(in, line); ++skip) {
    }
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        std::string cell;
        while (std::getline(fields, cell, ',')) cells.push_back(cell);
        EXPECT_EQ(cells.size(), 5u) << line;
        if (cells.size() != 5) break;
        rows.push_back(
            {cells[0],
             cells[1],
             {uint32_t(std::stoul(cells[2])), uint32_t(std::stoul(cells[3])), uint32_t(std::stoul(cells[4]))}});
    }
    return rows;
}

inline std::string expected_report(const std::string& name) {
    const std::string path = std::string(KV_TEST_DATA) + "/reports/" + name;
    std::string text = read_file(path);
    EXPECT_FALSE(text.empty()) << "missing expected file " << path;
    return text;
}

// The runs the expected files under tests/data/reports/ were written for.
inline const std::vector<Trial> ONE_TRIAL = {{6.5, {1234567.89, -0.9, 3.0e9}}};
inline const std::vector<Trial> FOUR_TRIALS = {{5.25, {50000, -1200.5, 300000}},
                                               {3.1, {-75000.4, 20000, 150000}},
                                               {7.75, {125000, 80000, -10}},
                                               {-1.5, {10000, 500, 999.99}}};
// Smallest end estate -23,456.7, largest 1,976,543.2.
inline const std::vector<Trial> FIVE_TRIALS = {{4.0, {-23456.7, 412345.6, 88000}},
                                               {9.8765, {1976543.2, -0.9, 250000.5}},
                                               {6.125, {300000, 300000, 300000}},
                                               {2.5, {-512.3, 150000, -0.4}},
                                               {7.0, {720000, 999.99, 1500000}}};
// Ties everywhere: every median is exactly 0 and mode 2 ends at 0 in every trial.
inline const std::vector<Trial> TIED_TRIALS = {
    {3.0, {0, 100, 0}}, {1.0, {-50, 0, 0}}, {2.0, {0, -100, 0}}, {5.5, {25, 0, 0}}};
// Smallest 512, largest exactly 5,000: the top of the histogram range.
inline const std::vector<Trial> TOP_TRIALS = {
    {1.0, {512.0, 5000.0, 2600}}, {2.0, {4999.9, 1000, 5000.0}}, {3.0, {2500, 2550, 2549.99}}};
// Every end estate the same whole thousand.
inline const std::vector<Trial> EQUAL_TRIALS = {{1.0, {7000, 7000, 7000}}, {2.0, {7000, 7000, 7000}}};
