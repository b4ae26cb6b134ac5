// fuzz_returns.cpp: libFuzzer target for the returns file reader and the
// column summary.
//
// Every input is written as a file and read. A file the reader refuses must
// leave the table as it was and give a message that names the file and a line
// and holds nothing that could disturb a terminal. A file it accepts must obey
// every limit the reader promises, give finite summary figures, and read back
// the same when written out again in full precision.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "returns_file.h"
#include "scratch.h"

namespace {

using scratch::in_path;
using scratch::out_path;

// A broken promise is a finding: report it and stop with a crash.
void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_returns: %s\n", what);
        std::abort();
    }
}

void write_bytes(const std::string& path, const void* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    require(f != nullptr, "cannot write the scratch file");
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// Whether `s` is UTF-8 with no control characters.
bool clean_text(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) return false;
        size_t len = c < 0x80                 ? 1
                     : c >= 0xC2 && c <= 0xDF ? 2
                     : c >= 0xE0 && c <= 0xEF ? 3
                     : c >= 0xF0 && c <= 0xF4 ? 4
                                              : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

bool valid_name(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-'))
            return false;
    return true;
}

void check_table(const ReturnsTable& t) {
    require(t.file == in_path, "the table does not name its file");
    require(!t.columns.empty() && int(t.columns.size()) <= kReturnsMaxColumns, "column count out of range");
    require(t.years >= 1 && t.years <= kReturnsMaxYears, "year count out of range");
    require(t.first_year >= 0 && t.first_year + t.years - 1 <= 9999, "a year out of range");
    require(t.values.size() == t.columns.size(), "a column without values");
    require(t.cpi == returns_column(t, "cpi"), "the cpi index disagrees with the lookup");
    for (size_t c = 0; c < t.columns.size(); ++c) {
        require(valid_name(t.columns[c]), "a column name with a character the header may not hold");
        require(returns_column(t, t.columns[c]) == int(c), "two columns of the same name");
        require(int(t.values[c].size()) == t.years, "a column of the wrong length");
        for (double v : t.values[c]) {
            require(std::isfinite(v) && v >= -100 && v <= 1000000, "a value out of range");
            require(int(c) != t.cpi || v > -100, "an inflation of -100 or below");
        }
        const ReturnsStats s = returns_stats(t.values[c], t.first_year);
        require(std::isfinite(s.mean) && std::isfinite(s.geo_mean) && std::isfinite(s.stdev), "a figure not finite");
        require(s.worst <= s.best && s.stdev >= 0, "worst above best or a negative deviation");
        const double slack = 1e-9 * (1 + std::fabs(s.worst) + std::fabs(s.best));
        require(s.mean >= s.worst - slack && s.mean <= s.best + slack, "the mean outside worst and best");
        require(s.geo_mean <= s.mean + 1e-6 * (1 + std::fabs(s.mean)), "the geometric mean above the mean");
        require(s.worst_year >= t.first_year && s.worst_year < t.first_year + t.years, "the worst year outside");
        require(s.best_year >= t.first_year && s.best_year < t.first_year + t.years, "the best year outside");
        require(t.values[c][size_t(s.worst_year - t.first_year)] == s.worst, "the worst year has another value");
        require(t.values[c][size_t(s.best_year - t.first_year)] == s.best, "the best year has another value");
    }
}

// The table written as the plainest file, with every value in full precision.
std::string csv_of(const ReturnsTable& t) {
    std::string s = "year";
    for (const std::string& name : t.columns) s += "," + name;
    s += "\n";
    for (int y = 0; y < t.years; ++y) {
        s += std::to_string(t.first_year + y);
        for (const auto& column : t.values) {
            char v[40];
            std::snprintf(v, sizeof v, ",%.17g", column[size_t(y)]);
            s += v;
        }
        s += "\n";
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scratch::make("fuzz_returns", ".csv");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write_bytes(in_path, data, size);
    ReturnsTable t;
    t.file = "before";
    t.cpi = 7;
    std::string error;
    const int rc = returns_read(in_path, t, error);
    if (size > size_t(kReturnsMaxBytes)) {
        require(rc == 1, "a file over the limit was not refused as unreadable");
        return 0;
    }
    require(rc == 0 || rc == 2, "returns_read gave an unknown result");
    if (rc == 2) {
        require(t.file == "before" && t.cpi == 7 && t.columns.empty() && t.years == 0,
                "a refused file changed the table");
        require(error.rfind("Returns file error: " + in_path + ", line ", 0) == 0, "a message without file and line");
        require(clean_text(error), "a message with control characters or bytes that are not UTF-8");
        return 0;
    }
    require(error.empty(), "a message on success");
    check_table(t);

    const std::string text = csv_of(t);
    write_bytes(out_path, text.data(), text.size());
    ReturnsTable again;
    require(returns_read(out_path, again, error) == 0, "a table written out does not read back");
    require(again.columns == t.columns && again.first_year == t.first_year && again.years == t.years &&
                again.values == t.values && again.cpi == t.cpi,
            "a table written out reads back different");
    return 0;
}
