// util_conversions_test.cpp: amount texts, the strict number parsers and the
// string helpers.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "util.h"

namespace {

// Returns what itoc writes for one value. The defaults are the usual dollar form: up to ten
// digits, which covers the whole int32_t range, a dollar sign and separators. The longest text is
// "-$2,147,483,648", 15 characters, so with its terminator it just fills 16 bytes.
std::string itoc_text(int32_t value, uint8_t digits = 10, char prefix = '$', char sep = 1) {
    char buf[32];
    // A fill other than zero, so that a zero byte already on the stack cannot pass for the
    // terminator that itoc has to write.
    std::memset(buf, 'X', sizeof buf);
    itoc(buf, value, digits, prefix, sep);
    // The longest text must fit the 16 bytes every caller provides.
    EXPECT_LT(std::strlen(buf), 16u);
    return buf;
}

}  // namespace

// The minus sign goes before the dollar sign, and the first separator appears at four digits: 999
// has none, 1000 becomes "$1,000".
TEST(Itoc, DollarFiguresWithSeparators) {
    struct Case {
        int32_t value;
        const char* text;
    };
    const Case cases[] = {
        {0, "$0"},
        {7, "$7"},
        {999, "$999"},
        {1000, "$1,000"},
        {999999, "$999,999"},
        {1000000, "$1,000,000"},
        {1234567, "$1,234,567"},
        {2147483647, "$2,147,483,647"},
        {-1, "-$1"},
        {-1234, "-$1,234"},
        {-999, "-$999"},
        // The smallest 32-bit integer has no positive counterpart: still exact.
        {INT32_MIN, "-$2,147,483,648"},
        {INT32_MIN + 1, "-$2,147,483,647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(itoc_text(c.value), c.text);
    }
}

// The limit counts digits alone, not the sign, prefix or separators: 123456 fits a limit of 6
// although "$123,456" has eight characters. One digit too many gives as many asterisks as the
// limit, without sign or prefix, so 1000 at limit 3 is "***". A limit above ten neither pads nor
// widens the text. A zero prefix or separator option leaves that part out.
TEST(Itoc, DigitLimitPrefixAndSeparatorOptions) {
    struct Case {
        int32_t value;
        uint8_t digits;
        char prefix;
        char sep;
        const char* text;
    };
    const Case cases[] = {
        {1234567, 10, 0, 0, "1234567"},
        {-1234567, 10, 0, 0, "-1234567"},
        {1234567, 10, 0, 1, "1,234,567"},
        {1234567, 10, '#', 0, "#1234567"},
        {1234567, 6, '$', 1, "******"},
        {-1234567, 6, '$', 1, "******"},
        {1000, 3, '$', 1, "***"},
        {999, 3, '$', 1, "$999"},
        {123456, 6, '$', 1, "$123,456"},
        {1234567, 25, '$', 1, "$1,234,567"},
        {INT32_MIN, 25, '$', 1, "-$2,147,483,648"},
        {INT32_MIN, 9, '$', 1, "*********"},
        {0, 1, '$', 1, "$0"},
    };
    for (const Case& c : cases) {
        // The limit is a uint8_t, which a stream would print as a character, hence the cast to
        // int.
        SCOPED_TRACE(testing::Message() << c.value << " limit " << int(c.digits));
        EXPECT_EQ(itoc_text(c.value, c.digits, c.prefix, c.sep), c.text);
    }
}

// The range is judged after the fraction is cut: 2147483647.9 becomes 2147483647 and still fits,
// while 2147483648.0 does not and gives ten asterisks. An amount that truncates to zero loses its
// sign, so -0.99 reads "$0". NaN and the infinities get the same asterisks as amounts out of
// range.
TEST(AmountText, TruncatesTowardZeroAndRefusesWhatHasNoIntegerValue) {
    struct Case {
        double amount;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {1234567.9, "$1,234,567"},
        {-1234567.9, "-$1,234,567"},
        {0.99, "$0"},
        {-0.99, "$0"},
        {2147483647.0, "$2,147,483,647"},
        {2147483647.9, "$2,147,483,647"},
        {-2147483648.0, "-$2,147,483,648"},
        {-2147483648.9, "-$2,147,483,648"},
        {2147483648.0, "**********"},
        {-2147483649.0, "**********"},
        {double(3.0e9f), "**********"},
        {1e30, "**********"},
        {inf, "**********"},
        {-inf, "**********"},
        {std::nan(""), "**********"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        // Sixteen bytes is the tightest buffer that holds the longest amount, 15 characters and
        // the terminator.
        char buf[16];
        amount_text(buf, c.amount);
        EXPECT_STREQ(buf, c.text);
    }
}

namespace {
// One call of an integer parser. The value is checked on an error too: it is what the digits
// before the offending character add up to, or 0 when there were none.
struct IntCase {
    const char* text;
    int32_t value;
    int error;
};
// The same for the float parsers. The values are compared exactly, so each must be the very float
// the parser ends on.
struct FltCase {
    const char* text;
    float value;
    int error;
};
}  // namespace

// Spaces around the number are skipped, but a tab is an error on either side, and so is a digit
// after a trailing space: "12 3" stores 12 with error 1. Blank text is a plain 0. For "2147483648"
// the first nine digits give 214748364; times ten plus 8 would pass INT32_MAX, so the 8 is refused
// and 214748364 stays. Leading zeros never bring the limit nearer.
TEST(Parsers, AtoiE) {
    const IntCase cases[] = {
        {"", 0, 0},
        {"   ", 0, 0},
        {"0", 0, 0},
        {"42", 42, 0},
        {"  2031  ", 2031, 0},
        {"007", 7, 0},
        {"12x", 12, 1},
        {"\t5", 0, 1},
        {"-5", 0, 1},
        {"+5", 0, 1},
        {"1e3", 1, 1},
        {"12 3", 12, 1},
        {"5\t", 5, 1},
        {"$5", 0, 1},
        {"1,000", 1, 1},
        {"7.5", 7, 1},
        {"2147483647", 2147483647, 0},
        // Beyond the 32-bit range: the digit that would overflow is refused.
        {"2147483648", 214748364, 1},
        {"99999999999", 999999999, 1},
        {"00000000002147483647", 2147483647, 0},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.text);
        // No case expects -77, so a parser that returned without storing a value would be caught.
        int32_t v = -77;
        EXPECT_EQ(atoi_e(&v, c.text), c.error);
        EXPECT_EQ(v, c.value);
    }
}

// Dollar signs and commas are skipped wherever they stand, without a check of the grouping:
// "$$1,,2$" is 12. A decimal point is refused, so "1,234.50" keeps 1234 and reports an error. The
// minus that itoc puts before the dollar sign is refused too, leaving 0.
TEST(Parsers, CtoiE) {
    const IntCase cases[] = {
        {"", 0, 0},
        {"$1,234,567", 1234567, 0},
        {" $ 5", 0, 1},
        {"$$1,,2$", 12, 0},
        {"$", 0, 0},
        {"1,234.50", 1234, 1},
        {"-$1,234", 0, 1},
        {"$2,147,483,647", 2147483647, 0},
        {"$2,147,483,648", 214748364, 1},
        {"$99,999,999,999", 999999999, 1},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t v = -77;
        EXPECT_EQ(ctoi_e(&v, c.text), c.error);
        EXPECT_EQ(v, c.value);
    }
}

// One decimal point is allowed and a second is the offending character: "1.5.5" keeps 1.5. A point
// alone reads as 0 without error. Lost precision is no error either: 16777217 is 2^24 + 1, which a
// float cannot hold, and becomes 16777216.
TEST(Parsers, AtofE) {
    const FltCase cases[] = {
        {"", 0.0f, 0},      {"  ", 0.0f, 0},        {" 7.5 ", 7.5f, 0},
        {"7", 7.0f, 0},     {".5", 0.5f, 0},        {"1.5.5", 1.5f, 1},
        {".", 0.0f, 0},     {"12.345", 12.345f, 0}, {"16777217", 16777216.0f, 0},
        {"\t7", 0.0f, 1},   {"-7", 0.0f, 1},        {"1e3", 1.0f, 1},
        {"12 3", 12.0f, 1}, {"3.5%", 3.5f, 1},      {"$5", 0.0f, 1},
        {"1,000", 1.0f, 1},
    };
    for (const FltCase& c : cases) {
        SCOPED_TRACE(c.text);
        float v = -77.0f;
        EXPECT_EQ(atof_e(&v, c.text), c.error);
        EXPECT_EQ(v, c.value);
    }
}

TEST(Parsers, AtofEStepsAreRoundedOnceToFloat) {
    // Each digit's product and sum are formed in double and stored as float;
    // the fraction's place value is itself a float divided by ten each step.
    const char* texts[] = {"0.1", "3.14159", "1234567.891", "99.999", "0.000001", "2.5", "123456789.123"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        // While place is exactly 1 no point has been met; after the point it starts at 0.1 and
        // only shrinks, so it also serves as the flag for the fraction.
        float value = 0.0f, place = 1.0f;
        for (const char* p = t; *p; ++p) {
            if (*p == '.') {
                place = 0.1f;
            } else if (place == 1.0f) {
                value = float(double(value) * 10.0 + (*p - '0'));
            } else {
                // For "2.5": value is 2 when the point sets place to 0.1, then 2 + 5 * 0.1 is
                // stored as 2.5 and place drops to 0.01.
                value = float(double(value) + double(*p - '0') * double(place));
                place = float(double(place) / 10.0);
            }
        }
        float v = 0;
        EXPECT_EQ(atof_e(&v, t), 0);
        // Exact equality on purpose: a parser that rounded the product to float before adding
        // could differ in the last bit.
        EXPECT_EQ(v, value);
    }
}

// Unlike atof_e, this parser refuses the decimal point: "1,234.50" keeps 1234. Amounts beyond the
// 32-bit integers are accepted, as in "$99,999,999,999", and rounded to the nearest float.
TEST(Parsers, CtofE) {
    const FltCase cases[] = {
        {"", 0.0f, 0},
        {"$1,234,567", 1234567.0f, 0},
        {"$", 0.0f, 0},
        {"  $1,000  ", 1000.0f, 0},
        {"16777217", 16777216.0f, 0},
        {"1,234.50", 1234.0f, 1},
        {"-$1,234", 0.0f, 1},
        {"$99,999,999,999", 99999999999.0f, 0},
    };
    for (const FltCase& c : cases) {
        SCOPED_TRACE(c.text);
        float v = -77.0f;
        EXPECT_EQ(ctof_e(&v, c.text), c.error);
        EXPECT_EQ(v, c.value);
    }
}

TEST(Parsers, FloatBeyondItsRangeIsRefusedNotInfinite) {
    // 10^38 still fits a float; one digit more would make it infinite: that
    // digit is the offending character and the value before it is kept.
    const std::string fits = "1" + std::string(38, '0');
    const std::string beyond = fits + "0";
    using Parser = unsigned char (*)(float*, const char*);
    const Parser parsers[] = {atof_e, ctof_e};
    for (Parser parse : parsers) {
        float before = 0, v = 0;
        EXPECT_EQ(parse(&before, fits.c_str()), 0);
        EXPECT_TRUE(std::isfinite(before));
        // A bound, not an equality: rounding at each of the 39 digits may leave the value slightly
        // off 10^38.
        EXPECT_GT(before, 9e37f);
        EXPECT_EQ(parse(&v, beyond.c_str()), 1);
        EXPECT_EQ(v, before);
        // The fifty nines overflow well before the point, so parsing has to stop inside the whole
        // part with a finite value.
        EXPECT_EQ(parse(&v, (std::string(50, '9') + ".5").c_str()), 1);
        EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(Parsers, LargestFloatAsWrittenReadsBack) {
    // The parameter file writes amounts with "%1.0f": even the largest float
    // must read back without error.
    char text[64];
    // FLT_MAX is about 3.4 * 10^38 and has 39 digits. A number of 39 nines is just as long but
    // does not fit, so the parsers cannot judge the range by counting digits.
    std::snprintf(text, sizeof text, "%1.0f", double(FLT_MAX));
    using Parser = unsigned char (*)(float*, const char*);
    const Parser parsers[] = {atof_e, ctof_e};
    for (Parser parse : parsers) {
        float v = 0;
        EXPECT_EQ(parse(&v, text), 0);
        EXPECT_EQ(v, FLT_MAX);
    }
}

// The text carries a dollar sign and commas, so it goes back through ctoi_e and ctof_e, not the
// plain parsers.
TEST(Parsers, AmountTextReadsBack) {
    const double amounts[] = {0, 1, 999, 1000, 1234567, 2147483647, 987654321};
    for (double a : amounts) {
        SCOPED_TRACE(a);
        char buf[16];
        amount_text(buf, a);
        int32_t i = -1;
        float f = -1;
        EXPECT_EQ(ctoi_e(&i, buf), 0);
        EXPECT_EQ(i, int32_t(a));
        EXPECT_EQ(ctof_e(&f, buf), 0);
        // Compared with float(a), since not every amount here has an exact float: 2147483647
        // becomes 2147483648.
        EXPECT_EQ(f, float(a));
    }
}

// Six characters count as white space: space, tab, carriage return, line feed, vertical tab and
// form feed. They go from both ends, while those inside the text stay, as in "key = value".
TEST(StringHelpers, Trimwhite) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"", ""},
        {" \t\r\n\v\f ", ""},
        {"abc", "abc"},
        {"  abc", "abc"},
        {"abc \r\n", "abc"},
        {"\t a b \t", "a b"},
        {"key = value", "key = value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        char buf[64];
        // trimwhite edits its argument in place, so the literal is first copied to a writable
        // buffer.
        std::strcpy(buf, c.in);
        trimwhite(buf);
        EXPECT_STREQ(buf, c.out);
    }
}

// Each double quote is removed, not just a surrounding pair: a"b"c becomes abc, and three quotes
// alone become an empty text. Backslashes in a path are left as they are.
TEST(StringHelpers, Dequote) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"", ""},           {"\"\"\"", ""},     {"\"C:\\My Files\\a.txt\"", "C:\\My Files\\a.txt"},
        {"a\"b\"c", "abc"}, {"plain", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        char buf[64];
        std::strcpy(buf, c.in);
        dequote(buf);
        EXPECT_STREQ(buf, c.out);
    }
}
