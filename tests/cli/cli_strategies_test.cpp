// cli_strategies_test.cpp: kestrovanda-cli with spending strategies: the
// mode lines and the run document's strategy modes with their spending
// figures, and the same plan without strategies giving modes 0..2 as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_json.h"
#include "cli_lines.h"
#include "cli_support.h"

namespace {

class CliStrategies : public CliTest {
protected:
    CliResult run_in_plans(const std::vector<std::string>& args) {
        InFolder in(plans());
        return cli(args);
    }
};

TEST_F(CliStrategies, ModeLinesAndDocument) {
    const fs::path plan = put_example("couple-strategies.ini");
    const CliResult with = run_in_plans({"run", native(plan), "--set", "strategies=percent,dynamic"});
    ASSERT_EQ(with.status, 0) << with.err;
    const CliResult without = run_in_plans({"run", native(plan), "--set", "strategies="});
    ASSERT_EQ(without.status, 0) << without.err;
    // Modes 0..2 are the plan's without strategies; the strategy modes follow
    // with their names.
    ASSERT_EQ(with.out.rfind(without.out, 0), 0u) << with.out;
    const std::string rest = with.out.substr(without.out.size());
    ASSERT_EQ(rest.size(),
              2 * std::string("Mode 3:  1000 of  1000 successes for 100% success rate. (percent)\n").size())
        << rest;
    EXPECT_EQ(rest.rfind("Mode 3: ", 0), 0u);
    EXPECT_NE(rest.find(" success rate. (percent)\nMode 4: "), std::string::npos);
    EXPECT_EQ(rest.substr(rest.size() - 10), "(dynamic)\n");

    const CliResult doc_with = run_in_plans({"run", native(plan), "--json", "--set", "strategies=vpw"});
    ASSERT_EQ(doc_with.status, 0) << doc_with.err;
    const Json modes = Json::parse(doc_with.out)["runs"][0]["modes"];
    ASSERT_EQ(modes.size(), 4u);
    EXPECT_EQ(modes[3]["mode"], 3);
    EXPECT_EQ(modes[3]["strategy"], "vpw");
    for (int m = 0; m < 4; ++m) {
        SCOPED_TRACE(m);
        ASSERT_TRUE(modes[m].contains("spending"));
        const Json& s = modes[m]["spending"];
        EXPECT_LE(s["years_below_full"]["median"].get<unsigned>(), s["years_below_full"]["p90"].get<unsigned>());
        EXPECT_LE(s["largest_real_cut"]["median"].get<double>(), s["largest_real_cut"]["p90"].get<double>());
    }
    // Mode 0 always spends its full amounts.
    EXPECT_EQ(modes[0]["spending"]["years_below_full"]["p90"], 0);
    const CliResult doc_without = run_in_plans({"run", native(plan), "--json", "--set", "strategies="});
    ASSERT_EQ(doc_without.status, 0) << doc_without.err;
    const Json plain = Json::parse(doc_without.out)["runs"][0]["modes"];
    ASSERT_EQ(plain.size(), 3u);
    for (int m = 0; m < 3; ++m) {
        EXPECT_FALSE(plain[m].contains("spending"));
        Json same = modes[m];
        same.erase("spending");
        EXPECT_EQ(same, plain[m]) << m;
    }
}

}  // namespace
