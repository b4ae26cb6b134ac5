// returns_file.cpp: a plain reader of the yearly returns file: a header line
// "year,<name>,..." and one line of numbers per consecutive year.
#include "returns_file.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower((unsigned char)c));
    return s;
}

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, ',')) cells.push_back(cell);
    if (!line.empty() && line.back() == ',') cells.push_back("");
    return cells;
}

}  // namespace

int returns_read(const std::string& path, ReturnsTable& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Returns file error: " + path + ": " + std::strerror(errno);
        return 1;
    }
    std::ostringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    if (long(text.size()) > kReturnsMaxBytes) {
        error = "Returns file error: " + path + ": the file is over 1 MiB";
        return 1;
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    ReturnsTable t;
    t.file = path;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& what) {
        error = "Returns file error: " + path + ", line " + std::to_string(number) + ": " + what;
        return 2;
    };
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> cells = split(line);
        if (t.columns.empty() && number == 1) {
            if (cells.size() < 2 || lower(cells[0]) != "year") return fail("the header must be year,<name>,...");
            for (size_t c = 1; c < cells.size(); ++c) {
                t.columns.push_back(cells[c]);
                if (lower(cells[c]) == "cpi") t.cpi = int(c - 1);
            }
            t.values.resize(t.columns.size());
            continue;
        }
        if (cells.size() != t.columns.size() + 1) return fail("the line has the wrong number of values");
        char* end = nullptr;
        const long year = std::strtol(cells[0].c_str(), &end, 10);
        if (cells[0].empty() || *end) return fail("'" + cells[0] + "' is not a year");
        if (t.years == 0)
            t.first_year = int(year);
        else if (year != t.first_year + t.years)
            return fail("the year " + std::to_string(t.first_year + t.years) + " is missing");
        for (size_t c = 1; c < cells.size(); ++c) {
            const double v = std::strtod(cells[c].c_str(), &end);
            if (cells[c].empty() || *end || !std::isfinite(v)) return fail("'" + cells[c] + "' is not a number");
            t.values[c - 1].push_back(v);
        }
        if (++t.years > kReturnsMaxYears) return fail("more than 1000 years");
    }
    if (t.columns.empty() || t.years == 0) {
        error = "Returns file error: " + path + ": no years";
        return 2;
    }
    out = std::move(t);
    return 0;
}

int returns_column(const ReturnsTable& t, const std::string& name) {
    for (size_t c = 0; c < t.columns.size(); ++c)
        if (lower(t.columns[c]) == lower(name)) return int(c);
    return -1;
}

ReturnsStats returns_stats(const std::vector<double>& series, int first_year) {
    ReturnsStats s = {0, 0, 0, 0, 0, first_year, first_year};
    if (series.empty()) return s;
    double sum = 0, growth = 1;
    for (size_t i = 0; i < series.size(); ++i) {
        sum += series[i];
        growth *= 1 + series[i] / 100;
        if (i == 0 || series[i] < s.worst) s.worst = series[i], s.worst_year = first_year + int(i);
        if (i == 0 || series[i] > s.best) s.best = series[i], s.best_year = first_year + int(i);
    }
    const double n = double(series.size());
    s.mean = sum / n;
    s.geo_mean = std::pow(growth, 1 / n) * 100 - 100;
    double sq = 0;
    for (double v : series) sq += (v - s.mean) * (v - s.mean);
    s.stdev = std::sqrt(sq / n);
    return s;
}
