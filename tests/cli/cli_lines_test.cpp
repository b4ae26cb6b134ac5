// cli_lines_test.cpp: kestrovanda-cli's lines, key names and argument parsing,
// in process.
#include "cli_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cli_args.h"
#include "cli_support.h"
#include "params.h"

namespace {

// Counts are right-aligned in at least 5 places and the rate in 3. A count of six digits or more
// widens the line and is not cut. 123456 of 200000 is 61.7 % and shows as 61.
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
    // The expected line doubles as the trace, so a failure names its case without an index.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(mode_line(c.mode, c.successes, c.num_sims), c.line);
    }
}

// The cell number comes first without padding, then the label, then three rates, each after a
// space and right-aligned in 3 places.
TEST(CliLines, CellLine) {
    BatchCell cell{};
    // 40 characters and the NUL, so the label field needs at least 41 bytes for this copy.
    std::strcpy(cell.label, "Retire in 2031, Age 66, CPI  3.00%, +SSI");
    cell.success_rate[0] = 97;
    cell.success_rate[1] = 99;
    cell.success_rate[2] = 100;
    EXPECT_EQ(cell_line(12, cell), "12 Retire in 2031, Age 66, CPI  3.00%, +SSI  97  99 100\n");
    // A label that fills its field without a terminating NUL is cut at the field.
    std::memset(cell.label, 'x', sizeof cell.label);
    // One digit in each column shows the padding, and that the rates follow directly on a label
    // that was cut.
    cell.success_rate[0] = cell.success_rate[1] = cell.success_rate[2] = 5;
    EXPECT_EQ(cell_line(0, cell), "0 " + std::string(sizeof cell.label, 'x') + "   5   5   5\n");
}

// Every key the reader can flag is named by the flag the reader sets for it.
class CliKeys : public TempDirTest {};

// Works in two steps: build a table of each key with a value the reader must refuse, then read one
// file per key and expect exactly that key back. The keys come from the program's own tables, so a
// new one joins the test by itself, and the count below must be raised with it.
TEST_F(CliKeys, FlaggedKeysNameWhatTheReaderFlagged) {
    struct Case {
        const char* key;
        const char* bad;
    };
    std::vector<Case> cases;
    // Starts at 1 in both tables; index 0 is not used as a key.
    for (int k = 1; k < NPERROR; ++k) {
        const std::string key = perror_key(k);
        // Names are free text, for which the bad values below would be ordinary content, so they
        // are left out. The count further down allows for them.
        if (key.find("_name") != std::string::npos || key == "SummaryFile" || key == "HistogramFile") continue;
        // Keys that take a yes or no get a word that is neither. The others get a number with a
        // letter after it.
        const bool flag =
            key == "soc_sec_use" || key == "logs" || key == "detail_summary" || key == "histogram" || key == "debug";
        // A cash flow's first age of 4 would put its last age (0) below it, flagged too.
        const bool first_age = key.size() > 9 && key.compare(key.size() - 9, 9, "_from_age") == 0;
        // Stores the pointer from perror_key() and not key.c_str(), since `key` ends with this
        // turn of the loop while the cases are used after it. The yes-or-no test comes first, then
        // the first age, then any other number.
        cases.push_back({perror_key(k), flag ? "maybe" : first_age ? "0x" : "4x"});
    }
    // Of the batch keys, 1 to 6 take numbers and the rest yes or no. A batch key inserted among
    // the first six would need this limit moved.
    for (int k = 1; k < NBERROR; ++k) cases.push_back({berror_key(k), k <= 6 ? "4x" : "maybe"});
    // 42 plan keys less their 5 names, 10 batch keys, and 4 of each cash flow (not its name).
    ASSERT_EQ(cases.size(), 47u + 4u * NFLOWS + STRATEGY_KEYS);
    const fs::path file = dir_ / "flagged.ini";
    // Each file holds one bad line and nothing else, so a second name in the result can come
    // neither from the file nor from another case, provided the state is set up anew each time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        write_file(file, std::string("[Zelvaron]\n") + c.key + " = " + c.bad + "\n");
        init_params();
        // 100 is the status of a read that flagged a key. It is asserted before the names are
        // looked at, since they mean little after a read that ended otherwise.
        ASSERT_EQ(read_params(file.string().c_str(), 1), 100);
        // The whole list is compared: a key that is missing, wrongly named or flagged in addition
        // fails the case.
        EXPECT_EQ(flagged_keys(), std::vector<std::string>{c.key});
    }
}

// The amounts step over the places where the text changes: the first comma at 1000, values beyond
// 32 bits, a sign, fractions that are dropped, and values that are not shown as digits at all and
// give ten asterisks.
TEST(CliLines, MoneyAndTargetTexts) {
    struct Case {
        double amount;
        const char* text;
    };
    const Case cases[] = {
        {0, "$0"},
        {999, "$999"},
        {1000, "$1,000"},
        {1091700, "$1,091,700"},
        {10000000000.0, "$10,000,000,000"},  // beyond 32 bits
        {-1234.9, "-$1,234"},                // truncated toward zero
        {0.99, "$0"},
        {9.2e18, "**********"},
        {std::nan(""), "**********"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(money_text(c.amount), c.text);
    }
    // Rates are held in tenths of a percent: 875 is 87.5. A zero decimal is left off, so 900 gives
    // "90%" and not "90.0%".
    EXPECT_EQ(tenths_text(900), "90%");
    EXPECT_EQ(tenths_text(875), "87.5%");
    EXPECT_EQ(tenths_text(1), "0.1%");
    EXPECT_EQ(tenths_text(1000), "100%");
}

// An answer as a solve leaves it.
SolveAnswer answer(bool reached, int64_t value, uint32_t successes, bool has_beyond, int64_t beyond,
                   uint32_t beyond_successes, bool monotone = true, double full = 0) {
    // Zeroed first, so a field without a parameter here has a defined value. The defaults stand
    // for the usual answer: rates that fall steadily, and no amount of spending.
    SolveAnswer a{};
    // Marks the mode as one the solve was asked about; modes left at false do not appear in the
    // document expected below.
    a.asked = true;
    a.reached = reached;
    a.value = value;
    a.successes = successes;
    a.has_beyond = has_beyond;
    a.beyond = beyond;
    a.beyond_successes = beyond_successes;
    a.monotone = monotone;
    a.full_spending = full;
    return a;
}

// Each case is one answer shown both ways, as a text line and as a JSON object, so the two cannot
// drift apart unnoticed.
TEST(CliLines, SolveLinesAndDocument) {
    struct Case {
        SolveFor what;
        uint32_t tenths;
        SolveAnswer a;
        const char* line;
        const char* mode_json;
    };
    // Rates are truncated to a tenth: 89991 of 100000 is 89.991 % and shows as 89.9, below the 90
    // asked for, where rounding would show 90.0. Spending values are thousandths, so 935 is factor
    // 0.935. Without a value beyond, the line says the range ends and the document has null. When
    // the target is out of reach, the line still names the value tried, but the document's "value"
    // is null. The remark on unsteady rates is in the line alone.
    const Case cases[] = {
        {SOLVE_STASH, 900, answer(true, 1091700, 90008, true, 1091600, 89991),
         "Mode 1: stash $1,091,700 gives 90008 of 100000 successes (90.0%); $1,091,600 gives 89.9%\n",
         R"({"mode":1,"value":1091700,"successes":90008,"beyond":1091600,"beyond_successes":89991})"},
        {SOLVE_STASH, 1000, answer(true, 0, 100000, false, 0, 0),
         "Mode 1: stash $0 gives 100000 of 100000 successes (100.0%); the search range ends there\n",
         R"({"mode":1,"value":0,"successes":100000,"beyond":null,"beyond_successes":null})"},
        {SOLVE_STASH, 999, answer(false, 10000000000, 99899, false, 0, 0),
         "Mode 1: 99.9% is out of reach: the largest stash tried, $10,000,000,000, gives 99899 of 100000 successes "
         "(99.8%)\n",
         R"({"mode":1,"value":null,"successes":99899,"beyond":null,"beyond_successes":null})"},
        {SOLVE_SPENDING, 875, answer(true, 935, 87501, true, 936, 87499, false, 65450.5),
         "Mode 1: spending factor 0.935 (first-year full spending $65,450) gives 87501 of 100000 successes (87.5%); "
         "0.936 gives 87.4% (the rates near it do not fall steadily)\n",
         R"({"mode":1,"value":935,"successes":87501,"beyond":936,"beyond_successes":87499})"},
        {SOLVE_SPENDING, 900, answer(true, 100000, 100000, false, 0, 0, true, 7000000),
         "Mode 1: spending factor 100.000 (first-year full spending $7,000,000) gives 100000 of 100000 successes "
         "(100.0%); the search range ends there\n",
         R"({"mode":1,"value":100000,"successes":100000,"beyond":null,"beyond_successes":null})"},
        {SOLVE_SPENDING, 900, answer(false, 0, 0, false, 0, 0),
         "Mode 1: 90% is out of reach: the least spending tried, factor 0.000 (first-year full spending $0), gives "
         "0 of 100000 successes (0.0%)\n",
         R"({"mode":1,"value":null,"successes":0,"beyond":null,"beyond_successes":null})"},
        {SOLVE_HORIZON, 1, answer(true, 93, 120, true, 94, 99),
         "Mode 1: end age 93 gives 120 of 100000 successes (0.1%); 94 gives 0.0%\n",
         R"({"mode":1,"value":93,"successes":120,"beyond":94,"beyond_successes":99})"},
        {SOLVE_HORIZON, 900, answer(false, 62, 5, false, 0, 0),
         "Mode 1: 90% is out of reach: the earliest end age, 62, gives 5 of 100000 successes (0.0%)\n",
         R"({"mode":1,"value":null,"successes":5,"beyond":null,"beyond_successes":null})"},
    };
    // Indexed by the SolveFor value itself, so the order has to follow that of the enum; a new
    // goal needs its name added at the matching place.
    const char* names[] = {"stash", "spending", "horizon"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Modes 0 and 2 stay zeroed and so not asked for. The expected document lists mode 1
        // alone, which checks that they are left out and not written as empty answers.
        SolveResult r{};
        r.what = c.what;
        r.target_tenths = c.tenths;
        r.trials = 100000;
        r.mode[1] = c.a;
        EXPECT_EQ(solve_line(1, r), c.line);
        // The document gives the target as a number in percent, with a decimal only where there is
        // one: 875 becomes 87.5 and 900 becomes 90.
        const std::string target = c.tenths % 10 ? std::to_string(c.tenths / 10) + "." + std::to_string(c.tenths % 10)
                                                 : std::to_string(c.tenths / 10);
        EXPECT_EQ(solve_json(r), std::string(R"({"for":")") + names[c.what] + R"(","target":)" + target +
                                     R"(,"trials":100000,"modes":[)" + c.mode_json + "]}\n");
    }
}

// One options object is used for all the lines, so the test also checks that parse_args() resets
// it: after a line with --force, the next ones must find it false again.
TEST(CliArgs, GoodCommandLines) {
    CliOptions o;
    ASSERT_EQ(parse_args({"run", "p.ini"}, o), "");
    EXPECT_EQ(o.command, CliCommand::run);
    EXPECT_EQ(o.plan, "p.ini");
    EXPECT_EQ(o.repeat, 1u);
    // The optional ones are false here because they are unset, which is not the same as an option
    // given as no: detail has three states, and unset leaves the choice to the plan.
    EXPECT_FALSE(o.save_reports || o.force || o.summary_file || o.histogram_file || o.detail || o.histogram);

    // Mixes both ways to give a value, "--repeat=25" and "--summary s.txt", and puts options on
    // either side of the plan's name, as their order is free.
    ASSERT_EQ(parse_args({"run", "--repeat=25", "--save", "p.ini", "--summary", "s.txt", "--histogram-file=h.csv",
                          "--no-detail", "--histogram", "--force"},
                         o),
              "");
    EXPECT_EQ(o.plan, "p.ini");
    EXPECT_EQ(o.repeat, 25u);
    EXPECT_TRUE(o.save_reports && o.force);
    EXPECT_EQ(o.summary_file.value_or("?"), "s.txt");
    EXPECT_EQ(o.histogram_file.value_or("?"), "h.csv");
    // Set and false, the result of --no-detail; an unset optional would not compare equal.
    EXPECT_EQ(o.detail, std::optional<bool>(false));
    EXPECT_EQ(o.histogram, std::optional<bool>(true));

    ASSERT_EQ(parse_args({"run", "p.ini", "--save", "--detail", "--no-detail", "--repeat", "4294967295"}, o), "");
    EXPECT_EQ(o.detail, std::optional<bool>(false));  // the last of two opposites counts
    // The largest value 32 bits hold, 2^32 - 1, is still accepted; the count must not pass through
    // a signed type on its way.
    EXPECT_EQ(o.repeat, 4294967295u);

    // A name that starts with dashes can be given after "--", which ends the options and is not
    // itself a name.
    ASSERT_EQ(parse_args({"batch", "--", "--odd name.ini"}, o), "");
    EXPECT_EQ(o.command, CliCommand::batch);
    EXPECT_EQ(o.plan, "--odd name.ini");

    // This command takes two names, and their order decides which is read and which is written.
    ASSERT_EQ(parse_args({"save", "a.ini", "b.ini", "--force"}, o), "");
    EXPECT_EQ(o.command, CliCommand::save);
    EXPECT_EQ(o.plan, "a.ini");
    EXPECT_EQ(o.out, "b.ini");

    ASSERT_EQ(parse_args({"new", "-"}, o), "");  // a lone dash is a name
    EXPECT_EQ(o.command, CliCommand::new_plan);
    EXPECT_EQ(o.plan, "-");

    // 259 characters is the longest file name accepted; the bad command lines have the case of
    // 260.
    ASSERT_EQ(parse_args({"run", "--save", "--summary", std::string(259, 's'), "p"}, o), "");
    EXPECT_EQ(o.summary_file->size(), 259u);

    // The word after an option that takes a value is its value, even "--" or a dash.
    ASSERT_EQ(parse_args({"run", "p.ini", "--save", "--summary", "--", "--histogram-file", "-h.csv"}, o), "");
    EXPECT_EQ(o.summary_file.value_or("?"), "--");
    EXPECT_EQ(o.histogram_file.value_or("?"), "-h.csv");
    // The "--" was used up as the summary's name, so it did not end the options, and the plan is
    // still the one name given.
    EXPECT_EQ(o.plan, "p.ini");

    // A value option given twice keeps the last; "--summary=" is an empty name.
    ASSERT_EQ(parse_args({"run", "p.ini", "--repeat", "3", "--repeat=5", "--save", "--summary=", "--force"}, o), "");
    EXPECT_EQ(o.repeat, 5u);
    EXPECT_EQ(o.summary_file.value_or("?"), "");
    EXPECT_TRUE(o.force);

    // Gives just what is required, so the checks after it are of the defaults: a target of 90 %,
    // held as 900 tenths, and all modes.
    ASSERT_EQ(parse_args({"solve", "p.ini", "--for", "spending"}, o), "");
    EXPECT_EQ(o.command, CliCommand::solve);
    EXPECT_EQ(o.plan, "p.ini");
    EXPECT_EQ(o.solve_for, SOLVE_SPENDING);
    EXPECT_EQ(o.target_tenths, 900u);
    EXPECT_EQ(o.solve_modes, SOLVE_ALL_MODES);
    EXPECT_FALSE(o.json || o.force);
    ASSERT_EQ(
        parse_args({"solve", "--for=horizon", "--target", "87.5", "p.ini", "--mode", "2", "--json", "--force"}, o), "");
    EXPECT_EQ(o.solve_for, SOLVE_HORIZON);
    EXPECT_EQ(o.target_tenths, 875u);
    // The modes are a set of bits and not a number: mode 2 is 1 << 2 = 4. In the same way mode 0
    // below gives 1, and mode 4 gives 16.
    EXPECT_EQ(o.solve_modes, 4u);
    EXPECT_TRUE(o.json && o.force);
    ASSERT_EQ(parse_args({"solve", "p.ini", "--for", "stash", "--target=100", "--mode=0"}, o), "");
    EXPECT_EQ(o.solve_for, SOLVE_STASH);
    EXPECT_EQ(o.target_tenths, 1000u);
    EXPECT_EQ(o.solve_modes, 1u);
    // Modes 3 and on wait for the plan, which says whether it has them.
    ASSERT_EQ(parse_args({"solve", "p.ini", "--for", "stash", "--mode", "4"}, o), "");
    EXPECT_EQ(o.solve_modes, 16u);
    // The text of the option is kept beside the bit, so that a later message can quote what was
    // typed.
    EXPECT_EQ(o.mode_text, "4");
    ASSERT_EQ(parse_args({"sweep", "p.ini", "--over", "end_age=80:90:5", "--mode", "9"}, o), "");
    // Unlike a solve, a sweep keeps the mode as a plain number: 9 stays 9 and is not turned into a
    // bit.
    EXPECT_EQ(o.sweep_mode, 9);
    EXPECT_EQ(o.mode_text, "9");

    // After "--" every word is a name, a second "--" too.
    ASSERT_EQ(parse_args({"save", "--", "--force", "--"}, o), "");
    EXPECT_EQ(o.plan, "--force");
    EXPECT_EQ(o.out, "--");
    // The word was taken as the plan's name, so it must not have set the option as well.
    EXPECT_FALSE(o.force);
}

// The messages are part of what is tested, quoted word included. Several cases have more than one
// possible complaint, and the expected text fixes which of them the user gets.
TEST(CliArgs, BadCommandLines) {
    struct Case {
        std::vector<std::string> args;
        // A std::string and not a const char*, because one case has a NUL inside its message; a C
        // string would end there and the comparison would miss the rest.
        std::string error;
    };
    // An option that needs a value takes the next word whatever it looks like, so "--repeat
    // --save" complains of the number '--save' and not of a missing value. The first word is
    // always the command, hence "unknown command '--save'". Limits are tried from the wrong side:
    // 0 and 100.5 as targets, two decimals, a percent sign, a name of 260 characters, and "01",
    // which is not accepted as 1.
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
        {{"solve", "p.ini"}, "'solve' needs --for stash, spending or horizon"},
        {{"solve", "--for", "stash"}, "'solve' needs PLAN"},
        {{"solve", "p.ini", "--for", "Stash"}, "--for needs stash, spending or horizon, not 'Stash'"},
        {{"solve", "p.ini", "--for"}, "option --for needs a value"},
        {{"solve", "p.ini", "--for", "stash", "--target", "0"},
         "--target needs a rate above 0 and at most 100, whole or with one decimal (90, 87.5), not '0'"},
        {{"solve", "p.ini", "--for", "stash", "--target", "100.5"},
         "--target needs a rate above 0 and at most 100, whole or with one decimal (90, 87.5), not '100.5'"},
        {{"solve", "p.ini", "--for", "stash", "--target", "87.25"},
         "--target needs a rate above 0 and at most 100, whole or with one decimal (90, 87.5), not '87.25'"},
        {{"solve", "p.ini", "--for", "stash", "--target", "90%"},
         "--target needs a rate above 0 and at most 100, whole or with one decimal (90, 87.5), not '90%'"},
        {{"solve", "p.ini", "--for", "stash", "--target", std::string("90\0", 3)},
         std::string("--target needs a rate above 0 and at most 100, whole or with one decimal (90, 87.5), not '90") +
             '\0' + "'"},
        // A single digit above 2 may be one of the plan's strategy modes: that
        // is known once the plan is read (the CLI's strategy tests).
        {{"solve", "p.ini", "--for", "stash", "--mode", "x"}, "--mode needs 0, 1 or 2, not 'x'"},
        {{"sweep", "p.ini", "--over", "end_age=80:90:5", "--mode", "12"}, "--mode needs 0, 1 or 2, not '12'"},
        {{"solve", "p.ini", "--for", "stash", "--mode", "01"}, "--mode needs 0, 1 or 2, not '01'"},
        {{"solve", "p.ini", "--for", "stash", "--json=1"}, "option --json takes no value"},
        {{"solve", "p.ini", "--for", "stash", "--save"}, "--save is not an option of 'solve'"},
        {{"run", "p.ini", "--for", "stash"}, "--for is not an option of 'run'"},
    };
    for (const Case& c : cases) {
        std::string shown;
        // Each word is cut to 20 characters, so the name of 260 does not flood the trace.
        for (const std::string& a : c.args) shown += a.substr(0, 20) + " ";
        SCOPED_TRACE(shown);
        // A new object for each case, so nothing a failed parse left in it reaches the next one.
        CliOptions o;
        EXPECT_EQ(parse_args(c.args, o), c.error);
    }
}

}  // namespace
