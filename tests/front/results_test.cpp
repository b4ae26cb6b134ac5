// results_test.cpp: the results area's drawing list and what a point of it
// means, without a toolkit: texts measured by a fixed-width stand-in font.
#include "results.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Simulation.h"
#include "params.h"
#include "state.h"

namespace {

// Checks the results area through its list of drawing ops: their text and colour, which mode a
// point falls on, and where a drawn line's last pixel lies. results_drawing builds the list from
// globals, so a test sets SimRun (1 for a single run, 2 for the batch grid) and the figures before
// calling it. mode_at then works on that finished list with the text measure and line height
// passed in. The fixture resets the globals before each test.
class ResultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        init_params();
        SimRun = 0;
        std::memset(summaries, 0, sizeof summaries);
        std::memset(batch_results, 0, sizeof batch_results);
        nbatchc = 1;
        nbatchs = 1;
    }
    void TearDown() override { SimRun = 0; }
};

// Seven pixels a character, thirteen a line.
int seven_each(const std::string& text) { return 7 * int(text.size()); }
// Lines start 20 pixels apart, so a height of 13 leaves a gap of 7 that belongs to no mode.
constexpr int LineHeight = 13;

TEST_F(ResultsTest, SingleRunLinesTellTheirRatesInTheirColours) {
    SimRun = 1;
    params.num_sims = 500;
    summaries[0].successes = 450;
    // 399 of 500 is 79.8%, which must show as 79% and in red: the rate is cut, not rounded. One
    // success more gives 80% and green.
    summaries[1].successes = 399;
    summaries[2].successes = 400;
    const std::vector<std::string> want = {
        "text 50 42 #000000 \"Single Simulation Summary:\"",
        "text 50 62 #008000 \"Mode 0:   450 of   500 successes for  90% success rate.\"",
        "text 50 82 #FF0000 \"Mode 1:   399 of   500 successes for  79% success rate.\"",
        "text 50 102 #008000 \"Mode 2:   400 of   500 successes for  80% success rate.\"",
    };
    const std::vector<DrawOp> ops = results_drawing();
    std::vector<std::string> got;
    for (const DrawOp& op : ops) got.push_back(describe(op));
    EXPECT_EQ(got, want);
    // Op 0 is the heading, so mode m's line is op 1 + m.
    for (int m = 0; m < 3; ++m) EXPECT_EQ(ops[size_t(1 + m)].mode, m);
    EXPECT_EQ(ops[0].mode, -1);
}

TEST_F(ResultsTest, ModeAtAPointIsTheLineThatCoversIt) {
    SimRun = 1;
    params.num_sims = 500;
    const std::vector<DrawOp> ops = results_drawing();
    // Taken from the line's own text, so the edge cases below follow any change in its wording.
    const int width = seven_each(ops[2].text);  // mode 1's line, at (50, 82)
    struct Case {
        const char* why;
        int x, y, mode;
    };
    // The right and bottom edges lie outside the box: mode 1's line covers y 82 to 94, y 95 is
    // already in the gap, and mode 2 starts at 102.
    const Case cases[] = {
        {"top-left corner", 50, 82, 1},
        {"middle", 50 + width / 2, 82 + LineHeight / 2, 1},
        {"bottom-right pixel", 50 + width - 1, 82 + LineHeight - 1, 1},
        {"just left", 49, 88, -1},
        {"just right", 50 + width, 88, -1},
        {"the line below starts", 60, 82 + 20, 2},
        {"between lines", 60, 82 + LineHeight, -1},
        {"the heading tells no mode", 60, 48, -1},
        {"above everything", 60, 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(mode_at(ops, c.x, c.y, seven_each, LineHeight), c.mode);
    }
}

TEST_F(ResultsTest, ModeAtInTheBatchGridTellsTheCellsMode) {
    SimRun = 2;
    // Both SSI columns and two CPIs are needed for the cell probed below to exist.
    BatchDat.BothSSIs = true;
    nbatchc = nbatchs = 2;
    const std::vector<DrawOp> ops = results_drawing();
    // Row 2, second CPI, -SSI column: mode 2's text "2:   0%" at (240, 60+240+60+42).
    const int y = 60 + 120 * 2 + 60 + 2 + 20 * 2;
    EXPECT_EQ(mode_at(ops, 240, y, seven_each, LineHeight), 2);
    EXPECT_EQ(mode_at(ops, 240 + 65, y, seven_each, LineHeight), 2);
    // One pixel left of the text's start at 240, so it misses.
    EXPECT_EQ(mode_at(ops, 239, y, seven_each, LineHeight), -1);
    EXPECT_EQ(mode_at(ops, 55, 62, seven_each, LineHeight), -1);  // a label
}

TEST(ResultsLines, LastPixelStopsShortAlongARowOrColumn) {
    struct Case {
        const char* why;
        int x1, y1, x2, y2, last_x, last_y;
    };
    // A level or upright line stops one pixel before its end, whichever way it runs: from 40 to
    // 365 the last pixel is 364, from 365 to 40 it is 41. Slanted lines and those without length
    // keep their end point.
    const Case cases[] = {
        {"rightwards", 40, 60, 365, 60, 364, 60},      {"leftwards", 365, 60, 40, 60, 41, 60},
        {"downwards", 40, 60, 40, 660, 40, 659},       {"upwards", 365, 660, 365, 60, 365, 61},
        {"slanted keeps its end", 0, 0, 10, 5, 10, 5}, {"no length", 7, 7, 7, 7, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        int x = 0, y = 0;
        line_last_pixel(line_op(c.x1, c.y1, c.x2, c.y2), &x, &y);
        EXPECT_EQ(x, c.last_x);
        EXPECT_EQ(y, c.last_y);
    }
}

}  // namespace
