// cli_lines_test.cpp: kestrovanda-cli's lines, key names and argument parsing,
// in process.
#include "cli_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli_args.h"
#include "cli_support.h"
#include "params.h"

namespace {

TEST(CliLines, ModeLineAsTheMainWindowShowsIt) {
    struct Case {
        int mode;
        uint32_t successes, num_sims;
        const char* line;
    };
    const Case cases[] = {
        {0, 450, 500, "Mode 0:   450 of   500 successes for  90% success rate.\n"},
        {1, 7, 7, "Mode 1:     7 of     7 successes for 100% success rate.\n"},
        {2, 123456, 200000, "Mode 2: 123456 of 200000 successes for  61% success rate.\n"},
        {2, 3000000000u, 4000000000u, "Mode 2: 3000000000 of 4000000000 successes for  75% success rate.\n"},
        {0, 399, 500, "Mode 0:   399 of   500 successes for  79% success rate.\n"},  // truncated
        // 50 000 000 * 100 does not fit 32 bits: a 32-bit product would give 11.
        {1, 50000000, 60000000, "Mode 1: 50000000 of 60000000 successes for  83% success rate.\n"},
        {2, 0, 0, "Mode 2:     0 of     0 successes for   0% success rate.\n"},  // no trials: no division
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(mode_line(c.mode, c.successes, c.num_sims), c.line);
    }
}

TEST(CliLines, CellLine) {
    BatchCell cell{};
    std::strcpy(cell.label, "Retire in 2031, Age 66, CPI  3.00%, +SSI");
    cell.success_rate[0] = 97;
    cell.success_rate[1] = 99;
    cell.success_rate[2] = 100;
    EXPECT_EQ(cell_line(12, cell), "12 Retire in 2031, Age 66, CPI  3.00%, +SSI  97  99 100\n");
    // A label that fills its field without a terminating NUL is cut at the field.
    std::memset(cell.label, 'x', sizeof cell.label);
    cell.success_rate[0] = cell.success_rate[1] = cell.success_rate[2] = 5;
    EXPECT_EQ(cell_line(0, cell), "0 " + std::string(sizeof cell.label, 'x') + "   5   5   5\n");
}

// Every key the reader can flag is named by the flag the reader sets for it.
class CliKeys : public TempDirTest {};

TEST_F(CliKeys, FlaggedKeysNameWhatTheReaderFlagged) {
    struct Case {
        const char* key;
        const char* bad;
    };
    std::vector<Case> cases;
    for (int k = 1; k < NPERROR; ++k) {
        const std::string key = perror_key(k);
        if (key.find("_name") != std::string::npos || key == "SummaryFile" || key == "HistogramFile") continue;
        const bool flag =
            key == "soc_sec_use" || key == "logs" || key == "detail_summary" || key == "histogram" || key == "debug";
        cases.push_back({perror_key(k), flag ? "maybe" : "4x"});
    }
    for (int k = 1; k < NBERROR; ++k) cases.push_back({berror_key(k), k <= 6 ? "4x" : "maybe"});
    ASSERT_EQ(cases.size(), 40u);
    const fs::path file = dir_ / "flagged.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        write_file(file, std::string("[Zelvaron]\n") + c.key + " = " + c.bad + "\n");
        init_params();
        ASSERT_EQ(read_params(file.string().c_str(), 1), 100);
        EXPECT_EQ(flagged_keys(), std::vector<std::string>{c.key});
    }
}

TEST(CliArgs, GoodCommandLines) {
    CliOptions o;
    ASSERT_EQ(parse_args({"run", "p.ini"}, o), "");
    EXPECT_EQ(o.command, CliCommand::run);
    EXPECT_EQ(o.plan, "p.ini");
    EXPECT_EQ(o.repeat, 1u);
    EXPECT_FALSE(o.save_reports || o.force || o.summary_file || o.histogram_file || o.detail || o.histogram);

    ASSERT_EQ(parse_args({"run", "--repeat=25", "--save", "p.ini", "--summary", "s.txt", "--histogram-file=h.csv",
                          "--no-detail", "--histogram", "--force"},
                         o),
              "");
    EXPECT_EQ(o.plan, "p.ini");
    EXPECT_EQ(o.repeat, 25u);
    EXPECT_TRUE(o.save_reports && o.force);
    EXPECT_EQ(o.summary_file.value_or("?"), "s.txt");
    EXPECT_EQ(o.histogram_file.value_or("?"), "h.csv");
    EXPECT_EQ(o.detail, std::optional<bool>(false));
    EXPECT_EQ(o.histogram, std::optional<bool>(true));

    ASSERT_EQ(parse_args({"run", "p.ini", "--save", "--detail", "--no-detail", "--repeat", "4294967295"}, o), "");
    EXPECT_EQ(o.detail, std::optional<bool>(false));  // the last of two opposites counts
    EXPECT_EQ(o.repeat, 4294967295u);

    ASSERT_EQ(parse_args({"batch", "--", "--odd name.ini"}, o), "");
    EXPECT_EQ(o.command, CliCommand::batch);
    EXPECT_EQ(o.plan, "--odd name.ini");

    ASSERT_EQ(parse_args({"save", "a.ini", "b.ini", "--force"}, o), "");
    EXPECT_EQ(o.command, CliCommand::save);
    EXPECT_EQ(o.plan, "a.ini");
    EXPECT_EQ(o.out, "b.ini");

    ASSERT_EQ(parse_args({"new", "-"}, o), "");  // a lone dash is a name
    EXPECT_EQ(o.command, CliCommand::new_plan);
    EXPECT_EQ(o.plan, "-");

    ASSERT_EQ(parse_args({"run", "--save", "--summary", std::string(259, 's'), "p"}, o), "");
    EXPECT_EQ(o.summary_file->size(), 259u);

    // The word after an option that takes a value is its value, even "--" or a dash.
    ASSERT_EQ(parse_args({"run", "p.ini", "--save", "--summary", "--", "--histogram-file", "-h.csv"}, o), "");
    EXPECT_EQ(o.summary_file.value_or("?"), "--");
    EXPECT_EQ(o.histogram_file.value_or("?"), "-h.csv");
    EXPECT_EQ(o.plan, "p.ini");

    // A value option given twice keeps the last; "--summary=" is an empty name.
    ASSERT_EQ(parse_args({"run", "p.ini", "--repeat", "3", "--repeat=5", "--save", "--summary=", "--force"}, o), "");
    EXPECT_EQ(o.repeat, 5u);
    EXPECT_EQ(o.summary_file.value_or("?"), "");
    EXPECT_TRUE(o.force);

    // After "--" every word is a name, a second "--" too.
    ASSERT_EQ(parse_args({"save", "--", "--force", "--"}, o), "");
    EXPECT_EQ(o.plan, "--force");
    EXPECT_EQ(o.out, "--");
    EXPECT_FALSE(o.force);
}

TEST(CliArgs, BadCommandLines) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{"run", "p.ini", "--repeat="}, "--repeat needs a whole number from 1 to 4294967295, not ''"},
        {{"run", "p.ini", "--repeat", "--save"}, "--repeat needs a whole number from 1 to 4294967295, not '--save'"},
        {{"run", "p.ini", "--summary"}, "option --summary needs a value"},
        {{"run", "p.ini", "--force=true"}, "option --force takes no value"},
        {{"run", "p.ini", "--save=1"}, "option --save takes no value"},
        {{"run", "p.ini", "--no-detail=0"}, "option --no-detail takes no value"},
        {{"run", "-3"}, "unknown option '-3'"},
        {{"run", "p.ini", "-x"}, "unknown option '-x'"},
        {{"run", "p.ini", "--Save"}, "unknown option '--Save'"},
        {{"run", "p.ini", "--", "--save"}, "unexpected argument '--save'"},
        {{"batch", "p.ini", "--repeat=2"}, "--repeat is not an option of 'batch'"},
        {{"save", "a", "b", "--detail"}, "--detail is not an option of 'save'"},
        {{"--save", "run", "p.ini"}, "unknown command '--save'"},
        {{"run", "--version"}, "unknown option '--version'"},
        {{"run", ""}, "an empty file name"},
        {{"run", "p.ini", "--save", "--histogram-file", std::string(260, 'h')},
         "the file name of --histogram-file is longer than 259 characters"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a.substr(0, 20) + " ";
        SCOPED_TRACE(shown);
        CliOptions o;
        EXPECT_EQ(parse_args(c.args, o), c.error);
    }
}

}  // namespace
