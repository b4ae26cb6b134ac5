// params_lines_test.cpp: hand-edited plans through reading, warnings and
// saving: unknown keys are named, comments and unknown lines are kept, values
// in error are saved as written, and amounts the program cannot show are
// flagged.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "crt.h"
#include "params.h"
#include "test_support.h"

namespace {

// The default plan in the program's own layout.
std::string default_plan(const std::filesystem::path& dir) {
    // The plan, its kept lines and its error flags are process-wide, so all of them are put back
    // here. A line or flag left by an earlier test would otherwise be saved too, and the text
    // would not be the plain default.
    init_params();
    plan_forget_lines();
    std::memset(Perror, 0, sizeof Perror);
    std::memset(Berror, 0, sizeof Berror);
    const std::filesystem::path p = dir / "default.ini";
    // EXPECT rather than ASSERT, because ASSERT can be used only in functions that return void.
    EXPECT_EQ(save_params(p.string().c_str()), 0);
    return read_text(p);
}

// `text` with `line` put in before the line that starts with `before` ("" at
// the end).
std::string insert_before(const std::string& text, const std::string& before, const std::string& line) {
    if (before.empty()) return text + line;
    // The newline in front ties the match to the start of a line, and `at + 1` cuts just behind
    // it, so `line` must bring its own newline. If nothing matches, the failure is recorded but
    // the code goes on: npos + 1 wraps to 0 and `line` lands in front of the whole text.
    const size_t at = text.find("\n" + before);
    EXPECT_NE(at, std::string::npos) << before;
    return text.substr(0, at + 1) + line + text.substr(at + 1);
}

// `text` with the line of `key` replaced by `line`.
std::string replace_line(const std::string& text, const std::string& key, const std::string& line) {
    // The space after the key keeps a short key from matching a longer one: "cat3_expense_amount "
    // does not match the line of cat3_expense_amount_min. It works because a saved key is padded
    // with spaces before its equals sign.
    const size_t at = text.find("\n" + key + " ");
    EXPECT_NE(at, std::string::npos) << key;
    // The old line's newline stays in the text, so unlike in insert_before `line` is passed
    // without one. The line replaced must end in a newline, since substr throws when given npos.
    const size_t end = text.find('\n', at + 1);
    return text.substr(0, at + 1) + line + text.substr(end);
}

// The line number of the first line of `text` that starts with `start`.
int line_of(const std::string& text, const std::string& start) {
    // Lines count from 1, as in the warnings, which leaves 0 free to mean that no line matched.
    int n = 1;
    for (size_t at = 0; at < text.size(); ++n) {
        // Near the end of the text compare takes just the characters that are left, so a long
        // `start` is unequal there and nothing is read past the end.
        if (text.compare(at, start.size(), start) == 0) return n;
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return 0;
}

// Fixture for tests that take a plan through a full read and save. The flags, reasons and warnings
// of the reading stay in the process-wide state, where a test checks them before it reads again.
class PlanLinesTest : public TempDirTest {
protected:
    // Reads `text` as plan.ini, then saves it as saved.ini and returns what
    // was saved; `code` is the reading's result.
    std::string read_and_save(const std::string& text, int* code) {
        write_file(dir_ / "plan.ini", text);
        // Keys that `text` does not give must have their default, not the value the previous case
        // left behind.
        init_params();
        *code = read_params((dir_ / "plan.ini").string().c_str(), 1);
        const std::filesystem::path out = dir_ / "saved.ini";
        // Saving has to succeed for a plan in error too: the callers also pass plans whose reading
        // gives 100 or 101.
        EXPECT_EQ(save_params(out.string().c_str()), 0);
        return read_text(out);
    }
};

// Two kinds of trouble are kept apart here. A line the program does not use gives a warning and
// result 0, and is mostly gathered below a title at the end of the saved file. A value in error
// gives 100 and no warning, and stays with its own key.
TEST_F(PlanLinesTest, HandEditedPlansAreNamedKeptAndSavedAsWritten) {
    const std::string base = default_plan(dir_);
    const std::string title = std::string(PLAN_KEPT_TITLE) + "\n";
    struct Case {
        const char* why;
        std::string plan;                   // the file as the user wrote it
        int code;                           // read_params' result
        std::vector<std::string> warnings;  // with "plan.ini, line N: "
        std::string saved;                  // what Save writes
    };
    // The correct start_amount line is still in the plan, so the misspelt one changes no value and
    // the saved file is the default plan with that line added.
    const std::string misspelt = insert_before(base, "start_year", "start_amout = 1200000\n");
    // Comments at the top, in the middle and at the end all move below the title, in the order of
    // the file. Even the one above the section line moves, unlike a key found there.
    const std::string commented = "# Our plan, written by hand\n" +
                                  insert_before(base, "num_sims", "# ask about the pension\n") +
                                  "colour = blue\n# the end\n";
    // The two lines of start_age differ in their spacing. The search for "start_age = 60" passes
    // by the padded line of the default plan and finds the added one, while "start_age " finds the
    // padded one first.
    const std::string repeated = base + "start_age = 60\n";
    // The header is kept along with its key. Without it the key would fall into the plan's own
    // section at the next reading and count as a repeat.
    const std::string other_section = base + "[Notes]\nstart_amount = 5\n";
    const std::string before_section = insert_before(base, "[Zelvaron]", "return_model = history\n");
    // This comment has 5001 characters with its '#'. The first 4000 are kept, the '#' and 3999 of
    // the x's, and at that length it is no longer cut when the saved file is read again.
    const std::string long_comment = base + "#" + std::string(5000, 'x') + "\n";
    // For a value in error just the text of the value is kept as written; the key is laid out
    // anew, padded to 24 characters. A default plan has no return_model line, so the one in error
    // also brings the separator line that goes before the returns keys.
    const Case cases[] = {
        {"a plan with nothing of the kind is written as always", base, 0, {}, base},
        {"a misspelt key is named with the key it probably means",
         misspelt,
         0,
         {"plan.ini, line " + std::to_string(line_of(misspelt, "start_amout")) +
          ": unknown key 'start_amout' (did you mean start_amount?)"},
         base + title + "start_amout = 1200000\n"},
        {"comments and an unknown key are kept in their order",
         commented,
         0,
         {"plan.ini, line " + std::to_string(line_of(commented, "colour")) + ": unknown key 'colour'"},
         base + title + "# Our plan, written by hand\n# ask about the pension\ncolour = blue\n# the end\n"},
        {"a key given twice: the first is read, the second named and kept as a comment",
         repeated,
         0,
         {"plan.ini, line " + std::to_string(line_of(repeated, "start_age = 60")) + ": key 'start_age' repeats line " +
          std::to_string(line_of(repeated, "start_age ")) + "; only the first is read"},
         base + title + "# start_age = 60\n"},
        {"a key of another section stays in its section",
         other_section,
         0,
         {"plan.ini, line " + std::to_string(line_of(other_section, "start_amount = 5")) +
          ": key 'start_amount' is in section [Notes], not [Zelvaron]; it is not read"},
         base + title + "[Notes]\nstart_amount = 5\n"},
        {"a key before the section line stays before it",
         before_section,
         0,
         {"plan.ini, line 4: key 'return_model' comes before the [Zelvaron] line; it is not read"},
         before_section},
        {"a comment too long to keep whole is named",
         long_comment,
         0,
         {"plan.ini, line " + std::to_string(line_of(long_comment, "#xxx")) +
          ": a comment longer than 4000 "
          "characters; only its start is kept"},
         base + title + "#" + std::string(3999, 'x') + "\n"},
        {"a value read only in part is saved as written",
         replace_line(base, "start_amount", "start_amount = 1.200.000"),
         100,
         {},
         replace_line(base, "start_amount", "start_amount            = 1.200.000")},
        {"an amount over the limit is saved as written",
         replace_line(base, "soc_sec_amt", "soc_sec_amt = 100000000000000"),
         100,
         {},
         replace_line(base, "soc_sec_amt", "soc_sec_amt             = 100000000000000")},
        {"a switch in error is saved as written",
         replace_line(base, "logs", "logs = maybe"),
         100,
         {},
         replace_line(base, "logs", "logs                    = maybe")},
        {"a model in error is saved as written, not dropped",
         base + "return_model = histroy\n",
         100,
         {},
         base + "#============================================\nreturn_model            = histroy\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        int code = -1;
        const std::string saved = read_and_save(c.plan, &code);
        EXPECT_EQ(code, c.code);
        // This must come before the second reading below, which replaces the warnings with those
        // of the saved file, where the lines have other numbers.
        EXPECT_EQ(plan_warnings("plan.ini"), c.warnings);
        EXPECT_EQ(saved, c.saved);
        // Saving what was saved gives the same file: nothing piles up.
        int again = -1;
        // The title must be recognised when read back. Taken for one more comment to keep, it
        // would be written a second time under a new title.
        EXPECT_EQ(read_and_save(saved, &again), saved);
        // A value in error is still in error after saving, so a plan that gave 100 gives 100
        // again; it is not quietly mended.
        EXPECT_EQ(again, c.code);
    }
}

// Letter case does not count, and swapping two neighbours is one edit: strat_ag needs a swap and
// an added e, which makes two. Counted as two edits, the swap would bring it to three and no key
// would be offered.
TEST_F(PlanLinesTest, AnUnknownKeyIsOfferedTheKnownKeyWithinTwoEdits) {
    const std::string base = default_plan(dir_);
    struct Case {
        const char* key;
        const char* meant;  // "" none
    };
    // The nearest key wins before the order does: returns_mx2 is one edit from returns_mix2 but
    // two from returns_mix1. Order decides between equals, as for batch_stash9, which is one edit
    // from Batch_Stash0 and from Batch_Stash3 alike.
    const Case cases[] = {
        {"start_amout", "start_amount"},    // a letter left out
        {"START_AMOUNTS", "start_amount"},  // one too many, in capitals
        {"satrt_age", "start_age"},         // two letters swapped
        {"strat_ag", "start_age"},          // swapped and one left out: two edits
        {"num_simms", "num_sims"},          //
        {"returns_mx2", "returns_mix2"},    // a key of the returns
        {"batch_stash9", "Batch_Stash0"},   // as the program spells it
        {"strt_ag", "start_age"},           // two left out
        {"srt_ag", ""},                     // three: too far to guess
        {"comments", ""},                   //
        {"usealtcpi", "UseAltCPI1"},        // the first of equals wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        int code = -1;
        read_and_save(base + c.key + " = 1\n", &code);
        // line_of does heed letter case, so "usealtcpi" passes by the UseAltCPI1 line of the
        // default plan and finds the line added at the end.
        const std::string line = std::to_string(line_of(base + c.key, c.key));
        const std::string want = "p, line " + line + ": unknown key '" + c.key + "'" +
                                 (c.meant[0] ? std::string(" (did you mean ") + c.meant + "?)" : "");
        // Comparing the whole list also shows that the added line causes no second warning.
        EXPECT_EQ(plan_warnings("p"), std::vector<std::string>{want});
    }
}

TEST_F(PlanLinesTest, ValuesInErrorSayWhy) {
    const std::string base = default_plan(dir_);
    // The sign of `flag` picks the array: -4 stands for Berror[4].
    struct Case {
        const char* key;
        const char* value;
        int flag;  // Perror flag, or -k for Berror flag k
        const char* reason;
    };
    const Case cases[] = {
        {"start_amount", "1.5M", 1, "'1.5M' is not a number: only its start reads, as 1.5"},
        {"start_amount", "3000000000", 1, "'3000000000' is more than the largest amount, $2,147,483,647"},
        {"soc_sec_amt", "-3", 26, "'-3' is negative, which this value cannot be"},
        {"num_sims", "99999999999", 29, "'99999999999' is too large"},
        {"num_sims", "lots", 29, "'lots' is not a number"},
        {"Batch_Stash3", "5000000000", -4, "'5000000000' is more than the largest amount, $2,147,483,647"},
        {"UseAltCPI2", "sometimes", -8, "'sometimes' is not Y or N"},
        {"end_age", "60", 4, "the ending age (60) is below the retirement age (65)"},
        {"returns_block", "60", 41, "'60' is not a block length from 1 to 50 years"},
        {"returns_mix2", "stocks:60", 39, "the weights do not sum to 100"},
        {"return_model", "bootstrap", 37, "the bootstrap model needs a returns file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        int code = -1;
        // A default plan is saved without the returns keys, so they are added here to give
        // replace_line a line to replace. Their values are the defaults and raise no flag
        // themselves, which leaves the replaced value as the one error.
        read_and_save(replace_line(base + "returns_block = 1\nreturns_mix2 = \nreturn_model = uniform\n", c.key,
                                   std::string(c.key) + " = " + c.value),
                      &code);
        EXPECT_EQ(code, 100);
        if (c.flag > 0) {
            EXPECT_TRUE(Perror[c.flag]);
            EXPECT_EQ(param_flag_reason(c.flag), c.reason);
        } else {
            EXPECT_TRUE(Berror[-c.flag]);
            EXPECT_EQ(batch_flag_reason(-c.flag), c.reason);
        }
    }
    // A least amount above the full one names both.
    int code = -1;
    // The full amount is 0 by default, so a least amount of 500 is already above it. The fault
    // lies between two values, so both flags are set with the same reason.
    read_and_save(replace_line(base, "cat3_expense_amount_min", "cat3_expense_amount_min = 500"), &code);
    EXPECT_EQ(code, 101);
    EXPECT_EQ(param_flag_reason(22), "the least amount ($500) is above the full amount ($0)");
    EXPECT_EQ(param_flag_reason(23), param_flag_reason(22));
}

TEST_F(PlanLinesTest, AmountsUpToTheLimitAreFine) {
    const std::string base = default_plan(dir_);
    // 2147483600 reads as 2147483520, the largest float below 2^31; the
    // next, 2^31 (what 2147483647 reads as), cannot be shown.
    for (const char* v : {"2147483600", "0"}) {
        SCOPED_TRACE(v);
        int code = -1;
        read_and_save(replace_line(base, "start_amount", std::string("start_amount = ") + v), &code);
        EXPECT_EQ(code, 0);
    }
    int code = -1;
    // Floats just below 2^31 are 128 apart, so this value has no float of its own and rounds up to
    // 2^31.
    read_and_save(replace_line(base, "start_amount", "start_amount = 2147483647"), &code);
    EXPECT_EQ(code, 100);
    EXPECT_TRUE(Perror[1]);
}

// A failed reading must leave the open plan as it was, both its values and its kept lines. Result
// 1 is a file that is not there, 2 a line without an equals sign.
TEST_F(PlanLinesTest, AFileThatCannotBeReadKeepsTheLinesOfThePlanOpen) {
    const std::string base = default_plan(dir_);
    int code = -1;
    const std::string saved = read_and_save(base + "# keep me\n", &code);
    EXPECT_EQ(read_params((dir_ / "missing.ini").string().c_str(), 1), 1);
    write_file(dir_ / "broken.ini", "no equals sign here\n");
    EXPECT_EQ(read_params((dir_ / "broken.ini").string().c_str(), 1), 2);
    ASSERT_EQ(save_params((dir_ / "again.ini").string().c_str()), 0);
    EXPECT_EQ(read_text(dir_ / "again.ini"), saved);
    // A new plan keeps nothing of the last one.
    plan_forget_lines();
    init_params();
    std::memset(Perror, 0, sizeof Perror);
    ASSERT_EQ(save_params((dir_ / "new.ini").string().c_str()), 0);
    EXPECT_EQ(read_text(dir_ / "new.ini"), base);
    EXPECT_TRUE(plan_warnings("x").empty());
}

TEST_F(PlanLinesTest, SetValuesAreCheckedAsFileLines) {
    const std::string base = default_plan(dir_);
    int code = -1;
    read_and_save(base, &code);
    ASSERT_EQ(code, 0);
    // set_param gives the same results and reasons as reading a file. The 12 that could be read is
    // not what gets saved: the file below holds "12x".
    EXPECT_EQ(set_param("start_amount", "12x"), 100);
    EXPECT_EQ(param_flag_reason(1), "'12x' is not a number: only its start reads, as 12");
    ASSERT_EQ(save_params((dir_ / "set.ini").string().c_str()), 0);
    EXPECT_EQ(read_text(dir_ / "set.ini"), replace_line(base, "start_amount", "start_amount            = 12x"));
    EXPECT_EQ(set_param("start_amount", "3000000000"), 100);
    // A good value must take back both the flag and its reason, here the one left by the
    // 3000000000 just before.
    EXPECT_EQ(set_param("start_amount", "250000"), 0);
    EXPECT_EQ(param_flag_reason(1), "");
}

}  // namespace
