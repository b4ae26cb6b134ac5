// returns_file_test.cpp: the yearly returns file: what it accepts, every kind
// of malformed file with its message, files that cannot be read, and the
// summary figures of a column against hand computations.
#include "returns_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

using namespace std::string_literals;

namespace {

// Each test writes its text to a file and reads it back by the same relative name, so the error
// messages quote plain "r.csv". The return codes used throughout are 0 for a table that was read,
// 1 for a file that cannot be read or is too large, and 2 for content that is refused.
class ReturnsFile : public TempDirTest {
protected:
    // Overwrites r.csv on every call, so a test can read several texts one after the other. The
    // table and the error are the caller's, which lets a test see what a failed read does to them.
    int read(const std::string& text, ReturnsTable& t, std::string& error) {
        write_file("r.csv", text);
        return returns_read("r.csv", t, error);
    }
};

// A header naming `columns` columns a, b, c, ... (then a0, b0, ...) and one year.
std::string wide_file(int columns) {
    std::string header = "year", line = "2000";
    for (int c = 0; c < columns; ++c) {
        // The s suffix makes the comma a std::string, so adding a char appends it; added to a
        // plain literal it would move a pointer. The names stay distinct up to 52 columns: column
        // 26 is a0, and 33 columns end with g0.
        header += ","s + char('a' + c % 26) + (c >= 26 ? "0" : "");
        line += ",1";
    }
    return header + "\n" + line + "\n";
}

std::string long_file(int years) {
    std::string s = "year,a\n";
    // Counts up from 1000 without a gap, so even 1001 years end at 2000. The years stay valid and
    // in sequence, and the number of lines is the one limit this file can break.
    for (int y = 0; y < years; ++y) s += std::to_string(1000 + y) + ",1\n";
    return s;
}

TEST_F(ReturnsFile, MalformedFilesAreRefusedWithTheirLineAndReason) {
    struct Case {
        const char* why;
        std::string text;
        std::string message;  // after "Returns file error: r.csv, "
    };
    const Case cases[] = {
        {"nothing at all", "",
         "line 1: the file is empty; it needs a header line 'year,<name>,...' and a line per year"},
        {"a byte order mark and empty lines", "\xEF\xBB\xBF\r\n \r\n",
         "line 1: the file is empty; it needs a header line 'year,<name>,...' and a line per year"},
        {"a header alone", "year,stocks\r\n", "line 2: no year follows the header"},
        {"header without year", "date,stocks\n2000,1\n", "line 1: the header must start with 'year', not 'date'"},
        {"year only", "year\n2000\n", "line 1: the header names no column after 'year'"},
        {"empty name", "year,a,,b\n2000,1,2,3\n", "line 1: column 3 of the header has no name"},
        {"blank in a name", "year,stock price\n2000,1\n",
         "line 1: the column name 'stock price' holds a character other than letters, digits, _ and -"},
        {"name in another script", "year,\xC3\xA9pargne\n2000,1\n",
         "line 1: the column name '\xC3\xA9pargne' holds a character other than letters, digits, _ and -"},
        {"same name in another case", "year,Stocks,bonds,stocks\n2000,1,2,3\n",
         "line 1: the column 'stocks' is named twice"},
        {"year as a column", "year,a,YEAR\n2000,1,2\n", "line 1: the column 'YEAR' is named twice"},
        {"33 columns", wide_file(33), "line 1: the header names 33 columns; at most 32 are read"},
        {"lone CR is no line end", "year,a\r2000,1\r",
         "line 1: the column name 'a\\x0D2000' holds a character other than letters, digits, _ and -"},
        {"short line", "year,a,b\n2000,1,2\n2001,1\n", "line 3: short line: 2 fields where the header has 3"},
        {"long line", "year,a\n2000,1,2\n", "line 2: long line: 3 fields where the header has 2"},
        {"trailing comma", "year,a\n2000,1,\n", "line 2: long line: 3 fields where the header has 2"},
        {"repeated year", "year,a\n2000,1\n2000,2\n", "line 3: the year 2000 is repeated"},
        {"missing year", "year,a\n2000,1\n2001,1\n2003,2\n", "line 4: the year 2002 is missing (this line holds 2003)"},
        {"falling year", "year,a\n2000,1\n1999,2\n", "line 3: the years must rise: 1999 follows 2000"},
        {"year with a letter", "year,a\n20x0,1\n", "line 2: the year '20x0' is not a whole number from 0 to 9999"},
        {"negative year", "year,a\n-2000,1\n", "line 2: the year '-2000' is not a whole number from 0 to 9999"},
        {"five-digit year", "year,a\n10000,1\n", "line 2: the year '10000' is not a whole number from 0 to 9999"},
        {"empty line between years", "year,a\n2000,1\n\n2001,2\n", "line 3: an empty line"},
        {"word", "year,a,b\n2000,1,abc\n", "line 2: 'abc' is not a number (column b)"},
        {"missing value", "year,a,b\n2000,,1\n", "line 2: a value is missing (column a)"},
        {"percent sign", "year,a\n2000,4.5%\n", "line 2: '4.5%' is not a number (column a)"},
        {"decimal comma in quotes", "year,a\n2000,\"4,5\"\n", "line 2: long line: 3 fields where the header has 2"},
        // A lone quote encloses nothing: it is the field's text itself.
        {"a lone quote as a value", "year,a\n2000,\"\n", "line 2: '\"' is not a number (column a)"},
        {"a lone quote among blanks", "year,a,b\n2000,1, \" \n", "line 2: '\"' is not a number (column b)"},
        {"a lone quote as a name", "year,\"\n2000,1\n",
         "line 1: the column name '\"' holds a character other than letters, digits, _ and -"},
        {"a lone quote as the year", "year,a\n\",1\n", "line 2: the year '\"' is not a whole number from 0 to 9999"},
        {"two quotes enclose nothing", "year,a\n2000,\"\"\n", "line 2: a value is missing (column a)"},
        {"a quote at one end only", "year,a\n2000,\"5\n", "line 2: '\"5' is not a number (column a)"},
        {"two points", "year,a\n2000,1.2.3\n", "line 2: '1.2.3' is not a number (column a)"},
        {"point alone", "year,a\n2000,.\n", "line 2: '.' is not a number (column a)"},
        {"exponent without digits", "year,a\n2000,1e\n", "line 2: '1e' is not a number (column a)"},
        {"two signs", "year,a\n2000,+-1\n", "line 2: '+-1' is not a number (column a)"},
        {"infinity", "year,a\n2000,inf\n", "line 2: 'inf' is not a number (column a)"},
        {"not a number", "year,a\n2000,NaN\n", "line 2: 'NaN' is not a number (column a)"},
        {"hexadecimal", "year,a\n2000,0x10\n", "line 2: '0x10' is not a number (column a)"},
        {"overflow", "year,a\n2000,1e999\n", "line 2: '1e999' is out of range (-100 to 1000000) (column a)"},
        {"too large", "year,a\n2000,1000000.5\n", "line 2: '1000000.5' is out of range (-100 to 1000000) (column a)"},
        {"loses more than all", "year,a\n2000,-100.01\n",
         "line 2: '-100.01' is below -100: no holding loses more than everything (column a)"},
        {"prices vanish", "year,a,CPI\n2000,-100,-100\n",
         "line 2: an inflation of '-100' would leave prices at nothing; it must be above -100 (column CPI)"},
        {"NUL byte", "year,a\n2000,1\0002\n"s, "line 2: '1\\x002' is not a number (column a)"},
        {"stray byte", "year,a\n2000,\xC3(\n", "line 2: '\\xC3(' is not a number (column a)"},
        {"long text is cut", "year,a\n2000," + std::string(50, 'x') + "\n",
         "line 2: '" + std::string(40, 'x') + "...' is not a number (column a)"},
        {"1001 years", long_file(1001), "line 1002: more than 1000 years"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new table for each case, so the checks for no years and no columns show that the
        // refused file left nothing behind, even when some of its lines were good.
        ReturnsTable t;
        std::string error;
        EXPECT_EQ(read(c.text, t, error), 2);
        // The whole message is compared, since the line number and the column name are what lets a
        // user find the mistake.
        EXPECT_EQ(error, "Returns file error: r.csv, " + c.message);
        EXPECT_EQ(t.years, 0);
        EXPECT_TRUE(t.columns.empty());
    }
}

TEST_F(ReturnsFile, LimitsAreReachedWithoutError) {
    struct Case {
        const char* why;
        std::string text;
        int years, columns;
    };
    // The partners of the refused files above: 32 columns pass where 33 fail, and 1000 years pass
    // where 1001 fail.
    const Case cases[] = {
        {"32 columns", wide_file(32), 1, 32},
        {"1000 years", long_file(1000), 1000, 1},
        {"year 0", "year,a\n0,1\n", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReturnsTable t;
        std::string error;
        ASSERT_EQ(read(c.text, t, error), 0) << error;
        EXPECT_EQ(t.years, c.years);
        EXPECT_EQ(int(t.columns.size()), c.columns);
        // Values are stored by column, then by year. The outer size must match before the loop,
        // which checks that each column has a value for every year.
        ASSERT_EQ(t.values.size(), t.columns.size());
        for (const auto& column : t.values) EXPECT_EQ(int(column.size()), c.years);
    }
    ReturnsTable t;
    std::string error;
    // Both ends of the value range are themselves allowed, and 9999 is the last valid year. The
    // -100 is accepted because column a is not the cpi column, where it is refused.
    ASSERT_EQ(read("year,a\n9998,-100\n9999,1000000\n", t, error), 0) << error;
    EXPECT_EQ(t.first_year, 9998);
    EXPECT_EQ(t.values[0], (std::vector<double>{-100, 1000000}));
}

TEST_F(ReturnsFile, ReadsBomCrLfQuotesBlanksAndAnyCase) {
    // Puts many permitted variations in one file: a byte order mark, CRLF line ends, blanks around
    // fields, quotes around a name and a value, a leading plus, a bare decimal point, an exponent,
    // and empty lines after the last year.
    const std::string text =
        "\xEF\xBB\xBFYear, \"Stocks\" ,bond_10-y,CPI\r\n"
        "1998,28.58,14.92,1.61\r\n"
        "1999, -9.1 ,\"-8.25\",+2.68\r\n"
        "2000,.5,1E-3,3.39\r\n"
        "\r\n"
        "\r\n";
    ReturnsTable t;
    // A successful read must not touch the error text, so it starts with a value that would show
    // any write, even one that empties it.
    std::string error = "untouched";
    ASSERT_EQ(read(text, t, error), 0) << error;
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(t.file, "r.csv");
    // Names lose their quotes and surrounding blanks but keep their case. The year is not among
    // them, so the indexes count from the first column after it and cpi is 2, not 3.
    EXPECT_EQ(t.columns, (std::vector<std::string>{"Stocks", "bond_10-y", "CPI"}));
    EXPECT_EQ(t.first_year, 1998);
    EXPECT_EQ(t.years, 3);
    EXPECT_EQ(t.cpi, 2);
    // Each value is the double nearest to its text, as the compiler reads the same text.
    const std::vector<std::vector<double>> values = {{28.58, -9.1, .5}, {14.92, -8.25, 1E-3}, {1.61, 2.68, 3.39}};
    EXPECT_EQ(t.values, values);

    // Lookup ignores case but needs the whole name: "stock" does not find "Stocks". The year is
    // not a column, so it gives -1 like an unknown name.
    const std::pair<const char*, int> lookups[] = {{"stocks", 0}, {"STOCKS", 0}, {"Bond_10-Y", 1},
                                                   {"cpi", 2},    {"year", -1},  {"stock", -1}};
    for (const auto& [name, index] : lookups) EXPECT_EQ(returns_column(t, name), index) << name;

    // No final line end, and no cpi column.
    ASSERT_EQ(read("year,x\n5,1", t, error), 0) << error;
    EXPECT_EQ(t.cpi, -1);
    EXPECT_EQ(t.first_year, 5);
    EXPECT_EQ(t.values, (std::vector<std::vector<double>>{{1}}));
}

TEST_F(ReturnsFile, AFailedReadLeavesTheTableAsItWas) {
    ReturnsTable t;
    std::string error;
    ASSERT_EQ(read("year,a,cpi\n1990,1,2\n1991,3,4\n", t, error), 0) << error;
    const ReturnsTable before = t;
    // The three texts fail at different depths: after one good year, at the last field of the
    // first year, and in the header. A reader that filled the table as it went would leave traces
    // of the first two.
    const std::string bad[] = {"year,b\n2000,1\n2000,2\n", "year,b,c\n2000,1,x\n", "nonsense"};
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        EXPECT_EQ(read(text, t, error), 2);
        EXPECT_EQ(t.file, before.file);
        EXPECT_EQ(t.columns, before.columns);
        EXPECT_EQ(t.first_year, before.first_year);
        EXPECT_EQ(t.years, before.years);
        EXPECT_EQ(t.values, before.values);
        EXPECT_EQ(t.cpi, before.cpi);
    }
    // A file that is not there returns 1, not 2, and its message has a colon and the system's own
    // text in place of a line number.
    EXPECT_EQ(returns_read("no-such-file.csv", t, error), 1);
    EXPECT_EQ(error, "Returns file error: no-such-file.csv: "s + std::strerror(ENOENT));
    EXPECT_EQ(t.values, before.values);
}

TEST_F(ReturnsFile, UnreadableAndOversizedFilesReturnOne) {
    ReturnsTable t;
    std::string error;
    std::filesystem::create_directory("folder.csv");
    EXPECT_EQ(returns_read("folder.csv", t, error), 1);
    // The system's words for reading a folder vary between platforms, so the test asks for the
    // known beginning and then that some reason follows it.
    EXPECT_EQ(error.rfind("Returns file error: folder.csv: ", 0), 0u) << error;
    EXPECT_GT(error.size(), std::strlen("Returns file error: folder.csv: "));

    // Empty lines at the end are allowed, so a good file can be padded to the limit exactly.
    const std::string good = "year,a\n2000,1\n";
    // The good text is 14 bytes, so 1048562 line ends bring the file to exactly 1048576 bytes. One
    // more below exceeds the limit and returns 1, since the size is at fault and not the content.
    const std::string at_limit = good + std::string(size_t(kReturnsMaxBytes) - good.size(), '\n');
    ASSERT_EQ(read(at_limit, t, error), 0) << error;
    EXPECT_EQ(t.years, 1);
    EXPECT_EQ(read(at_limit + "\n", t, error), 1);
    EXPECT_EQ(error, "Returns file error: r.csv: the file is larger than 1 MiB (1048576 bytes)");
}

TEST(ReturnsStatsTest, FiguresMatchHandComputations) {
    struct Case {
        const char* why;
        std::vector<double> series;
        int first_year;
        ReturnsStats expected;
    };
    // -50, 142, 21, 0: growth factors 0.5 * 2.42 * 1.21 * 1 = 1.4641 = 1.1^4,
    // so the geometric mean is 10. The mean is 113 / 4 = 28.25; the squared
    // deviations 78.25^2 + 113.75^2 + 7.25^2 + 28.25^2 sum to 19912.75.
    // 21 then 0: 1.21 = 1.1^2; mean 10.5; deviations +-10.5, so the sample
    // variance is 2 * 110.25 / 1.
    const Case cases[] = {
        {"four years", {-50, 142, 21, 0}, 1990, {28.25, 10, std::sqrt(19912.75 / 3), -50, 142, 1990, 1991}},
        {"two years", {21, 0}, 2000, {10.5, 10, std::sqrt(220.5), 0, 21, 2001, 2000}},
        // 1.05^2 * 0.97^2 = (1.05 * 0.97)^2: the geometric mean is sqrt(1.05 * 0.97) - 1.
        {"ties go to the earlier year",
         {5, -3, 5, -3},
         1928,
         {1, std::sqrt(1.05 * 0.97) * 100 - 100, std::sqrt(4 * 16 / 3.0), -3, 5, 1929, 1928}},
        {"one year", {7.5}, 2024, {7.5, 7.5, 0, 7.5, 7.5, 2024, 2024}},
        {"a year that loses all", {-100, 50}, 1, {-25, -100, std::sqrt(2 * 75 * 75), -100, 50, 1, 2}},
        {"no year", {}, 1950, {0, 0, 0, 0, 0, 1950, 1950}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ReturnsStats s = returns_stats(c.series, c.first_year);
        // Sums of quarters and their squares are exact: mean and deviation
        // are the bits of the hand figures. The geometric mean goes through
        // logarithms, which no hand figure matches to the last bit.
        EXPECT_EQ(s.mean, c.expected.mean);
        EXPECT_EQ(s.stdev, c.expected.stdev);
        EXPECT_EQ(s.worst, c.expected.worst);
        EXPECT_EQ(s.best, c.expected.best);
        EXPECT_EQ(s.worst_year, c.expected.worst_year);
        EXPECT_EQ(s.best_year, c.expected.best_year);
        // The tolerance covers rounding in the logarithms and no more; an arithmetic mean in place
        // of the geometric one would miss it widely, as 28.25 against 10 shows.
        EXPECT_NEAR(s.geo_mean, c.expected.geo_mean, 1e-12);
    }
}

// The shipped file reads whole, and its figures agree with the means its
// sources note states (1928 to 2024, rounded to two decimals).
TEST(ReturnsShippedData, UsReturnsMatchTheSourcesNote) {
    ReturnsTable t;
    std::string error;
    // The path starts from the test data folder, a string literal that the build joins to the
    // rest, so the working directory does not matter. The read is asserted because nothing below
    // makes sense without a table.
    ASSERT_EQ(returns_read(KV_TEST_DATA "/../../data/us-returns.csv", t, error), 0) << error;
    EXPECT_EQ(t.columns, (std::vector<std::string>{"stocks", "bonds", "bills", "cpi"}));
    EXPECT_EQ(t.first_year, 1928);
    // Both end years count: 2024 - 1928 + 1 = 97. A year added to the file changes this number,
    // the means and the last-line figures below.
    EXPECT_EQ(t.years, 97);
    EXPECT_EQ(t.cpi, 3);
    struct Expected {
        const char* column;
        double mean, geo_mean;
    };
    const Expected expected[] = {
        {"stocks", 11.79, 9.94}, {"bonds", 4.79, 4.50}, {"bills", 3.41, 3.36}, {"cpi", 3.11, 3.04}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.column);
        // The index is used without a check for -1, so each name in the list must be a column of
        // the file, as the comparison of the column names above requires.
        const ReturnsStats s = returns_stats(t.values[size_t(returns_column(t, e.column))], t.first_year);
        // Half a unit of the second decimal: the figures are rounded to two places, so the
        // computed mean may differ from them by up to that much.
        EXPECT_NEAR(s.mean, e.mean, 0.005);
        EXPECT_NEAR(s.geo_mean, e.geo_mean, 0.005);
    }
    // The first and the last line, as written in the file.
    EXPECT_EQ(t.values[0].front(), 43.81);
    // Column 3 is cpi, so the first line is checked at both its ends, the stocks and the
    // inflation. The last line is checked in its first two columns.
    EXPECT_EQ(t.values[3].front(), -1.16);
    EXPECT_EQ(t.values[0].back(), 24.88);
    EXPECT_EQ(t.values[1].back(), -1.64);
}

}  // namespace
