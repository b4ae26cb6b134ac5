// params_strategies_test.cpp: the spending strategies' keys in the parameter
// file: the list and the seven rates read and flagged, written only when not
// at their defaults, read back whole, set by key, and shown in the source block.
#include "params_strategies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "params.h"
#include "test_support.h"

namespace {

// Follows the strategy list and its rates through parsing, reading, flagging, saving, setting by
// key and the printed source block. The fixture puts the global plan and its error flags back to a
// clean start before each of its tests, so a test can change params directly and count on defaults
// elsewhere. Tests of the pure name and list functions use no fixture. Files are written to and
// read from the directory of TempDirTest, whose set-up therefore runs first and whose tear-down
// runs last.
class ParamsStrategies : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        init_params();
        plan_forget_lines();
        std::memset(Perror, 0, sizeof Perror);
        std::memset(Berror, 0, sizeof Berror);
    }
    void TearDown() override {
        init_params();
        plan_forget_lines();
        std::memset(Perror, 0, sizeof Perror);
        TempDirTest::TearDown();
    }
};

// The keys of the strategies' flags that are set.
std::vector<std::string> strategy_flags() {
    std::vector<std::string> keys;
    // The strategies' flags are the tail of Perror, so the scan runs to its end and the keys come
    // out in flag order, whatever their order in the file.
    for (int k = STRATEGY_FLAG0; k < NPERROR; ++k)
        if (Perror[k]) keys.push_back(param_key_of_flag(k));
    return keys;
}

// Pins the layout the other tests rely on: the list's flag comes first, each rate's flag lies at
// its key index after it, and guardrails_adjust is the last flag of all. Past the end,
// strategy_key gives null while strategy_name gives an empty string.
TEST(StrategyKeys, NamesAndFlags) {
    EXPECT_STREQ(param_key_of_flag(STRATEGY_FLAG0), "strategies");
    EXPECT_STREQ(param_key_of_flag(STRATEGY_FLAG0 + STRATEGY_VPW_RATE), "vpw_rate");
    EXPECT_STREQ(param_key_of_flag(NPERROR - 1), "guardrails_adjust");
    EXPECT_EQ(strategy_key(STRATEGY_KEYS), nullptr);
    EXPECT_STREQ(strategy_name(STRATEGY_GUARDRAILS), "guardrails");
    EXPECT_STREQ(strategy_name(STRATEGY_PERCENT), "percent");
    EXPECT_STREQ(strategy_name(0), "");
    EXPECT_STREQ(strategy_name(5), "");
}

TEST(StrategyList, Parsed) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<uint8_t> list;
        const char* why;
    };
    // On failure the names before the fault stay in the output: 'vpw,,percent' yields vpw and
    // never reaches percent. Names are matched by exact case, so 'Percent' is refused, although
    // keys may be written in capitals.
    const Case cases[] = {
        {"", true, {}, ""},
        {"   ", true, {}, ""},
        {"vpw", true, {STRATEGY_VPW}, ""},
        {" percent ,guardrails,  dynamic , vpw ",
         true,
         {STRATEGY_PERCENT, STRATEGY_GUARDRAILS, STRATEGY_DYNAMIC, STRATEGY_VPW},
         ""},
        {"vpw, vpw", false, {STRATEGY_VPW}, "'vpw' is listed twice"},
        {"vpw, Percent", false, {STRATEGY_VPW}, "'Percent' is not a strategy (guardrails, vpw, dynamic or percent)"},
        {"vpw,,percent", false, {STRATEGY_VPW}, "'vpw,,percent' has an empty name between commas"},
        {"guardrails,", false, {STRATEGY_GUARDRAILS}, "'guardrails,' has an empty name between commas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Left unset on purpose of the check below, which reads every slot: the parser must fill
        // the unused ones with STRATEGY_NONE, even when it fails.
        uint8_t out[NSTRATEGIES];
        std::string why;
        EXPECT_EQ(parse_strategies(c.text, out, &why), c.ok);
        EXPECT_EQ(why, c.why);
        std::vector<uint8_t> list;
        for (uint8_t code : out)
            if (code != STRATEGY_NONE) list.push_back(code);
        EXPECT_EQ(list, c.list);
    }
}

TEST_F(ParamsStrategies, ReadAndFlagged) {
    struct Case {
        const char* lines;
        unsigned char rc;
        std::vector<std::string> flagged;
        // Null means the text is not checked.
        const char* reason;  // of the first flag set
        // A list in error counts as none: 'dynamic, dynamic' gives 0 here, though the parser
        // itself leaves the first name in its output.
        int count;           // strategies read
        // Both ends of the range are allowed, so 0 and 100 are stored; 100.5 is refused and the
        // default of 4 stays.
        float percent_rate;  // as read (or kept)
    };
    const Case cases[] = {
        {"", 0, {}, "", 0, 4.0f},
        {"strategies = dynamic, percent\npercent_rate = 3.25\n", 0, {}, "", 2, 3.25f},
        {"strategies = dynamic, dynamic\n", 100, {"strategies"}, "'dynamic' is listed twice", 0, 4.0f},
        {"strategies = floor\n",
         100,
         {"strategies"},
         "'floor' is not a strategy (guardrails, vpw, dynamic or percent)",
         0,
         4.0f},
        {"percent_rate = 100\n", 0, {}, "", 0, 100.0f},
        {"percent_rate = 0\n", 0, {}, "", 0, 0.0f},
        {"percent_rate = 100.5\n", 100, {"percent_rate"}, "'100.5' is not a rate from 0 to 100%", 0, 4.0f},
        {"percent_rate = 4x\n", 100, {"percent_rate"}, nullptr, 0, 4.0f},
        {"guardrails_adjust = -5\n", 100, {"guardrails_adjust"}, nullptr, 0, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        write_file("plan.ini", std::string("[Zelvaron]\nstart_amount = 500000\n") + c.lines);
        init_params();
        // SetUp runs once for the whole table, so each case has to clear the flags the one before
        // it left.
        std::memset(Perror, 0, sizeof Perror);
        EXPECT_EQ(read_params("plan.ini", 1), c.rc);
        EXPECT_EQ(strategy_flags(), c.flagged);
        if (!c.flagged.empty() && c.reason) {
            // Tells only two flags apart, the list's and percent_rate's. A case that flags another
            // key first must leave its reason null, as the guardrails_adjust case does, or be
            // given its own index here.
            EXPECT_EQ(param_flag_reason(STRATEGY_FLAG0 + (c.flagged[0] == "strategies" ? 0 : STRATEGY_PERCENT_RATE)),
                      c.reason);
        }
        EXPECT_EQ(plan_strategy_count(params), c.count);
        EXPECT_EQ(params.percent_rate, c.percent_rate);
    }
}

// A plan at the defaults writes none of the keys; a changed one writes the
// list and only the rates not at their defaults, after the plan's keys.
TEST_F(ParamsStrategies, WrittenOnlyWhenNotDefault) {
    ASSERT_EQ(save_params("default.ini"), 0);
    EXPECT_EQ(read_text("default.ini").find("strateg"), std::string::npos);
    // This part is shared by vpw_rate, percent_rate and dynamic_rate, so one search covers all
    // three.
    EXPECT_EQ(read_text("default.ini").find("_rate"), std::string::npos);

    params.strategies[0] = STRATEGY_VPW;
    params.strategies[1] = STRATEGY_GUARDRAILS;
    params.vpw_rate = 3.76f;
    params.guardrails_adjust = 12.5f;
    ASSERT_EQ(save_params("plan.ini"), 0);
    const std::string text = read_text("plan.ini");
    // The names keep the order of the slots, vpw before guardrails, while the keys follow their
    // own fixed order. Rates are written with three decimals, so 3.76 becomes 3.760.
    const std::string tail =
        "BothSSIs                = N\n"
        "#============================================\n"
        "strategies              = vpw, guardrails\n"
        "vpw_rate                = 3.760\n"
        "guardrails_adjust       = 12.500\n";
    // A shorter text would make the unsigned subtraction below wrap round and substr throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// A rate changed alone is written without the (empty) list; values in error
// are written as the user wrote them.
TEST_F(ParamsStrategies, RateAloneAndValuesInError) {
    write_file("plan.ini", "[Zelvaron]\ndynamic_floor = 3\nstrategies = vpw, nope\npercent_rate = 250\n");
    EXPECT_EQ(read_params("plan.ini", 1), 100);
    ASSERT_EQ(save_params("saved.ini"), 0);
    const std::string text = read_text("saved.ini");
    // The file had dynamic_floor first, but saving puts it last, in key order. Its valid 3 is
    // formatted as 3.000, while the refused 250 stays as typed.
    const std::string tail =
        "#============================================\n"
        "strategies              = vpw, nope\n"
        "percent_rate            = 250\n"
        "dynamic_floor           = 3.000\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(ParamsStrategies, RoundTrip) {
    // All four slots are filled in an unusual order, and the rates include both limits, 0 and 100.
    // None needs more than the three decimals a file holds, so the values can come back exactly
    // equal.
    params.strategies[0] = STRATEGY_PERCENT;
    params.strategies[1] = STRATEGY_DYNAMIC;
    params.strategies[2] = STRATEGY_GUARDRAILS;
    params.strategies[3] = STRATEGY_VPW;
    params.percent_rate = 3.125f;
    params.vpw_rate = 0;
    params.dynamic_rate = 4.5f;
    params.dynamic_ceiling = 7;
    params.dynamic_floor = 1.5f;
    params.guardrails_guard = 25;
    params.guardrails_adjust = 100;
    const SimParams saved = params;
    const BatchParams batch = BatchDat;
    ASSERT_EQ(save_params("first.ini"), 0);
    // Without this reset the values would still be in params, and the comparison would pass even
    // if the read did nothing.
    init_params();
    ASSERT_EQ(read_params("first.ini", 1), 0);
    EXPECT_TRUE(same_plan(saved, batch, params, BatchDat));
    ASSERT_EQ(save_params("second.ini"), 0);
    EXPECT_EQ(read_text("first.ini"), read_text("second.ini"));
    // same_plan sees the list and each rate.
    SimParams other = saved;
    // The last slot is the one changed, so a comparison that stopped early would be caught.
    other.strategies[3] = STRATEGY_NONE;
    EXPECT_FALSE(same_plan(saved, batch, other, batch));
    other = saved;
    other.guardrails_guard = 24;
    EXPECT_FALSE(same_plan(saved, batch, other, batch));
}

TEST_F(ParamsStrategies, SetByKey) {
    write_file("plan.ini", "[Zelvaron]\nstrategies = vpw\n");
    ASSERT_EQ(read_params("plan.ini", 1), 0);
    EXPECT_EQ(set_param("strategies", "percent, vpw"), 0);
    EXPECT_EQ(plan_strategy_count(params), 2);
    EXPECT_EQ(params.strategies[0], STRATEGY_PERCENT);
    EXPECT_EQ(set_param("vpw_rate", "3.76"), 0);
    EXPECT_EQ(params.vpw_rate, 3.76f);
    // The error shows in the return code and in the list's flag alone; the rate set before it is
    // not flagged.
    EXPECT_EQ(set_param("strategies", "percent, percent"), 100);
    EXPECT_EQ(strategy_flags(), std::vector<std::string>{"strategies"});
    ParamKind kind;
    void* field;
    const char* name;
    ASSERT_TRUE(param_key_field("dynamic_ceiling", &kind, &field, &name));
    EXPECT_EQ(kind, PARAM_DECIMAL);
    EXPECT_EQ(field, &params.dynamic_ceiling);
}

TEST_F(ParamsStrategies, SourceBlockLines) {
    // Slot 0 is printed as mode 3 and slot 1 as mode 4. The rates in the expected text, 20, 10 and
    // 4, are the defaults from SetUp.
    params.strategies[0] = STRATEGY_GUARDRAILS;
    params.strategies[1] = STRATEGY_PERCENT;
    std::FILE* f = std::fopen("block.txt", "w");
    ASSERT_NE(f, nullptr);
    write_strategies_info(f);
    // Closing flushes the text to disk, so it must come before the file is read back.
    std::fclose(f);
    EXPECT_EQ(read_text("block.txt"),
              "Spending mode 3......... guardrails, guard 20.000%, adjust 10.000%\n"
              "Spending mode 4......... percent, rate 4.000%\n"
              "================================\n\n");
    // Empties the list again; with no strategy chosen not even the closing rule is written.
    init_params();
    f = std::fopen("none.txt", "w");
    write_strategies_info(f);
    std::fclose(f);
    EXPECT_EQ(read_text("none.txt"), "");
}

}  // namespace
