// cli_sweep_test.cpp: kestrovanda-cli sweep end to end: every variation
// against a run of the plan with its values set, its table, CSV and JSON
// read back, and the sweeps it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli_support.h"

namespace {

// Runs the sweep command of the built executable and checks what comes back: exit status, standard
// output, standard error and the CSV file. Expected numbers come from other runs of the same
// executable, either a run command with the variation's values set or the same sweep asked for
// JSON, while messages, statuses and counts are written out by hand. Tests write a plan with the
// fixture's helpers, start the CLI through cli(), then cut the CSV apart with split(). CSV names
// are relative, so they depend on the child process inheriting the test's current folder.
class CliSweep : public CliTest {};

// std::getline yields no empty last part after a closing separator, so text ending in a newline
// gives exactly its number of lines, which the line counts below rely on. Empty parts between two
// separators are kept, and empty text gives no parts.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep)) parts.push_back(part);
    return parts;
}

// One --over range together with what it should expand to. FROM and TO both count as values, so
// 300000 to 500000 in steps of 100000 makes 3.
struct Over {
    std::string key;
    double from, to, step;
    size_t count;  // the values expected, worked out by hand
    bool whole;    // a key of whole numbers
};

// The stream's default format keeps six significant digits: 500000 comes out in full, but 1000000
// would become 1e+06 and 1234567 would lose digits. New cases need bounds that survive this.
std::string over_word(const Over& o) {
    std::ostringstream s;
    s << o.key << "=" << o.from << ":" << o.to << ":" << o.step;
    return s.str();
}

// Checks the sweep against independent runs: each variation's values are taken from the CSV, set
// on the same plan with --set, and the single run must give the same successes, percentages and
// trials. A variation whose result depended on those swept before it would show up here.
TEST_F(CliSweep, EveryVariationIsARunWithItsValuesSet) {
    struct Case {
        const char* why;
        std::vector<Over> over;
        std::vector<std::string> extra;  // more words for both the sweep and the runs
        const char* example = nullptr;   // the sample plan swept, else the small plan
        uint32_t trials = 150;           // of each variation (history: the periods of the first)
    };
    // The rounding case matters because 0.3 / 0.1 in double is just under 3 and 3 * 0.1 just over
    // 0.3, so a plain floor or a plain comparison with TO would drop the fourth value. The lengths
    // case takes end ages 70, 75, 80, 85, 90 and 95, giving 6 plans that simulate different
    // numbers of years.
    const Case cases[] = {
        {"two keys",
         {{"start_amount", 300000, 500000, 100000, 3, false}, {"soc_sec_age_start", 62, 70, 4, 3, true}},
         {}},
        {"decimal steps", {{"cat1_expense_inflation", 2, 3, 0.5, 3, false}}, {}},
        {"a step that lands on TO only up to rounding", {{"mkt_return_avg1", 0, 0.3, 0.1, 4, false}}, {}},
        {"plans of different lengths", {{"end_age", 70, 95, 5, 6, true}}, {}},
        {"one variation", {{"start_amount", 450000, 450000, 1, 1, false}}, {}},
        {"with values set", {{"mkt_return_range1", 3, 6, 1.5, 3, false}}, {"--set", "num_sims=2500"}, nullptr, 2500},
        // 97 years of returns: 31-year periods 1928-1958 to 1994-2024, 67 of them.
        {"history, periods that vary with the end age", {{"end_age", 95, 99, 4, 2, true}}, {}, "history-65.ini", 67},
        {"bootstrap, each block length its own table",
         {{"returns_block", 1, 9, 4, 3, true}},
         {},
         "bootstrap-62.ini",
         1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const fs::path plan = c.example ? put_example(c.example) : put_cli_plan("plan.ini", plan_text(small_plan()));
        // With --json the document goes to standard output while --csv writes its file, so one
        // sweep supplies both forms and they can be compared with each other.
        std::vector<std::string> args = {"sweep", native(plan), "--json", "--csv", "sweep.csv"};
        for (const Over& o : c.over) args.insert(args.end(), {"--over", over_word(o)});
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const CliResult r = cli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const nlohmann::json doc = nlohmann::json::parse(r.out);
        const std::vector<std::string> csv = split(read_text("sweep.csv"), '\n');

        // The values: FROM + i * STEP in double, rounded once to the key's type.
        ASSERT_EQ(doc["over"].size(), c.over.size());
        size_t count = 1;
        for (size_t a = 0; a < c.over.size(); ++a) {
            const Over& o = c.over[a];
            const nlohmann::json& values = doc["over"][a]["values"];
            EXPECT_EQ(doc["over"][a]["key"], o.key);
            ASSERT_EQ(values.size(), o.count);
            for (size_t i = 0; i < o.count; ++i) {
                // Multiplying by the index, instead of adding the step repeatedly, keeps rounding
                // errors from piling up. The expected value has to be formed the same way, since
                // the comparison below is exact.
                const double v = o.from + double(i) * o.step;
                if (o.whole)
                    EXPECT_EQ(values[i].get<int64_t>(), int64_t(v));
                else
                    EXPECT_EQ(values[i].get<float>(), float(v)) << i;
            }
            // Two keys form a full grid, so the counts multiply: 3 amounts by 3 ages give 9
            // variations.
            count *= o.count;
        }
        ASSERT_EQ(doc["points"].size(), count);
        std::string header;
        for (const Over& o : c.over) header += o.key + ",";
        // A header, then three lines per variation, one for each mode. Nine variations make 28
        // lines.
        ASSERT_EQ(csv.size(), 1 + 3 * count);
        EXPECT_EQ(csv[0], header + "mode,successes,trials,rate");

        for (size_t k = 0; k < count; ++k) {
            const nlohmann::json& point = doc["points"][k];
            // The run of the plan with this variation's values, as the CSV writes them.
            std::vector<std::string> run = {"run", native(plan), "--json"};
            run.insert(run.end(), c.extra.begin(), c.extra.end());
            const std::vector<std::string> row = split(csv[1 + 3 * k], ',');
            ASSERT_EQ(row.size(), c.over.size() + 4);
            for (size_t a = 0; a < c.over.size(); ++a) {
                // The text reads back as the document's value.
                const double v = std::strtod(row[a].c_str(), nullptr);
                // Decimal keys are compared as floats because the text 0.1 parsed as a double is
                // not the float 0.1 widened to double; narrowing both sides removes that
                // difference.
                if (c.over[a].whole)
                    EXPECT_EQ(v, point["values"][a].get<double>());
                else
                    EXPECT_EQ(float(v), point["values"][a].get<float>());
                // The CSV's own text is passed on, not the JSON number, so this also proves that a
                // value copied from the table reproduces its line.
                run.insert(run.end(), {"--set", c.over[a].key + "=" + row[a]});
            }
            const CliResult single = cli(run);
            ASSERT_EQ(single.status, 0) << single.err;
            const nlohmann::json run_doc = nlohmann::json::parse(single.out)["runs"][0];
            const nlohmann::json& modes = run_doc["modes"];
            ASSERT_EQ(point["modes"].size(), 3u);
            for (int m = 0; m < 3; ++m) {
                SCOPED_TRACE(k * 3 + m);
                const uint32_t trials = point["trials"];
                const uint32_t successes = modes[m]["successes"];
                EXPECT_EQ(point["modes"][m]["mode"], m);
                EXPECT_EQ(point["modes"][m]["successes"], successes);
                EXPECT_EQ(point["modes"][m]["success_percent"], modes[m]["success_percent"]);
                EXPECT_EQ(trials, run_doc["trials"]);
                // Only the first variation has a fixed expectation, since history trials shrink as
                // the plan grows: end age 95 needs 31 years and leaves 67 periods, end age 99
                // needs 35 and leaves 97 - 35 + 1 = 63.
                if (k == 0) EXPECT_EQ(trials, c.trials);
                const std::vector<std::string> line = split(csv[1 + 3 * k + m], ',');
                // The swept values must be repeated, character for character, on the lines of
                // modes 1 and 2, so the prefix from the mode 0 line serves for all three.
                std::vector<std::string> want(row.begin(), row.begin() + long(c.over.size()));
                // The rate is a whole percentage rounded down: 100 of 150 gives 66. The product is
                // taken in 64 bits so that a large success count cannot overflow.
                for (uint64_t n :
                     {uint64_t(m), uint64_t(successes), uint64_t(trials), uint64_t(successes) * 100 / trials})
                    want.push_back(std::to_string(n));
                EXPECT_EQ(line, want);
            }
        }
    }
}

// Compares the printed tables character for character. The counts come from a second sweep with
// --json, so the test also needs two identical sweeps to give identical results.
TEST_F(CliSweep, TablesOfOneAndTwoKeys) {
    const fs::path plan = put_cli_plan("plan.ini", plan_text(small_plan()));
    const std::vector<std::string> one = {"sweep", native(plan), "--over", "start_amount=350000:450000:50000"};
    const nlohmann::json doc = nlohmann::json::parse(cli({one[0], one[1], one[2], one[3], "--json"}).out);
    const CliResult r = cli(one);
    ASSERT_EQ(r.status, 0) << r.err;
    // A line per value: the value right-aligned under the key's name, then each
    // mode's successes of trials and rate.
    std::string want = reading_line(plan) + "start_amount  Mode 0           Mode 1           Mode 2\n";
    const char* values[] = {"350000", "400000", "450000"};
    for (int k = 0; k < 3; ++k) {
        char line[200];
        // Twelve is the length of start_amount, the heading of this column; another key would need
        // another width.
        std::snprintf(line, sizeof line, "%12s", values[k]);
        want += line;
        for (int m = 0; m < 3; ++m) {
            const int s = doc["points"][k]["modes"][m]["successes"];
            // Each mode takes 17 characters, two blanks and then 15 of text, which is what the
            // spacing of the heading is built on. The 150 is num_sims of small_plan.
            std::snprintf(line, sizeof line, "  %3d of 150 %3d%%", s, s * 100 / 150);
            want += line;
        }
        want += "\n";
    }
    EXPECT_EQ(r.out, want);

    // Two keys: one mode's rates, the first key down and the second across.
    const std::vector<std::string> two = {
        "sweep",  native(plan), "--over", "end_age=80:90:10", "--over", "cat2_expense_amount_max=9000:30000:10500",
        "--mode", "2"};
    const CliResult t = cli(two);
    ASSERT_EQ(t.status, 0) << t.err;
    std::vector<std::string> json_args = two;
    json_args.push_back("--json");
    const nlohmann::json d2 = nlohmann::json::parse(cli(json_args).out);
    ASSERT_EQ(d2["points"].size(), 6u);
    // --mode 2 leaves a single entry per point, so mode 2 sits at index 0 here, not at index 2.
    ASSERT_EQ(d2["points"][0]["modes"].size(), 1u);
    std::string matrix = reading_line(plan) +
                         "Mode 2 success rate (%): end_age down, cat2_expense_amount_max across\n"
                         "     9000  19500  30000\n";
    for (int i = 0; i < 2; ++i) {
        char line[200];
        std::snprintf(line, sizeof line, "%s", i == 0 ? "80" : "90");
        matrix += line;
        for (int j = 0; j < 3; ++j) {
            // The second key varies fastest, so row i, column j is point 3i + j: end_age=90 with
            // 19500 is point 4. Two blanks and five digits match the heading's columns after the
            // two-character age.
            std::snprintf(line, sizeof line, "  %5d", int(d2["points"][3 * i + j]["modes"][0]["success_percent"]));
            matrix += line;
        }
        matrix += "\n";
    }
    EXPECT_EQ(t.out, matrix);
}

// The largest whole number a plan line holds is swept like any other; one more
// is refused (SweepsThatAreRefused).
TEST_F(CliSweep, LargestWholeNumberIsSwept) {
    const fs::path plan = put_cli_plan("plan.ini", plan_text(small_plan()));
    // 2147483647 is the top of a signed 32-bit integer. A float would round it to 2147483648, so
    // the exact digits below also show that the value is not passed through one.
    const CliResult r = cli({"sweep", native(plan), "--over", "start_year=2147483646:2147483647:1", "--csv", "s.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> csv = split(read_text("s.csv"), '\n');
    ASSERT_EQ(csv.size(), 7u);
    EXPECT_EQ(csv[1].rfind("2147483646,0,", 0), 0u) << csv[1];
    EXPECT_EQ(csv[4].rfind("2147483647,0,", 0), 0u) << csv[4];
}

// The accepted grid is 100 by 100, and with a single mode its table has 10000 lines and a header.
// That table is then the earlier file which the refused sweeps must leave alone.
TEST_F(CliSweep, GridLimits) {
    // Ten thousand variations of one year and one trial each run; one more is refused.
    const fs::path plan = put_cli_plan("plan.ini", plan_text(small_plan({{"end_age", "65"}, {"num_sims", "1"}})));
    const CliResult most = cli({"sweep", native(plan), "--over", "start_amount=0:99:1", "--over",
                                "soc_sec_amt=0:99000:1000", "--mode", "0", "--csv", "all.csv"});
    ASSERT_EQ(most.status, 0) << most.err;
    EXPECT_EQ(split(read_text("all.csv"), '\n').size(), 10001u);
    // Both ends count, so 0 to 10000 makes 10001 values, and 101 by 100 makes 10100. The last
    // range has more values than a 64-bit integer can count, so only the end of its message is
    // matched.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"--over", "start_amount=0:10000:1"}, "the sweep has 10001 variations; at most 10000 are run"},
        {{"--over", "start_amount=0:100:1", "--over", "end_age=1:100:1"},
         "the sweep has 10100 variations; at most 10000 are run"},
        {{"--over", "start_amount=0:1:0.0000001"}, "the sweep has 10000001 variations; at most 10000 are run"},
        {{"--over", "start_amount=0:100000000000000000000:1"}, "variations; at most 10000 are run"},
    };
    for (const auto& [words, message] : refused) {
        SCOPED_TRACE(message);
        std::vector<std::string> args = {"sweep", native(plan), "--csv", "all.csv"};
        args.insert(args.end(), words.begin(), words.end());
        const CliResult r = cli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "") << "refused before the plan is read";
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_EQ(split(read_text("all.csv"), '\n').size(), 10001u) << "the earlier table stays";
    }
}

// The cases fall into three statuses: 2 when the words themselves are refused, 3 when a variation
// puts the plan's values in error, and 4 when the sweep cannot be run, as with --force or zero
// trials.
TEST_F(CliSweep, SweepsThatAreRefused) {
    struct Case {
        const char* why;
        std::vector<std::string> args;  // after the plan
        int status;
        std::string message;
    };
    // In the last case the maximum stays at 22000, so minimums of 20000 and 22000 pass and 24000
    // is the first to fail. The message names start_age=64 because the second key restarts at its
    // first value there.
    const Case cases[] = {
        {"no --over", {}, 2, "'sweep' needs --over KEY=FROM:TO:STEP"},
        {"three keys",
         {"--over", "start_age=60:61:1", "--over", "end_age=90:91:1", "--over", "num_sims=1:2:1"},
         2,
         "'sweep' takes at most two --over keys"},
        {"a key twice", {"--over", "end_age=90:91:1", "--over", "END_AGE=80:81:1"}, 2, "--over names end_age twice"},
        {"a signed value", {"--over", "mkt_return_avg1=-1:2:1"}, 2, "--over needs KEY=FROM:TO:STEP"},
        {"two parts", {"--over", "start_amount=1:2"}, 2, "--over needs KEY=FROM:TO:STEP"},
        {"a step of 0", {"--over", "start_amount=1:2:0"}, 2, "--over start_amount: the step must be above 0"},
        {"TO below FROM", {"--over", "start_amount=3:2:1"}, 2, "--over start_amount: TO is below FROM"},
        {"an unknown key", {"--over", "stash=1:2:1"}, 2, "--over stash: plans have no key of that name"},
        {"a name", {"--over", "cat1_expense_name=1:2:1"}, 2, "--over cat1_expense_name: the key takes a name"},
        {"a switch", {"--over", "soc_sec_use=0:1:1"}, 2, "--over soc_sec_use: the key takes Y or N"},
        {"a batch setting", {"--over", "Batch_Stash0=1:2:1"}, 2, "--over Batch_Stash0: a batch setting"},
        {"a decimal step of whole numbers",
         {"--over", "start_age=60:62:0.5"},
         2,
         "--over start_age: the key takes whole numbers"},
        {"a whole number too large",
         {"--over", "num_sims=2147483647:2147483648:1"},
         2,
         "--over num_sims: values above 2147483647 cannot be held"},
        {"an end age that falls below the start",
         {"--over", "end_age=60:70:5"},
         3,
         "at end_age=60 the plan holds values in error: end_age"},
        {"the same, forced",
         {"--over", "end_age=60:70:5", "--force"},
         4,
         "cannot run the sweep at end_age=60: the ending age is below the retirement age"},
        {"no trials", {"--over", "num_sims=0:10:10"}, 4, "Sweep error: variation 0: the number of simulations is 0"},
        {"a minimum that passes its maximum",
         {"--over", "cat1_expense_amount_min=20000:24000:2000", "--over", "start_age=64:65:1"},
         3,
         "at cat1_expense_amount_min=24000, start_age=64 the plan holds values in error: cat1_expense_amount_min, "
         "cat1_expense_amount_max"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const fs::path plan = put_cli_plan("plan.ini", plan_text(small_plan()));
        write_file("earlier.csv", "an earlier table\n");
        std::vector<std::string> args = {"sweep", native(plan), "--csv", "earlier.csv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = cli(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Standard output is not required to be empty, unlike in GridLimits, because some of these
        // sweeps are refused only after the plan has been read.
        EXPECT_EQ(r.out.find("Mode"), std::string::npos) << "nothing ran";
        EXPECT_EQ(read_file("earlier.csv"), "an earlier table\n");
    }
}

// A folder stands where the CSV should go, so the write fails whatever the permissions. The
// results must still reach standard output, with status 1 and the reason on standard error.
TEST_F(CliSweep, TableThatCannotBeWritten) {
    const fs::path plan = put_cli_plan("plan.ini", plan_text(small_plan()));
    fs::create_directories("a folder");
    const CliResult r = cli({"sweep", native(plan), "--over", "start_age=60:61:1", "--csv", "a folder"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("start_age"), std::string::npos) << "the table is still shown";
    EXPECT_EQ(r.err, "kestrovanda-cli: cannot write the sweep table \"a folder\": it is a folder\n");
}

}  // namespace
