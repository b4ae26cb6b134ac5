// returns_file.h: reading a file of yearly market returns (CSV, percent per
// year) and summing up one of its columns.
//
// The file: UTF-8 text, lines ending in LF or CR LF, an optional byte order
// mark. The first line is the header, `year,<name>,<name>,...`: the word year
// (any case), then one to 32 column names made of ASCII letters, digits, '_'
// and '-', told apart without regard to case ("Stocks" and "stocks" are the
// same column, so a file cannot hold both; "year" cannot name a column). Then
// one line per calendar year, the years consecutive and rising, each line
// holding the year and one value per column, every value a number in percent
// (43.81 means 43.81 %). A column named cpi (any case) is the year's
// consumer-price inflation.
//
// A field may have blanks (spaces, tabs) around it and may be enclosed in
// double quotes, as spreadsheets sometimes write them. Empty lines at the end
// of the file are ignored; an empty line between years is an error. A year is
// a whole number from 0 to 9999. A value is a decimal number, optionally
// signed and with an exponent (-8.3, 0.5, 1.2E-3); it is read to the nearest
// double whatever the locale, so "43.81" reads the same on every system.
// No value is below -100 (no holding loses more than everything) and none is
// above 1000000; a cpi is above -100 (prices do not fall to nothing).
//
// At most 1,000 years and 32 columns; a file over 1 MiB is not read.
#pragma once

#include <string>
#include <vector>

constexpr int kReturnsMaxYears = 1000;
constexpr int kReturnsMaxColumns = 32;
constexpr long kReturnsMaxBytes = 1L << 20;  // 1 MiB

struct ReturnsTable {
    std::string file;                         // path as given to returns_read (for messages)
    std::vector<std::string> columns;         // column names as written in the header, "year" excluded
    int first_year = 0;                       // calendar year of row 0
    int years = 0;                            // number of rows N
    std::vector<std::vector<double>> values;  // values[column][row], in percent, read to the nearest double
    int cpi = -1;                             // index of the column named cpi (any case), or -1
};

// Reads `path` into `out`. Returns 0 on success; 1 when the file cannot be
// opened or read or is over 1 MiB; 2 when it is malformed. On failure `error`
// holds the whole message, naming the file as given and, for a malformed
// file, the line (counted from 1, the header being line 1):
//   "Returns file error: us.csv, line 7: 'abc' is not a number (column stocks)"
//   "Returns file error: us.csv: No such file or directory"
// Text quoted from the file is cut after 40 characters and shows control
// characters and bytes that are not UTF-8 as \xNN. `out` is left unchanged on
// failure, and `error` is left unchanged on success.
int returns_read(const std::string& path, ReturnsTable& out, std::string& error);

// Index of the column called `name`, compared without regard to case; -1 if none.
int returns_column(const ReturnsTable& t, const std::string& name);

// Summary of one series of yearly percents:
//   mean       arithmetic mean, sum(v) / n
//   geo_mean   geometric mean, (prod(1 + v/100))^(1/n) * 100 - 100: the steady
//              yearly rate that compounds to the same end (-100 when a year
//              loses everything)
//   stdev      SAMPLE standard deviation, sqrt(sum((v - mean)^2) / (n - 1)),
//              the usual figure for a record of yearly returns; 0 when n = 1
//   worst, best with worst_year, best_year: the lowest and the highest value
//              and the calendar year of each (first_year + its row); on a tie
//              the earlier year.
// An empty series gives zeros, and first_year for both years. A value below
// -100 (which returns_read never gives) makes geo_mean not a number.
struct ReturnsStats {
    double mean, geo_mean, stdev, worst, best;
    int worst_year, best_year;
};
ReturnsStats returns_stats(const std::vector<double>& series, int first_year);
