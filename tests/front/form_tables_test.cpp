// form_tables_test.cpp: the forms' tables and their OK, played with a
// scripted form instead of a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "forms.h"
#include "params.h"
#include "params_strategies.h"
#include "returns_plan.h"

namespace {

// A form as a front end would hold it: the texts shown when it opened, the
// ones the script typed over them, and the check boxes.
class ScriptedForm : public FormValues {
public:
    explicit ScriptedForm(const FormTable& form) {
        for (const Field& f : form.fields) shown_[f.id] = field_shown_text(f);
        for (const FormSwitch& s : form.switches) checked_[s.id] = *s.value;
    }
    void type(int id, const std::string& text) { typed_[id] = text; }
    void tick(int id, bool on) { checked_[id] = on; }

    std::string text(int id) const override {
        auto t = typed_.find(id);
        return t != typed_.end() ? t->second : shown_.at(id);
    }
    bool modified(int id) const override { return typed_.count(id) != 0; }
    bool checked(int id) const override { return checked_.at(id); }
    void read_name(int id, char* buf, size_t size) const override {
        const std::string t = text(id).substr(0, FIELD_READ_LIMIT);
        std::snprintf(buf, size, "%s", t.c_str());
    }

private:
    static std::string field_shown_text(const Field& f) {
        return f.fmt == FieldFmt::Name ? field_text(f) : field_shown(f, f.flag ? flags_of(f) : Perror).text;
    }
    static const unsigned char* flags_of(const Field& f) {
        // The batch form's fields point into BatchDat.
        const char* p = static_cast<const char*>(f.value);
        const char* b = reinterpret_cast<const char*>(&BatchDat);
        return p >= b && p < b + sizeof BatchDat ? Berror : Perror;
    }
    std::map<int, std::string> shown_, typed_;
    std::map<int, bool> checked_;
};

void forget_flags() {
    std::memset(Perror, 0, sizeof Perror);
    std::memset(Berror, 0, sizeof Berror);
    plan_forget_lines();  // the reasons and the texts in error with them
}

class FormTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        init_params();
        forget_flags();
    }
    void TearDown() override { SetUp(); }
};

// Every id a form names is one of its controls; each field is an edit
// field, each switch a check box; the tab order holds each field and switch
// once, then Cancel and OK.
TEST_F(FormTablesTest, TablesNameTheirOwnControls) {
    for (const FormTable* form : {&data_form(), &batch_form(), &strategies_form()}) {
        SCOPED_TRACE(form->caption);
        std::map<int, CtlKind> kinds;
        for (const CtlRow& row : form->rows)
            if (row.id != 0) {
                EXPECT_TRUE(kinds.emplace(row.id, row.kind).second) << "id twice: " << row.id;
            }
        for (const Field& f : form->fields) {
            ASSERT_TRUE(kinds.count(f.id)) << f.id;
            EXPECT_TRUE(kinds[f.id] == CtlKind::Edit || kinds[f.id] == CtlKind::EditDigits) << f.id;
        }
        for (const FormSwitch& s : form->switches) {
            ASSERT_TRUE(kinds.count(s.id)) << s.id;
            EXPECT_EQ(kinds[s.id], CtlKind::Check) << s.id;
        }
        EXPECT_EQ(kinds[form->ok_id], CtlKind::DefPush);
        EXPECT_EQ(kinds[form->cancel_id], CtlKind::Push);
        std::set<int> in_tab(form->tab_order.begin(), form->tab_order.end());
        EXPECT_EQ(in_tab.size(), form->tab_order.size()) << "an id twice in the tab order";
        EXPECT_EQ(form->tab_order.size(), form->fields.size() + form->switches.size() + 2);
        for (const Field& f : form->fields) EXPECT_TRUE(in_tab.count(f.id)) << f.id;
        for (const FormSwitch& s : form->switches) EXPECT_TRUE(in_tab.count(s.id)) << s.id;
        ASSERT_GE(form->tab_order.size(), 2u);
        EXPECT_EQ(form->tab_order[form->tab_order.size() - 2], form->cancel_id);
        EXPECT_EQ(form->tab_order.back(), form->ok_id);
    }
}

// OK on a form left as it opened changes no value and sets no flag, for the
// example plan's values and for values at the edges of their texts.
TEST_F(FormTablesTest, DataFormOkAsOpenedChangesNothing) {
    params.start_amount = 2000000000.0f;
    params.soc_sec_inflation = 12.375f;
    std::strcpy(params.cat2_expense_name, "Travel & fun");
    const SimParams before = params;
    ScriptedForm form(data_form());
    data_form_store(form);
    EXPECT_TRUE(same_plan(before, BatchDat, params, BatchDat));
    for (int k = 0; k < NPERROR; ++k) EXPECT_EQ(Perror[k], 0) << "flag " << k << ": " << param_flag_reason(k);
}

TEST_F(FormTablesTest, DataFormOkStoresWhatWasTypedAndFlagsTheRest) {
    ScriptedForm form(data_form());
    form.type(1000, "67");        // retirement age
    form.type(1002, "66");        // ending age, now below it
    form.type(40041, "1,2x");     // social security amount
    form.type(40055, "Housing");  // a name
    form.tick(40044, true);       // run-time logs
    Perror[13] = 1;               // a name's flag, which the form never sets
    data_form_store(form);
    EXPECT_EQ(params.start_age, 67u);
    EXPECT_EQ(params.end_age, 66u);
    EXPECT_STREQ(params.cat1_expense_name, "Housing");
    EXPECT_TRUE(params.logs);
    EXPECT_EQ(Perror[4], 1);
    EXPECT_EQ(param_flag_reason(4), "the ending age (66) is below the retirement age (67)");
    EXPECT_EQ(Perror[26], 1);
    ASSERT_NE(error_text(Perror, 26), nullptr);
    EXPECT_STREQ(error_text(Perror, 26), "1,2x");
    EXPECT_EQ(Perror[13], 0);
    EXPECT_EQ(Perror[0], 1);
    for (int k = 1; k < NPERROR; ++k)
        if (k != 4 && k != 26) {
            EXPECT_EQ(Perror[k], 0) << "flag " << k;
        }

    // Mended, every flag goes, the any-error flag too.
    ScriptedForm again(data_form());
    again.type(1002, "90");
    again.type(40041, "12000");
    data_form_store(again);
    EXPECT_EQ(Perror[0], 0);
    EXPECT_EQ(error_text(Perror, 26), nullptr);
    EXPECT_EQ(params.soc_sec_amt, 12000.0f);
}

TEST_F(FormTablesTest, DataFormGreysWhatThePlanDoesNotUse) {
    params.return_model = RETURN_UNIFORM;
    EXPECT_TRUE(data_form_greyed().empty());
    params.return_model = RETURN_BOOTSTRAP;
    EXPECT_EQ(data_form_greyed(), (std::vector<int>{1001, 40048, 40050, 40051, 40053, 40054}));
    params.return_model = RETURN_HISTORY;
    EXPECT_EQ(data_form_greyed(), (std::vector<int>{1001, 40048, 40050, 40051, 40053, 40054, 40043}));
}

TEST_F(FormTablesTest, BatchFormRowsAndOk) {
    params.start_age = 9;
    params.start_year = 2027;
    params.start_amount = 750000.0f;
    EXPECT_EQ(batch_row_age(0), " 7");
    EXPECT_EQ(batch_row_age(4), "11");
    EXPECT_EQ(batch_row_year(0), "2025");
    params.start_age = 0xFFFFFFFFu;  // read as -1: no overflow either way
    EXPECT_EQ(batch_row_age(0), "-3");
    batch_form_open();
    EXPECT_EQ(BatchDat.Batch_Stash2, 750000.0f);

    ScriptedForm form(batch_form());
    form.type(40104, "$1,000,000");
    form.type(40108, "x");
    form.tick(40112, !BatchDat.BothSSIs);
    const bool both = !BatchDat.BothSSIs;
    Berror[8] = 1;  // a switch's flag: the form clears it
    batch_form_store(form);
    EXPECT_EQ(BatchDat.Batch_Stash1, 1000000.0f);
    EXPECT_EQ(BatchDat.BothSSIs, both);
    EXPECT_EQ(Berror[6], 1);
    EXPECT_EQ(Berror[8], 0);
    EXPECT_EQ(Berror[0], 1);
}

// The list keeps the plan's order for the strategies left ticked and adds
// the newly ticked ones in the form's order; rates are read as the plan's
// file reads them, a rate outside 0 to 100% flagged with its value kept.
TEST_F(FormTablesTest, StrategiesFormOk) {
    const int percent = 41111, vpw = 41112, dynamic = 41113;
    const int k_percent = STRATEGY_FLAG0 + STRATEGY_PERCENT_RATE, k_dynamic = STRATEGY_FLAG0 + STRATEGY_DYNAMIC_RATE;
    // As opened on a plan without strategies: nothing changes.
    {
        const SimParams before = params;
        strategies_form_open();
        ScriptedForm form(strategies_form());
        strategies_form_store(form);
        EXPECT_TRUE(same_plan(before, BatchDat, params, BatchDat));
        for (int k = 0; k < NPERROR; ++k) EXPECT_EQ(Perror[k], 0) << "flag " << k;
    }

    params.strategies[0] = STRATEGY_PERCENT;
    params.strategies[1] = STRATEGY_VPW;
    params.strategies[2] = STRATEGY_GUARDRAILS;
    strategies_form_open();
    ScriptedForm form(strategies_form());
    EXPECT_TRUE(form.checked(STRATEGY_TICK_IDS[0]));   // guardrails
    EXPECT_TRUE(form.checked(STRATEGY_TICK_IDS[1]));   // vpw
    EXPECT_FALSE(form.checked(STRATEGY_TICK_IDS[2]));  // dynamic
    EXPECT_TRUE(form.checked(STRATEGY_TICK_IDS[3]));   // percent
    form.tick(STRATEGY_TICK_IDS[1], false);
    form.tick(STRATEGY_TICK_IDS[2], true);
    form.type(percent, "150");
    form.type(vpw, " 3.25");
    form.type(dynamic, "4,5");
    strategies_form_store(form);
    EXPECT_EQ(strategies_text(params), "percent, guardrails, dynamic");
    EXPECT_EQ(params.vpw_rate, 3.25f);
    EXPECT_EQ(params.percent_rate, 4.0f);  // kept
    EXPECT_EQ(Perror[k_percent], 1);
    EXPECT_EQ(param_flag_reason(k_percent), "'150' is not a rate from 0 to 100%");
    ASSERT_NE(error_text(Perror, k_percent), nullptr);
    EXPECT_STREQ(error_text(Perror, k_percent), "150");
    EXPECT_EQ(Perror[k_dynamic], 1);
    EXPECT_EQ(param_flag_reason(k_dynamic), "'4,5' is not a number: only its start reads, as 4");
    EXPECT_EQ(Perror[0], 1);

    // Opened again and left as it is, the rates in error stay in error; the
    // boxes show the new list.
    strategies_form_open();
    ScriptedForm again(strategies_form());
    EXPECT_FALSE(again.checked(STRATEGY_TICK_IDS[1]));
    EXPECT_TRUE(again.checked(STRATEGY_TICK_IDS[3]));
    EXPECT_EQ(again.text(percent), "150");
    strategies_form_store(again);
    EXPECT_EQ(Perror[k_percent], 1);
    EXPECT_EQ(params.percent_rate, 4.0f);
    EXPECT_EQ(strategies_text(params), "percent, guardrails, dynamic");

    // Mended, the flags go.
    strategies_form_open();
    ScriptedForm mended(strategies_form());
    mended.type(percent, "100");
    mended.type(dynamic, "0");
    strategies_form_store(mended);
    EXPECT_EQ(params.percent_rate, 100.0f);
    EXPECT_EQ(params.dynamic_rate, 0.0f);
    EXPECT_EQ(Perror[0], 0);
    EXPECT_EQ(error_text(Perror, k_percent), nullptr);
}

// A list the plan's file gave in error is told, and stays in error (saved as
// written) until a box is changed.
TEST_F(FormTablesTest, StrategiesFormListInError) {
    const int k = STRATEGY_FLAG0 + STRATEGY_LIST;
    EXPECT_EQ(strategies_form_note(), "");
    Perror[0] = Perror[k] = 1;
    note_flag_reason(Perror, k, "'pecent' is not a strategy (guardrails, vpw, dynamic or percent)");
    note_error_text(Perror, k, "vpw, pecent");
    EXPECT_EQ(strategies_form_note(),
              "The plan's list of strategies is in error: 'pecent' is not a strategy (guardrails, vpw, dynamic or "
              "percent). Tick the strategies to run to replace it.");
    strategies_form_open();
    ScriptedForm form(strategies_form());
    strategies_form_store(form);
    EXPECT_EQ(Perror[k], 1);
    EXPECT_EQ(Perror[0], 1);
    ASSERT_NE(error_text(Perror, k), nullptr);
    EXPECT_STREQ(error_text(Perror, k), "vpw, pecent");
    EXPECT_EQ(plan_strategy_count(params), 0);

    strategies_form_open();
    ScriptedForm ticked(strategies_form());
    ticked.tick(STRATEGY_TICK_IDS[3], true);
    strategies_form_store(ticked);
    EXPECT_EQ(strategies_text(params), "percent");
    EXPECT_EQ(Perror[k], 0);
    EXPECT_EQ(Perror[0], 0);
    EXPECT_EQ(error_text(Perror, k), nullptr);
    EXPECT_EQ(strategies_form_note(), "");
}

}  // namespace
