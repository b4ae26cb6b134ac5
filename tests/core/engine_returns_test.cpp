// engine_returns_test.cpp: the year's rate from a returns file, bootstrapped
// or as historical periods, against a plain computation of each model's
// definition on small hand-made files, on every path of the engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Simulation.h"
#include "crt.h"
#include "engine_test_support.h"
#include "params.h"
#include "progress.h"
#include "returns_plan.h"
#include "solve.h"
#include "test_support.h"
#include "yearly.h"

namespace {

// A hand-made returns file: its years, columns and values in percent.
struct File {
    int first_year;
    std::vector<std::string> columns;
    std::vector<std::vector<double>> rows;  // rows[year][column]
};

const File THREE = {2001, {"stocks", "bonds", "cpi"}, {{10, 4, 2}, {-20, 6, 3}, {30, -2, 1}}};
const File FIVE = {
    1990, {"stocks", "bonds", "cpi"}, {{12.5, 3, 4}, {-8, 7.25, 2.5}, {21, -1.5, 3}, {4, 5, 1.5}, {-15, 9, 2}}};

std::string csv_of(const File& f) {
    std::ostringstream out;
    out << "year";
    for (const std::string& c : f.columns) out << "," << c;
    out << "\n";
    for (size_t i = 0; i < f.rows.size(); ++i) {
        out << f.first_year + int(i);
        for (double v : f.rows[i]) out << "," << v;
        out << "\n";
    }
    return out.str();
}

// A phase's portfolio: column index and weight, in the order written.
using Mix = std::vector<std::pair<int, double>>;

std::string mix_text(const File& f, const Mix& mix) {
    std::string text;
    for (const auto& [column, weight] : mix) {
        char w[32];
        std::snprintf(w, sizeof w, "%g", weight);
        text += (text.empty() ? "" : ",") + f.columns[size_t(column)] + ":" + w;
    }
    return text;
}

// The year's rate of a mix as the definition forms it, in double, then float.
float mixed_rate(const File& f, const Mix& mix, size_t year, bool real) {
    double m = 0;
    for (const auto& [column, weight] : mix) m = m + (weight * f.rows[year][size_t(column)]) / 100;
    if (real) m = ((100 + m) / (100 + f.rows[year][2])) * 100 - 100;
    return float(m);
}

struct Case {
    const char* name;
    const File* file;
    uint32_t model;
    uint32_t block;
    Mix mix[3];       // an empty mix: the file's first column at 100
    uint32_t phase2;  // years after the start at which phase 2 begins (0: never)
    uint32_t phase3;  // the same for phase 3
    bool real;
    uint32_t years;   // Y
    uint32_t trials;  // num_sims (history ignores it)
};

const Mix STOCKS = {{0, 100}};
const Mix SIXTY_FORTY = {{0, 60}, {1, 40}};
const Mix BONDS_FIRST = {{1, 75}, {0, 25}};

const Case CASES[] = {
    {"bootstrap of single years", &THREE, RETURN_BOOTSTRAP, 1, {SIXTY_FORTY, {}, {}}, 0, 0, false, 5, 40},
    {"blocks that wrap round the file", &THREE, RETURN_BOOTSTRAP, 2, {STOCKS, {}, {}}, 0, 0, false, 7, 60},
    {"a block longer than the plan", &THREE, RETURN_BOOTSTRAP, 10, {SIXTY_FORTY, {}, {}}, 0, 0, false, 4, 60},
    {"phases with different mixes", &FIVE, RETURN_BOOTSTRAP, 3, {STOCKS, SIXTY_FORTY, BONDS_FIRST}, 2, 5, false, 8, 50},
    {"real returns in blocks", &FIVE, RETURN_BOOTSTRAP, 2, {SIXTY_FORTY, {}, {}}, 0, 0, true, 6, 30},
    {"history of one period", &THREE, RETURN_HISTORY, 1, {SIXTY_FORTY, {}, {}}, 0, 0, false, 3, 500},
    {"history over phases, real", &FIVE, RETURN_HISTORY, 1, {STOCKS, BONDS_FIRST, SIXTY_FORTY}, 1, 2, true, 3, 7},
    {"history of single years", &FIVE, RETURN_HISTORY, 1, {{}, {}, {}}, 0, 0, false, 1, 1},
};

// The rates each trial lives, year by year, from the definition; `state`
// is the generator's state before the run and is left where the run leaves it.
std::vector<std::vector<float>> reference_rates(const Case& c, uint32_t* state) {
    const File& f = *c.file;
    const size_t n = f.rows.size();
    const uint32_t trials = c.model == RETURN_HISTORY ? uint32_t(n - c.years + 1) : c.trials;
    std::vector<std::vector<float>> out(trials);
    for (uint32_t t = 0; t < trials; ++t) {
        int phase = 0;
        size_t at = 0;
        for (uint32_t y = 0; y < c.years; ++y) {
            if (c.phase2 != 0 && y == c.phase2)
                phase = 1;
            else if (c.phase3 != 0 && y == c.phase3)
                phase = 2;
            if (c.model == RETURN_HISTORY) {
                at = t + y;
            } else if (y % c.block == 0) {
                *state = *state * 214013u + 2531011u;
                const uint32_t r = (*state >> 16) & 0x7FFF;
                at = r * n / 32768;
            } else {
                at = (at + 1) % n;
            }
            const Mix mix = c.mix[phase].empty() ? STOCKS : c.mix[phase];
            out[t].push_back(mixed_rate(f, mix, at, c.real));
        }
    }
    return out;
}

constexpr float START = 1000000;

// A plan of no spending and no social security, so that mode 0's estate is
// the stash grown by each year's rate.
void set_plan(const Case& c, const std::string& file) {
    reset_plan();
    params.start_amount = START;
    params.start_age = 60;
    params.end_age = 60 + c.years - 1;
    params.age_ror_phase2 = c.phase2 ? 60 + c.phase2 : 0;
    params.age_ror_phase3 = c.phase3 ? 60 + c.phase3 : 0;
    params.num_sims = c.trials;
    params.return_model = c.model;
    params.returns_block = c.block;
    params.returns_real = c.real;
    std::snprintf(params.returns_file, sizeof params.returns_file, "%s", file.c_str());
    char* mixes[3] = {params.returns_mix1, params.returns_mix2, params.returns_mix3};
    for (int p = 0; p < 3; ++p)
        std::snprintf(mixes[p], sizeof params.returns_mix1, "%s", mix_text(*c.file, c.mix[p]).c_str());
}

// Trial figures a plan of no spending must show for these rates.
std::vector<SimResult> expected_results(const std::vector<std::vector<float>>& rates) {
    std::vector<SimResult> out;
    for (const std::vector<float>& trial : rates) {
        float sum = 0, estate = START;
        for (float rorp : trial) {
            sum = float(double(sum) + rorp);
            const float earned = estate < 0.5f ? 0.0f : float(double(estate) * rorp / 100.0);
            estate = float(double(estate) + earned);
        }
        SimResult r{};
        r.estate[0] = estate;
        r.avg_ror = float(double(sum) / double(trial.size()));
        out.push_back(r);
    }
    return out;
}

class ReturnsModels : public TempDirTest {
protected:
    void TearDown() override {
        sims_set_threads(0);
        sims_allow_wide_vectors(true);
        plan_returns = ReturnsTable();
        plan_returns_for.clear();
        reset_plan();
        TempDirTest::TearDown();
    }
    // Writes the case's file, sets the plan and reads the file as a plan's
    // reading does.
    void prepare(const Case& c) {
        write_file("returns.csv", csv_of(*c.file));
        set_plan(c, "returns.csv");
        std::memset(Perror, 0, sizeof Perror);
        ASSERT_TRUE(load_plan_returns(dir_.string())) << c.name;
    }
};

std::vector<SimResult> kept_results() { return std::vector<SimResult>(results, results + num_results); }

bool same_bits(const std::vector<SimResult>& a, const std::vector<SimResult>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(SimResult)) == 0);
}

std::vector<unsigned> widths_offered() {
    std::vector<unsigned> widths;
    for (unsigned bits : {0u, 256u, 512u})
        if (sims_set_vector_width(bits)) widths.push_back(bits);
    sims_allow_wide_vectors(true);
    return widths;
}

// Each model against its definition on the year-by-year path (with its run
// log's rates), then every vector width and thread count bit for bit.
TEST_F(ReturnsModels, EachModelFollowsItsDefinitionOnEveryPath) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        prepare(c);
        const uint32_t start = 0x2468ACE1u;
        uint32_t state = start;
        const std::vector<std::vector<float>> rates = reference_rates(c, &state);
        const std::vector<SimResult> want = expected_results(rates);

        // Year by year, with the run log: every year's rate in order.
        params.logs = true;
        crt_rand_set_state(start);
        ASSERT_EQ(run_sims(), 0);
        EXPECT_EQ(crt_rand_state(), state) << "the draws of a run";
        ASSERT_EQ(num_results, rates.size());
        for (size_t t = 0; t < rates.size(); ++t) {
            EXPECT_EQ(results[t].estate[0], want[t].estate[0]) << "trial " << t;
            EXPECT_EQ(results[t].avg_ror, want[t].avg_ror) << "trial " << t;
        }
        std::string log_rates, want_rates;
        std::istringstream log(read_text("Debug.txt"));
        for (std::string line; std::getline(log, line);)
            if (line.size() > 16 && line[0] != '=' && line[0] != ' ' && line.compare(0, 4, "year") != 0)
                log_rates += line.substr(10, 6) + "\n";
        for (const std::vector<float>& trial : rates)
            for (float r : trial) {
                char text[16];
                std::snprintf(text, sizeof text, "%6.2f", double(r));
                want_rates += std::string(text) + "\n";
            }
        EXPECT_EQ(log_rates, want_rates);
        params.logs = false;
        const std::vector<SimResult> reference = kept_results();

        // The fast way at every width and thread count, the same bits.
        for (unsigned bits : widths_offered())
            for (unsigned threads : {1u, 2u, 3u}) {
                ASSERT_TRUE(sims_set_vector_width(bits));
                sims_set_threads(threads);
                crt_rand_set_state(start);
                ASSERT_EQ(run_sims(), 0);
                EXPECT_TRUE(sims_last_run_fast());
                EXPECT_TRUE(same_bits(kept_results(), reference)) << bits << " bits, " << threads << " threads";
                EXPECT_EQ(crt_rand_state(), state) << bits << " bits, " << threads << " threads";
            }
        sims_allow_wide_vectors(true);
        sims_set_threads(0);
    }
}

// The per-year figures of every model: the fast way at every width and
// thread count gives what the year-by-year way (taken with a run log) gives.
TEST_F(ReturnsModels, PerYearFiguresAgreeOnEveryPath) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        prepare(c);
        // Spending that makes some trials fail, so that the counts tell.
        params.cat1_expense_amount_min = params.cat1_expense_amount_max = 400000;
        const uint32_t start = 777;
        params.logs = true;
        crt_rand_set_state(start);
        std::vector<YearFigures> slow;
        ASSERT_EQ(run_sims_years(&slow), 0);
        const uint32_t after = crt_rand_state();
        const std::vector<SimResult> reference = kept_results();
        params.logs = false;
        ASSERT_EQ(slow.size(), c.years);
        // Plans of four years or more outlive the money in some trials.
        if (c.years >= 4) {
            EXPECT_LT(slow.back().above_zero[0], num_results);
        }
        for (unsigned bits : widths_offered())
            for (unsigned threads : {1u, 3u}) {
                ASSERT_TRUE(sims_set_vector_width(bits));
                sims_set_threads(threads);
                crt_rand_set_state(start);
                std::vector<YearFigures> fast;
                ASSERT_EQ(run_sims_years(&fast), 0);
                ASSERT_EQ(fast.size(), slow.size());
                for (size_t y = 0; y < slow.size(); ++y) {
                    SCOPED_TRACE(testing::Message() << bits << " bits, " << threads << " threads, year " << y);
                    EXPECT_EQ(fast[y].year, slow[y].year);
                    EXPECT_EQ(fast[y].age, slow[y].age);
                    for (int m = 0; m < 3; ++m) {
                        EXPECT_EQ(fast[y].above_zero[m], slow[y].above_zero[m]);
                        EXPECT_EQ(fast[y].above_zero_percent[m], slow[y].above_zero_percent[m]);
                        EXPECT_EQ(std::memcmp(fast[y].quantile[m], slow[y].quantile[m], sizeof slow[y].quantile[m]), 0);
                    }
                }
                EXPECT_TRUE(same_bits(kept_results(), reference));
                EXPECT_EQ(crt_rand_state(), after);
            }
        sims_allow_wide_vectors(true);
        sims_set_threads(0);
    }
}

// History plays every whole period: the counts and rates divide by P, and
// a file shorter than the plan fails the run, changing nothing.
TEST_F(ReturnsModels, HistoryCountsItsPeriods) {
    const Case& c = CASES[6];  // five file years, three-year plan: three periods
    prepare(c);
    params.num_sims = 500;
    ASSERT_EQ(run_sims(), 0);
    EXPECT_EQ(num_results, 3u);
    EXPECT_EQ(results_trials(), 3u);
    EXPECT_EQ(summaries[0].successes, 3u);

    // A batch retires up to two years earlier or later: plans of 5 to 1
    // years, of 1 to 5 periods, and every cell's rate is its successes over
    // its own periods.
    BatchDat.Batch_Stash0 = BatchDat.Batch_Stash1 = BatchDat.Batch_Stash2 = START;
    BatchDat.Batch_Stash3 = BatchDat.Batch_Stash4 = START;
    ASSERT_EQ(run_batch(), 0);
    for (int cell = 0; cell < 5; ++cell) EXPECT_EQ(batch_results[cell].success_rate[0], 100) << "cell " << cell;
    EXPECT_EQ(num_results, 5u) << "the last cell lives one year: five periods";

    // A plan longer than the file.
    params.end_age = params.start_age + 5;
    const EngineState before = engine_state();
    crt_clear_error();
    EXPECT_EQ(run_sims(), 1);
    EXPECT_STREQ(crt_last_error(), "Simulation error: the returns file holds 5 years, fewer than the plan's 6");
    expect_state_is(before);
    std::vector<YearFigures> years;
    EXPECT_EQ(run_sims_years(&years), 1);
    expect_state_is(before);
}

// A solve of a history plan counts the periods too, and a horizon solve
// meets plans longer than the file without failing.
TEST_F(ReturnsModels, SolvesCountPeriods) {
    prepare(CASES[6]);
    params.cat1_expense_amount_min = params.cat1_expense_amount_max = 330000;
    SolveResult r;
    ASSERT_EQ(solve(SOLVE_STASH, 500, 1u, &r), 0);
    EXPECT_EQ(r.trials, 3u);
    ASSERT_TRUE(r.mode[0].reached);
    EXPECT_EQ(r.mode[0].trials, 3u);
    EXPECT_GE(r.mode[0].successes * 2, 3u);
    // The run at the answer agrees.
    params.start_amount = float(r.mode[0].value);
    ASSERT_EQ(run_sims(), 0);
    EXPECT_EQ(summaries[0].successes, r.mode[0].successes);

    // A stash solve of a plan longer than the file is refused.
    params.end_age = params.start_age + 5;
    crt_clear_error();
    EXPECT_EQ(solve(SOLVE_STASH, 500, 1u, &r), 1);
    EXPECT_STREQ(crt_last_error(), "Solve error: the returns file holds 5 years, fewer than the plan's 6");

    prepare(CASES[6]);
    ASSERT_EQ(solve(SOLVE_HORIZON, 1000, 1u, &r), 0);
    // No spending: every period succeeds up to the longest plan the file holds.
    ASSERT_TRUE(r.mode[0].reached);
    EXPECT_EQ(r.mode[0].value, 64);
    EXPECT_EQ(r.mode[0].trials, 1u);
}

// Asks for a stop at the first report past the middle.
void stop_halfway(double fraction, void* asked) {
    if (fraction >= 0.5 && !*static_cast<bool*>(asked)) {
        *static_cast<bool*>(asked) = true;
        sims_request_stop();
    }
}

// A bootstrap run stopped half way leaves everything as it was (the
// generator too), and the run afterwards is the one that was stopped.
TEST_F(ReturnsModels, CancelledRunLeavesEverythingAsItWas) {
    for (unsigned threads : {0u, 1u, 3u}) {
        SCOPED_TRACE(threads);
        prepare(CASES[3]);
        params.num_sims = 200000;
        sims_set_threads(threads);
        crt_rand_set_state(4321);
        ASSERT_EQ(run_sims(), 0);
        const EngineState done = engine_state();
        crt_rand_set_state(4321);
        ASSERT_EQ(run_sims_reference(), 0);
        EXPECT_TRUE(same_bits(kept_results(), std::vector<SimResult>(done.results_copy)));

        crt_rand_set_state(4321);
        const EngineState before = engine_state();
        bool asked = false;
        sims_set_progress(stop_halfway, &asked);
        EXPECT_EQ(run_sims(), 2);
        sims_set_progress(nullptr, nullptr);
        sims_clear_stop();
        EXPECT_TRUE(asked);
        expect_state_is(before);
        ASSERT_EQ(run_sims(), 0);
        expect_state_is(done);
    }
}

// A uniform plan takes the band's draws, whatever returns file it names.
// The table read for one returns_file is never used for another: a plan
// whose returns_file changed since its reading, or that names none, is
// refused with the reason, and nothing of the earlier run changes.
TEST_F(ReturnsModels, ATableReadForAnotherFileIsRefused) {
    prepare(CASES[0]);
    crt_rand_set_state(7);
    ASSERT_EQ(run_sims(), 0);
    const EngineState before = engine_state();
    struct Step {
        const char* file;
        const char* message;
    };
    const Step steps[] = {
        {"other.csv", "Simulation error: the returns file other.csv has not been read"},
        {"", "Simulation error: the plan names no returns file"},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.file);
        std::snprintf(params.returns_file, sizeof params.returns_file, "%s", st.file);
        EngineState want = before;
        want.params_copy = params;
        crt_clear_error();
        EXPECT_EQ(run_sims(), 1);
        EXPECT_STREQ(crt_last_error(), st.message);
        expect_state_is(want);
    }
}

TEST_F(ReturnsModels, UniformIgnoresTheFile) {
    mixed_plan(3000);
    crt_rand_set_state(99);
    ASSERT_EQ(run_sims(), 0);
    const std::vector<SimResult> plain = kept_results();
    const uint32_t after = crt_rand_state();
    write_file("returns.csv", csv_of(THREE));
    std::snprintf(params.returns_file, sizeof params.returns_file, "returns.csv");
    std::snprintf(params.returns_mix1, sizeof params.returns_mix1, "bonds:100");
    ASSERT_TRUE(load_plan_returns(dir_.string()));
    crt_rand_set_state(99);
    ASSERT_EQ(run_sims(), 0);
    EXPECT_TRUE(same_bits(kept_results(), plain));
    EXPECT_EQ(crt_rand_state(), after);
}

}  // namespace
