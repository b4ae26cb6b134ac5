// engine_yearly_test.cpp: the per-year figures of a run against a brute-force
// computation (every year's estates stored and sorted), and the run itself
// left exactly as run_sims leaves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Simulation.h"
#include "crt.h"
#include "engine_test_support.h"
#include "modes.h"
#include "progress.h"
#include "reports.h"
#include "test_support.h"
#include "util.h"
#include "yearly.h"

namespace {

uint64_t plan_years() {
    return params.start_age <= params.end_age ? uint64_t(params.end_age) - params.start_age + 1 : 0;
}

// Every year's end estates of n trials from generator state g, column
// 3 * year + mode, each trial played through the public steps of a year.
std::vector<std::vector<float>> every_estate(uint32_t n, uint32_t g) {
    crt_rand_set_state(g);
    const uint64_t nyears = plan_years();
    std::vector<std::vector<float>> columns(size_t(3 * nyears), std::vector<float>(n));
    for (uint32_t t = 0; t < n; ++t) {
        ModeState mode[3] = {};
        for (ModeState& m : mode) m.final = params.start_amount;
        YearState s;
        yearly_init(&s);
        s.rorp = 0;
        mode[2].cache = float(2.0 * (double(s.expense_max[0]) + s.expense_max[1] + s.expense_max[2]));
        mode[2].final = float(double(mode[2].final) - mode[2].cache);
        s.age = params.start_age;
        for (uint64_t y = 0; y < nyears; ++y, s.age = s.age + 1) {
            yearly_pre(&s);
            Mode0(&mode[0], &s);
            Mode1(&mode[1], &s);
            Mode2(&mode[2], &s);
            for (int m = 0; m < 3; ++m) columns[size_t(3 * y) + size_t(m)][t] = mode[m].final;
            yearly_post(&s);
        }
    }
    return columns;
}

// Numerical order, -0 before +0.
bool before(float a, float b) { return a < b || (a == b && std::signbit(a) && !std::signbit(b)); }

// The figures by brute force: each column sorted whole.
std::vector<YearFigures> brute_figures(uint32_t n, uint32_t g) {
    std::vector<std::vector<float>> columns = every_estate(n, g);
    std::vector<YearFigures> years(columns.size() / 3);
    for (size_t y = 0; y < years.size(); ++y) {
        YearFigures& f = years[y];
        f.year = params.start_year + uint32_t(y);
        f.age = params.start_age + uint32_t(y);
        for (int m = 0; m < 3; ++m) {
            std::vector<float>& c = columns[3 * y + size_t(m)];
            std::sort(c.begin(), c.end(), before);
            f.above_zero[m] = uint32_t(std::count_if(c.begin(), c.end(), [](float v) { return v > 0; }));
            f.above_zero_percent[m] = (unsigned char)(uint64_t(f.above_zero[m]) * 100 / n);
            for (int j = 0; j < NQUANT; ++j) f.quantile[m][j] = c[size_t(uint64_t(n) * year_quantile_percent[j] / 100)];
        }
    }
    return years;
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expect_same_figures(const std::vector<YearFigures>& got, const std::vector<YearFigures>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t y = 0; y < want.size(); ++y) {
        SCOPED_TRACE(::testing::Message() << "year " << y);
        const YearFigures &a = got[y], &b = want[y];
        EXPECT_EQ(a.year, b.year);
        EXPECT_EQ(a.age, b.age);
        for (int m = 0; m < 3; ++m) {
            EXPECT_EQ(a.above_zero[m], b.above_zero[m]) << "mode " << m;
            EXPECT_EQ(a.above_zero_percent[m], b.above_zero_percent[m]) << "mode " << m;
            for (int j = 0; j < NQUANT; ++j)
                EXPECT_TRUE(same_bits(a.quantile[m][j], b.quantile[m][j]))
                    << "mode " << m << ", " << year_quantile_percent[j] << "%: " << a.quantile[m][j] << " instead of "
                    << b.quantile[m][j];
        }
        if (::testing::Test::HasFailure()) return;
    }
}

// What a run leaves behind.
struct Outcome {
    std::vector<SimResult> results;
    ModeSummary summaries[3];
    uint32_t generator;
    int rc;
    bool fast;
};

Outcome outcome(int rc) {
    Outcome o;
    o.rc = rc;
    o.results.assign(results, results + num_results);
    std::memcpy(o.summaries, summaries, sizeof summaries);
    o.generator = crt_rand_state();
    o.fast = sims_last_run_fast();
    return o;
}

void expect_same_outcome(const Outcome& a, const Outcome& b) {
    EXPECT_EQ(a.rc, b.rc);
    EXPECT_EQ(a.fast, b.fast);
    EXPECT_EQ(a.generator, b.generator);
    ASSERT_EQ(a.results.size(), b.results.size());
    EXPECT_EQ(std::memcmp(a.results.data(), b.results.data(), a.results.size() * sizeof(SimResult)), 0);
    EXPECT_EQ(std::memcmp(a.summaries, b.summaries, sizeof a.summaries), 0);
}

class YearlyRun : public TempDirTest {
protected:
    void TearDown() override {
        sims_set_threads(0);
        sims_allow_wide_vectors(true);
        yearly_set_windows(0, 0);
        yearly_fail_memory(0);
        TempDirTest::TearDown();
    }

    // Runs the current plan with figures from generator state g, against a
    // plain run from the same state and the brute-force figures.
    void check(uint32_t g) {
        crt_rand_set_state(g);
        const Outcome plain = outcome(run_sims());
        std::vector<YearFigures> years;
        crt_rand_set_state(g);
        const Outcome with = outcome(run_sims_years(&years));
        ASSERT_EQ(with.rc, 0);
        expect_same_outcome(with, plain);
        expect_same_figures(years, brute_figures(params.num_sims, g));
    }
};

// The figures at one vector width of the fast way: 512 and 256 bits where
// the machine has them, and the baseline.
class YearlyRunWidth : public YearlyRun, public ::testing::WithParamInterface<unsigned> {
protected:
    void SetUp() override {
        YearlyRun::SetUp();
        if (!sims_set_vector_width(GetParam()))
            GTEST_SKIP() << "this machine or build has no " << GetParam() << "-bit vectors";
    }
};

TEST_P(YearlyRunWidth, FiguresOfVariedPlansAreExact) {
    const unsigned width = GetParam();
    struct Case {
        const char* why;
        std::function<void()> plan;
    };
    const Case cases[] = {
        {"busy plan, one round", [] { mixed_plan(3000); }},
        {"busy plan, many rounds", [] { mixed_plan(20000), yearly_set_windows(128, 0); }},
        {"one trial", [] { mixed_plan(1); }},
        {"fewer trials than a vector group", [] { mixed_plan(5), yearly_set_windows(2, 0); }},
        {"one year", [] { mixed_plan(9000), params.end_age = params.start_age, yearly_set_windows(300, 0); }},
        {"sixty years", [] { mixed_plan(6000), params.end_age = params.start_age + 59, yearly_set_windows(200, 0); }},
        {"every trial the same (no range)",
         [] {
             mixed_plan(7000);
             params.mkt_return_range1 = params.mkt_return_range2 = params.mkt_return_range3 = 0;
             yearly_set_windows(100, 0);
         }},
        {"heavy failures, negative estates",
         [] { mixed_plan(8000), params.start_amount = 150000, yearly_set_windows(64, 0); }},
        {"-0 and +0 estates",
         [] {
             mixed_plan(4000);
             params.start_amount = -0.0f;
             params.cat1_expense_amount_min = params.cat1_expense_amount_max = 0;
             params.cat2_expense_amount_min = params.cat2_expense_amount_max = 0;
             params.cat3_expense_amount_min = params.cat3_expense_amount_max = 0;
             params.soc_sec_use = false;
             yearly_set_windows(100, 0);
         }},
        {"a few distinct draws only",
         [] {
             mixed_plan(9000);
             params.mkt_return_range1 = params.mkt_return_range2 = params.mkt_return_range3 = 1e-6f;
             yearly_set_windows(100, 0);
         }},
        {"windows too narrow: replays find the places", [] { mixed_plan(6000), yearly_set_windows(64, 1e-3); }},
        {"ten cash flows", [] { mixed_plan(5000), ten_flows(), yearly_set_windows(100, 0); }},
        {"ten cash flows, narrow windows", [] { mixed_plan(3000), ten_flows(), yearly_set_windows(64, 1e-3); }},
    };
    for (unsigned threads : {1u, 3u})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.why << ", " << threads << " threads, " << width << "-bit vectors");
            yearly_set_windows(0, 0);
            c.plan();
            sims_set_threads(threads);
            sims_set_vector_width(width);
            check(777 + threads);
            if (HasFailure()) return;
        }
}

INSTANTIATE_TEST_SUITE_P(Widths, YearlyRunWidth, ::testing::Values(512u, 256u, 0u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return info.param == 0 ? std::string("baseline") : "bits" + std::to_string(info.param);
                         });

TEST_F(YearlyRun, NarrowWindowsTakeReplays) {
    mixed_plan(5000);
    sims_set_threads(2);
    yearly_set_windows(64, 1e-3);
    check(99);
    EXPECT_GE(yearly_last_replays(), 2u);
    yearly_set_windows(0, 0);
    check(99);
    EXPECT_EQ(yearly_last_replays(), 0u);
}

// A plan of more than 4096 years is too long for the fast way: its trials
// and the replays that find the places its narrow windows missed go year by
// year, and the figures are still exact. The first expense doubles every year
// until, after about a century, it is infinite and so is every estate's loss:
// the estates of the early years spread, the later ones are all -inf (no
// social security, so no inf - inf).
TEST_F(YearlyRun, PlanTooLongForTheFastWay) {
    mixed_plan(300);
    params.end_age = params.start_age + 4100;
    params.mkt_return_avg1 = 1;
    params.mkt_return_range1 = 12;
    params.mkt_return_avg2 = params.mkt_return_avg3 = 0;
    params.cat1_expense_inflation = 100;
    params.cat2_expense_inflation = params.cat3_expense_inflation = 0;
    params.soc_sec_use = false;
    sims_set_threads(2);
    yearly_set_windows(64, 1e-3);
    check(2024);
    EXPECT_FALSE(sims_last_run_fast());
    EXPECT_GE(yearly_last_replays(), 1u);
    const std::vector<YearFigures> brute = brute_figures(params.num_sims, 2024);
    EXPECT_TRUE(std::isinf(brute.back().quantile[0][6]) && brute.back().quantile[0][6] < 0);
}

// Memory for the figures that runs out: before any trial is played the
// earlier run stays; part way (after the first round, or when a replay is
// needed) the run itself is kept as run_sims leaves it. Either way the
// figures stay as they were and the message says why.
TEST_F(YearlyRun, NoMemoryForTheFigures) {
    struct Case {
        const char* why;
        int where;
        bool year_by_year;  // a run log takes the year-by-year way
    };
    const Case cases[] = {
        {"before the trials", 1, false},
        {"after the first round, fast way", 2, false},
        {"after the first round, year by year", 2, true},
        {"at a replay, fast way", 3, false},
        {"at a replay, year by year", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The earlier run: another plan, from another generator state.
        mixed_plan(500);
        crt_rand_set_state(11);
        ASSERT_EQ(run_sims(), 0);
        const Outcome earlier = outcome(0);
        // This run's plan without figures.
        mixed_plan(3000);
        params.logs = c.year_by_year;
        sims_set_threads(2);
        yearly_set_windows(64, 1e-3);
        crt_rand_set_state(4321);
        const Outcome plain = outcome(run_sims());
        ASSERT_EQ(plain.rc, 0);
        // The earlier run again, then this one with figures.
        mixed_plan(500);
        crt_rand_set_state(11);
        ASSERT_EQ(run_sims(), 0);
        mixed_plan(3000);
        params.logs = c.year_by_year;
        std::vector<YearFigures> years(2);
        years[0].year = 1234;
        crt_clear_error();
        yearly_fail_memory(c.where);
        crt_rand_set_state(4321);
        const int rc = run_sims_years(&years);
        yearly_fail_memory(0);
        EXPECT_EQ(rc, 1);
        EXPECT_STREQ(crt_last_error(), "Simulation error: not enough memory for the figures of every year");
        ASSERT_EQ(years.size(), 2u);
        EXPECT_EQ(years[0].year, 1234u);
        const Outcome after = outcome(1);
        if (c.where == 1) {
            EXPECT_EQ(after.generator, 4321u) << "no trial played";
            ASSERT_EQ(after.results.size(), earlier.results.size());
            EXPECT_EQ(
                std::memcmp(after.results.data(), earlier.results.data(), after.results.size() * sizeof(SimResult)), 0);
            EXPECT_EQ(std::memcmp(after.summaries, earlier.summaries, sizeof after.summaries), 0);
        } else {
            EXPECT_EQ(after.generator, plain.generator);
            ASSERT_EQ(after.results.size(), plain.results.size());
            EXPECT_EQ(std::memcmp(after.results.data(), plain.results.data(), after.results.size() * sizeof(SimResult)),
                      0);
            EXPECT_EQ(std::memcmp(after.summaries, plain.summaries, sizeof after.summaries), 0);
        }
        // With memory again the same run gives its figures.
        crt_rand_set_state(4321);
        ASSERT_EQ(run_sims_years(&years), 0);
        expect_same_figures(years, brute_figures(params.num_sims, 4321));
        if (HasFailure()) return;
    }
}

TEST_F(YearlyRun, MemoryKeptFromEarlierRunsChangesNothing) {
    // A run finds the working memory of the one before (its sinks, buffers and
    // first round's room): from plans of other sizes, from a run cancelled part
    // way with its windows still full, or none at all.
    struct Plan {
        uint32_t trials;
        int years;
        uint32_t first_round;
        bool cancelled;  // played first, and stopped part way
    };
    const Plan plans[] = {{20000, 31, 128, false}, {6000, 60, 200, false}, {3000, 5, 0, true}, {20000, 31, 128, true}};
    auto stop_part_way = [](double fraction, void*) {
        if (fraction >= 0.3) sims_request_stop();
    };
    for (bool release : {false, true})
        for (const Plan& p : plans) {
            SCOPED_TRACE(::testing::Message() << p.trials << " trials, " << p.years << " years, released " << release);
            if (release) yearly_release_memory();
            mixed_plan(p.trials);
            params.end_age = params.start_age + uint32_t(p.years - 1);
            yearly_set_windows(p.first_round, 0);
            sims_set_threads(2);
            if (p.cancelled) {
                std::vector<YearFigures> years;
                sims_set_progress(stop_part_way, nullptr);
                EXPECT_EQ(run_sims_years(&years), 2);
                sims_set_progress(nullptr, nullptr);
                sims_clear_stop();
            }
            check(4242);
            if (HasFailure()) return;
        }
}

TEST_F(YearlyRun, YearByYearPathWithItsRunLog) {
    // A run log (and mode 1's debug lines) takes the year-by-year way: the log
    // is written as run_sims writes it, and replays do not add to it.
    for (double width : {0.0, 1e-3}) {
        SCOPED_TRACE(width);
        mixed_plan(700);
        params.logs = true;
        params.debug = true;
        yearly_set_windows(50, width);
        check(5);
        const std::string with = read_text(dir_ / "Debug.txt");
        crt_rand_set_state(5);
        ASSERT_EQ(run_sims(), 0);
        EXPECT_EQ(read_text(dir_ / "Debug.txt"), with);
        EXPECT_NE(with, "");
    }
}

TEST_F(YearlyRun, LastYearMatchesTheReportAndTheSuccessRates) {
    mixed_plan(200000);
    crt_rand_set_state(31337);
    std::vector<YearFigures> years;
    ASSERT_EQ(run_sims_years(&years), 0);
    ASSERT_EQ(years.size(), plan_years());
    const YearFigures& last = years.back();
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(last.above_zero[m], summaries[m].successes);
        EXPECT_EQ(last.above_zero_percent[m], success_percent(summaries[m].successes, params.num_sims));
    }
    // The report's rows (10 %, 50 %, 90 % of its nine) and its median.
    params.detail_summary = false;
    FILE* out = std::fopen((dir_ / "report.txt").string().c_str(), "w");
    ASSERT_NE(out, nullptr);
    report_percentile(results, out);
    report_summaries(summaries, results, out);
    std::fclose(out);
    const std::string report = read_text(dir_ / "report.txt");
    char text[16];
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        EXPECT_TRUE(same_bits(last.quantile[m][3], summaries[m].median));
        const std::string table = report.substr(report.find("estate" + std::to_string(m) + "\n"));
        for (int p : {1, 5, 9}) {
            const int j = p == 1 ? 1 : p == 5 ? 3 : 5;
            amount_text(text, last.quantile[m][j]);
            char row[64];
            std::snprintf(row, sizeof row, "       %2d%% ", p * 10);
            const size_t at = table.find(row);
            ASSERT_NE(at, std::string::npos);
            const std::string line = table.substr(at, table.find('\n', at) - at);
            EXPECT_EQ(line.substr(line.size() - 13), std::string(13 - std::strlen(text), ' ') + text) << line;
        }
    }
}

TEST_F(YearlyRun, PlanOfNoYearAndFailures) {
    std::vector<YearFigures> years(2);
    years[0].year = 1234;
    // A plan of no year: its run as run_sims has it, and no figures when it runs.
    mixed_plan(50);
    params.end_age = params.start_age - 1;
    crt_rand_set_state(3);
    const int plain = run_sims();
    crt_rand_set_state(3);
    const int rc = run_sims_years(&years);
    EXPECT_EQ(rc, plain);
    EXPECT_EQ(years.size(), rc == 0 ? 0u : 2u);

    // No trials: refused as run_sims refuses it, the figures left as they were.
    years.assign(2, YearFigures{});
    years[0].year = 1234;
    mixed_plan(0);
    EXPECT_EQ(run_sims_years(&years), 1);
    ASSERT_EQ(years.size(), 2u);
    EXPECT_EQ(years[0].year, 1234u);
}

}  // namespace

// A run asked for every trial's estates keeps them, bit for bit those of the
// trials played through the public steps, for runs of up to 1,000 trials;
// the run and its figures are those of a run that does not ask.
TEST_F(YearlyRun, EveryTrialsEstatesUpToAThousandTrials) {
    struct Case {
        const char* why;
        uint32_t trials;
        uint32_t first_round;  // 0: as the collector sizes it
        unsigned threads;
    };
    const Case cases[] = {
        {"a thousand trials, two threads", 1000, 0, 2},
        {"a first round smaller than the run", 700, 64, 1},
        {"one trial", 1, 0, 1},
        {"one trial more than kept", 1001, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        mixed_plan(c.trials);
        yearly_set_windows(c.first_round, 0);
        sims_set_threads(c.threads);
        const uint32_t g = 4242;
        crt_rand_set_state(g);
        const Outcome plain = outcome(run_sims());
        std::vector<YearFigures> years;
        TrialEstates estates;
        estates.trials = 99;  // whatever it held goes
        crt_rand_set_state(g);
        const Outcome with = outcome(run_sims_years(&years, &estates));
        ASSERT_EQ(with.rc, 0);
        expect_same_outcome(with, plain);
        expect_same_figures(years, brute_figures(c.trials, g));
        if (c.trials > TRIAL_ESTATES_MAX) {
            EXPECT_EQ(estates.trials, 0u);
            EXPECT_TRUE(estates.values.empty());
            continue;
        }
        const std::vector<std::vector<float>> want = every_estate(c.trials, g);
        ASSERT_EQ(estates.trials, c.trials);
        ASSERT_EQ(estates.years, uint32_t(plan_years()));
        ASSERT_EQ(estates.values.size(), size_t(c.trials) * want.size());
        size_t wrong = 0;
        for (uint32_t t = 0; t < c.trials; ++t)
            for (uint32_t y = 0; y < estates.years; ++y)
                for (int m = 0; m < 3; ++m) wrong += !same_bits(estates.at(t, y, m), want[3 * y + size_t(m)][t]);
        EXPECT_EQ(wrong, 0u);
    }
}
