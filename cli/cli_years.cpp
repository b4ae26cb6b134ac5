// cli_years.cpp: the per-year table as CSV, and writing a file whole or not at all.
#include "cli_years.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "safe_write.h"

namespace fs = std::filesystem;

std::string float_text(float v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string years_csv(const std::vector<YearFigures>& years) {
    std::string s = "year,age,mode,above_zero,above_zero_percent,p5,p10,p25,p50,p75,p90,p95\n";
    for (const YearFigures& y : years)
        for (int m = 0; m < 3; ++m) {
            s += std::to_string(y.year) + "," + std::to_string(y.age) + "," + std::to_string(m) + "," +
                 std::to_string(y.above_zero[m]) + "," + std::to_string(unsigned(y.above_zero_percent[m]));
            for (int j = 0; j < NQUANT; ++j) s += "," + float_text(y.quantile[m][j]);
            s += "\n";
        }
    return s;
}

std::string write_whole(const std::string& path, const std::string& text) {
    std::error_code ec;
    if (fs::is_directory(fs::path(path), ec)) return "it is a folder";
    SafeFile f;
    if (safe_open(&f, path.c_str()) != 0) return std::strerror(errno);
    std::fwrite(text.data(), 1, text.size(), f.stream);
    // A short write shows in the stream's error flag, which the commit checks.
    if (safe_commit(&f) != 0) return std::strerror(errno);
    return "";
}
