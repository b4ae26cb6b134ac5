// returns_file.h: reading a file of yearly market returns (CSV, percent per year).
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
    std::vector<std::vector<double>> values;  // values[column][row], in percent, parsed with strtod
    int cpi = -1;                             // index of the column named cpi (any case), or -1
};

// Reads `path` into `out`. Returns 0 on success; 1 when the file cannot be opened or read or is over
// 1 MiB; 2 when it is malformed. On failure `error` holds the whole message, naming the file and the
// line: "Returns file error: us.csv, line 7: 'abc' is not a number" (for 1: "Returns file error: <file>: <strerror>").
// `out` is left unchanged on failure.
int returns_read(const std::string& path, ReturnsTable& out, std::string& error);

// Index of the column called `name`, compared without regard to case; -1 if none.
int returns_column(const ReturnsTable& t, const std::string& name);

// Summary of one series of yearly percents (arithmetic mean, geometric mean
// = (prod(1+v/100))^(1/n) * 100 - 100, population or sample standard deviation (say which in the header),
// worst and best value with their calendar years). Used by `kestrovanda-cli returns` and later by the UI.
struct ReturnsStats {
    double mean, geo_mean, stdev, worst, best;
    int worst_year, best_year;
};
ReturnsStats returns_stats(const std::vector<double>& series, int first_year);
