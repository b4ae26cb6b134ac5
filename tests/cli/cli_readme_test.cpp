// cli_readme_test.cpp: what the README shows kestrovanda-cli printing and
// writing for the sample plans, run as a user would run it. Each expectation
// in tests/data/readme is the README's text (its example path included), and
// the README must still show it: a change of output on purpose changes both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"

namespace {

class CliReadme : public CliTest {};

// The path the README shows for the sample plans' folder.
const std::string README_FOLDER = "/home/me/kestrovanda/examples/";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The first `n` lines of `text`.
std::string head(const std::string& text, int n) {
    size_t end = 0;
    for (int i = 0; i < n && end != std::string::npos; ++i) end = text.find('\n', end == 0 ? 0 : end + 1);
    return end == std::string::npos ? text : text.substr(0, end + 1);
}

// The line of `text` that begins with `prefix`, with its newline; "" when none.
std::string line_starting(const std::string& text, const std::string& prefix) {
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        if (line.compare(0, prefix.size(), prefix) == 0) return line;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return "";
}

TEST_F(CliReadme, ExampleOutputsAsShown) {
    struct Case {
        const char* what;
        std::vector<std::string> args;  // after the command name; the plan is couple-62.ini beside the other examples
        const char* expected;           // in tests/data/readme
        const char* output;             // "" for standard output, else the file compared
        int lines;                      // compare only the first lines (head -n), 0: whole
        const char* shown;              // the README shows the whole expectation (""), or its line beginning so
    };
    const Case cases[] = {
        {"a run", {"run", "couple-62.ini"}, "run-couple-62.txt", "", 0, ""},
        {"the per-year table's head",
         {"run", "couple-62.ini", "--years", "years.csv"},
         "years-head-couple-62.csv",
         "years.csv",
         3,
         ""},
        {"the solve lines", {"solve", "couple-62.ini", "--for", "spending"}, "solve-spending-couple-62.txt", "", 0, ""},
        {"the solve document",
         {"solve", "couple-62.ini", "--for", "stash", "--target", "95", "--mode", "2", "--json"},
         "solve-stash-json-couple-62.txt",
         "",
         0,
         ""},
        {"the batch", {"batch", "couple-62.ini"}, "batch-couple-62.txt", "", 0, "10 Retire"},
        {"a run with values set",
         {"run", "couple-62.ini", "--set", "start_amount=1400000", "--set", "soc_sec_age_start=70", "--set",
          "soc_sec_amt=52000"},
         "set-couple-62.txt",
         "",
         0,
         ""},
        {"the sweep's table",
         {"sweep", "couple-62.ini", "--over", "start_amount=800000:1600000:200000", "--over",
          "cat3_expense_amount_max=8000:24000:4000", "--csv", "what-if.csv"},
         "sweep-couple-62.txt",
         "",
         0,
         ""},
        {"the sweep's CSV head",
         {"sweep", "couple-62.ini", "--over", "start_amount=800000:1600000:200000", "--over",
          "cat3_expense_amount_max=8000:24000:4000", "--csv", "what-if.csv"},
         "sweep-head-couple-62.csv",
         "what-if.csv",
         3,
         ""},
        {"a plan with cash flows", {"run", "couple-two-incomes.ini"}, "run-couple-two-incomes.txt", "", 0, ""},
        {"a flow's amount set",
         {"run", "couple-two-incomes.ini", "--set", "flow3_amount=-30000"},
         "set-flow-couple-two-incomes.txt",
         "",
         0,
         ""},
        {"a plan with every strategy", {"run", "couple-strategies.ini"}, "run-couple-strategies.txt", "", 0, ""},
        {"a batch with strategy modes",
         {"batch", "couple-strategies.ini"},
         "batch-couple-strategies.txt",
         "",
         0,
         "2 Retire"},
        {"a solve of one strategy mode",
         {"solve", "couple-strategies.ini", "--for", "stash", "--mode", "3"},
         "solve-stash-mode3-couple-strategies.txt",
         "",
         0,
         "Mode 3 (guardrails)"},
        {"a sweep over a flow's first age",
         {"sweep", "couple-two-incomes.ini", "--over", "flow1_from_age=62:70:1"},
         "sweep-flow-couple-two-incomes.txt",
         "",
         0,
         ""},
    };
    const std::string readme = read_text(KV_README);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(plans());
        for (const char* name :
             {"couple-62.ini", "lean-60.ini", "widow-70.ini", "couple-two-incomes.ini", "couple-strategies.ini"})
            put_cli_plan(name, read_file(fs::path(KV_EXAMPLES) / name));
        const std::string want = read_text(fs::path(KV_README_DATA) / c.expected);
        ASSERT_NE(want, "");
        // The README still shows it.
        const std::string shown = c.shown[0] == '\0' ? want : line_starting(want, c.shown);
        ASSERT_NE(shown, "");
        EXPECT_NE(readme.find(shown), std::string::npos) << "the README no longer shows:\n" << shown;
        // The program, run in the plans' folder as the README runs it.
        std::vector<std::string> args = c.args;
        args[1] = native(plans() / args[1]);
        CliResult r;
        {
            InFolder in(plans());
            r = cli(args);
        }
        EXPECT_EQ(r.status, 0) << r.err;
        std::string got = c.output[0] == '\0' ? r.out : read_text(plans() / c.output);
        if (c.lines > 0) got = head(got, c.lines);
        // The README's path of the sample plans' folder stands for this one.
        EXPECT_EQ(got, replaced(want, README_FOLDER, native(plans()) + std::string(1, fs::path::preferred_separator)));
    }
}

}  // namespace
