// returns_file.cpp: the reader of the yearly returns file and the summary of
// one of its columns. The whole file is read into memory (it is at most 1 MiB)
// and checked line by line into a table of its own, which replaces the
// caller's only once every line has passed.
#include "returns_file.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr double kValueMin = -100;     // a holding can lose everything, not more
constexpr double kValueMax = 1000000;  // far beyond any year's return or inflation
constexpr size_t kQuoteChars = 40;     // characters of the file's text shown in a message
constexpr int kYearMax = 9999;

std::string error_prefix(const std::string& path) { return "Returns file error: " + path; }

// The whole file, or 1 and the message.
int read_bytes(const std::string& path, std::string& bytes, std::string& error) {
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        const int why = errno;
        error = error_prefix(path) + ": " + (why ? std::strerror(why) : "the file cannot be opened");
        return 1;
    }
    // Read in pieces, stopping one byte past the limit: that byte tells a file
    // at the limit from a larger one.
    bytes.clear();
    char piece[65536];
    while (bytes.size() <= size_t(kReturnsMaxBytes)) {
        errno = 0;
        const size_t n = std::fread(piece, 1, sizeof piece, f);
        bytes.append(piece, n);
        if (n < sizeof piece) break;
    }
    const bool failed = std::ferror(f) != 0;
    const int why = errno;
    std::fclose(f);
    if (failed) {
        error = error_prefix(path) + ": " + (why ? std::strerror(why) : "the file cannot be read");
        return 1;
    }
    if (bytes.size() > size_t(kReturnsMaxBytes)) {
        error = error_prefix(path) + ": the file is larger than 1 MiB (1048576 bytes)";
        return 1;
    }
    return 0;
}

// The length of the UTF-8 sequence at the start of `s`, or 0 when it is not one.
size_t utf8_length(std::string_view s) {
    const unsigned char c = static_cast<unsigned char>(s[0]);
    size_t len;
    unsigned min;
    unsigned cp;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF)
        len = 2, min = 0x80, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        len = 3, min = 0x800, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        len = 4, min = 0x10000, cp = c & 0x07;
    else
        return 0;
    if (s.size() < len) return 0;
    for (size_t i = 1; i < len; ++i) {
        const unsigned char d = static_cast<unsigned char>(s[i]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// The file's text as a message shows it: in single quotes, at most 40
// characters, control characters and stray bytes as \xNN, so that nothing in
// the file can disturb a terminal or a message box.
std::string quote(std::string_view s) {
    std::string q = "'";
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++chars) {
        if (chars == kQuoteChars) {
            q += "...";
            break;
        }
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t len = utf8_length(s.substr(i));
        if (len == 0 || c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(c));
            q += hex;
            ++i;
        } else {
            q.append(s.substr(i, len));
            i += len;
        }
    }
    return q + "'";
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// The fields of one line: split at every comma, blanks around each removed,
// and one pair of enclosing double quotes.
std::vector<std::string_view> split_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t comma = line.find(',');
        std::string_view f = trim(line.substr(0, comma));
        if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = f.substr(1, f.size() - 2);
        fields.push_back(f);
        if (comma == std::string_view::npos) return fields;
        line.remove_prefix(comma + 1);
    }
}

bool valid_name(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!(is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'z') || c == '_' || c == '-')) return false;
    return true;
}

// A decimal number: [+-] digits [. digits] or [+-] . digits, then an optional
// exponent. Returns false for anything else (no "inf", "nan" or hexadecimal).
bool decimal_syntax(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exp_digits = 0;
        while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return false;
    }
    return i == s.size();
}

// Checking one file's text into a table. Each check returns false after
// setting `message` to what follows "<file>, line <n>: ".
class Parser {
public:
    explicit Parser(ReturnsTable& table) : t_(table) {}

    bool header(std::string_view line, std::string& message) {
        const std::vector<std::string_view> fields = split_fields(line);
        if (!same_name(fields[0], "year")) {
            message = "the header must start with 'year', not " + quote(fields[0]);
            return false;
        }
        if (fields.size() == 1) {
            message = "the header names no column after 'year'";
            return false;
        }
        if (int(fields.size()) - 1 > kReturnsMaxColumns) {
            message = "the header names " + std::to_string(fields.size() - 1) + " columns; at most " +
                      std::to_string(kReturnsMaxColumns) + " are read";
            return false;
        }
        for (size_t c = 1; c < fields.size(); ++c) {
            const std::string_view name = fields[c];
            if (name.empty()) {
                message = "column " + std::to_string(c + 1) + " of the header has no name";
                return false;
            }
            if (!valid_name(name)) {
                message = "the column name " + quote(name) + " holds a character other than letters, digits, _ and -";
                return false;
            }
            for (size_t d = 0; d < c; ++d)
                if (same_name(fields[d], name)) {
                    message = "the column " + quote(name) + " is named twice";
                    return false;
                }
            t_.columns.emplace_back(name);
            if (same_name(name, "cpi")) t_.cpi = int(c - 1);
        }
        t_.values.assign(t_.columns.size(), {});
        return true;
    }

    bool year_line(std::string_view line, std::string& message) {
        const std::vector<std::string_view> fields = split_fields(line);
        const size_t wanted = t_.columns.size() + 1;
        if (fields.size() != wanted) {
            message = std::string(fields.size() < wanted ? "short line: " : "long line: ") +
                      std::to_string(fields.size()) + " fields where the header has " + std::to_string(wanted);
            return false;
        }
        if (t_.years == kReturnsMaxYears) {
            message = "more than " + std::to_string(kReturnsMaxYears) + " years";
            return false;
        }
        int year = 0;
        if (!parse_year(fields[0], year)) {
            message = "the year " + quote(fields[0]) + " is not a whole number from 0 to " + std::to_string(kYearMax);
            return false;
        }
        if (t_.years == 0) t_.first_year = year;
        const int expected = t_.first_year + t_.years;
        if (year != expected) {
            const int last = expected - 1;
            if (year == last)
                message = "the year " + std::to_string(year) + " is repeated";
            else if (year < last)
                message = "the years must rise: " + std::to_string(year) + " follows " + std::to_string(last);
            else
                message = "the year " + std::to_string(expected) + " is missing (this line holds " +
                          std::to_string(year) + ")";
            return false;
        }
        for (size_t c = 0; c < t_.columns.size(); ++c) {
            double v = 0;
            if (!parse_value(fields[c + 1], int(c), v, message)) {
                message += " (column " + t_.columns[c] + ")";
                return false;
            }
            t_.values[c].push_back(v);
        }
        ++t_.years;
        return true;
    }

private:
    static bool parse_year(std::string_view s, int& year) {
        if (s.empty() || s.size() > 4) return false;
        year = 0;
        for (char c : s) {
            if (!is_digit(c)) return false;
            year = year * 10 + (c - '0');
        }
        return true;
    }

    bool parse_value(std::string_view s, int column, double& v, std::string& message) const {
        if (s.empty()) {
            message = "a value is missing";
            return false;
        }
        if (!decimal_syntax(s)) {
            message = quote(s) + " is not a number";
            return false;
        }
        // from_chars reads the same on every system and in every locale; it
        // takes no plus sign.
        std::string_view digits = s[0] == '+' ? s.substr(1) : s;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(v) || v > kValueMax) {
            message = quote(s) + " is out of range (-100 to 1000000)";
            return false;
        }
        if (v < kValueMin) {
            message = quote(s) + " is below -100: no holding loses more than everything";
            return false;
        }
        if (column == t_.cpi && v <= kValueMin) {
            message = "an inflation of " + quote(s) + " would leave prices at nothing; it must be above -100";
            return false;
        }
        return true;
    }

    ReturnsTable& t_;
};

}  // namespace

int returns_read(const std::string& path, ReturnsTable& out, std::string& error) {
    std::string bytes;
    if (int rc = read_bytes(path, bytes, error); rc != 0) return rc;
    std::string_view text = bytes;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    // The lines, without their LF or CR LF; empty lines at the end do not count.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    while (!lines.empty() && trim(lines.back()).empty()) lines.pop_back();

    auto fail = [&](size_t index, const std::string& what) {
        error = error_prefix(path) + ", line " + std::to_string(index + 1) + ": " + what;
        return 2;
    };
    if (lines.empty())
        return fail(0, "the file is empty; it needs a header line 'year,<name>,...' and a line per year");

    ReturnsTable table;
    table.file = path;
    Parser parser(table);
    std::string message;
    if (!parser.header(lines[0], message)) return fail(0, message);
    if (lines.size() == 1) return fail(1, "no year follows the header");
    for (size_t i = 1; i < lines.size(); ++i) {
        if (trim(lines[i]).empty()) return fail(i, "an empty line");
        if (!parser.year_line(lines[i], message)) return fail(i, message);
    }
    out = std::move(table);
    return 0;
}

int returns_column(const ReturnsTable& t, const std::string& name) {
    for (size_t c = 0; c < t.columns.size(); ++c)
        if (same_name(t.columns[c], name)) return int(c);
    return -1;
}

ReturnsStats returns_stats(const std::vector<double>& series, int first_year) {
    ReturnsStats s{0, 0, 0, 0, 0, first_year, first_year};
    const size_t n = series.size();
    if (n == 0) return s;
    double sum = 0, log_sum = 0;
    s.worst = s.best = series[0];
    for (size_t i = 0; i < n; ++i) {
        const double v = series[i];
        sum += v;
        // Logarithms keep a long series of large growth factors finite;
        // log1p(-1) is minus infinity, and exp of it 0: a year that loses all.
        log_sum += std::log1p(v / 100);
        if (v < s.worst) s.worst = v, s.worst_year = first_year + int(i);
        if (v > s.best) s.best = v, s.best_year = first_year + int(i);
    }
    s.mean = sum / double(n);
    s.geo_mean = std::exp(log_sum / double(n)) * 100 - 100;
    if (n > 1) {
        double squares = 0;
        for (double v : series) squares += (v - s.mean) * (v - s.mean);
        s.stdev = std::sqrt(squares / double(n - 1));
    }
    return s;
}
