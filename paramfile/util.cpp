// util.cpp: text and number conversions: amount texts and the strict parsers.
#include "util.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

void itoc(char* buf, int32_t value, uint8_t digits, char prefix, char sep) {
    // Work on the magnitude in unsigned arithmetic: the smallest 32-bit
    // integer has no positive counterpart in int32_t.
    const bool negative = value < 0;
    uint32_t mag = negative ? 0u - uint32_t(value) : uint32_t(value);
    if (digits > 10) digits = 10;

    // Digits come out least significant first; the text is reversed at the end.
    char* p = buf;
    for (int written = 0; written < digits;) {
        *p++ = char('0' + mag % 10);
        mag /= 10;
        ++written;
        if (mag == 0) break;
        if (sep && (written == 3 || written == 6 || written == 9)) *p++ = ',';
    }
    if (mag != 0) {
        // More digits than allowed: no partial number, only the asterisks.
        std::memset(buf, '*', digits);
        buf[digits] = '\0';
        return;
    }
    if (prefix) *p++ = prefix;
    if (negative) *p++ = '-';
    *p = '\0';
    for (char *a = buf, *b = p - 1; a < b; ++a, --b) {
        char t = *a;
        *a = *b;
        *b = t;
    }
}

void amount_text(char* buf, double amount) {
    // Truncation toward zero; an amount with no 32-bit integer value (or NaN)
    // must not be converted at all, so it shows as the asterisks of a figure
    // too wide for its ten digits.
    const double t = std::trunc(amount);
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) {
        std::memcpy(buf, "**********", 11);
        return;
    }
    itoc(buf, int32_t(t), 10, '$', 1);
}

namespace {

// value * 10 + digit, or false when the result leaves the 32-bit range.
bool push_digit(int32_t& value, int digit) {
    const int64_t next = int64_t(value) * 10 + digit;
    if (next > INT32_MAX) return false;
    value = int32_t(next);
    return true;
}

// The same for the float parsers: formed in double, rounded once to float.
// A result that would round to infinity (at or beyond half a step above the
// largest float) is refused instead.
bool push_digit(float& value, int digit) {
    constexpr double float_overflow = 0x1.ffffffp127;
    const double next = double(value) * 10.0 + digit;
    if (next >= float_overflow) return false;
    value = float(next);
    return true;
}

const char* skip_blanks(const char* p) {
    while (*p == ' ') ++p;
    return p;
}

// The common skeleton of the integer parsers; `amounts` also skips the dollar
// signs and commas that itoc writes.
unsigned char parse_int(int32_t* out, const char* text, bool amounts) {
    int32_t value = 0;
    const char* p = skip_blanks(text);
    for (;; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (!push_digit(value, *p - '0')) break;  // too large: the digit is the offending character
        } else if (amounts && (*p == '$' || *p == ',')) {
            continue;
        } else {
            break;
        }
    }
    *out = value;
    p = skip_blanks(p);
    return *p != '\0';
}

}  // namespace

unsigned char atoi_e(int32_t* out, const char* text) { return parse_int(out, text, false); }

unsigned char ctoi_e(int32_t* out, const char* text) { return parse_int(out, text, true); }

unsigned char atof_e(float* out, const char* text) {
    float value = 0.0f;
    float place = 1.0f;  // place value of the next digit once a decimal point was seen
    const char* p = skip_blanks(text);
    for (;; ++p) {
        if (*p >= '0' && *p <= '9') {
            const int digit = *p - '0';
            if (place == 1.0f) {
                if (!push_digit(value, digit)) break;
            } else {
                value = float(double(value) + double(digit) * double(place));
                place = float(double(place) / 10.0);
            }
        } else if (*p == '.' && place == 1.0f) {
            place = 0.1f;
        } else {
            // A second point ends the number: "1.200.000" is not 1.2.
            break;
        }
    }
    *out = value;
    p = skip_blanks(p);
    return *p != '\0';
}

unsigned char ctof_e(float* out, const char* text) {
    float value = 0.0f;
    const char* p = skip_blanks(text);
    for (;; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (!push_digit(value, *p - '0')) break;
        } else if (*p == '$' || *p == ',') {
            continue;
        } else {
            break;
        }
    }
    *out = value;
    p = skip_blanks(p);
    return *p != '\0';
}

static bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void trimwhite(char* text) {
    size_t start = 0;
    while (is_white(text[start])) ++start;
    size_t len = std::strlen(text + start);
    while (len > 0 && is_white(text[start + len - 1])) --len;
    std::memmove(text, text + start, len);
    text[len] = '\0';
}

void dequote(char* text) {
    char* out = text;
    for (const char* in = text; *in; ++in)
        if (*in != '"') *out++ = *in;
    *out = '\0';
}

const char* amount_problem(float v) {
    // A float just above the limit (2147483648) cannot be shown either.
    if (!(double(v) <= AMOUNT_MAX) && !(v < 0)) return "more than the largest amount, $2,147,483,647";
    if (v < 0) return "negative, which this amount cannot be";
    return nullptr;
}

std::string short_number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string t = buf;
    while (t.find('.') != std::string::npos && (t.back() == '0' || t.back() == '.')) t.pop_back();
    return t;
}

std::string number_reason(const char* text, double value) {
    std::string t = text ? text : "";
    trimwhite(t.data());
    t.resize(std::strlen(t.c_str()));
    if (t.empty()) return "the value is empty";
    const std::string quoted = "'" + t + "'";
    const char first = t[0];
    const bool digit_next = t.size() > 1 && ((t[1] >= '0' && t[1] <= '9') || t[1] == '.' || t[1] == '$');
    if (first == '-' && digit_next) return quoted + " is negative, which this value cannot be";
    if (t.find_first_not_of("0123456789") == std::string::npos) return quoted + " is too large";
    if ((first >= '0' && first <= '9') || first == '.' || first == '$')
        return quoted + " is not a number: only its start reads, as " + short_number(value);
    return quoted + " is not a number";
}
