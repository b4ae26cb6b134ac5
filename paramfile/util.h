// util.h: text and number conversions shared by all input and output.
#pragma once

#include <cstdint>
#include <string>

// Formats `value` into `buf` (at least 16 bytes): minus sign for negative
// values, then `prefix` (0 for none), then the digits, grouped in thousands
// with commas when `sep` is non-zero. A number with more digits than `digits`
// (values above 10 count as 10) becomes exactly `digits` asterisks.
void itoc(char* buf, int32_t value, uint8_t digits, char prefix, char sep);

// A money amount as the program shows it everywhere: truncated toward zero,
// "$1,234,567". An amount outside the 32-bit range (or not a number) has no
// honest integer text and shows as ten asterisks.
void amount_text(char* buf /* >= 16 bytes */, double amount);

// Validating parsers: no sign, no exponent; blanks around the number only.
// Each sets *out and returns 0 for a valid number, 1 otherwise (the output
// then holds the value of the characters accepted before the bad one).
// ctoi_e and ctof_e also skip dollar signs and commas, so an amount shown by
// itoc reads back.
unsigned char atoi_e(int32_t* out, const char* text);
unsigned char atof_e(float* out, const char* text);
unsigned char ctoi_e(int32_t* out, const char* text);
unsigned char ctof_e(float* out, const char* text);

// Removes white space at both ends of `text`, in place.
void trimwhite(char* text);
// Removes every double quote from `text`, in place.
void dequote(char* text);

// The largest amount of money the program can show ($2,147,483,647): every
// amount is shown as a 32-bit whole number.
constexpr double AMOUNT_MAX = 2147483647.0;

// nullptr when `v` is an amount of money the program can hold and show;
// otherwise why not, in words that name the limit: "more than the largest
// amount, $2,147,483,647" or "negative, which this amount cannot be".
const char* amount_problem(float v);

// Why a parser refused `text`, after it read `value` from its start: "the
// value is empty", "'-3' is negative, which this value cannot be",
// "'99999999999' is too large", "'1.5M' is not a number: only its start
// reads, as 1.5", or "'abc' is not a number".
std::string number_reason(const char* text, double value);

// `v` as the reasons show it: up to three decimals, trailing zeros dropped.
std::string short_number(double v);
