// params_returns_test.cpp: the plan keys of the yearly returns: reading and
// flagging them, finding the returns file, writing them back, and the lines
// the summary report gives them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "crt.h"
#include "params.h"
#include "returns_plan.h"
#include "test_support.h"

namespace {

// The capital in "Stocks" is on purpose: plans below write stocks and BONDS, so columns must match
// without regard to case, and the summary shows which spelling it took. The three years are what
// the expected years and periods are worked out from.
const char* const FILE_TEXT = "year,Stocks,bonds,CPI\n2001,10,4,2\n2002,-20,6,3\n2003,30,-2,1\n";

// The numbers of all set flags in rising order. Comparing the whole list catches a flag set by
// mistake as well as one that is missing.
std::vector<int> flagged() {
    std::vector<int> set;
    for (int k = 0; k < NPERROR; ++k)
        if (Perror[k]) set.push_back(k);
    return set;
}

// Fixture with a "plans" folder that holds a returns file with a CPI column and one without. Names
// like "plans/us.csv" and paths built from dir_ mean the same place, so the temporary folder has
// to be the current one.
class ReturnsKeys : public TempDirTest {
protected:
    void SetUp() override {
        // The base goes first because the relative names below have to land in its temporary
        // folder.
        TempDirTest::SetUp();
        init_params();
        std::memset(Perror, 0, sizeof Perror);
        std::filesystem::create_directory("plans");
        write_file("plans/us.csv", FILE_TEXT);
        write_file("plans/nocpi.csv", "year,stocks\n2001,5\n2002,6\n");
    }
    void TearDown() override {
        // The table and the name it was read for are cleared together, so that the name never
        // stands for a table that is gone. The next test uses the same file names in another
        // folder.
        plan_returns = ReturnsTable();
        plan_returns_for.clear();
        init_params();
        TempDirTest::TearDown();
    }
    // The section line is added here because keys before it are not read. The plan is written
    // beside the returns files, which lets a bare "us.csv" be found. Keys not in `body` keep their
    // present value, so a caller with several cases calls init_params before each.
    int read_body(const std::string& body) {
        write_file("plans/in.ini", "[Zelvaron]\n" + body);
        return read_params((dir_ / "plans" / "in.ini").string().c_str(), 1);
    }
};

// Flag 36 belongs to the model, 37 to the file, 38 to 40 to the three mixes, 41 to the block and
// 42 to real returns. Flag 0 is set along with any of them.
TEST_F(ReturnsKeys, ReadsAndFlagsEachKey) {
    struct Case {
        const char* why;
        const char* body;
        int rc;
        std::vector<int> flags;
    };
    // Several mixes in error add up to 100 so that the sum cannot be what flags them: 120 and -20
    // fails on the sign, "stocks:50, :50" on the missing name, gold:100 on the column. By contrast
    // 60 and 39.99 is 0.01 short, more than the thousandth allowed.
    const Case cases[] = {
        {"no returns keys at all", "", 0, {}},
        {"a full history plan",
         "return_model = History\nreturns_file = us.csv\nreturns_mix1 = stocks:60, BONDS:40\n"
         "returns_mix2 = bonds : 100\nreturns_block = 50\nreturns_real = Y\n",
         0,
         {}},
        {"weights within a thousandth of 100",
         "returns_file = us.csv\nreturns_mix1 = stocks:33.3335,bonds:66.6665\n",
         0,
         {}},
        {"an unknown model", "return_model = montecarlo\n", 100, {0, 36}},
        {"a model without a file", "return_model = bootstrap\n", 100, {0, 37}},
        {"a missing file", "return_model = history\nreturns_file = absent.csv\n", 100, {0, 37}},
        {"weights short of 100", "returns_file = us.csv\nreturns_mix1 = stocks:60,bonds:39.99\n", 100, {0, 38}},
        {"a pair without a weight", "returns_mix2 = stocks\n", 100, {0, 39}},
        {"a negative weight", "returns_mix3 = stocks:120,bonds:-20\n", 100, {0, 40}},
        {"a weight without a name", "returns_mix2 = stocks:50, :50\n", 100, {0, 39}},
        {"a column the file lacks", "returns_file = us.csv\nreturns_mix3 = gold:100\n", 100, {0, 40}},
        {"a weight that is not a number", "returns_mix1 = stocks:half,bonds:50\n", 100, {0, 38}},
        {"a block of 0 years", "returns_block = 0\n", 100, {0, 41}},
        {"a block of 51 years", "returns_block = 51\n", 100, {0, 41}},
        {"a block that is not a number", "returns_block = five\n", 100, {0, 41}},
        {"real returns from a file without cpi", "returns_file = nocpi.csv\nreturns_real = Y\n", 100, {0, 42}},
        {"real returns not a flag", "returns_real = maybe\n", 100, {0, 42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        init_params();
        // Every flag starts set, so reading has to clear those that do not apply. One it left
        // alone would show up in flagged().
        std::memset(Perror, 1, sizeof Perror);
        EXPECT_EQ(read_body(c.body), c.rc);
        EXPECT_EQ(flagged(), c.flags);
    }
}

// A returns_file value too long for its field is flagged: cut to the field it
// would name another file, here one that exists and reads well. A value that
// just fits is read.
TEST_F(ReturnsKeys, FileNameTooLongForItsFieldIsFlagged) {
#ifdef _WIN32
    // The file of 259 characters below the plans' folder cannot be made where
    // a whole path holds at most 260.
    GTEST_SKIP() << "Windows paths hold at most 260 characters";
#endif
    // The length is split over two folders because common file systems allow at most 255
    // characters in a single name.
    const std::string folders = std::string(120, 'd') + "/" + std::string(120, 'e');
    // 120 + 1 + 120 characters of folders, a slash, 13 letters and ".csv" make 259, which with the
    // closing zero fills a field of 260.
    const std::string fits = folders + "/" + std::string(13, 'f') + ".csv";
    // The cases mean nothing unless the name fills the field exactly, so the test stops here if
    // the size of the field changes.
    ASSERT_EQ(fits.size(), sizeof params.returns_file - 1);
    std::filesystem::create_directories("plans/" + folders);
    write_file("plans/" + fits, FILE_TEXT);
    struct Case {
        const char* why;
        std::string value;
        int rc;
        std::vector<int> flags;
    };
    // The two long values begin with the name that fits. Cut to 259 characters they would open the
    // file made above without any error, so the length alone can give them away.
    const Case cases[] = {
        {"a name that just fits", fits, 0, {}},
        {"one character more", fits + "x", 100, {0, 37}},
        {"far longer", fits + std::string(100, 'y'), 100, {0, 37}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        init_params();
        std::memset(Perror, 1, sizeof Perror);
        EXPECT_EQ(read_body("returns_file = " + c.value + "\n"), c.rc);
        EXPECT_EQ(flagged(), c.flags);
        // The field holds the first 259 characters in all three cases, including those that are
        // flagged.
        EXPECT_STREQ(params.returns_file, fits.c_str());
    }
}

// Models and Y are taken in either case. The file name is kept as the plan gives it, not as the
// path it was found at, so a saved plan can move together with its returns file.
TEST_F(ReturnsKeys, KeepsWhatItRead) {
    ASSERT_EQ(read_body("return_model = BOOTSTRAP\nreturns_file = us.csv\nreturns_mix1 = stocks:60,bonds:40\n"
                        "returns_block = 5\nreturns_real = y\n"),
              0);
    EXPECT_EQ(params.return_model, uint32_t(RETURN_BOOTSTRAP));
    EXPECT_STREQ(params.returns_file, "us.csv");
    EXPECT_STREQ(params.returns_mix1, "stocks:60,bonds:40");
    // A mix that is not given stays empty here; the column that stands in for it appears in the
    // summary.
    EXPECT_STREQ(params.returns_mix2, "");
    EXPECT_EQ(params.returns_block, 5u);
    EXPECT_TRUE(params.returns_real);
    // Reading the plan also loads the returns file, so the table is ready with no further call.
    EXPECT_EQ(plan_returns.years, 3);
    EXPECT_EQ(plan_returns.first_year, 2001);
    EXPECT_EQ(plan_returns_for, "us.csv");
}

// Resolving gives a path whether or not the file exists. A missing file gets the path in the
// plan's folder where it was expected.
TEST_F(ReturnsKeys, FindsTheFile) {
    const std::string plans = (dir_ / "plans").string();
    std::filesystem::create_directory("plans/sub");
    write_file("plans/sub/inner.csv", FILE_TEXT);
    struct Case {
        const char* why;
        std::string value;
        std::string want;
    };
    const Case cases[] = {
        {"a bare name in the plan's folder", "us.csv", (dir_ / "plans" / "us.csv").string()},
        {"a relative path from the plan's folder", "sub/inner.csv", (dir_ / "plans" / "sub" / "inner.csv").string()},
        {"an absolute path as it is", (dir_ / "plans" / "sub" / "inner.csv").string(),
         (dir_ / "plans" / "sub" / "inner.csv").string()},
        {"a missing relative path stays in the plan's folder", "sub/none.csv",
         (dir_ / "plans" / "sub" / "none.csv").string()},
        {"a missing bare name is named in the plan's folder", "nowhere-at-all.csv",
         (dir_ / "plans" / "nowhere-at-all.csv").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Both sides are normalised so that a different separator or a "." in the path does not
        // count. This works on the text alone, so it also serves for the missing files.
        EXPECT_EQ(std::filesystem::path(returns_resolve(c.value, plans)).lexically_normal(),
                  std::filesystem::path(c.want).lexically_normal());
    }
}

TEST_F(ReturnsKeys, WritesOnlyWhatDiffersFromTheDefaults) {
    // A plan that does not use them is written without them.
    ASSERT_EQ(save_params("plain.ini"), 0);
    // This save of an untouched plan is also the yardstick for the cases below, which must match
    // it up to their returns keys.
    const std::string plain = read_text("plain.ini");
    EXPECT_EQ(plain.find("return_model"), std::string::npos);
    EXPECT_EQ(plain.find("returns_"), std::string::npos);

    struct Case {
        const char* why;
        const char* body;
        const char* tail;  // the lines after BothSSIs
    };
    // The model is written in lower case however it was typed, while a mix keeps its own text and
    // order, as in "bonds:25,stocks:75". Keys that merely state the default leave nothing behind,
    // not even the separator line.
    const Case cases[] = {
        {"every key",
         "return_model = HISTORY\nreturns_file = us.csv\nreturns_mix1 = stocks:80,bonds:20\n"
         "returns_mix2 = stocks:60,bonds:40\nreturns_mix3 = stocks:40,bonds:60\nreturns_block = 7\nreturns_real = Y\n",
         "#============================================\n"
         "return_model            = history\n"
         "returns_file            = us.csv\n"
         "returns_mix1            = stocks:80,bonds:20\n"
         "returns_mix2            = stocks:60,bonds:40\n"
         "returns_mix3            = stocks:40,bonds:60\n"
         "returns_block           = 7\n"
         "returns_real            = Y\n"},
        {"the block alone", "returns_block = 2\n",
         "#============================================\nreturns_block           = 2\n"},
        // Each key alone brings the separator and is written under its own key.
        {"a model with its file", "return_model = bootstrap\nreturns_file = us.csv\n",
         "#============================================\n"
         "return_model            = bootstrap\n"
         "returns_file            = us.csv\n"},
        {"the file alone", "returns_file = us.csv\n",
         "#============================================\nreturns_file            = us.csv\n"},
        {"the first mix alone", "returns_mix1 = stocks:100\n",
         "#============================================\nreturns_mix1            = stocks:100\n"},
        {"the second mix alone", "returns_mix2 = bonds:25,stocks:75\n",
         "#============================================\nreturns_mix2            = bonds:25,stocks:75\n"},
        {"the third mix alone", "returns_mix3 = bonds:100\n",
         "#============================================\nreturns_mix3            = bonds:100\n"},
        {"real returns alone", "returns_real = Y\n",
         "#============================================\nreturns_real            = Y\n"},
        {"defaults written out", "return_model = uniform\nreturns_block = 1\nreturns_real = N\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        init_params();
        ASSERT_EQ(read_body(c.body), 0);
        // Copied now, because init_params below overwrites `params` before the comparison.
        const SimParams read = params;
        // Saved into the plans folder so that a bare "us.csv" is found again when this file is
        // read back; elsewhere the reading would flag the file.
        ASSERT_EQ(save_params((dir_ / "plans" / "out.ini").string().c_str()), 0);
        const std::string text = read_text("plans/out.ini");
        // The last line of a plan without returns keys, so what follows it is the part under test.
        const std::string last = "BothSSIs                = N\n";
        const size_t at = text.find(last);
        ASSERT_NE(at, std::string::npos);
        // The returns keys must not disturb the rest of the plan: up to BothSSIs the text is that
        // of the plain save.
        EXPECT_EQ(text.substr(0, at), plain.substr(0, plain.find(last)));
        EXPECT_EQ(text.substr(at + last.size()), c.tail);
        // Read back, the plan is the same.
        init_params();
        ASSERT_EQ(read_params((dir_ / "plans" / "out.ini").string().c_str(), 1), 0);
        BatchParams batch = BatchDat;
        // The same batch data goes in on both sides, so the result depends on the plan values
        // alone.
        EXPECT_TRUE(same_plan(params, batch, read, batch));
    }
}

TEST_F(ReturnsKeys, SummaryLinesForFileModelsOnly) {
    struct Case {
        const char* why;
        const char* body;
        const char* lines;
    };
    // Ages 65 to 66 are two years, and a file of three years holds two such runs, 2001-2002 and
    // 2002-2003, hence 2 periods. That line belongs to history, the block line to bootstrap. A
    // phase without a mix gets all of the file's first column under the file's own spelling,
    // "Stocks", while a given mix shows the plan's spelling.
    const Case cases[] = {
        {"uniform adds nothing", "returns_file = us.csv\n", ""},
        {"history, real",
         "start_age = 65\nend_age = 66\nreturn_model = history\nreturns_file = us.csv\n"
         "returns_mix1 = stocks:80,bonds:20\nreturns_mix3 = bonds:100\nreturns_real = Y\n",
         "Returns model........... history\n"
         "Returns file............ us.csv (2001-2003)\n"
         "Returns mix phase 1..... stocks 80%, bonds 20%\n"
         "Returns mix phase 2..... Stocks 100%\n"
         "Returns mix phase 3..... bonds 100%\n"
         "Returns................. real (after the year's inflation)\n"
         "Historical periods...... 2\n"
         "================================\n\n"},
        {"weights with decimals as written",
         "return_model = bootstrap\nreturns_file = us.csv\nreturns_mix1 = stocks:12.5,bonds:87.5\n"
         "returns_mix2 = stocks:33.3335,bonds:66.6665\nreturns_mix3 = bonds:0.25,stocks:99.75\n",
         "Returns model........... bootstrap\n"
         "Returns file............ us.csv (2001-2003)\n"
         "Returns mix phase 1..... stocks 12.5%, bonds 87.5%\n"
         "Returns mix phase 2..... stocks 33.3335%, bonds 66.6665%\n"
         "Returns mix phase 3..... bonds 0.25%, stocks 99.75%\n"
         "Returns block........... 1 years\n"
         "Returns................. nominal\n"
         "================================\n\n"},
        {"bootstrap in blocks, nominal", "return_model = bootstrap\nreturns_file = us.csv\nreturns_block = 4\n",
         "Returns model........... bootstrap\n"
         "Returns file............ us.csv (2001-2003)\n"
         "Returns mix phase 1..... Stocks 100%\n"
         "Returns mix phase 2..... Stocks 100%\n"
         "Returns mix phase 3..... Stocks 100%\n"
         "Returns block........... 4 years\n"
         "Returns................. nominal\n"
         "================================\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        init_params();
        ASSERT_EQ(read_body(c.body), 0);
        std::FILE* f = std::fopen("report.txt", "w");
        ASSERT_NE(f, nullptr);
        write_params(f);
        // Closing writes out what is still buffered; read before this, the report could be cut
        // short.
        std::fclose(f);
        const std::string text = read_text("report.txt");
        // The rule of equals signs also closes the returns lines, so the batch line is part of the
        // mark to fix the place where they begin.
        const std::string end = "Batch SSI On/Off........ FALSE\n================================\n\n";
        const size_t at = text.find(end);
        ASSERT_NE(at, std::string::npos);
        // Everything to the end of the report is compared, so for the uniform model not one
        // character may follow, even though its file was read.
        EXPECT_EQ(text.substr(at + end.size()), c.lines);
    }
}

}  // namespace
