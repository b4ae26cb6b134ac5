// cli_strategies_test.cpp: kestrovanda-cli with spending strategies: the
// mode lines and the run document's strategy modes with their spending
// figures, and the same plan without strategies giving modes 0..2 as before;
// solve, batch and sweep of the strategy modes, each figure that of a run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli_json.h"
#include "cli_lines.h"
#include "cli_support.h"
#include "solve.h"
#include "spending_years.h"

namespace {

class CliStrategies : public CliTest {
protected:
    CliResult run_in_plans(const std::vector<std::string>& args) {
        InFolder in(plans());
        return cli(args);
    }
    // The couple's sample plan with `list` as its strategies and `trials` trials.
    fs::path strategies_plan(const std::string& list, const std::string& trials) {
        std::string text = read_file(fs::path(KV_EXAMPLES) / "couple-strategies.ini");
        const std::string line = "strategies              = guardrails, vpw, dynamic, percent";
        const size_t at = text.find(line);
        EXPECT_NE(at, std::string::npos);
        text.replace(at, line.size(), "strategies = " + list);
        const std::string sims = "num_sims                = 1000";
        const size_t n = text.find(sims);
        EXPECT_NE(n, std::string::npos);
        text.replace(n, sims.size(), "num_sims = " + trials);
        return put_cli_plan("strategies.ini", text);
    }
    // The successes of each mode in a run of `plan` with `sets`, from its document.
    std::vector<uint32_t> run_successes(const fs::path& plan, const std::vector<std::string>& sets) {
        std::vector<std::string> args = {"run", native(plan), "--json"};
        args.insert(args.end(), sets.begin(), sets.end());
        const CliResult r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<uint32_t> s;
        const Json doc = Json::parse(r.out);
        for (const Json& m : doc["runs"][0]["modes"]) s.push_back(m["successes"].get<uint32_t>());
        return s;
    }
};

TEST_F(CliStrategies, ModeLinesAndDocument) {
    const fs::path plan = put_example("couple-strategies.ini");
    const CliResult with = run_in_plans({"run", native(plan), "--set", "strategies=percent,dynamic"});
    ASSERT_EQ(with.status, 0) << with.err;
    const CliResult without = run_in_plans({"run", native(plan), "--set", "strategies="});
    ASSERT_EQ(without.status, 0) << without.err;
    // Modes 0..2 are the plan's without strategies; the strategy modes follow
    // with their names.
    ASSERT_EQ(with.out.rfind(without.out, 0), 0u) << with.out;
    const std::string rest = with.out.substr(without.out.size());
    ASSERT_EQ(rest.size(),
              2 * std::string("Mode 3:  1000 of  1000 successes for 100% success rate. (percent)\n").size())
        << rest;
    EXPECT_EQ(rest.rfind("Mode 3: ", 0), 0u);
    EXPECT_NE(rest.find(" success rate. (percent)\nMode 4: "), std::string::npos);
    EXPECT_EQ(rest.substr(rest.size() - 10), "(dynamic)\n");

    const CliResult doc_with = run_in_plans({"run", native(plan), "--json", "--set", "strategies=vpw"});
    ASSERT_EQ(doc_with.status, 0) << doc_with.err;
    const Json modes = Json::parse(doc_with.out)["runs"][0]["modes"];
    ASSERT_EQ(modes.size(), 4u);
    EXPECT_EQ(modes[3]["mode"], 3);
    EXPECT_EQ(modes[3]["strategy"], "vpw");
    for (int m = 0; m < 4; ++m) {
        SCOPED_TRACE(m);
        ASSERT_TRUE(modes[m].contains("spending"));
        const Json& s = modes[m]["spending"];
        EXPECT_LE(s["years_below_full"]["median"].get<unsigned>(), s["years_below_full"]["p90"].get<unsigned>());
        EXPECT_LE(s["largest_real_cut"]["median"].get<double>(), s["largest_real_cut"]["p90"].get<double>());
    }
    // Mode 0 always spends its full amounts.
    EXPECT_EQ(modes[0]["spending"]["years_below_full"]["p90"], 0);
    const CliResult doc_without = run_in_plans({"run", native(plan), "--json", "--set", "strategies="});
    ASSERT_EQ(doc_without.status, 0) << doc_without.err;
    const Json plain = Json::parse(doc_without.out)["runs"][0]["modes"];
    ASSERT_EQ(plain.size(), 3u);
    for (int m = 0; m < 3; ++m) {
        EXPECT_FALSE(plain[m].contains("spending"));
        Json same = modes[m];
        same.erase("spending");
        EXPECT_EQ(same, plain[m]) << m;
    }
}

// solve takes the strategy modes: one (--mode 4) or, without --mode, every
// mode; the lines and the document are those of the same solve in process,
// and an answer is what a run of the plan at it gives.
TEST_F(CliStrategies, SolveStrategyModes) {
    struct Case {
        std::vector<std::string> options;
        SolveFor what;
        uint32_t tenths;
        unsigned modes;
    };
    const Case cases[] = {
        {{"--for", "stash", "--mode", "4"}, SOLVE_STASH, 900, 1u << 4},
        {{"--for", "spending", "--target", "85"}, SOLVE_SPENDING, 850, 31},
        {{"--for", "horizon", "--mode", "3"}, SOLVE_HORIZON, 900, 1u << 3},
    };
    const fs::path plan = strategies_plan("percent, guardrails", "400");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[1]);
        ASSERT_EQ(open_in_process(plan), 0);
        SolveResult expected{};
        ASSERT_EQ(solve(c.what, c.tenths, c.modes, &expected), 0);
        std::vector<std::string> args = {"solve", native(plan)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliResult lines = cli(args);
        ASSERT_EQ(lines.status, 0) << lines.err;
        std::string want = reading_line(plan);
        for (int m = 0; m < 5; ++m)
            if (c.modes & (1u << m)) want += solve_line(m, expected);
        EXPECT_EQ(lines.out, want);
        // A strategy mode's line names its strategy.
        if (c.modes & (1u << 4)) EXPECT_NE(lines.out.find("\nMode 4 (guardrails): "), std::string::npos);

        args.push_back("--json");
        const CliResult doc = cli(args);
        ASSERT_EQ(doc.status, 0) << doc.err;
        const Json j = Json::parse(doc.out);
        size_t i = 0;
        for (int m = 0; m < 5; ++m) {
            if (!(c.modes & (1u << m))) continue;
            SCOPED_TRACE(m);
            ASSERT_LT(i, j["modes"].size());
            const Json& one = j["modes"][i++];
            EXPECT_EQ(one["mode"], m);
            EXPECT_EQ(one.contains("strategy"), m >= 3);
            if (m >= 3) EXPECT_EQ(one["strategy"], m == 3 ? "percent" : "guardrails");
            EXPECT_EQ(one["value"], expected.mode[m].value);
            EXPECT_EQ(one["successes"], expected.mode[m].successes);
        }
        EXPECT_EQ(i, j["modes"].size());
    }
    // The stash of mode 4 reaches 90 % in a run of the plan with that stash,
    // and $100 less does not.
    ASSERT_EQ(open_in_process(plan), 0);
    SolveResult r{};
    ASSERT_EQ(solve(SOLVE_STASH, 900, 1u << 4, &r), 0);
    ASSERT_TRUE(r.mode[4].reached && r.mode[4].has_beyond);
    const std::vector<uint32_t> at = run_successes(plan, {"--set", "start_amount=" + std::to_string(r.mode[4].value)});
    const std::vector<uint32_t> past =
        run_successes(plan, {"--set", "start_amount=" + std::to_string(r.mode[4].beyond)});
    ASSERT_EQ(at.size(), 5u);
    EXPECT_EQ(at[4], r.mode[4].successes);
    EXPECT_GE(at[4] * 10, 400u * 9);
    EXPECT_LT(past[4] * 10, 400u * 9);
}

// --mode beyond the plan's modes: a usage error naming the modes it has,
// as "--mode 3" always was for a plan without strategies.
TEST_F(CliStrategies, ModeThePlanLacks) {
    struct Case {
        const char* list;
        std::vector<std::string> command;
        const char* message;
    };
    const Case cases[] = {
        {"", {"solve", "--for", "stash", "--mode", "3"}, "--mode needs 0, 1 or 2, not '3'"},
        {"", {"sweep", "--over", "end_age=80:90:5", "--mode", "9"}, "--mode needs 0, 1 or 2, not '9'"},
        {"vpw, dynamic", {"solve", "--for", "horizon", "--mode", "5"}, "--mode needs 0 to 4, not '5'"},
        {"vpw", {"sweep", "--over", "end_age=80:90:5", "--mode", "4"}, "--mode needs 0 to 3, not '4'"},
        {"guardrails, vpw, dynamic, percent",
         {"solve", "--for", "stash", "--mode", "7"},
         "--mode needs 0 to 6, not '7'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const fs::path plan = strategies_plan(c.list, "50");
        std::vector<std::string> args = {c.command[0], native(plan)};
        args.insert(args.end(), c.command.begin() + 1, c.command.end());
        const CliResult r = cli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, reading_line(plan));
        EXPECT_EQ(r.err,
                  std::string("kestrovanda-cli: ") + c.message + "\nTry 'kestrovanda-cli --help' for the usage.\n");
    }
}

// A batch gives each cell's strategy rates after modes 0..2, in the lines and
// the document, those of the batch in process; a plan without strategies
// gives the three rates alone.
TEST_F(CliStrategies, BatchCells) {
    const fs::path plan = strategies_plan("dynamic, vpw", "300");
    ASSERT_EQ(open_in_process(plan), 0);
    ASSERT_EQ(run_batch(), 0);
    const int cells = 5 * nbatchc * nbatchs;
    ASSERT_EQ(cells, 20);
    std::string want = reading_line(plan);
    std::vector<std::vector<int>> rates;
    for (int i = 0; i < cells; ++i) {
        const BatchCell& c = batch_results[i];
        ASSERT_EQ(c.nstrategies, 2);
        char line[160];
        std::snprintf(line, sizeof line, "%d %s%4d%4d%4d%4d%4d\n", i + 1, c.label, c.success_rate[0], c.success_rate[1],
                      c.success_rate[2], c.strategy_rate[0], c.strategy_rate[1]);
        want += line;
        rates.push_back(
            {c.success_rate[0], c.success_rate[1], c.success_rate[2], c.strategy_rate[0], c.strategy_rate[1]});
    }
    const CliResult lines = run_in_plans({"batch", native(plan)});
    ASSERT_EQ(lines.status, 0) << lines.err;
    EXPECT_EQ(lines.out, want);
    const CliResult doc = run_in_plans({"batch", native(plan), "--json"});
    ASSERT_EQ(doc.status, 0) << doc.err;
    const Json j = Json::parse(doc.out)["cells"];
    ASSERT_EQ(j.size(), 20u);
    for (int i = 0; i < cells; ++i) EXPECT_EQ(j[i]["success_percent"].get<std::vector<int>>(), rates[size_t(i)]) << i;

    const CliResult plain = run_in_plans({"batch", native(plan), "--json", "--set", "strategies="});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const Json p = Json::parse(plain.out)["cells"];
    for (int i = 0; i < cells; ++i) EXPECT_EQ(p[i]["success_percent"].size(), 3u) << i;
}

// A sweep counts the strategy modes of each variation as its run does, in
// the lines, the CSV and the document; --mode picks one of them.
TEST_F(CliStrategies, SweepStrategyModes) {
    const fs::path plan = strategies_plan("percent, dynamic", "200");
    // A stash small enough that some trials of the strategy modes fail.
    const std::vector<std::string> low = {"--set", "start_amount=250000"};
    const CliResult r =
        cli({"sweep", native(plan), "--over", "percent_rate=3:7:2", "--json", "--csv", "s.csv", low[0], low[1]});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json points = Json::parse(r.out)["points"];
    ASSERT_EQ(points.size(), 3u);
    const std::string csv = read_text("s.csv");
    std::string want_csv = "percent_rate,mode,successes,trials,rate\n";
    const char* values[] = {"3", "5", "7"};
    std::vector<std::vector<uint32_t>> runs;
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(values[k]);
        const std::vector<uint32_t> run =
            run_successes(plan, {"--set", std::string("percent_rate=") + values[k], low[0], low[1]});
        ASSERT_EQ(run.size(), 5u);
        runs.push_back(run);
        ASSERT_EQ(points[k]["modes"].size(), 5u);
        for (int m = 0; m < 5; ++m) {
            EXPECT_EQ(points[k]["modes"][m]["mode"], m);
            EXPECT_EQ(points[k]["modes"][m]["successes"], run[size_t(m)]) << m;
            want_csv += std::string(values[k]) + "," + std::to_string(m) + "," + std::to_string(run[size_t(m)]) +
                        ",200," + std::to_string(run[size_t(m)] * 100 / 200) + "\n";
        }
    }
    EXPECT_EQ(csv, want_csv);
    // The percent rate moves mode 3 only among the strategies.
    EXPECT_NE(runs[0][3], runs[2][3]);
    EXPECT_EQ(runs[0][4], runs[2][4]);

    const CliResult lines = cli({"sweep", native(plan), "--over", "percent_rate=3:7:2", low[0], low[1]});
    ASSERT_EQ(lines.status, 0) << lines.err;
    std::string want = reading_line(plan) +
                       "percent_rate  Mode 0           Mode 1           Mode 2           Mode 3     "
                       "      Mode 4\n";
    for (size_t k = 0; k < 3; ++k) {
        char line[200];
        std::snprintf(line, sizeof line, "%12s", values[k]);
        want += line;
        for (int m = 0; m < 5; ++m) {
            std::snprintf(line, sizeof line, "  %3u of 200 %3u%%", runs[k][size_t(m)], runs[k][size_t(m)] * 100 / 200);
            want += line;
        }
        want += "\n";
    }
    EXPECT_EQ(lines.out, want);

    const CliResult one =
        cli({"sweep", native(plan), "--over", "percent_rate=3:7:2", "--mode", "3", "--json", low[0], low[1]});
    ASSERT_EQ(one.status, 0) << one.err;
    const Json only = Json::parse(one.out)["points"];
    for (size_t k = 0; k < 3; ++k) {
        ASSERT_EQ(only[k]["modes"].size(), 1u);
        EXPECT_EQ(only[k]["modes"][0]["mode"], 3);
        EXPECT_EQ(only[k]["modes"][0]["successes"], runs[k][3]);
    }
}

// The strategies and their rates set on the command line act in every
// command as in the plan's own lines; a rate out of range is a value in error.
TEST_F(CliStrategies, SetInEveryCommand) {
    const fs::path none = strategies_plan("", "150");
    const fs::path written =
        put_cli_plan("written.ini", read_file(strategies_plan("vpw, percent", "150")) + "vpw_rate = 5\n");
    const std::vector<std::string> sets = {"--set", "strategies=vpw, percent", "--set", "vpw_rate=5"};
    const std::vector<std::vector<std::string>> commands = {
        {"run", "--json"},
        {"batch", "--json"},
        {"solve", "--for", "spending", "--mode", "3", "--json"},
        {"sweep", "--over", "start_amount=500000:900000:400000", "--json"},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        std::vector<std::string> with = {command[0], native(none)}, plain = {command[0], native(written)};
        with.insert(with.end(), command.begin() + 1, command.end());
        plain.insert(plain.end(), command.begin() + 1, command.end());
        with.insert(with.end(), sets.begin(), sets.end());
        const CliResult a = run_in_plans(with), b = run_in_plans(plain);
        ASSERT_EQ(a.status, 0) << a.err;
        ASSERT_EQ(b.status, 0) << b.err;
        Json ja = Json::parse(a.out), jb = Json::parse(b.out);
        ja.erase("plan");
        jb.erase("plan");
        EXPECT_EQ(ja, jb);
        // The strategy modes are in the outcome.
        const size_t shown = command[0] == "run"     ? ja["runs"][0]["modes"].size()
                             : command[0] == "batch" ? ja["cells"][0]["success_percent"].size()
                             : command[0] == "sweep" ? ja["points"][0]["modes"].size()
                                                     : size_t(ja["modes"][0]["strategy"] == "vpw" ? 5 : 0);
        EXPECT_EQ(shown, 5u);

        std::vector<std::string> wrong = {command[0], native(none)};
        wrong.insert(wrong.end(), command.begin() + 1, command.end());
        wrong.insert(wrong.end(), {"--set", "strategies=vpw", "--set", "vpw_rate=150"});
        const CliResult bad = run_in_plans(wrong);
        EXPECT_EQ(bad.status, 3) << bad.err;
    }
}

// With --years, the run document's figures of every year give each mode's
// spending, the strategy modes after mode 2, those of the same replay in
// process; the CSV and the estates' figures are those of the plan without
// strategies.
TEST_F(CliStrategies, SpendingOfEveryYear) {
    const fs::path plan = strategies_plan("vpw, guardrails", "250");
    const CliResult with = run_in_plans({"run", native(plan), "--json", "--years", "with.csv"});
    ASSERT_EQ(with.status, 0) << with.err;
    const CliResult without =
        run_in_plans({"run", native(plan), "--json", "--years", "without.csv", "--set", "strategies="});
    ASSERT_EQ(without.status, 0) << without.err;
    EXPECT_EQ(read_file(plans() / "with.csv"), read_file(plans() / "without.csv"));

    ASSERT_EQ(open_in_process(plan), 0);
    const uint32_t first = crt_rand_state();
    ASSERT_EQ(run_sims(), 0);
    std::vector<YearSpending> want;
    ASSERT_EQ(spending_by_year(first, &want), 0);

    const Json years = Json::parse(with.out)["runs"][0]["years"];
    const Json plain = Json::parse(without.out)["runs"][0]["years"];
    ASSERT_EQ(years.size(), want.size());
    ASSERT_EQ(plain.size(), want.size());
    for (size_t y = 0; y < want.size(); ++y) {
        SCOPED_TRACE(y);
        const Json& modes = years[y]["modes"];
        ASSERT_EQ(modes.size(), 5u);
        for (int m = 0; m < 5; ++m) {
            SCOPED_TRACE(m);
            EXPECT_EQ(modes[m]["mode"], m);
            const Json& spent = modes[m]["spending"];
            EXPECT_EQ(spent["p10"].get<float>(), want[y].quantile[m][0]);
            EXPECT_EQ(spent["p50"].get<float>(), want[y].quantile[m][1]);
            EXPECT_EQ(spent["p90"].get<float>(), want[y].quantile[m][2]);
            if (m >= 3) EXPECT_EQ(modes[m]["strategy"], m == 3 ? "vpw" : "guardrails");
            if (m < 3) {
                Json same = modes[m];
                same.erase("spending");
                EXPECT_EQ(same, plain[y]["modes"][m]);
                EXPECT_FALSE(plain[y]["modes"][m].contains("spending"));
            }
        }
        EXPECT_EQ(plain[y]["modes"].size(), 3u);
    }
}

}  // namespace
