// cli_flows_test.cpp: kestrovanda-cli with the plan's cash flows: the "flows"
// array of its documents, a flow's value set on the command line, and a
// sweep over a flow's first age, each against the plan file edited to match.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_json.h"
#include "cli_lines.h"
#include "cli_support.h"

namespace {

class CliFlows : public CliTest {};

std::string replaced_line(std::string text, const std::string& key, const std::string& value) {
    const size_t at = text.find("\n" + key + " ");
    if (at == std::string::npos) return text + key + " = " + value + "\n";
    const size_t end = text.find('\n', at + 1);
    return text.substr(0, at + 1) + key + " = " + value + text.substr(end);
}

TEST_F(CliFlows, DocumentsListThePlansFlows) {
    const fs::path plan = put_example("couple-two-incomes.ini");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"run", native(plan), "--json"},
             {"batch", native(plan), "--json"},
             {"solve", native(plan), "--for", "stash", "--json"},
         }) {
        SCOPED_TRACE(args[0]);
        CliResult r;
        {
            InFolder in(plans());
            r = cli(args);
        }
        ASSERT_EQ(r.status, 0) << r.err;
        const Json doc = Json::parse(r.out);
        ASSERT_TRUE(doc.contains("flows"));
        const Json want = Json::parse(R"([
            {"flow": 1, "name": "Spouse's social security", "amount": 21000, "from_age": 70, "to_age": 95, "growth": 2},
            {"flow": 2, "name": "Pension", "amount": 18000, "from_age": 65, "to_age": 95, "growth": 0},
            {"flow": 3, "name": "New roof", "amount": -20000, "from_age": 72, "to_age": 72, "growth": 0}])");
        EXPECT_EQ(doc["flows"], want);
    }
    // A plan without flows has no such key, as before.
    const fs::path plain = put_example("couple-62.ini");
    const CliResult r = cli({"run", native(plain), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(Json::parse(r.out).contains("flows"));
}

// --set flow3_amount=-30000 is the plan's line saying so; a flow the plan
// does not have is added the same way.
TEST_F(CliFlows, SetIsTheEditedLine) {
    const std::string text = read_file(fs::path(KV_EXAMPLES) / "couple-two-incomes.ini");
    struct Case {
        const char* why;
        std::vector<std::pair<std::string, std::string>> sets;
    };
    const Case cases[] = {
        {"a dearer roof", {{"flow3_amount", "-30000"}}},
        {"a new flow", {{"flow7_amount", "-8000"}, {"flow7_from_age", "65"}, {"flow7_to_age", "75"}}},
        {"a later pension", {{"flow2_from_age", "67"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> args = {"run", native(put_cli_plan("plan.ini", text))};
        std::string edited = text;
        for (const auto& [key, value] : c.sets) {
            args.push_back("--set");
            args.push_back(key + "=" + value);
            edited = replaced_line(edited, key, value);
        }
        const CliResult set = cli(args);
        const CliResult file = cli({"run", native(put_cli_plan("edited.ini", edited))});
        ASSERT_EQ(set.status, 0) << set.err;
        ASSERT_EQ(file.status, 0) << file.err;
        const std::string unchanged = cli({"run", native(plans() / "plan.ini")}).out;
        // Only the first line (the plan's path) differs.
        auto body = [](const std::string& s) { return s.substr(s.find("...\n")); };
        EXPECT_EQ(body(set.out), body(file.out));
        EXPECT_NE(body(set.out), body(unchanged)) << "the flow made no difference";
    }
    const CliResult bad = cli({"run", native(plans() / "plan.ini"), "--set", "flow3_to_age=70"});
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("flow3_to_age"), std::string::npos) << bad.err;
}

// Each line of a sweep over a flow's first age counts what a run of the plan
// with that age counts.
TEST_F(CliFlows, SweepOverAFlowsFirstAge) {
    const fs::path plan = put_cli_plan("plan.ini", read_file(fs::path(KV_EXAMPLES) / "couple-two-incomes.ini"));
    const CliResult sweep = cli({"sweep", native(plan), "--over", "flow1_from_age=62:70:2", "--json"});
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    const Json doc = Json::parse(sweep.out);
    ASSERT_EQ(doc["points"].size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const int age = 62 + 2 * i;
        SCOPED_TRACE(age);
        EXPECT_EQ(doc["over"][0]["values"][i], age);
        const CliResult run = cli({"run", native(plan), "--set", "flow1_from_age=" + std::to_string(age), "--json"});
        ASSERT_EQ(run.status, 0) << run.err;
        const Json one = Json::parse(run.out);
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ(doc["points"][i]["modes"][m]["successes"], one["runs"][0]["modes"][m]["successes"]) << m;
    }
}

}  // namespace
