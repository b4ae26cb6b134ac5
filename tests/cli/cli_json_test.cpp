// cli_json_test.cpp: kestrovanda-cli's --json documents and --years table end
// to end, against the text output, the summary report and the core's figures.
#include "cli_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cli_args.h"
#include "cli_lines.h"
#include "cli_support.h"
#include "cli_years.h"
#include "util.h"
#include "yearly.h"

namespace {

// Adds nothing to CliTest: it gives these tests a suite name of their own, while cli(),
// put_plan(), oracle(), plans() and dir_ come from the base.
class CliJson : public CliTest {};

// A plain substring search, so a caller that cares where a match starts or ends has to put the
// line ends or separators into `part` itself.
bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Takes a float, so a Json number passed to it is first converted to single precision and then
// formatted, as the core's own amounts are. The buffer has room for 15 characters and the NUL.
std::string amount(float v) {
    char text[16];
    amount_text(text, v);
    return text;
}

TEST_F(CliJson, RunHoldsTheFiguresOfTheTextAndTheReport) {
    const fs::path plan = put_plan("plan.ini", plan_text(small_plan({{"num_sims", "400"}})));
    const CliResult text = cli({"run", native(plan), "--repeat", "2"});
    // The same plan and repeat count as the text run above, so the two outputs can be compared
    // figure by figure. --save makes the run write the Summary.txt that is read further down.
    const CliResult json = cli({"run", native(plan), "--repeat", "2", "--json", "--save"});
    ASSERT_EQ(text.status, 0);
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.err, "");
    const Json doc = Json::parse(json.out);  // the whole of standard output is the document
    EXPECT_EQ(doc["command"], "run");
    EXPECT_EQ(doc["plan"], native(fs::absolute(plan)));
    ASSERT_EQ(doc["runs"].size(), 2u);

    // The text lines, rebuilt from the document.
    std::string lines = reading_line(plan);
    // Rebuilds the lines in the order the text output has them: the reading line once, then each
    // run's mode lines. The comparison after the loop is exact, so a changed order or a success
    // count that differs between the two processes fails it.
    for (const Json& run : doc["runs"]) {
        // The per-year figures belong to --years, which is not given here; the key must be absent,
        // not null or empty.
        EXPECT_FALSE(run.contains("years"));
        for (const Json& m : run["modes"]) {
            lines += mode_line(m["mode"].get<int>(), m["successes"].get<uint32_t>(), run["trials"].get<uint32_t>());
            EXPECT_EQ(m["success_percent"].get<int>(),
                      int(success_percent(m["successes"].get<uint32_t>(), run["trials"].get<uint32_t>())));
        }
    }
    EXPECT_EQ(lines, text.out);

    // The same two runs in process: every amount of the document is exactly
    // the float the core holds, the rates of return too.
    {
        // Lives to the end of this block, so it covers the opening of the plan and both runs.
        InFolder in(oracle());
        // Opened once for both runs. The second run_sims() starts from whatever state the first
        // one left, as the second repetition of --repeat 2 does; opening the plan again inside the
        // loop would give run 1 another starting point.
        ASSERT_EQ(open_in_process(oracle() / "plan.ini"), 0);
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(::testing::Message() << "run " << run);
            ASSERT_EQ(run_sims(), 0);
            const uint32_t n = num_results;
            // Has to follow run_sims() and come before the median is compared: it works the
            // medians out from this run's results and puts them into the summaries, which the next
            // run fills anew.
            fill_medians(summaries, results, n);
            const Json& modes = doc["runs"][run]["modes"];
            ASSERT_EQ(modes.size(), 3u);
            for (int m = 0; m < 3; ++m) {
                SCOPED_TRACE(::testing::Message() << "mode " << m);
                const Json& got = modes[m];
                // Equality without a tolerance is meant: a float written with enough digits reads
                // back as the same float, so a difference of one bit means the document lost
                // precision or took its figure from elsewhere.
                EXPECT_EQ(got["min"].get<float>(), summaries[m].min);
                EXPECT_EQ(got["max"].get<float>(), summaries[m].max);
                EXPECT_EQ(got["average"].get<float>(), summaries[m].avg);
                EXPECT_EQ(got["median"].get<float>(), summaries[m].median);
                PercentileRow rows[9];
                // Nine rows for each mode, from the 10th percentile in row 0 to the 90th in row 8.
                // They are computed here from the raw results, not taken from the summaries.
                percentile_rows(results, n, m, rows);
                ASSERT_EQ(got["percentiles"].size(), 9u);
                for (int p = 0; p < 9; ++p) {
                    const Json& row = got["percentiles"][p];
                    EXPECT_EQ(row["percent"].get<int>(), int(rows[p].percent)) << p;
                    EXPECT_EQ(row["estate"].get<float>(), rows[p].estate) << p;
                    EXPECT_EQ(row["avg_ror"].get<float>(), rows[p].avg_ror) << p;
                }
            }
        }
    }

    // The summary report of the last run holds the same amounts.
    const std::string report = read_text(plans() / "Summary.txt");
    // The report is compared with runs[1] since it holds the last of the two runs.
    const Json& last = doc["runs"][1];
    for (const Json& m : last["modes"]) {
        const int mode = m["mode"].get<int>();
        SCOPED_TRACE(mode);
        // The leading line end ties the match to the start of a line. If the heading is missing,
        // find() gives npos and substr() throws, which fails the test.
        const std::string block = report.substr(report.find("\nMode" + std::to_string(mode) + ":"));
        // The amounts stand right-aligned in a column of 13: one of 9 characters gets 4 spaces
        // before it. An amount longer than 13 would wrap the unsigned subtraction, and std::string
        // would throw on the huge length.
        EXPECT_TRUE(
            holds(block, "Max  estate and end " + std::string(13 - amount(m["max"]).size(), ' ') + amount(m["max"])));
        EXPECT_TRUE(
            holds(block, "Min  estate and end " + std::string(13 - amount(m["min"]).size(), ' ') + amount(m["min"])));
        EXPECT_TRUE(holds(
            block, "Avg  estate and end " + std::string(13 - amount(m["average"]).size(), ' ') + amount(m["average"])));
        // The report's line labelled "Mean" carries the median, so it is compared with the
        // document's "median"; the average has the "Avg" line above.
        EXPECT_TRUE(holds(
            block, "Mean estate and end " + std::string(13 - amount(m["median"]).size(), ' ') + amount(m["median"])));
        // Starts at the column heading that ends in this mode's number. The text still runs to the
        // end of the report here; it is cut at the first blank line where the rows are looked up.
        const std::string table = report.substr(report.find("estate" + std::to_string(mode) + "\n"));
        ASSERT_EQ(m["percentiles"].size(), 9u);
        for (const Json& row : m["percentiles"]) {
            char line[80];
            // Rebuilds a whole table row with its line end. The rate goes through float first, so
            // it is rounded to four decimals from the value the core holds, and not from a double
            // with other digits.
            std::snprintf(line, sizeof line, "       %2u%% %8.4f%% %13s\n", row["percent"].get<unsigned>(),
                          double(row["avg_ror"].get<float>()), amount(row["estate"]).c_str());
            // The + 1 keeps the line end of the table's last row, which `line` needs to match.
            // Without a blank line, npos + 1 wraps to 0, the table is empty and the check fails.
            EXPECT_TRUE(holds(table.substr(0, table.find("\n\n") + 1), line)) << line;
        }
    }
}

TEST_F(CliJson, YearsTableAndDocumentHoldTheCoresFigures) {
    const fs::path plan = put_plan("plan.ini", plan_text(small_plan({{"num_sims", "3000"}})));
    const fs::path table = dir_ / "years.csv";
    write_file(table, "an older table\n");  // replaced whole
    // The table's name is relative and the file is then read from dir_, so this also checks that
    // the name is taken against the folder the command runs in.
    const CliResult r = cli({"run", native(plan), "--years", "years.csv", "--json", "--repeat", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Both runs are kept because the document holds the years of each, while the table holds the
    // last run's alone.
    std::vector<YearFigures> first, second;
    {
        InFolder in(oracle());
        ASSERT_EQ(open_in_process(oracle() / "plan.ini"), 0);
        // The order of the two calls matters: the second goes on from the first, so swapping them
        // would swap the figures expected of run 0 and run 1.
        ASSERT_EQ(run_sims_years(&first), 0);
        ASSERT_EQ(run_sims_years(&second), 0);
    }
    ASSERT_EQ(second.size(), 26u);  // ages 65 to 90
    // The table of the last run, byte for byte but for the platform's line
    // ends (a text file on Windows has CR LF), and its amounts read back exactly.
    const std::string csv = read_text(table);
    EXPECT_EQ(csv, years_csv(second));
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "year,age,mode,above_zero,above_zero_percent,p5,p10,p25,p50,p75,p90,p95");
    // One heading and a row for each of 3 modes in 26 years: 79 line ends, the last row's
    // included.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 26 * 3);
    // The line end before and the comma after make this a match of whole fields: a count of 12
    // cannot pass for one of 123.
    EXPECT_TRUE(holds(csv, "\n2030,65,0," + std::to_string(second[0].above_zero[0]) + ","));
    // A sample of the round trip: the fourth year, mode 2 and quantile 4, which is p75 in the
    // column order above.
    EXPECT_EQ(std::stof(float_text(second[3].quantile[2][4])), second[3].quantile[2][4]);
    // The document's figures of each run.
    const Json doc = Json::parse(r.out);
    ASSERT_EQ(doc["runs"].size(), 2u);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const std::vector<YearFigures>& want = run == 0 ? first : second;
        const Json& years = doc["runs"][run]["years"];
        ASSERT_EQ(years.size(), want.size());
        for (size_t y = 0; y < want.size(); ++y)
            for (int m = 0; m < 3; ++m) {
                // The document nests modes under years, whereas YearFigures keeps arrays indexed
                // by mode, hence the swapped places of the indexes.
                const Json& mode = years[y]["modes"][m];
                EXPECT_EQ(years[y]["year"].get<uint32_t>(), want[y].year);
                EXPECT_EQ(years[y]["age"].get<uint32_t>(), want[y].age);
                EXPECT_EQ(mode["above_zero"].get<uint32_t>(), want[y].above_zero[m]);
                EXPECT_EQ(mode["above_zero_percent"].get<int>(), int(want[y].above_zero_percent[m]));
                // The keys are built from the core's own percent list, so index 3 is looked up as
                // "p50"; a quantile added to the list is checked here without a change.
                for (int j = 0; j < NQUANT; ++j)
                    EXPECT_EQ(mode["p" + std::to_string(year_quantile_percent[j])].get<float>(),
                              want[y].quantile[m][j]);
            }
        // The last year against the run's own summaries.
        for (int m = 0; m < 3; ++m) {
            // Two separate paths to the same numbers: the balance at the end of the last year is
            // the trial's final estate, so those above zero are the successes and p50 is the
            // median. Percentile row 0 is the 10th and row 8 the 90th.
            const Json& mode = doc["runs"][run]["modes"][m];
            EXPECT_EQ(years.back()["modes"][m]["above_zero"], mode["successes"]);
            EXPECT_EQ(years.back()["modes"][m]["p50"], mode["median"]);
            EXPECT_EQ(years.back()["modes"][m]["p10"], mode["percentiles"][0]["estate"]);
            EXPECT_EQ(years.back()["modes"][m]["p90"], mode["percentiles"][8]["estate"]);
        }
    }
}

// A plan every trial of which is the same (returns of 5 % without range, one
// expense of 5,000 to 10,000 without inflation, no social security), whose
// figures are worked out by hand. Mode 0 spends the full 10,000 and earns 5 %:
// 100,000 -> 95,000 -> 89,750 -> 84,237.5 -> 78,449.375. Mode 1's return of
// 5,000 just pays the least amount: it spends that and stays at 100,000.
// Mode 2 sets 20,000 aside (80,000 invested, earning 4,000 a year into the
// reserve, which pays the 10,000): the reserve goes 14,000, 8,000, 2,000,
// then -4,000 in the fourth year, made good from the estate: 76,000. Every
// quantile of a year is that year's estate; the amounts are written in the
// shortest form that reads back as the same float (1e+05 for 100,000).
TEST_F(CliJson, YearsTableOfASteadyPlanByHand) {
    // Nothing is run in process in this test: the table is compared with the figures above and not
    // with the core's own output.
    const fs::path plan = put_cli_plan("steady.ini", plan_text({{"start_amount", "100000"},
                                                                {"start_year", "2030"},
                                                                {"start_age", "65"},
                                                                {"end_age", "68"},
                                                                {"mkt_return_avg1", "5"},
                                                                {"mkt_return_range1", "0"},
                                                                {"cat1_expense_amount_min", "5000"},
                                                                {"cat1_expense_amount_max", "10000"},
                                                                {"cat1_expense_inflation", "0"},
                                                                {"soc_sec_use", "N"},
                                                                {"num_sims", "4"}}));
    const CliResult r = cli({"run", native(plan), "--years", "years.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    // `head` holds the first five columns, up to the percentage. The estate is then repeated seven
    // times, once for each quantile from p5 to p95, since equal trials have equal quantiles.
    auto row = [](const char* head, const char* estate) {
        std::string line = head;
        for (int j = 0; j < 7; ++j) line += std::string(",") + estate;
        return line + "\n";
    };
    // Rows go by year and, within a year, by mode. With 4 equal trials that stay above zero, each
    // row has 4 and 100. The fractions .5 and .375 are exact in binary, so the shortest form shows
    // them without further digits.
    const std::string expected =
        "year,age,mode,above_zero,above_zero_percent,p5,p10,p25,p50,p75,p90,p95\n" + row("2030,65,0,4,100", "95000") +
        row("2030,65,1,4,100", "1e+05") + row("2030,65,2,4,100", "80000") + row("2031,66,0,4,100", "89750") +
        row("2031,66,1,4,100", "1e+05") + row("2031,66,2,4,100", "80000") + row("2032,67,0,4,100", "84237.5") +
        row("2032,67,1,4,100", "1e+05") + row("2032,67,2,4,100", "80000") + row("2033,68,0,4,100", "78449.375") +
        row("2033,68,1,4,100", "1e+05") + row("2033,68,2,4,100", "76000");
    EXPECT_EQ(read_text(dir_ / "years.csv"), expected);
}

TEST_F(CliJson, YearsTableThatCannotBeWritten) {
    const fs::path plan = put_plan("plan.ini", plan_text(small_plan({{"num_sims", "20"}})));
    // A folder under the table's own name: it can be neither opened as a file nor replaced by one.
    fs::create_directories(dir_ / "taken.csv");
    struct Case {
        std::string file;
        const char* reason;
    };
    // The second file lies in a folder that does not exist. Its empty reason means the message is
    // checked up to the colon, and what follows is left open.
    const Case cases[] = {{"taken.csv", "it is a folder"}, {native(dir_ / "nowhere" / "y.csv"), ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const CliResult r = cli({"run", native(plan), "--years", c.file});
        // A table that fails turns the exit status to 1 although the simulation succeeded, so a
        // script can notice it. The mode lines must still be on standard output and the message on
        // standard error.
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(holds(r.out, "Mode 2:")) << r.out;  // the run itself is shown
        EXPECT_TRUE(holds(r.err, "cannot write the per-year table \"" + c.file + "\": " + c.reason)) << r.err;
    }
    // The failed write must leave what stood under that name as it was.
    EXPECT_TRUE(fs::is_directory(dir_ / "taken.csv"));
    for (const auto& e : fs::directory_iterator(dir_))  // no temporary file left behind
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST_F(CliJson, BatchGridAsADocument) {
    const fs::path plan = put_plan("plan.ini", plan_text(small_plan({{"BothSSIs", "Y"}, {"num_sims", "100"}})));
    const CliResult r = cli({"batch", native(plan), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected;
    {
        InFolder in(oracle());
        ASSERT_EQ(open_in_process(oracle() / "plan.ini"), 0);
        ASSERT_EQ(run_batch(), 0);
        // The grid is turned into text right after the batch, inside the block; this string is
        // what the document's cells have to reproduce.
        expected = grid_lines();
    }
    const Json doc = Json::parse(r.out);
    EXPECT_EQ(doc["command"], "batch");
    std::string lines;
    for (const Json& cell : doc["cells"]) {
        // Zeroed first, so a label shorter than the field ends in NUL after the copy. One that
        // fills the field has no NUL, which cell_line() allows for by stopping at the field's
        // size.
        BatchCell c{};
        const std::string label = cell["label"];
        std::memcpy(c.label, label.data(), std::min(label.size(), sizeof c.label));
        // The document has plain numbers here; read as unsigned char they fit the cell's own
        // field.
        for (int m = 0; m < 3; ++m) c.success_rate[m] = cell["success_percent"][m].get<unsigned char>();
        lines += cell_line(cell["cell"].get<int>(), c);
    }
    EXPECT_EQ(doc["cells"].size(), 10u);
    // Comparing rendered lines checks number, label and all three rates of each cell at once, and
    // the order of the cells too.
    EXPECT_EQ(lines, expected);
}

TEST_F(CliJson, OptionsOfTheirCommandsOnly) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"batch", "p.ini", "--years", "y.csv"}, "--years is not an option of 'batch'"},
        {{"new", "p.ini", "--json"}, "--json is not an option of 'new'"},
        {{"run", "p.ini", "--years"}, "option --years needs a value"},
        {{"run", "p.ini", "--years="}, "the file name of --years is empty"},
        {{"run", "p.ini", "--json=1"}, "option --json takes no value"},
    };
    // parse_args() returns its message as a string, empty on success. The message is compared
    // whole, so rewording it in the parser means changing it here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CliOptions o;
        EXPECT_EQ(parse_args(c.args, o), c.message);
    }
    CliOptions o;
    // The value is kept as typed, with its folder, and not resolved by the parser.
    ASSERT_EQ(parse_args({"run", "p.ini", "--json", "--years", "out/y.csv"}, o), "");
    EXPECT_TRUE(o.json);
    // value_or() keeps an unset option from being an error of the test itself: "?" simply does not
    // match.
    EXPECT_EQ(o.years_file.value_or("?"), "out/y.csv");
}

}  // namespace
