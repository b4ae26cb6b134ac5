// cli_warnings_test.cpp: every command that reads a plan names the lines it
// does not use, and the values in error with why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_json.h"
#include "cli_support.h"

namespace {

class CliWarnings : public CliTest {};

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(CliWarnings, EveryCommandNamesTheLinesItDoesNotRead) {
    // Line 1 is the section, then the small plan's keys; the misspelt key
    // comes right after them.
    const Keys keys = small_plan({{"num_sims", "40"}});
    std::string text = plan_text(keys) + "start_amout = 1200000\n# our note\nhair_colour = grey\n";
    put_cli_plan("plan.ini", text);
    const std::string misspelt_line = std::to_string(keys.size() + 2);
    const std::string unknown_line = std::to_string(keys.size() + 4);
    const std::string warnings = "Warning: plans/plan.ini, line " + misspelt_line +
                                 ": unknown key 'start_amout' (did you mean start_amount?)\n"
                                 "Warning: plans/plan.ini, line " +
                                 unknown_line + ": unknown key 'hair_colour'\n";
    const std::vector<std::vector<std::string>> commands = {
        {"run", "plans/plan.ini"},
        {"run", "plans/plan.ini", "--save"},
        {"batch", "plans/plan.ini"},
        {"solve", "plans/plan.ini", "--for", "stash"},
        {"sweep", "plans/plan.ini", "--over", "end_age=85:90:5"},
        {"save", "plans/plan.ini", "out.ini"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + (args.size() > 2 ? " " + args[2] : ""));
        const CliResult r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(holds(r.err, warnings)) << r.err;
    }
    // The saved plan keeps them, after the program's own lines.
    const std::string saved = read_text(dir_ / "out.ini");
    EXPECT_TRUE(holds(saved,
                      "\n# Kept from the file as read: comments and keys this program does not use\n"
                      "start_amout = 1200000\n# our note\nhair_colour = grey\n"))
        << saved;

    // --json carries them too, and standard output holds nothing else.
    for (const std::string& command : {"run", "batch", "sweep", "solve"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {command, "plans/plan.ini", "--json"};
        if (command == std::string("sweep")) args.insert(args.end(), {"--over", "end_age=85:90:5"});
        if (command == std::string("solve")) args.insert(args.end(), {"--for", "stash"});
        const CliResult r = cli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const Json doc = Json::parse(r.out);
        ASSERT_TRUE(doc.contains("warnings")) << r.out;
        EXPECT_EQ(doc["warnings"],
                  Json::array({"plans/plan.ini, line " + misspelt_line +
                                   ": unknown key 'start_amout' (did you mean start_amount?)",
                               "plans/plan.ini, line " + unknown_line + ": unknown key 'hair_colour'"}));
    }
    // A plan with nothing of the kind warns of nothing and its JSON is as it was.
    put_cli_plan("clean.ini", plan_text(keys));
    const CliResult clean = cli({"run", "plans/clean.ini", "--json"});
    EXPECT_FALSE(holds(clean.err, "Warning")) << clean.err;
    EXPECT_FALSE(Json::parse(clean.out).contains("warnings"));
}

TEST_F(CliWarnings, ValuesInErrorSayWhyAndSetValuesToo) {
    put_cli_plan("plan.ini", plan_text(small_plan({{"start_amount", "1.200.000"}, {"soc_sec_amt", "-3"}})));
    CliResult r = cli({"run", "plans/plan.ini"});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(holds(r.err, "holds values in error: start_amount, soc_sec_amt\n")) << r.err;
    EXPECT_TRUE(holds(r.err, "kestrovanda-cli:   start_amount: '1.200.000' is not a number: only its start reads, as "))
        << r.err;
    EXPECT_TRUE(holds(r.err, "kestrovanda-cli:   soc_sec_amt: '-3' is negative, which this value cannot be\n"))
        << r.err;

    // A value given with --set that reads only in part is in error as in the file.
    put_cli_plan("good.ini", plan_text(small_plan()));
    r = cli({"run", "plans/good.ini", "--set", "start_amount=12x"});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(holds(r.err, "start_amount: '12x' is not a number: only its start reads, as 12\n")) << r.err;
    r = cli({"run", "plans/good.ini", "--set", "start_amount=3000000000"});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(holds(r.err, "start_amount: '3000000000' is more than the largest amount, $2,147,483,647\n")) << r.err;

    // Saved with --force, a value in error is written as the user wrote it.
    r = cli({"save", "plans/plan.ini", "out.ini", "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string saved = read_text(dir_ / "out.ini");
    EXPECT_TRUE(holds(saved, "\nstart_amount            = 1.200.000\n")) << saved;
    EXPECT_TRUE(holds(saved, "\nsoc_sec_amt             = -3\n")) << saved;
}

}  // namespace
