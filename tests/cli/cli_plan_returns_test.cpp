// cli_plan_returns_test.cpp: kestrovanda-cli with plans whose yearly rates come
// from a returns file: the shipped examples, their JSON, and bad plans.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_json.h"
#include "cli_support.h"

namespace {

class CliPlanReturns : public CliTest {};

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The shipped data holds the years 1928 to 2024; the examples name it by its
// bare name, found in the program's data folder.
constexpr int FIRST = 1928, LAST = 2024;

TEST_F(CliPlanReturns, HistoryExamplePlaysEveryPeriod) {
    const fs::path plan = put_example("history-65.ini");
    // Ages 65 to 95 are 31 years: every 31-year period of 97 file years.
    const unsigned periods = (LAST - FIRST + 1) - 31 + 1;
    const CliResult text = cli({"run", native(plan)});
    ASSERT_EQ(text.status, 0) << text.err;
    for (int m = 0; m < 3; ++m) EXPECT_TRUE(holds(text.out, "Mode " + std::to_string(m) + ": ")) << text.out;
    EXPECT_TRUE(holds(text.out, " of    " + std::to_string(periods) + " successes")) << text.out;

    const CliResult json = cli({"run", native(plan), "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json doc = Json::parse(json.out);
    EXPECT_EQ(doc["runs"][0]["trials"], periods);
    const Json& r = doc["returns"];
    EXPECT_EQ(r["model"], "history");
    EXPECT_EQ(fs::path(r["file"].get<std::string>()).filename(), "us-returns.csv");
    EXPECT_EQ(r["first_year"], FIRST);
    EXPECT_EQ(r["last_year"], LAST);
    const int stocks[3] = {80, 60, 40};
    ASSERT_EQ(r["mixes"].size(), 3u);
    for (int p = 0; p < 3; ++p) {
        ASSERT_EQ(r["mixes"][p].size(), 2u);
        EXPECT_EQ(r["mixes"][p][0]["column"], "stocks");
        EXPECT_EQ(r["mixes"][p][0]["weight"], stocks[p]);
        EXPECT_EQ(r["mixes"][p][1]["column"], "bonds");
        EXPECT_EQ(r["mixes"][p][1]["weight"], 100 - stocks[p]);
    }
    EXPECT_EQ(r["real"], true);
    EXPECT_EQ(r["periods"], periods);

    // Running the history again gives the same periods: no draw is taken.
    const CliResult again = cli({"run", native(plan), "--json", "--repeat", "2"});
    ASSERT_EQ(again.status, 0);
    const Json twice = Json::parse(again.out);
    EXPECT_EQ(twice["runs"][0]["modes"], twice["runs"][1]["modes"]);
}

TEST_F(CliPlanReturns, BootstrapExampleAndItsBatch) {
    const fs::path plan = put_example("bootstrap-62.ini");
    const CliResult json = cli({"run", native(plan), "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json doc = Json::parse(json.out);
    EXPECT_EQ(doc["runs"][0]["trials"], 1000);
    EXPECT_EQ(doc["returns"]["model"], "bootstrap");
    EXPECT_EQ(doc["returns"]["block"], 5);
    EXPECT_EQ(doc["returns"]["real"], false);
    EXPECT_TRUE(doc["returns"]["periods"].is_null());

    const CliResult batch = cli({"batch", native(plan), "--json"});
    ASSERT_EQ(batch.status, 0) << batch.err;
    const Json grid = Json::parse(batch.out);
    EXPECT_EQ(grid["cells"].size(), 20u);
    EXPECT_EQ(grid["returns"]["model"], "bootstrap");

    // Saved again, the plan is the same file byte for byte.
    const CliResult save = cli({"save", native(plan), native(dir_ / "again.ini")});
    ASSERT_EQ(save.status, 0) << save.err;
    EXPECT_EQ(read_text(dir_ / "again.ini"), read_text(plan));
}

TEST_F(CliPlanReturns, BadPlansSayWhy) {
    write_file(dir_ / "three.csv", "year,stocks,cpi\n2001,5,1\n2002,-3,2\n2003,8,1\n");
    const std::string three = native(dir_ / "three.csv");
    struct Case {
        const char* why;
        Keys keys;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {"a column the file lacks",
         small_plan({{"return_model", "history"}, {"returns_file", three}, {"returns_mix2", "gold:100"}}), 3,
         "returns_mix2"},
        {"a file that is not there", small_plan({{"return_model", "bootstrap"}, {"returns_file", "none.csv"}}), 3,
         "returns_file"},
        {"a history longer than the file", small_plan({{"return_model", "history"}, {"returns_file", three}}), 4,
         "Simulation error: the returns file holds 3 years, fewer than the plan's 26"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const fs::path plan = put_cli_plan("bad.ini", plan_text(c.keys));
        const CliResult r = cli({"run", native(plan)});
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(holds(r.err, c.says)) << r.err;
    }
}

}  // namespace
