// forms_test.cpp: the forms' mnemonics and dialog units, and what a number
// field shows and stores, with its flag, reason and text in error.
#include "forms.h"

#include <gtest/gtest.h>

#include <cstring>

#include "params.h"

namespace {

TEST(MulDiv, RoundsLikeThePlatform) {
    struct Case {
        const char* why;
        int number, numerator, denominator, result;
    };
    const Case cases[] = {
        {"exact", 8, 7, 4, 14},
        {"above a half rounds up", 5, 7, 4, 9},      // 8.75
        {"a half rounds up", 5, 3, 2, 8},            // 7.5
        {"below a half rounds down", 7, 13, 8, 11},  // 11.375
        {"negative half away from zero", -5, 3, 2, -8},
        {"negative denominator", 5, 3, -2, -8},
        {"product beyond 32 bits", 2000000000, 3, 4, 1500000000},
        {"result beyond an int", 2000000000, 3, 1, -1},
        {"zero denominator", 1, 1, 0, -1},
        {"zero", 0, 7, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(mul_div(c.number, c.numerator, c.denominator), c.result);
    }
}

TEST(WithMnemonic, FirstFreeLetterOrDigitInOrder) {
    // Each row goes through the same `used`, as a form's controls do in its tab order.
    struct Case {
        const char* text;
        const char* marked;
    };
    const Case cases[] = {
        {"OK", "&OK"},
        {"Cancel", "&Cancel"},
        {"Retirement Age", "&Retirement Age"},
        {"Retirement Year", "R&etirement Year"},
        {"Stash", "&Stash"},
        {"Rest", "Res&t"},                            // r, e and s are taken
        {"Ret", "&Ret"},                              // every one taken: the first
        {"%", "%"},                                   // no letter or digit
        {"Fish &", "&Fish &&"},                       // a last "&" marks nothing: it doubles
        {"Save &Quit", "Save &Quit"},                 // a mnemonic already there stays, and takes q
        {"quality", "q&uality"},                      // q was taken by the row above
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9&t\xc3\xa9"},  // letters beyond ASCII are skipped
    };
    std::string used;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(with_mnemonic(c.text, used), c.marked);
    }
    EXPECT_EQ(used, "ocrestrfqut");
}

class FieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        init_params();
        std::memset(Perror, 0, sizeof Perror);
        for (int k = 1; k < NPERROR; ++k) {
            note_flag_reason(Perror, k, std::string());
            note_error_text(Perror, k, nullptr);
        }
    }
    void TearDown() override { SetUp(); }
    const char* typed(int k) const { return error_text(Perror, k); }
};

TEST_F(FieldTest, ShownTextsOfEachFormat) {
    params.start_age = 62;
    params.start_amount = 1234567.0f;
    params.soc_sec_inflation = 2.5f;
    std::strcpy(params.cat1_expense_name, "Housing");
    EXPECT_EQ(field_text(int_field(1, &params.start_age, 3)), "62");
    EXPECT_EQ(field_text(amount_field(1, &params.start_amount, 1)), "$1,234,567");
    EXPECT_EQ(field_text(rate_field(1, &params.soc_sec_inflation, 27)), "   2.500");
    EXPECT_EQ(field_text(name_field(1, params.cat1_expense_name, sizeof params.cat1_expense_name)), "Housing");
    const FieldShown shown = field_shown(int_field(1, &params.start_age, 3), Perror);
    EXPECT_EQ(shown.text, "62");
    EXPECT_EQ(shown.max_length, FIELD_READ_LIMIT);
    EXPECT_FALSE(shown.flagged);
    EXPECT_EQ(shown.tooltip, "");
}

TEST_F(FieldTest, TypedTextInErrorComesBackAsTypedUntilChanged) {
    const Field age = int_field(1000, &params.start_age, 3);
    params.start_age = 60;
    store_text("6x", true, age, Perror);
    EXPECT_EQ(Perror[3], 1);
    EXPECT_EQ(params.start_age, 6u);  // its start reads
    ASSERT_NE(typed(3), nullptr);
    EXPECT_STREQ(typed(3), "6x");
    EXPECT_EQ(param_flag_reason(3), "'6x' is not a number: only its start reads, as 6");

    FieldShown shown = field_shown(age, Perror);
    EXPECT_EQ(shown.text, "6x");
    EXPECT_TRUE(shown.flagged);
    EXPECT_EQ(shown.tooltip, "'6x' is not a number: only its start reads, as 6");

    // Left as shown, it reads as typed again: still in error, still kept.
    store_text("6x", false, age, Perror);
    EXPECT_EQ(Perror[3], 1);
    EXPECT_STREQ(typed(3), "6x");

    // Changed to a good number: the flag, the reason and the kept text go.
    store_text("63", true, age, Perror);
    EXPECT_EQ(Perror[3], 0);
    EXPECT_EQ(params.start_age, 63u);
    EXPECT_EQ(typed(3), nullptr);
    EXPECT_EQ(param_flag_reason(3), "");
    shown = field_shown(age, Perror);
    EXPECT_EQ(shown.text, "63");
    EXPECT_FALSE(shown.flagged);
}

TEST_F(FieldTest, TextsThatAreNeverStoredCut) {
    const Field stash = amount_field(40010, &params.start_amount, 1);
    params.start_amount = 500000.0f;
    struct Case {
        const char* why;
        const char* text;
        bool modified;
        const char* reason;
        const char* kept;  // the text in error kept, or null
    };
    const Case cases[] = {
        {"longer than the read limit, typed", "12345678901234567890", true,
         "'12345678901234567890' is longer than 19 characters; the value was kept", "12345678901234567890"},
        {"longer than the read limit, shown", "12345678901234567890", false,
         "'12345678901234567890' is longer than 19 characters; the value was kept", nullptr},
        {"a shown text that does not read back", "-12", false, "'-12' does not read back; the value was kept", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        params.start_amount = 500000.0f;
        store_text(c.text, c.modified, stash, Perror);
        EXPECT_EQ(Perror[1], 1);
        EXPECT_EQ(params.start_amount, 500000.0f);  // the value stays
        EXPECT_EQ(param_flag_reason(1), c.reason);
        if (c.kept)
            EXPECT_STREQ(typed(1), c.kept);
        else
            EXPECT_EQ(typed(1), nullptr);
    }
}

TEST_F(FieldTest, AmountsBeyondWhatTheProgramShows) {
    const Field stash = amount_field(40010, &params.start_amount, 1);
    store_text("3000000000", true, stash, Perror);
    EXPECT_EQ(Perror[1], 1);
    EXPECT_EQ(params.start_amount, 3000000000.0f);
    EXPECT_STREQ(typed(1), "3000000000");
    EXPECT_EQ(param_flag_reason(1).rfind("'3000000000' is ", 0), 0u) << param_flag_reason(1);
    // A negative amount names the amount, not "this value".
    store_text("-3", true, stash, Perror);
    EXPECT_NE(param_flag_reason(1).find("which this amount cannot be"), std::string::npos) << param_flag_reason(1);
    const FieldShown shown = field_shown(stash, Perror);
    EXPECT_EQ(shown.text, "-3");
    EXPECT_TRUE(shown.flagged);
}

TEST_F(FieldTest, ALongKeptTextWidensTheField) {
    const Field age = int_field(1000, &params.start_age, 3);
    Perror[3] = 1;
    note_error_text(Perror, 3, "123456789012345678901234");
    const FieldShown shown = field_shown(age, Perror);
    EXPECT_EQ(shown.text, "123456789012345678901234");
    EXPECT_EQ(shown.max_length, 24);
    EXPECT_EQ(shown.tooltip, "This value is in error.");  // no reason kept
}

TEST(TextUnits, CountsAsTheEditFieldsDo) {
    EXPECT_EQ(text_units(""), 0);
    EXPECT_EQ(text_units("abc"), 3);
    EXPECT_EQ(text_units("\xc3\xa9"), 1);           // é
    EXPECT_EQ(text_units("\xe2\x82\xac"), 1);       // €
    EXPECT_EQ(text_units("\xf0\x9f\x98\x80x"), 3);  // beyond U+FFFF, then x
}

TEST_F(FieldTest, CheckReasonsAcrossFields) {
    params.start_age = 65;
    params.end_age = 60;
    EXPECT_EQ(ending_age_reason(), "the ending age (60) is below the retirement age (65)");
    EXPECT_EQ(amounts_reason(5000.0f, 4000.0f), "the least amount ($5,000) is above the full amount ($4,000)");
}

}  // namespace
