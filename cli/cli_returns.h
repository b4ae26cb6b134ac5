// cli_returns.h: what "kestrovanda-cli returns FILE" prints about a returns
// file: its years and columns and each column's summary figures.
#pragma once

#include <string>

#include "returns_file.h"

// The lines:
//   Returns file "us.csv": 97 years, 1928 to 2024, 4 columns.
//   Percent per year; standard deviation of the sample.
//   (an empty line)
//   column      mean  geo mean   std dev     worst  year      best  year
//   stocks     11.79      9.94     19.49    -43.84  1931     52.56  1954
// one line per column in the file's order, the names left-aligned in a column
// as wide as the longest (at least 6), the figures with two decimals.
std::string returns_lines(const ReturnsTable& t);

// The same as one JSON document and a line end: {"command": "returns",
// "file", "first_year", "last_year", "years", "columns": [{"name", "mean",
// "geo_mean", "stdev", "worst", "worst_year", "best", "best_year"}, ...]},
// the figures as doubles in the shortest form that reads back the same.
std::string returns_json_text(const ReturnsTable& t);
