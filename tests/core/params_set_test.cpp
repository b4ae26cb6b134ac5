// params_set_test.cpp: a value read into its key after the plan, against the
// plan file edited to say the same.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "params.h"
#include "test_support.h"

namespace {

// Checks that giving keys their values through set_param leaves the same state as reading a plan
// file that already says so. A state is a Records copy of the globals params, BatchDat, Perror and
// Berror with a return code, and expect_same compares two of them. Since read_text_plan overwrites
// those globals, the wanted state is copied out before the plan under test is read. The later
// tests cover texts that are refused, keys that are unknown, and the lookup of a key's kind and
// field.
class ParamsSet : public TempDirTest {};

struct Records {
    SimParams p;
    BatchParams b;
    unsigned char perror[NPERROR];
    unsigned char berror[NBERROR];
    // From read_params when a file was read, from the last set_param when keys were set; the two
    // are compared as equals.
    unsigned char rc;
};

// A fresh program that opened `text`.
Records read_text_plan(const std::string& text, const char* name) {
    write_file(name, text);
    init_params();
    // Both flag arrays are globals that outlive a plan, so they are zeroed before the read to keep
    // an earlier plan's errors out of this record.
    std::memset(Perror, 0, sizeof Perror);
    std::memset(Berror, 0, sizeof Berror);
    Records r;
    r.rc = read_params(name, 1);
    r.p = params;
    r.b = BatchDat;
    // The length comes from the global array, so the arrays in Records must be at least as large.
    std::memcpy(r.perror, Perror, sizeof Perror);
    std::memcpy(r.berror, Berror, sizeof Berror);
    return r;
}

Records current(unsigned char rc) {
    Records r;
    r.rc = rc;
    r.p = params;
    r.b = BatchDat;
    std::memcpy(r.perror, Perror, sizeof Perror);
    std::memcpy(r.berror, Berror, sizeof Berror);
    return r;
}

void expect_same(const Records& a, const Records& b) {
    EXPECT_EQ(a.rc, b.rc);
    EXPECT_TRUE(same_plan(a.p, a.b, b.p, b.b));
    // It is not enough that both plans are in error: the same flags must be set, to the same
    // values.
    EXPECT_EQ(std::memcmp(a.perror, b.perror, sizeof a.perror), 0);
    EXPECT_EQ(std::memcmp(a.berror, b.berror, sizeof a.berror), 0);
}

// The text ends inside [Other], so a case that appends keys has to open [Zelvaron] again for them
// to be read, and the final newline keeps the appended header on a line of its own.
const char* const BASE =
    "[Zelvaron]\n"
    "start_amount = 500000\n"
    "start_age = 65\n"
    "end_age = 90\n"
    "cat1_expense_name = Home\n"
    "cat1_expense_amount_min = 10000\n"
    "cat1_expense_amount_max = 20000\n"
    "soc_sec_use = Y\n"
    "[Other]\n"
    "num_sims = 7\n";

TEST_F(ParamsSet, ReadsAsTheEditedFileReads) {
    struct Case {
        const char* why;
        std::string base;                                       // the plan file
        std::vector<std::pair<const char*, const char*>> sets;  // in order
        std::string edited;                                     // the same plan written by hand
    };
    const std::string b = BASE;
    // The base plan with one of its lines written otherwise.
    auto edit = [](std::string t, const std::string& line, const std::string& instead) {
        // Only the first match is replaced. A line that is not in the text makes find return npos
        // and replace throw, so a mistyped case fails instead of comparing an unedited plan.
        t.replace(t.find(line), line.size(), instead);
        return t;
    };
    auto with = [&](const std::string& line, const std::string& instead) { return edit(b, line, instead); };
    // In the third row END_AGE becomes 80 and then " 85 " replaces it, so the edited file says 85.
    // In the row with start 65 and end 60, setting the start to 58 makes the untouched end age
    // valid again, so a set must recheck keys other than its own.
    const Case cases[] = {
        {"a line's value replaced",
         b,
         {{"start_amount", "750000"}},
         with("start_amount = 500000", "start_amount = 750000")},
        {"a key the plan lacks, and one only another section holds",
         b,
         {{"soc_sec_amt", "15000"}, {"num_sims", "40"}},
         b + "[Zelvaron]\nsoc_sec_amt = 15000\nnum_sims = 40\n"},
        {"the name in capitals, a later value winning, blanks trimmed",
         b,
         {{"END_AGE", "80"}, {"end_age", " 85 "}, {"cat1_expense_name", "  Rent and food "}},
         with("end_age = 90\ncat1_expense_name = Home", "end_age = 85\ncat1_expense_name = Rent and food")},
        {"a value in error", b, {{"start_amount", "12x"}}, with("start_amount = 500000", "start_amount = 12x")},
        {"the file's value in error, mended",
         "[Zelvaron]\nstart_amount = 12x\nsoc_sec_use = maybe\n",
         {{"start_amount", "5"}, {"soc_sec_use", "n"}},
         "[Zelvaron]\nstart_amount = 5\nsoc_sec_use = n\n"},
        {"an end age below the start, mended by the other key",
         "[Zelvaron]\nstart_age = 65\nend_age = 60\n",
         {{"start_age", "58"}},
         "[Zelvaron]\nstart_age = 58\nend_age = 60\n"},
        {"an end age made to fall below the start", b, {{"start_age", "95"}}, with("start_age = 65", "start_age = 95")},
        {"a minimum above its maximum",
         b,
         {{"cat1_expense_amount_min", "25000"}},
         with("cat1_expense_amount_min = 10000", "cat1_expense_amount_min = 25000")},
        {"a batch setting",
         b,
         {{"Batch_Stash3", "1.5"}, {"BothSSIs", "x"}},
         b + "[Zelvaron]\nBatch_Stash3 = 1.5\nBothSSIs = x\n"},
        {"an empty value",
         b,
         {{"soc_sec_use", ""}, {"start_amount", ""}},
         edit(with("soc_sec_use = Y", "soc_sec_use ="), "start_amount = 500000", "start_amount =")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Records want = read_text_plan(c.edited, "edited.ini");
        read_text_plan(c.base, "plan.ini");
        unsigned char rc = 0;
        // Only the last code is kept. It must equal the code for reading the whole edited file, so
        // set_param has to report on the plan as it now stands, not just on its own key.
        for (const auto& [key, text] : c.sets) rc = set_param(key, text);
        expect_same(current(rc), want);
        for (const auto& [key, text] : c.sets) EXPECT_TRUE(param_key_read(key)) << key;
    }
}

TEST_F(ParamsSet, TextsThatCannotStandInALineChangeNothing) {
    const Records before = read_text_plan(BASE, "plan.ini");
    // One character more than the longest text accepted below.
    const std::string too_long(400, '7');
    for (const char* text : {"5\n6", "5\r", too_long.c_str()}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(set_param("start_amount", text), 2);
        expect_same(current(before.rc), before);
    }
    // 399 characters fit a line.
    EXPECT_EQ(set_param("cat1_expense_name", std::string(399, 'n').c_str()), 0);
    // Fitting the line is not fitting the field: the call returns 0, yet only the first 19
    // characters are kept.
    EXPECT_STREQ(params.cat1_expense_name, std::string(19, 'n').c_str());
}

TEST_F(ParamsSet, KeysTheReaderDoesNotKnowAreReadByNothing) {
    const Records before = read_text_plan(BASE, "plan.ini");
    EXPECT_EQ(set_param("start_amounts", "1"), 0);
    EXPECT_FALSE(param_key_read("start_amounts"));
    EXPECT_FALSE(param_key_read("Zelvaron"));
    // An unknown key is no error. Comparing with code 0 also requires that the base plan itself
    // was read without one.
    expect_same(current(0), before);
}

TEST_F(ParamsSet, KindsAndFieldsOfTheKeys) {
    read_text_plan(BASE, "plan.ini");
    struct Case {
        const char* key;
        ParamKind kind;
        const void* field;
        const char* name;
    };
    // The fields are addresses inside the live globals, in params or BatchDat. START_AGE is found
    // despite its capitals, and the name handed back is the reader's own spelling, start_age.
    const Case cases[] = {
        {"start_amount", PARAM_DECIMAL, &params.start_amount, "start_amount"},
        {"START_AGE", PARAM_INTEGER, &params.start_age, "start_age"},
        {"num_sims", PARAM_INTEGER, &params.num_sims, "num_sims"},
        {"soc_sec_use", PARAM_SWITCH, &params.soc_sec_use, "soc_sec_use"},
        {"HistogramFile", PARAM_TEXT, params.HistogramFile, "HistogramFile"},
        {"AltCPI", PARAM_DECIMAL, &BatchDat.AltCPI, "AltCPI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ParamKind kind;
        void* field = nullptr;
        const char* name = nullptr;
        // Stops the test if the key is not found, as kind has no value until the call sets it.
        ASSERT_TRUE(param_key_field(c.key, &kind, &field, &name));
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(field, c.field);
        EXPECT_STREQ(name, c.name);
    }
    ParamKind kind;
    void* field;
    const char* name;
    EXPECT_FALSE(param_key_field("no_such_key", &kind, &field, &name));
}

}  // namespace
