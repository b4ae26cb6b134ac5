// results.h: what the results area shows, as a list of drawing records made
// from the current results; each front end only draws such a list.
//
// Keeping "what goes where" apart from the painter lets tests compare the
// exact list, while the window draws nothing that is not in it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Colours as 0xRRGGBB.
constexpr uint32_t RGB_BLACK = 0x000000;
constexpr uint32_t RGB_GREEN = 0x008000;        // a success rate above 79 %
constexpr uint32_t RGB_RED = 0xFF0000;          // a success rate of 79 % or less
constexpr uint32_t RGB_TEXT_BACK = 0xBEBEBE;    // behind every text
constexpr uint32_t RGB_WINDOW_BACK = 0xC8C8C8;  // the rest of the results area

struct DrawOp {
    enum Kind { Text, Line };
    Kind kind;
    int x, y;          // a text's top-left corner, or a line's start
    int x2, y2;        // a line's end; unused for a text
    std::string text;  // a text's characters
    uint32_t rgb;      // a text's colour; lines are always black, one pixel wide
    int mode = -1;     // the spending mode a text's line tells about (0..2); -1 none

    bool operator==(const DrawOp&) const = default;
};

DrawOp text_op(int x, int y, const std::string& text, uint32_t rgb, int mode = -1);
DrawOp line_op(int x1, int y1, int x2, int y2);

// One line per record: `text X Y #RRGGBB "TEXT"` or `line X1 Y1 X2 Y2`.
std::string describe(const DrawOp& op);

// The drawing for the current state: SimRun 0 a notice, 1 the three success
// rates of the single run, 2 the batch grid. Texts come first, lines last.
std::vector<DrawOp> results_drawing();

// The line below the three mode lines of a single run that names where the
// yearly rates came from: "History of us-returns.csv, 1928-2024: 65 periods"
// or "Bootstrap from us-returns.csv, 1928-2024: blocks of 5 years" (" after inflation"
// after the years for returns after inflation); "" for the uniform model.
std::string returns_line();
// Below it (or in its place for the uniform model), for a plan with cash
// flows: "Cash flows: 3 incomes, 2 expenses".

// What the results area shows, as lines of text for assistive technology:
// SimRun 0 the notice; 1 the heading and the three mode lines as drawn; 2 the
// heading and one line per grid cell, in the batch's order: the cell's label
// and its three rates ("Retire in 2027, Age 62, CPI  3.00%, +SSI: mode 0 84%,
// mode 1 100%, mode 2 79%").
std::vector<std::string> results_text();

// What spending mode m (0..2) does, in one sentence; "" for any other m.
const char* mode_meaning(int m);

// The spending mode whose line of `ops` covers the point (x, y) of the
// results area, -1 when none does. A text's line is the rectangle its
// characters take from its top-left corner: `width(text)` wide (in the font
// the front end draws with) and `height` high.
int mode_at(const std::vector<DrawOp>& ops, int x, int y, const std::function<int(const std::string&)>& width,
            int height);

// How a front end draws the list, in order: each text with its top-left
// corner at its point, opaque on RGB_TEXT_BACK, in the front end's font; each
// line black, one pixel wide, from its start to line_last_pixel().

// The last pixel a line of the list covers: along a row or a column, one
// pixel short of its end (a line of no length draws nothing); a slanted line
// keeps its end.
void line_last_pixel(const DrawOp& line, int* x2, int* y2);
