// params_flows_test.cpp: the plan's cash flows in the parameter file: read
// and flagged, written after the return keys, read back whole, set by key
// and swept, and shown in the summary report's source block.
#include "params_flows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "params.h"
#include "returns_plan.h"
#include "test_support.h"

namespace {

// Each test starts from a new plan: no flags, no lines kept from a reading.
class ParamsFlows : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        init_params();
        // The lines of a plan are remembered apart from params, and param_key_read answers from
        // them. Without this call a key read in an earlier test could still count as present.
        plan_forget_lines();
        std::memset(Perror, 0, sizeof Perror);
        std::memset(Berror, 0, sizeof Berror);
    }
};

// The Perror flags set among the flows' (as "flowN_key").
std::vector<std::string> flow_flags() {
    // The flows' flags form one block that ends just before STRATEGY_FLAG0. The names come out in
    // flag order, so expected lists have to be written in that order.
    std::vector<std::string> keys;
    for (int k = FLOW_FLAG0; k < STRATEGY_FLAG0; ++k)
        if (Perror[k]) keys.push_back(param_key_of_flag(k));
    return keys;
}

// Flows and their fields are counted from 0 in the code, while the keys count flows from 1: index
// 9 is "flow10". With ten flows of five fields, index 10 and field 5 are the first out of range
// and give a null pointer.
TEST(FlowKeys, NamesAndFlags) {
    EXPECT_STREQ(flow_key(0, FLOW_NAME), "flow1_name");
    EXPECT_STREQ(flow_key(2, FLOW_AMOUNT), "flow3_amount");
    EXPECT_STREQ(flow_key(9, FLOW_GROWTH), "flow10_growth");
    EXPECT_EQ(flow_key(10, FLOW_NAME), nullptr);
    EXPECT_EQ(flow_key(0, 5), nullptr);
    EXPECT_STREQ(param_key_of_flag(42), "returns_real");
    EXPECT_STREQ(param_key_of_flag(flow_flag(0, FLOW_NAME)), "flow1_name");
    EXPECT_STREQ(param_key_of_flag(flow_flag(6, FLOW_TO_AGE)), "flow7_to_age");
    // Ties the two blocks together: the last field of the last flow must sit right before the
    // first strategy flag. A field added to the flows without moving that constant would fail
    // here.
    EXPECT_STREQ(param_key_of_flag(STRATEGY_FLAG0 - 1), "flow10_growth");
    EXPECT_EQ(param_key_of_flag(NPERROR), nullptr);
}

TEST(FlowParsers, SignedAmountsAndGrowth) {
    struct Case {
        const char* text;
        float value;
        unsigned char error;
    };
    // A minus sign must touch its number, and a plus sign is refused. Reading stops at the first
    // bad character and keeps what it has: "-12x" gives -12 with an error, and "-$1,000" gives
    // minus zero because no digit was read. An empty text is 0 without an error.
    const Case plain[] = {
        {"24000", 24000, 0}, {"-30000", -30000, 0}, {"  -2.5 ", -2.5f, 0}, {"-.5", -0.5f, 0},
        {"-0", -0.0f, 0},    {"-", 0, 1},           {"- 5", 0, 1},         {"--5", 0, 1},
        {"-12x", -12, 1},    {"+5", 0, 1},          {"-$1,000", -0.0f, 1}, {"", 0, 0},
    };
    for (const Case& c : plain) {
        SCOPED_TRACE(c.text);
        // The start value appears in no case, so a parser that left the output unwritten would be
        // noticed, also where it reports an error.
        float v = 99;
        EXPECT_EQ(atof_signed_e(&v, c.text), c.error);
        // Comparing bytes tells -0.0 from 0.0, which == treats as equal. "-0" must keep its sign,
        // while a lone "-" must give plain zero.
        EXPECT_EQ(std::memcmp(&v, &c.value, sizeof v), 0) << v;
    }
    // This parser accepts a dollar sign and thousands separators but no fraction: "-3.5" stops at
    // the point, giving -3 and an error.
    const Case typed[] = {{"-$30,000", -30000, 0}, {"$24,000", 24000, 0}, {"-", 0, 1}, {"-3.5", -3, 1}};
    for (const Case& c : typed) {
        SCOPED_TRACE(c.text);
        float v = 99;
        EXPECT_EQ(ctof_signed_e(&v, c.text), c.error);
        EXPECT_EQ(v, c.value);
    }
}

TEST_F(ParamsFlows, ReadFlaggedAndKept) {
    struct Case {
        const char* why;
        const char* lines;
        unsigned char rc;
        std::vector<std::string> flagged;
        CashFlow flow3;  // what flow 3 holds after the reading
    };
    // A value in error is still stored, as far as it could be read. Ages out of order are flagged
    // on the last age, even when the amount is 0. Growth must be above -100 percent: at -100 the
    // yearly factor would be 1 - 1 = 0, while -99.999 passes.
    const Case cases[] = {
        {"a whole flow",
         "flow3_name = New roof\nflow3_amount = -30000\nflow3_from_age = 72\nflow3_to_age = 72\nflow3_growth = 2.5\n",
         0,
         {},
         {"New roof", -30000, 72, 72, 2.5f}},
        {"an amount that does not parse",
         "flow3_amount = -12x\nflow3_from_age = 70\nflow3_to_age = 80\n",
         100,
         {"flow3_amount"},
         {"", -12, 70, 80, 0}},
        {"a sign away from its number",
         "flow3_amount = - 5\nflow3_to_age = 80\n",
         100,
         {"flow3_amount"},
         {"", 0, 0, 80, 0}},
        {"a last age below the first",
         "flow3_amount = 100\nflow3_from_age = 80\nflow3_to_age = 79\n",
         100,
         {"flow3_to_age"},
         {"", 100, 80, 79, 0}},
        {"growth of -100",
         "flow3_amount = 100\nflow3_to_age = 9\nflow3_growth = -100\n",
         100,
         {"flow3_growth"},
         {"", 100, 0, 9, -100}},
        {"growth below -100",
         "flow3_amount = 100\nflow3_growth = -250.5\n",
         100,
         {"flow3_growth"},
         {"", 100, 0, 0, -250.5f}},
        {"growth just above -100", "flow3_amount = 100\nflow3_growth = -99.999\n", 0, {}, {"", 100, 0, 0, -99.999f}},
        {"an amount beyond what the program shows",
         "flow3_amount = -3000000000\n",
         100,
         {"flow3_amount"},
         {"", -3e9f, 0, 0, 0}},
        {"a large amount it shows", "flow3_amount = -2000000000\n", 0, {}, {"", -2e9f, 0, 0, 0}},
        {"a signed age", "flow3_from_age = -60\n", 100, {"flow3_from_age"}, {"", 0, 0, 0, 0}},
        {"an age that does not parse", "flow3_to_age = 7o\n", 100, {"flow3_to_age"}, {"", 0, 0, 7, 0}},
        {"a name cut to 39 characters",
         "flow3_name = 0123456789012345678901234567890123456789xyz\n",
         0,
         {},
         {"012345678901234567890123456789012345678", 0, 0, 0, 0}},
        {"flagged also with an amount of 0",
         "flow3_from_age = 70\nflow3_to_age = 60\n",
         100,
         {"flow3_to_age"},
         {"", 0, 70, 60, 0}},
        {"a first age with no last age", "flow3_from_age = 65\n", 100, {"flow3_to_age"}, {"", 0, 65, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        write_file("plan.ini", std::string("[Zelvaron]\nstart_amount = 500000\n") + c.lines);
        init_params();
        std::memset(Perror, 0, sizeof Perror);
        EXPECT_EQ(read_params("plan.ini", 1), c.rc);
        EXPECT_EQ(flow_flags(), c.flagged);
        // Flag 0 sums up the others: it must be set when a flow is flagged and clear when none is.
        EXPECT_EQ(Perror[0] != 0, !c.flagged.empty());
        const CashFlow& f = params.flow[2];
        EXPECT_STREQ(f.name, c.flow3.name);
        // The byte comparison makes sure that "- 5" stores plain zero and not minus zero.
        EXPECT_EQ(std::memcmp(&f.amount, &c.flow3.amount, sizeof f.amount), 0) << f.amount;
        EXPECT_EQ(f.from_age, c.flow3.from_age);
        EXPECT_EQ(f.to_age, c.flow3.to_age);
        EXPECT_EQ(f.growth, c.flow3.growth);
        // The other flows keep their defaults.
        EXPECT_EQ(params.flow[0].amount, 0.0f);
        EXPECT_EQ(params.flow[9].to_age, 0u);
        EXPECT_EQ(params.start_amount, 500000.0f);
        // Saved, the plan reads back with the same flows in error.
        ASSERT_EQ(save_params("saved.ini"), 0);
        init_params();
        std::memset(Perror, 0, sizeof Perror);
        EXPECT_EQ(read_params("saved.ini", 1), c.rc);
        EXPECT_EQ(flow_flags(), c.flagged);
    }
}

// The flows go after the return keys, each after a separator, only those
// whose amount is not 0, with their own numbers.
TEST_F(ParamsFlows, WrittenAfterTheReturnKeys) {
    init_params();
    params.return_model = RETURN_BOOTSTRAP;
    std::strcpy(params.returns_file, "us-returns.csv");
    // Index 1 becomes flow2 in the file, and the amount is written as 18000 without its fraction.
    set_flow(1, "Pension", 18000.4f, 65, 95, 0);
    // Ages and growth do not matter to the writer when a valid flow has an amount of 0: nothing of
    // it appears, and the flows after it are not renumbered.
    set_flow(4, "Unused", 0, 70, 80, 3);
    set_flow(9, "New roof", -30000, 72, 72, 2.25f);
    ASSERT_EQ(save_params("plan.ini"), 0);
    const std::string text = read_text("plan.ini");
    const std::string tail =
        "BothSSIs                = N\n"
        "#============================================\n"
        "return_model            = bootstrap\n"
        "returns_file            = us-returns.csv\n"
        "#============================================\n"
        "flow2_name              = Pension\n"
        "flow2_amount            = 18000\n"
        "flow2_from_age          = 65\n"
        "flow2_to_age            = 95\n"
        "flow2_growth            = 0.000\n"
        "#============================================\n"
        "flow10_name             = New roof\n"
        "flow10_amount           = -30000\n"
        "flow10_from_age         = 72\n"
        "flow10_to_age           = 72\n"
        "flow10_growth           = 2.250\n";
    // Without this check a text shorter than the tail would make the unsigned subtraction below
    // wrap round, and substr would throw.
    ASSERT_GE(text.size(), tail.size());
    // Comparing the very end of the file also proves that nothing is written after the last flow.
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// Reading a saved plan with ten flows and saving it again gives the same
// bytes and the same plan (amounts as whole numbers, growth to three places).
TEST_F(ParamsFlows, RoundTrip) {
    init_params();
    ten_flows();
    // The file holds whole amounts only, so fractions have to go before the plan is copied, or
    // same_plan would report a difference.
    for (CashFlow& f : params.flow) f.amount = float(int(f.amount));
    // The growth values set here have at most three decimals and an exact binary form, so writing
    // and reading them loses nothing.
    params.flow[9].growth = 2.875f;
    params.flow[6].growth = -3.5f;
    params.flow[1].growth = 2.125f;
    params.flow[0].growth = 1.5f;
    params.flow[5].growth = 3;
    params.flow[7].growth = 7.75f;
    // Copies are needed because init_params and the reading below overwrite the globals.
    const SimParams saved = params;
    const BatchParams batch = BatchDat;
    ASSERT_EQ(save_params("first.ini"), 0);
    init_params();
    ASSERT_EQ(read_params("first.ini", 1), 0);
    EXPECT_TRUE(same_plan(saved, batch, params, BatchDat));
    ASSERT_EQ(save_params("second.ini"), 0);
    EXPECT_EQ(read_file("first.ini"), read_file("second.ini"));
}

// A value set by key is read as the plan's line would be, and the reader
// knows every flow key for sweeps, which may vary ages and amounts.
TEST_F(ParamsFlows, SetAndSweptByKey) {
    write_file("plan.ini",
               "[Zelvaron]\nflow3_name = Roof\nflow3_amount = -20000\nflow3_from_age = 72\nflow3_to_age = 72\n");
    init_params();
    ASSERT_EQ(read_params("plan.ini", 1), 0);
    // Returns the same codes as a reading of the file: 0 for a plan without errors, 100 for one
    // with a value in error.
    EXPECT_EQ(set_param("flow3_amount", "-30000"), 0);
    EXPECT_EQ(params.flow[2].amount, -30000.0f);
    EXPECT_TRUE(param_key_read("flow3_amount"));
    EXPECT_FALSE(param_key_read("FLOW10_GROWTH"));     // no line yet
    EXPECT_EQ(set_param("flow10_growth", "-1.5"), 0);  // a key of any flow, in any case
    EXPECT_TRUE(param_key_read("FLOW10_GROWTH"));
    EXPECT_EQ(params.flow[9].growth, -1.5f);
    // The first age becomes 73 while the last is still 72. The new value is kept, and the flag
    // falls on flow3_to_age, not on the key just set. Raising the last age to 75 then clears the
    // error, so a caller moving both ages passes through a flagged state.
    EXPECT_EQ(set_param("flow3_from_age", "73"), 100);  // now after the last age
    EXPECT_EQ(flow_flags(), std::vector<std::string>{"flow3_to_age"});
    EXPECT_EQ(set_param("flow3_to_age", "75"), 0);
    EXPECT_EQ(params.flow[2].from_age, 73u);
    ParamKind kind;
    void* field;
    const char* name;
    // The lookup hands out the address of the live field in params together with its kind, which
    // tells the caller what type the pointer has. A flow's ages are integers and its amount is a
    // decimal.
    ASSERT_TRUE(param_key_field("flow1_from_age", &kind, &field, &name));
    EXPECT_EQ(kind, PARAM_INTEGER);
    EXPECT_EQ(field, &params.flow[0].from_age);
    EXPECT_STREQ(name, "flow1_from_age");
    ASSERT_TRUE(param_key_field("flow10_amount", &kind, &field, &name));
    EXPECT_EQ(kind, PARAM_DECIMAL);
    EXPECT_EQ(field, &params.flow[9].amount);
    ASSERT_TRUE(param_key_field("flow4_name", &kind, &field, &name));
    EXPECT_EQ(kind, PARAM_TEXT);
}

TEST_F(ParamsFlows, SourceBlockLines) {
    init_params();
    set_flow(0, "Spouse's social security", 21000, 70, 95, 2);
    // The report drops the fraction and shows -$30,000; rounding would have given -$30,001. With
    // equal first and last ages the line says "at age 72" and leaves out the growth of 4.
    set_flow(2, "New roof", -30000.9f, 72, 72, 4);
    // A flow with an amount of 0 is neither listed nor counted. The flows after it keep their
    // numbers.
    set_flow(3, "Unused", 0, 1, 2, 3);
    // Without a name the line starts with the amount, and no colon is printed.
    set_flow(9, "", -8000, 65, 75, -3.3f);
    FILE* f = std::fopen("source.txt", "w");
    write_params(f);
    // The file has to be closed before it is read back, since the last lines may still sit in the
    // stream's buffer.
    std::fclose(f);
    const std::string text = read_text("source.txt");
    const std::string tail =
        "Batch SSI On/Off........ FALSE\n"
        "================================\n\n"
        "Cash flows.............. 1 income, 2 expenses\n"
        "Cash flow 1............. Spouse's social security: $21,000 a year, ages 70 to 95, growth 2.000%\n"
        "Cash flow 3............. New roof: -$30,000 at age 72\n"
        "Cash flow 10............ -$8,000 a year, ages 65 to 75, growth -3.300%\n"
        "================================\n\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(FlowCounts, Text) {
    struct Case {
        std::vector<float> amounts;
        const char* text;
    };
    // The sign of the amount decides between income and expense, and zero of either sign counts as
    // no flow. A side with a count of 0 is left out, and the plural is used from two on.
    const Case cases[] = {
        {{}, ""},
        {{0, -0.0f}, ""},
        {{1}, "1 income"},
        {{-1}, "1 expense"},
        {{1, 2, 3, -4, -5}, "3 incomes, 2 expenses"},
        {{-1, 0, -2}, "2 expenses"},
        {{5, -5}, "1 income, 1 expense"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Clears the flows of the case before: the case with five amounts is followed by shorter
        // ones, and its leftovers would be counted.
        init_params();
        for (size_t i = 0; i < c.amounts.size(); ++i) set_flow(int(i), "x", c.amounts[i], 65, 70, 0);
        EXPECT_EQ(flows_counts_text(params), c.text);
        // The two functions must agree: a plan has flows just when the text is not empty.
        EXPECT_EQ(plan_has_flows(params), c.text[0] != '\0');
    }
}

}  // namespace
