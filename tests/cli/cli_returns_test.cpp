// cli_returns_test.cpp: "kestrovanda-cli returns FILE" end to end: the lines
// and the JSON document of a hand-made file and of the shipped US returns, and
// the exit status and message of files that cannot be used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_args.h"
#include "cli_support.h"

namespace {

class CliReturns : public CliTest {};

// a: -50, 142, 21, 0. Growth factors 0.5 * 2.42 * 1.21 * 1 = 1.1^4, so the
// geometric mean is 10; the mean is 113 / 4 = 28.25; the squared deviations
// sum to 78.25^2 + 113.75^2 + 7.25^2 + 28.25^2 = 19912.75, and
// sqrt(19912.75 / 3) = 81.471... Cpi: 10 every year, the worst and the best
// being the first year.
const char* const kSmallFile = "year,a,Cpi\n1990,-50,10\n1991,142,10\n1992,21,10\n1993,0,10\n";

TEST_F(CliReturns, LinesOfASmallFile) {
    write_file("r.csv", kSmallFile);
    const CliResult r = cli({"returns", "r.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "Returns file \"r.csv\": 4 years, 1990 to 1993, 2 columns.\n"
              "Percent per year; standard deviation of the sample.\n"
              "\n"
              "column       mean   geo mean    std dev      worst  year       best  year\n"
              "a           28.25      10.00      81.47     -50.00  1990     142.00  1991\n"
              "Cpi         10.00      10.00       0.00      10.00  1990      10.00  1990\n");

    // A name longer than "column" widens the first column.
    write_file("w.csv", "year,long_column_name\n2000,1.5\n");
    const CliResult w = cli({"returns", "w.csv"});
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_NE(w.out.find("\ncolumn                 mean"), std::string::npos) << w.out;
    EXPECT_NE(w.out.find("\nlong_column_name       1.50       1.50       0.00       1.50  2000       1.50  2000\n"),
              std::string::npos)
        << w.out;
}

TEST_F(CliReturns, JsonOfTheShippedData) {
    const std::string file = native(fs::path(KV_CLI_DATA) / ".." / ".." / ".." / "data" / "us-returns.csv");
    const CliResult r = cli({"returns", file, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const nlohmann::json doc = nlohmann::json::parse(r.out);  // the whole of standard output
    EXPECT_EQ(doc["command"], "returns");
    EXPECT_EQ(doc["file"], file);
    EXPECT_EQ(doc["first_year"], 1928);
    EXPECT_EQ(doc["last_year"], 2024);
    EXPECT_EQ(doc["years"], 97);
    // Means as the sources note gives them (two decimals); standard deviations
    // of the sample and the extremes from a spreadsheet over the same figures.
    struct Column {
        const char* name;
        double mean, geo_mean, stdev, worst;
        int worst_year;
        double best;
        int best_year;
    };
    const Column expected[] = {{"stocks", 11.79, 9.94, 19.4952, -43.84, 1931, 52.56, 1954},
                               {"bonds", 4.79, 4.50, 7.9373, -17.83, 2022, 32.81, 1982},
                               {"bills", 3.41, 3.36, 3.0504, 0.03, 2014, 14.04, 1981},
                               {"cpi", 3.11, 3.04, 3.9156, -10.27, 1932, 18.13, 1946}};
    ASSERT_EQ(doc["columns"].size(), 4u);
    for (size_t c = 0; c < 4; ++c) {
        const Column& e = expected[c];
        const nlohmann::json& got = doc["columns"][c];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(got["name"], e.name);
        EXPECT_NEAR(got["mean"].get<double>(), e.mean, 0.005);
        EXPECT_NEAR(got["geo_mean"].get<double>(), e.geo_mean, 0.005);
        EXPECT_NEAR(got["stdev"].get<double>(), e.stdev, 0.00005);
        EXPECT_EQ(got["worst"].get<double>(), e.worst);
        EXPECT_EQ(got["worst_year"], e.worst_year);
        EXPECT_EQ(got["best"].get<double>(), e.best);
        EXPECT_EQ(got["best_year"], e.best_year);
    }

    // The small file's figures, as exact as doubles hold them.
    write_file("r.csv", kSmallFile);
    const CliResult s = cli({"returns", "r.csv", "--json"});
    ASSERT_EQ(s.status, 0) << s.err;
    const nlohmann::json small = nlohmann::json::parse(s.out);
    EXPECT_EQ(small["columns"][0]["mean"].get<double>(), 28.25);
    EXPECT_NEAR(small["columns"][0]["geo_mean"].get<double>(), 10, 1e-12);
    EXPECT_EQ(small["columns"][0]["stdev"].get<double>(), std::sqrt(19912.75 / 3));
    EXPECT_EQ(small["columns"][1]["name"], "Cpi");
}

TEST_F(CliReturns, FilesThatCannotBeUsedExitTwoWithTheReadersMessage) {
    struct Case {
        const char* why;
        std::string text;
        bool write;  // false: no file at all
        std::string message;
    };
    const Case cases[] = {
        {"no such file", "", false, "Returns file error: r.csv: " + std::string(std::strerror(ENOENT))},
        {"empty", "", true,
         "Returns file error: r.csv, line 1: the file is empty; it needs a header line 'year,<name>,...' and a line "
         "per year"},
        {"repeated year", "year,a\n2000,1\n2000,1\n", true,
         "Returns file error: r.csv, line 3: the year 2000 is repeated"},
        {"not a number", "year,a,b\n2000,1,2\n2001,3,abc\n", true,
         "Returns file error: r.csv, line 3: 'abc' is not a number (column b)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove("r.csv");
        if (c.write) write_file("r.csv", c.text);
        for (const char* json : {"", "--json"}) {
            std::vector<std::string> args = {"returns", "r.csv"};
            if (*json) args.push_back(json);
            const CliResult r = cli(args);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.message + "\n");
        }
    }
}

TEST_F(CliReturns, ABareNameIsLookedForInTheDataFolders) {
    // Not in the current folder: the shipped file.
    const CliResult shipped = cli({"returns", "us-returns.csv", "--json"});
    ASSERT_EQ(shipped.status, 0) << shipped.err;
    const nlohmann::json doc = nlohmann::json::parse(shipped.out);
    EXPECT_EQ(doc["years"], 97);
    const fs::path found = doc["file"].get<std::string>();
    EXPECT_EQ(found.filename(), "us-returns.csv");
    EXPECT_TRUE(found.has_parent_path()) << found;

    // A file of that name in the current folder comes first.
    write_file("us-returns.csv", kSmallFile);
    const CliResult local = cli({"returns", "us-returns.csv", "--json"});
    ASSERT_EQ(local.status, 0) << local.err;
    const nlohmann::json mine = nlohmann::json::parse(local.out);
    EXPECT_EQ(mine["file"], "us-returns.csv");
    EXPECT_EQ(mine["years"], 4);

    // A name with a folder in it is looked for there only.
    const CliResult sub = cli({"returns", native(fs::path("sub") / "us-returns.csv")});
    EXPECT_EQ(sub.status, 2);
    EXPECT_EQ(sub.err, "Returns file error: " + native(fs::path("sub") / "us-returns.csv") + ": " +
                           std::strerror(ENOENT) + "\n");
}

TEST_F(CliReturns, ArgumentsOfReturns) {
    struct Case {
        std::vector<std::string> args;
        const char* message;  // "" when the arguments are good
    };
    const Case cases[] = {
        {{"returns"}, "'returns' needs FILE"},
        {{"returns", "a.csv", "b.csv"}, "unexpected argument 'b.csv'"},
        {{"returns", "a.csv", "--force"}, "--force is not an option of 'returns'"},
        {{"returns", "a.csv", "--repeat", "2"}, "--repeat is not an option of 'returns'"},
        {{"returns", "a.csv", "--json=1"}, "option --json takes no value"},
        {{"returns", "--json", "--", "-odd.csv"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        CliOptions o;
        EXPECT_EQ(parse_args(c.args, o), c.message);
        if (*c.message == '\0') {
            EXPECT_EQ(o.command, CliCommand::returns);
            EXPECT_EQ(o.plan, "-odd.csv");
            EXPECT_TRUE(o.json);
        }
    }
    // A usage error says what is wrong and where the usage is, in two lines.
    const CliResult r = cli({"returns"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("kestrovanda-cli: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nTry 'kestrovanda-cli --help' for the usage.\n"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
}

}  // namespace
