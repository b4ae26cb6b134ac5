// params_file_test.cpp: reading the parameter file into the records with their
// error flags, and writing it back in the program's own layout.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "crt.h"
#include "ini.h"
#include "params.h"
#include "test_support.h"

namespace {

const std::filesystem::path kData = std::filesystem::path(KV_TEST_DATA) / "params";

// The values that tests/data/params/plan.ini holds.
void set_plan_values() {
    // Defaults come first so that fields not assigned below, such as the yearly returns and the
    // cash flows, hold known values. The exact layout check compares a whole file, so a value left
    // over from an earlier test would show up there.
    init_params();
    SimParams& p = params;
    // The fraction is there to test rounding: the file gets 1234567, so a plan read back holds
    // 1234567.0, not this value.
    p.start_amount = 1234567.4f;
    p.start_year = 2031;
    p.start_age = 62;
    p.end_age = 95;
    p.mkt_return_avg1 = 7;
    p.mkt_return_range1 = 12.5f;
    p.age_ror_phase2 = 70;
    p.mkt_return_avg2 = 6.25f;
    p.mkt_return_range2 = 10;
    p.age_ror_phase3 = 80;
    p.mkt_return_avg3 = 5;
    p.mkt_return_range3 = 8.125f;
    std::strcpy(p.cat1_expense_name, "Housing");
    p.cat1_expense_amount_min = 30000;
    p.cat1_expense_amount_max = 40000;
    p.cat1_expense_inflation = 3;
    std::strcpy(p.cat2_expense_name, "Travel and hobbies");
    p.cat2_expense_amount_min = 5000;
    p.cat2_expense_amount_max = 15000;
    p.cat2_expense_inflation = 2.5f;
    // An empty name is still written, as the key, the equals sign and one blank, and must read
    // back as an empty text.
    p.cat3_expense_name[0] = '\0';
    p.cat3_expense_amount_min = 0;
    p.cat3_expense_amount_max = 0;
    p.cat3_expense_inflation = 3.5f;
    // A single digit makes the two-character fill of this age visible: it is written as " 7",
    // while start_age would be written without fill.
    p.soc_sec_age_start = 7;
    p.soc_sec_amt = 24000;
    p.soc_sec_inflation = 2;
    p.soc_sec_use = true;
    p.num_sims = 1000;
    p.logs = false;
    p.detail_summary = true;
    p.histogram = true;
    p.debug = false;
    std::strcpy(p.SummaryFile, "Summary.txt");
    std::strcpy(p.HistogramFile, "Histogram.csv");
    BatchParams& b = BatchDat;
    b.Batch_Stash0 = 1100000;
    b.Batch_Stash1 = 1150000;
    b.Batch_Stash2 = 1234567;
    b.Batch_Stash3 = 1300000;
    b.Batch_Stash4 = 1350000;
    b.AltCPI = 4.5f;
    b.UseAltCPI1 = false;
    b.UseAltCPI2 = true;
    b.UseAltCPI3 = false;
    b.BothSSIs = true;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Gives the indexes of the nonzero flags in ascending order. Comparing the result with a full list
// therefore checks two things at once: that the expected flags are set and that no other flag
// among the first n is.
std::vector<int> set_flags(const unsigned char* flags, int n) {
    std::vector<int> set;
    for (int k = 0; k < n; ++k)
        if (flags[k]) set.push_back(k);
    return set;
}

// Puts the global records and both flag arrays into a known state before each test. They are
// shared by the whole process, so without this a test could pass or fail because of what ran
// before it.
class ParamsFile : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        init_params();
        std::memset(Perror, 0, sizeof Perror);
        std::memset(Berror, 0, sizeof Berror);
    }
    // Reads a file of `body` under the program's section, quietly.
    int read_body(const std::string& body) {
        write_file("in.ini", "[Zelvaron]\n" + body);
        return read_params("in.ini", 1);
    }
};

}  // namespace

TEST_F(ParamsFile, WritesTheExactLayout) {
    set_plan_values();
    ASSERT_EQ(save_params("out.ini"), 0);
    // The comparison is byte for byte, so set_plan_values and plan.ini must be changed together,
    // and a new key or separator in the writer needs a new plan.ini as well.
    EXPECT_EQ(read_text("out.ini"), read_file(kData / "plan.ini"));
}

TEST_F(ParamsFile, ValueFormatsOfSingleLines) {
    // Each case changes one global field through `set` and names the line where the result
    // appears. Line numbers count from 1. The lambdas capture nothing, which is what lets them
    // convert to plain function pointers.
    struct Case {
        const char* why;
        void (*set)();
        int line;
        const char* text;
    };
    // Rates are filled to six characters, so 7 becomes " 7.000" and 12.5 becomes "12.500".
    // Inflation values have the same three decimals but no fill, so 3 becomes "3.000". Amounts
    // lose their fraction and carry no separators.
    const Case cases[] = {
        {"rate below 10", [] { params.mkt_return_avg1 = 7; }, 11, "mkt_return_avg1         =  7.000"},
        {"rate above 10", [] { params.mkt_return_avg1 = 12.5f; }, 11, "mkt_return_avg1         = 12.500"},
        {"rate rounded to three decimals", [] { params.mkt_return_range3 = 6.6666f; }, 18,
         "mkt_return_range3       =  6.667"},
        {"amount rounded to a whole number", [] { params.start_amount = 1234567.4f; }, 6,
         "start_amount            = 1234567"},
        {"amount without separators", [] { BatchDat.Batch_Stash4 = 2500000; }, 53, "Batch_Stash4            = 2500000"},
        {"inflation without fill", [] { params.cat2_expense_inflation = 3; }, 28, "cat2_expense_inflation  = 3.000"},
        {"inflation of two digits", [] { BatchDat.AltCPI = 10.25f; }, 54, "AltCPI                  = 10.250"},
        {"social security age of two digits", [] { params.soc_sec_age_start = 62; }, 35,
         "soc_sec_age_start       = 62"},
        {"social security age of one digit", [] { params.soc_sec_age_start = 7; }, 35, "soc_sec_age_start       =  7"},
        {"other ages are plain", [] { params.start_age = 7; }, 8, "start_age               = 7"},
        {"empty name", [] { params.cat1_expense_name[0] = '\0'; }, 20, "cat1_expense_name       = "},
        {"name with blanks at its end", [] { std::strcpy(params.cat3_expense_name, "Car  "); }, 30,
         "cat3_expense_name       = Car  "},
        {"flag set", [] { params.debug = true; }, 44, "debug                   = Y"},
        {"flag clear", [] { BatchDat.BothSSIs = false; }, 58, "BothSSIs                = N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The whole plan is set again for each case, so the change made by one case cannot leak
        // into the next.
        set_plan_values();
        c.set();
        ASSERT_EQ(save_params("out.ini"), 0);
        const std::vector<std::string> lines = lines_of(read_text("out.ini"));
        ASSERT_EQ(lines.size(), 58u);
        EXPECT_EQ(lines[c.line - 1], c.text);
    }
}

TEST_F(ParamsFile, ReadingASavedFileAndSavingAgainGivesTheSameBytes) {
    const std::string original = read_file(kData / "plan.ini");
    ASSERT_EQ(read_params((kData / "plan.ini").string().c_str(), 1), 0);
    // An empty list means that even flag 0, which is set along with any other error, stays clear.
    EXPECT_EQ(set_flags(Perror, NPERROR), std::vector<int>{});
    EXPECT_EQ(set_flags(Berror, NBERROR), std::vector<int>{});
    // Exact comparison is sound here because a float holds every whole number up to 16777216
    // without loss.
    EXPECT_EQ(params.start_amount, 1234567.0f);
    EXPECT_EQ(params.mkt_return_avg1, 7.0f);
    // The tolerance leaves room for rounding while the decimal digits are turned into a float. The
    // value 8.125 itself has an exact binary form.
    EXPECT_NEAR(params.mkt_return_range3, 8.125f, 1e-5);
    EXPECT_STREQ(params.cat2_expense_name, "Travel and hobbies");
    EXPECT_STREQ(params.cat3_expense_name, "");
    EXPECT_EQ(params.soc_sec_age_start, 7u);
    EXPECT_TRUE(BatchDat.BothSSIs);
    ASSERT_EQ(save_params("again.ini"), 0);
    EXPECT_EQ(read_text("again.ini"), original);
}

TEST_F(ParamsFile, TheLongestPathsReadBackWhole) {
    set_plan_values();
    // The summary path has 259 characters, which fills 260 bytes with its terminator; the other
    // has 250 + 8 = 258. The blank, '#' and '=' near its end must be read as part of the value,
    // not as a comment or a second separator.
    const std::string summary(259, 's'), histogram = std::string(250, 'h') + " x.csv#=";
    std::strcpy(params.SummaryFile, summary.c_str());
    std::strcpy(params.HistogramFile, histogram.c_str());
    ASSERT_EQ(save_params("long.ini"), 0);
    // Clears the long paths from memory, so that the comparisons below can succeed only if the
    // reader brought them back from the file.
    init_params();
    ASSERT_EQ(read_params("long.ini", 1), 0);
    EXPECT_EQ(params.SummaryFile, summary);
    EXPECT_EQ(params.HistogramFile, histogram);
    ASSERT_EQ(save_params("long2.ini"), 0);
    EXPECT_EQ(read_text("long2.ini"), read_text("long.ini"));
}

TEST_F(ParamsFile, NameWithBlanksAtItsEndReadsBackTrimmed) {
    set_plan_values();
    std::strcpy(params.cat1_expense_name, "Rent   ");
    ASSERT_EQ(save_params("out.ini"), 0);
    // The writer keeps the trailing blanks and the reader drops them. The record still holds "Rent
    // " at this point, so the trimmed name proves that the reading replaced it. A name of this
    // kind does not survive a save and a reading unchanged.
    ASSERT_EQ(read_params("out.ini", 1), 0);
    EXPECT_STREQ(params.cat1_expense_name, "Rent");
}

TEST_F(ParamsFile, SaveThatCannotCreateItsFileReportsAndFails) {
    // Clears any earlier message, so that the one checked below must come from this save.
    crt_clear_error();
    set_plan_values();
    testing::internal::CaptureStderr();
    const int rc = save_params("no-such-dir/out.ini");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(rc, 0);
    const std::string expected = std::string("Parameter file error: ") + std::strerror(ENOENT);
    // The message goes to standard error with a line end and is kept for crt_last_error without
    // one.
    EXPECT_EQ(err, expected + "\n");
    EXPECT_EQ(crt_last_error(), expected);
    // A failed save must not create the missing directory on its way.
    EXPECT_FALSE(std::filesystem::exists("no-such-dir"));

    testing::internal::CaptureStderr();
    EXPECT_NE(save_params(nullptr), 0);
    // The text is not needed, but the capture has to be ended: GoogleTest allows one capture of
    // standard error at a time, and a running one would swallow later messages.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(crt_last_error(), std::string("Parameter file error: ") + std::strerror(EINVAL));
}

TEST_F(ParamsFile, SaveOnAFullDeviceDoesNotPassForSaved) {
    // On Linux this device opens normally and refuses every write with ENOSPC. Buffered output may
    // meet that error only when it is flushed or closed, so a writer that checks just the opening
    // would report success for a plan that was lost.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    crt_clear_error();
    set_plan_values();
    testing::internal::CaptureStderr();
    const int rc = save_params("/dev/full");
    testing::internal::GetCapturedStderr();
    EXPECT_NE(rc, 0);
    EXPECT_EQ(crt_last_error(), std::string("Parameter file error: ") + std::strerror(ENOSPC));
}

namespace {
// One reading and all it should leave behind. The two lists are complete, so an empty list demands
// that the whole array is clear. Index 0 is the summary flag of each array; an error in a batch
// value sets it in both.
struct FlagCase {
    const char* why;
    std::string body;  // lines under [Zelvaron]
    int rc;
    std::vector<int> perror;  // flags expected set
    std::vector<int> berror;
    void (*check)();  // further checks on the fields, or nullptr
};
}  // namespace

TEST_F(ParamsFile, ReadFlagsEveryValueInError) {
    // The reader checks in stages: 100 stands for a value in error or ages out of order, 101 for a
    // minimum above its maximum. The second check runs only when the first stage found nothing,
    // and it stops at the first category that fails: with categories 1 and 3 both wrong, only
    // flags 14 and 15 are set.
    const FlagCase cases[] = {
        {"some keys only: the others keep their values",
         "start_amount = 5000\nnum_sims=20\n",
         0,
         {},
         {},
         [] {
             EXPECT_EQ(params.start_amount, 5000.0f);
             EXPECT_EQ(params.num_sims, 20u);
             // A key that is absent leaves its field alone, so the default year is still there.
             EXPECT_EQ(params.start_year, 2030u);
             EXPECT_STREQ(params.SummaryFile, "Summary.txt");
         }},
        {"keys elsewhere are not seen; capitals are; the first of two wins",
         "END_AGE = 90\nend_age = 99\n[Other]\nstart_year = 1999\n",
         0,
         {},
         {},
         [] {
             EXPECT_EQ(params.end_age, 90u);
             EXPECT_EQ(params.start_year, 2030u);
         }},
        {"a value with a stray character",
         "start_amount = 12x\n",
         100,
         {0, 1},
         {},
         [] { EXPECT_EQ(params.start_amount, 12.0f); }},
        {"a rate with a minus sign",
         "mkt_return_avg2 = -7\n",
         100,
         {0, 8},
         {},
         [] { EXPECT_EQ(params.mkt_return_avg2, 0.0f); }},
        {"a year beyond the integer range",
         "start_year = 99999999999\n",
         100,
         {0, 2},
         {},
         [] { EXPECT_EQ(params.start_year, 999999999u); }},
        {"every key is read whatever the earlier ones gave",
         "start_age = x\nend_age = y\nnum_sims = 77\n",
         100,
         {0, 3, 4},
         {},
         [] { EXPECT_EQ(params.num_sims, 77u); }},
        {"flags read by their first letter",
         "soc_sec_use = yes\nlogs = True\ndetail_summary = n\nhistogram = f\ndebug = Yikes\n",
         0,
         {},
         {},
         [] {
             EXPECT_TRUE(params.soc_sec_use);
             EXPECT_TRUE(params.logs);
             EXPECT_FALSE(params.detail_summary);
             EXPECT_FALSE(params.histogram);
             EXPECT_TRUE(params.debug);
         }},
        {"a flag that is neither yes nor no keeps its value",
         "logs = maybe\nhistogram =\ndebug = Y\n",
         100,
         {0, 30, 32},
         {},
         [] {
             // An empty value counts as an error just like an unknown word, and the field keeps
             // what it held. A later valid flag is still read.
             EXPECT_FALSE(params.logs);
             EXPECT_FALSE(params.histogram);
             EXPECT_TRUE(params.debug);
         }},
        {"an expense name keeps its first 19 characters",
         "cat2_expense_name = abcdefghijklmnopqrstuvwxy\n",
         0,
         {},
         {},
         [] { EXPECT_STREQ(params.cat2_expense_name, "abcdefghijklmnopqrs"); }},
        {"category 1 minimum above its maximum",
         "cat1_expense_amount_min = 5000\ncat1_expense_amount_max = 4000\n"
         "cat3_expense_amount_min = 9\ncat3_expense_amount_max = 1\n",
         101,
         {0, 14, 15},
         {},
         nullptr},
        {"category 2 minimum above its maximum",
         "cat2_expense_amount_min = 2\ncat2_expense_amount_max = 1\n",
         101,
         {0, 18, 19},
         {},
         nullptr},
        {"category 3 minimum above its maximum",
         "cat3_expense_amount_min = 1.5\ncat3_expense_amount_max = 1.25\n",
         101,
         {0, 22, 23},
         {},
         nullptr},
        {"a minimum equal to its maximum is valid",
         "cat2_expense_amount_min = 300\ncat2_expense_amount_max = 300\n",
         0,
         {},
         {},
         nullptr},
        {"a value error hides the range check",
         "cat1_expense_amount_min = 5000\ncat1_expense_amount_max = 4000\nsoc_sec_amt = 1.2.x\n",
         100,
         {0, 26},
         {},
         nullptr},
        {"an ending age below the retirement age: no year to run",
         "start_age = 66\nend_age = 65\n",
         100,
         {0, 4},
         {},
         [] {
             // Ages in the wrong order are stored as given. The flag goes on the ending age (4),
             // not on the starting age (3), whichever of the two the file mentions.
             EXPECT_EQ(params.start_age, 66u);
             EXPECT_EQ(params.end_age, 65u);
         }},
        {"an ending age equal to the retirement age is one year", "start_age = 70\nend_age = 70\n", 0, {}, {}, nullptr},
        {"a retirement age after the ending age kept from before", "start_age = 96\n", 100, {0, 4}, {}, nullptr},
        {"ages out of order hide the range check",
         "start_age = 70\nend_age = 60\ncat1_expense_amount_min = 5000\ncat1_expense_amount_max = 4000\n",
         100,
         {0, 4},
         {},
         nullptr},
        {"a batch stash in error", "Batch_Stash2 = lots\n", 100, {0}, {0, 3}, nullptr},
        {"batch flags in error",
         "UseAltCPI3 = sometimes\nBothSSIs = 2\nUseAltCPI1 = t\n",
         100,
         {0},
         {0, 9, 10},
         [] { EXPECT_TRUE(BatchDat.UseAltCPI1); }},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.why);
        // Several checks rely on the default values, and keys left out of a case keep what is in
        // memory, so each case has to start from the defaults.
        init_params();
        // Stale flags from an earlier reading must not survive a new one.
        std::memset(Perror, 1, sizeof Perror);
        std::memset(Berror, 1, sizeof Berror);
        EXPECT_EQ(read_body(c.body), c.rc);
        EXPECT_EQ(set_flags(Perror, NPERROR), c.perror);
        EXPECT_EQ(set_flags(Berror, NBERROR), c.berror);
        if (c.check) c.check();
    }
}

// Return code 1 means that the file could not be opened, 2 that its text is malformed. In both
// cases the reader must leave the records and the flags untouched, so a caller can go on with the
// plan it had.
TEST_F(ParamsFile, UnreadableOrMalformedFileChangesNothing) {
    struct Case {
        const char* why;
        const char* path;
        std::string text;
        int rc;
    };
    const Case cases[] = {
        {"missing file", "absent.ini", "", 1},
        {"no path at all", nullptr, "", 1},
        {"malformed line", "bad.ini", "[Zelvaron]\nstart_amount = 5\nnum_sims 9\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // An empty text means that no file is written, which keeps the first path absent and keeps
        // the null path away from write_file.
        if (!c.text.empty()) write_file(c.path, c.text);
        set_plan_values();
        // Whole copies are compared as bytes afterwards, so a change to any field is noticed
        // without naming the fields.
        const SimParams before = params;
        const BatchParams batch_before = BatchDat;
        // The patterns mix set and clear flags, so both a reader that clears the arrays too early
        // and one that sets flags would be caught.
        for (int k = 0; k < NPERROR; ++k) Perror[k] = k % 2;
        for (int k = 0; k < NBERROR; ++k) Berror[k] = k % 3 == 0;
        EXPECT_EQ(read_params(c.path, 1), c.rc);
        EXPECT_EQ(std::memcmp(&params, &before, sizeof params), 0);
        EXPECT_EQ(std::memcmp(&BatchDat, &batch_before, sizeof BatchDat), 0);
        for (int k = 0; k < NPERROR; ++k) EXPECT_EQ(Perror[k], k % 2) << k;
        for (int k = 0; k < NBERROR; ++k) EXPECT_EQ(Berror[k], k % 3 == 0) << k;
    }
    EXPECT_EQ(INI_ErrorLine(), 3);
}

TEST_F(ParamsFile, HandEditedFileWithMarkAndWindowsLineEnds) {
    // A plan saved by a Windows editor: byte-order mark, carriage returns,
    // another section, comments, other spacing and order.
    BatchDat.BothSSIs = true;
    // A result of 0 also shows that carriage returns were not taken as part of the numbers, since
    // a stray character after a number is an error.
    ASSERT_EQ(read_params((kData / "hand-edited.ini").string().c_str(), 1), 0);
    EXPECT_EQ(params.start_amount, 750000.0f);
    EXPECT_EQ(params.num_sims, 250u);
    EXPECT_EQ(params.start_age, 65u);
    // The flag was set to true before the reading, so false can only come from the file.
    EXPECT_FALSE(BatchDat.BothSSIs);
    // A '#' inside a value does not start a comment.
    EXPECT_STREQ(params.cat1_expense_name, "Food & drink # week");
    // Only the first '=' on the line separates key and value; later ones belong to the path.
    EXPECT_STREQ(params.HistogramFile, "C:\\Plans\\hist=1.csv");
}

TEST_F(ParamsFile, FileWithManyErrorsFlagsEachField) {
    ASSERT_EQ(read_params((kData / "flagged.ini").string().c_str(), 1), 100);
    EXPECT_EQ(set_flags(Perror, NPERROR), (std::vector<int>{0, 1, 5, 28, 29}));
    // AltCPI "1.5.5": a second point ends the number, which is in error.
    EXPECT_EQ(set_flags(Berror, NBERROR), (std::vector<int>{0, 3, 6, 9}));
    // Digits before the faulty character are kept, so a flagged field can hold a partial number
    // rather than its old value.
    EXPECT_EQ(params.start_amount, 12.0f);
    EXPECT_EQ(params.start_year, 2031u);
    EXPECT_EQ(params.mkt_return_avg1, 0.0f);
    // The name is cut at 19 characters after its outer blanks are removed, so the blank that
    // happens to be the nineteenth character stays.
    EXPECT_STREQ(params.cat1_expense_name, "A name longer than ");
    // A number too large is held at nine nines instead of wrapping round.
    EXPECT_EQ(params.num_sims, 999999999u);
    EXPECT_EQ(BatchDat.Batch_Stash2, 0.0f);
    EXPECT_EQ(BatchDat.AltCPI, 1.5f);
    // The range of category 1 is not examined while values are in error.
    EXPECT_EQ(Perror[14] | Perror[15], 0);
}

TEST_F(ParamsFile, ProgressLineNamesTheFileUnlessQuiet) {
    write_file("p.ini", "[Zelvaron]\nnum_sims = 3\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_params("p.ini", 0), 0);
    // The name is printed as the caller gave it. The second argument turns this line off when it
    // is 1, as in the call below.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nReading parameter file \"p.ini\"...\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_params("p.ini", 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ParamsFile, TypedFetchesLeaveOutputsOfMissingKeysAlone) {
    write_file("p.ini", "[S]\ni = 12\nf = 2.5\ns = a longer text\nb = F\n");
    ASSERT_EQ(INI_ParseFile("p.ini"), 0);
    // The starting values differ from the values in the file, so both an unwanted write and a
    // missing one can be seen. The bool starts as true because the file says F.
    int32_t i = -5;
    float f = -5;
    bool b = true;
    char s[8] = "keep";
    // A missing key also returns 0, so the return code does not tell whether a value was found. A
    // caller has to put its default into the variable before the call.
    EXPECT_EQ(INI_OptInt(&i, "S", "none"), 0);
    EXPECT_EQ(INI_OptFlt(&f, "S", "none"), 0);
    EXPECT_EQ(INI_OptBool(&b, "S", "none"), 0);
    EXPECT_EQ(INI_OptStr(s, "S", "none", sizeof s), 0);
    EXPECT_EQ(i, -5);
    EXPECT_EQ(f, -5.0f);
    EXPECT_TRUE(b);
    EXPECT_STREQ(s, "keep");
    // Section and key are matched without regard to case: "s" finds [S] and "I" finds i.
    EXPECT_EQ(INI_OptInt(&i, "s", "I"), 0);
    EXPECT_EQ(INI_OptFlt(&f, "S", "f"), 0);
    EXPECT_EQ(INI_OptBool(&b, "S", "b"), 0);
    EXPECT_EQ(INI_OptStr(s, "S", "s", sizeof s), 0);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(f, 2.5f);
    EXPECT_FALSE(b);
    // The size passed is 8 and includes the terminator, so seven characters of the longer text
    // remain.
    EXPECT_STREQ(s, "a longe");
}

// same_plan sees a change of every one of the keys the writer writes, found
// from a saved file rather than from a list of our own; bytes after the end of
// a text do not count.
TEST_F(ParamsFile, SamePlanSeesAChangeOfEveryKey) {
    init_params();
    // The saved defaults serve as the list of keys, so a key added to the writer is tested without
    // touching this loop.
    ASSERT_EQ(save_params("defaults.ini"), 0);
    const SimParams p0 = params;
    const BatchParams b0 = BatchDat;
    EXPECT_TRUE(same_plan(p0, b0, params, BatchDat));

    std::istringstream lines(read_text("defaults.ini"));
    std::string line;
    int keys = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#' || line[0] == '[') continue;
        const std::string key = line.substr(0, line.find(' '));
        std::string value = line.substr(line.find('=') + 1);
        // For an empty name only a blank follows the equals sign. The search then finds nothing
        // and returns npos, and erase removes the whole value.
        value.erase(0, value.find_first_not_of(' '));
        // The cast is needed because isdigit is undefined for negative char values.
        const bool number = !value.empty() && (std::isdigit((unsigned char)value[0]) || value[0] == '-');
        // The replacement has to be valid for the kind of key and differ from the default: Y and N
        // are swapped, numbers become 12345 and texts become "zz". A default equal to its
        // replacement would make the comparisons below fail.
        const std::string changed = value == "Y" ? "N" : value == "N" ? "Y" : number ? "12345" : "zz";
        SCOPED_TRACE(key + " = " + changed);
        init_params();
        write_file("one.ini", "[Zelvaron]\n" + key + " = " + changed + "\n");
        const int rc = read_params("one.ini", 1);
        EXPECT_NE(rc, 2);  // a value flagged against another (an age, a minimum) is still taken
        EXPECT_FALSE(same_plan(p0, b0, params, BatchDat));
        // Both orders are tried, so the comparison cannot depend on which plan comes first.
        EXPECT_FALSE(same_plan(params, BatchDat, p0, b0));
        ++keys;
    }
    // Guards against a loop that skipped lines or saw none. The number has to be raised when the
    // default plan gains a key.
    EXPECT_EQ(keys, 45);

    // The keys of the yearly returns, which a plan of defaults does not write.
    const char* const returns_lines[] = {"return_model = history", "returns_file = us.csv", "returns_mix1 = a:100",
                                         "returns_mix2 = a:100",   "returns_mix3 = a:100",  "returns_block = 5",
                                         "returns_real = Y"};
    for (const char* line : returns_lines) {
        SCOPED_TRACE(line);
        init_params();
        write_file("one.ini", std::string("[Zelvaron]\n") + line + "\n");
        // Each key stands alone here and may be flagged for lack of the others. Just a malformed
        // file is ruled out, since that would leave the plan unchanged.
        EXPECT_NE(read_params("one.ini", 1), 2);
        EXPECT_FALSE(same_plan(p0, b0, params, BatchDat));
        EXPECT_FALSE(same_plan(params, BatchDat, p0, b0));
    }

    SimParams tail = p0;
    const size_t end = std::strlen(tail.SummaryFile);
    // The default "Summary.txt" ends at byte 11, so bytes 12 to the end of the field are filled
    // and the terminator stays. The text is the same although the bytes differ.
    std::memset(tail.SummaryFile + end + 1, 'x', sizeof tail.SummaryFile - end - 1);
    EXPECT_TRUE(same_plan(tail, b0, p0, b0));
    // Overwriting the terminator makes the text longer, so the two plans now differ at byte 11.
    tail.SummaryFile[end] = 'x';
    EXPECT_FALSE(same_plan(tail, b0, p0, b0));
}
