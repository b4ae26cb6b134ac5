// cli_returns.cpp: the summary of a returns file, as lines and as JSON.
#include "cli_returns.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

// Summarises a table of yearly returns, either as aligned text or as a JSON document. Both forms
// walk the columns in the table's order and get each one's figures from returns_stats, so they
// report the same numbers; the text rounds them to two decimals. The table is only read.
std::string returns_lines(const ReturnsTable& t) {
    char line[512];
    // The last year is counted inclusively: 97 years from 1928 end in 1928 + 97 - 1 = 2024.
    std::snprintf(line, sizeof line, "%d years, %d to %d, %d columns.\n", t.years, t.first_year,
                  t.first_year + t.years - 1, int(t.columns.size()));
    // The file name is joined as a string and not through the fixed buffer, so its length has no
    // limit here.
    std::string s = "Returns file \"" + t.file + "\": " + line;
    s += "Percent per year; standard deviation of the sample.\n\n";
    // Starts at the length of the heading "column". The loop raises it to the longest name, so the
    // padding worked out later as width minus name length cannot go below zero.
    int width = 6;
    for (const std::string& name : t.columns) width = std::max(width, int(name.size()));
    std::snprintf(line, sizeof line, "%-*s %10s %10s %10s %10s %5s %10s %5s\n", width, "column", "mean", "geo mean",
                  "std dev", "worst", "year", "best", "year");
    s += line;
    for (size_t c = 0; c < t.columns.size(); ++c) {
        const ReturnsStats r = returns_stats(t.values[c], t.first_year);
        // Names are at most a line of the file long; the figures fit in 10 characters.
        s += t.columns[c] + std::string(size_t(width) - t.columns[c].size(), ' ');
        std::snprintf(line, sizeof line, " %10.2f %10.2f %10.2f %10.2f %5d %10.2f %5d\n", r.mean, r.geo_mean, r.stdev,
                      r.worst, r.worst_year, r.best, r.best_year);
        s += line;
    }
    return s;
}

std::string returns_json_text(const ReturnsTable& t) {
    nlohmann::ordered_json columns = nlohmann::ordered_json::array();
    for (size_t c = 0; c < t.columns.size(); ++c) {
        const ReturnsStats r = returns_stats(t.values[c], t.first_year);
        // The library turns a braced list into an object when every element is a pair that starts
        // with a string. An entry of another shape would make the whole list an array.
        columns.push_back({{"name", t.columns[c]},
                           {"mean", r.mean},
                           {"geo_mean", r.geo_mean},
                           {"stdev", r.stdev},
                           {"worst", r.worst},
                           {"worst_year", r.worst_year},
                           {"best", r.best},
                           {"best_year", r.best_year}});
    }
    const nlohmann::ordered_json doc = {{"command", "returns"},       {"file", t.file},
                                        {"first_year", t.first_year}, {"last_year", t.first_year + t.years - 1},
                                        {"years", t.years},           {"columns", columns}};
    // The file name is the user's bytes: anything that is not UTF-8 is replaced, not an exception.
    return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
