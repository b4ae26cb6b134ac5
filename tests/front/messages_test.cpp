// messages_test.cpp: the places of a message text filled in without a toolkit.
#include "messages.h"

#include <gtest/gtest.h>

namespace {

// Feeds fill_in a table of texts and argument lists and compares the whole result, so a place is
// filled by its number and everything else in the text must come through untouched.
TEST(FillIn, EachPlaceTakesItsArgumentOnce) {
    struct Case {
        const char* why;
        const char* text;
        std::vector<std::string> args;
        const char* expected;
    };
    // Numbers count from 1 into the list, so "%2 then %1" with a and b gives "b then a". The chart
    // row has %2 inside its first argument: filling one number after another over the whole text
    // would put "Access denied" into the path.
    const Case cases[] = {
        {"one place", MSG_SAVE_CHANGES, {"couple-62.ini"}, "Save changes to couple-62.ini?"},
        {"two places in order",
         MSG_MALFORMED_PLAN,
         {"/home/a/plan.ini", "7"},
         "The parameter file \"/home/a/plan.ini\" holds a malformed line (line 7).\n"
         "The parameters and the current file are unchanged."},
        {"places out of order", "%2 then %1", {"a", "b"}, "b then a"},
        {"an argument holding a place is not read again",
         MSG_CHART_NOT_SAVED,
         {"C:\\%2\\x.png", "Access denied"},
         "The chart could not be saved to \"C:\\%2\\x.png\".\nAccess denied"},
        {"a place with no argument stays", "%1 and %2", {"a"}, "a and %2"},
        {"a percent sign that is no place stays", "%1 % at 100%", {"90"}, "90 % at 100%"},
        {"a percent sign at the end stays", "rate %", {}, "rate %"},
        {"%0 is no place", "%0%1", {"x"}, "%0x"},
        {"no places", MSG_NEED_SINGLE_RUN, {"unused"}, "Please run a single simulation first."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // EXPECT lets the remaining rows run after a mismatch.
        EXPECT_EQ(fill_in(c.text, c.args), c.expected);
    }
}

}  // namespace
