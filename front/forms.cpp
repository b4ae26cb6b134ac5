// forms.cpp: mnemonics, and the number fields' texts shown and read back.
#include "forms.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>

#include "messages.h"
#include "params.h"
#include "util.h"

int mul_div(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    int64_t product = int64_t(number) * numerator;
    bool negative = (product < 0) != (denominator < 0);
    uint64_t p = product < 0 ? uint64_t(-product) : uint64_t(product);
    uint64_t d = denominator < 0 ? uint64_t(-int64_t(denominator)) : uint64_t(denominator);
    uint64_t q = (p + d / 2) / d;  // halves round away from zero
    if (q > uint64_t(std::numeric_limits<int>::max())) return -1;
    return negative ? -int(q) : int(q);
}

namespace {

char lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

bool ascii_letter_or_digit(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 128 && std::isalnum(u);
}

}  // namespace

std::string with_mnemonic(const std::string& text, std::string& used) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&' && text[i + 1] != '&') {
            used += lower(text[i + 1]);
            return text;
        }
    }
    size_t at = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!ascii_letter_or_digit(text[i])) continue;
        if (at == std::string::npos) at = i;
        if (used.find(lower(text[i])) == std::string::npos) {
            at = i;
            break;
        }
    }
    if (at == std::string::npos) return text;
    used += lower(text[at]);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == at) out += '&';
        out += text[i];
        if (text[i] == '&') out += '&';
    }
    return out;
}

std::string field_text(const Field& f) {
    char buf[64];  // the longest "%8.3f" of a float is 47 characters
    switch (f.fmt) {
        case FieldFmt::Int:
            std::snprintf(buf, sizeof buf, "%d", int(*static_cast<const int32_t*>(f.value)));
            break;
        case FieldFmt::Amount:
            amount_text(buf, double(*static_cast<const float*>(f.value)));
            break;
        case FieldFmt::Rate:
            std::snprintf(buf, sizeof buf, "%8.3f", double(*static_cast<const float*>(f.value)));
            break;
        case FieldFmt::Name: {
            const char* name = static_cast<const char*>(f.value);
            return std::string(name, strnlen(name, f.size));
        }
    }
    return buf;
}

int text_units(const std::string& text) {
    int units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++units;  // a character's first byte
        if (c >= 0xF0) ++units;           // beyond U+FFFF: two UTF-16 units
    }
    return units;
}

FieldShown field_shown(const Field& f, const unsigned char* flags) {
    FieldShown shown;
    shown.text = field_text(f);
    shown.max_length = FIELD_READ_LIMIT;
    // A value whose text is longer is shown whole, not cut by the field.
    if (text_units(shown.text) > shown.max_length) shown.max_length = text_units(shown.text);
    shown.flagged = f.flag != 0 && flags[f.flag] != 0;
    if (!shown.flagged) return shown;
    // A value in error shows again as the user typed it, until it is changed.
    if (const char* typed = error_text(flags, f.flag)) {
        shown.text = typed;
        if (text_units(shown.text) > shown.max_length) shown.max_length = text_units(shown.text);
    }
    if (flags == Perror)
        shown.tooltip = param_flag_reason(f.flag);
    else if (flags == Berror)
        shown.tooltip = batch_flag_reason(f.flag);
    if (shown.tooltip.empty()) shown.tooltip = MSG_VALUE_IN_ERROR;
    return shown;
}

void store_text(const std::string& text, bool modified, const Field& f, unsigned char* flags) {
    // A text in error shown again as it was typed reads as typed: it is in
    // error again, not a shown value that fails to read back.
    const char* kept = error_text(flags, f.flag);
    const bool shown_as_typed = flags[f.flag] && kept && text == kept;
    if (text_units(text) > FIELD_READ_LIMIT) {
        // Cutting the text would store a number nobody typed.
        flags[f.flag] = 1;
        note_flag_reason(
            flags, f.flag,
            "'" + text + "' is longer than " + std::to_string(FIELD_READ_LIMIT) + " characters; the value was kept");
        if (modified || shown_as_typed) note_error_text(flags, f.flag, text.c_str());
        return;
    }
    unsigned char err = 0;
    int32_t i = 0;
    float v = 0;
    if (f.fmt == FieldFmt::Int)
        err = atoi_e(&i, text.c_str());
    else if (f.fmt == FieldFmt::Amount)
        err = ctof_e(&v, text.c_str());
    else
        err = atof_e(&v, text.c_str());
    if (err && !modified && !shown_as_typed) {
        // The shown text does not stand for the value (too large for an
        // amount's text, say) and the user did not replace it: keep the value.
        flags[f.flag] = 1;
        note_flag_reason(flags, f.flag, "'" + text + "' does not read back; the value was kept");
        return;
    }
    if (f.fmt == FieldFmt::Int)
        *static_cast<uint32_t*>(f.value) = uint32_t(i);
    else
        *static_cast<float*>(f.value) = v;
    std::string why;
    if (err) {
        why = parse_reason(text, f.fmt == FieldFmt::Int ? double(uint32_t(i)) : double(v), f.fmt == FieldFmt::Amount);
    } else if (f.fmt == FieldFmt::Amount) {
        // Read whole, but more than the program can show and count with.
        if (const char* problem = amount_problem(v)) {
            err = 1;
            why = "'" + text + "' is " + problem;
        }
    }
    flags[f.flag] = err;
    note_flag_reason(flags, f.flag, why);
    // A value in error is saved, and shown again, as typed, never as the
    // number read from it.
    note_error_text(flags, f.flag, err ? text.c_str() : nullptr);
}

std::string parse_reason(const std::string& text, double value, bool amount) {
    std::string why = number_reason(text.c_str(), value);
    // A negative amount says what cannot be negative.
    if (amount) {
        const std::string from = "which this value cannot be", to = "which this amount cannot be";
        for (size_t at = why.find(from); at != std::string::npos; at = why.find(from, at + to.size()))
            why.replace(at, from.size(), to);
    }
    return why;
}

std::string ending_age_reason() {
    return "the ending age (" + std::to_string(params.end_age) + ") is below the retirement age (" +
           std::to_string(params.start_age) + ")";
}

std::string amounts_reason(float least, float full) {
    char a[32], b[32];
    amount_text(a, double(least));
    amount_text(b, double(full));
    return std::string("the least amount (") + a + ") is above the full amount (" + b + ")";
}

void store_form(const FormTable& form, const FormValues& values, unsigned char* flags) {
    for (const Field& f : form.fields) {
        if (f.fmt == FieldFmt::Name)
            values.read_name(f.id, static_cast<char*>(f.value), f.size);
        else
            store_text(values.text(f.id), values.modified(f.id), f, flags);
    }
    for (const FormSwitch& s : form.switches) *s.value = values.checked(s.id);
}
