// results.cpp: the drawing list of the results area.
#include "results.h"

#include <cstdio>
#include <cstring>

#include "Simulation.h"
#include "params.h"
#include "params_flows.h"
#include "params_strategies.h"
#include "returns_plan.h"
#include "state.h"

// Builds the results area as a flat list of text and line records, reading the run's figures from
// global state and changing none of it. results_drawing picks the content by SimRun: a list of
// rates for a single run, a grid for a batch, or one notice otherwise. results_text takes its
// lines from those same records except for a batch, where it reads the cells itself. mode_at then
// searches a finished list by the mode number that text records carry, so a front end must pass
// the list it actually drew.
DrawOp text_op(int x, int y, const std::string& text, uint32_t rgb, int mode) {
    return {DrawOp::Text, x, y, 0, 0, text, rgb, mode};
}

DrawOp line_op(int x1, int y1, int x2, int y2) { return {DrawOp::Line, x1, y1, x2, y2, std::string(), RGB_BLACK}; }

std::string describe(const DrawOp& op) {
    char buf[64];
    if (op.kind == DrawOp::Line) {
        std::snprintf(buf, sizeof buf, "line %d %d %d %d", op.x, op.y, op.x2, op.y2);
        return buf;
    }
    std::snprintf(buf, sizeof buf, "text %d %d #%06X \"", op.x, op.y, unsigned(op.rgb & 0xFFFFFF));
    return buf + op.text + "\"";
}

// Empty for a model without a returns file, which single_run takes as no line to draw. The last
// year is the first plus the count less one: 95 years from 1928 print as 1928-2022.
std::string returns_line() {
    if (params.return_model != RETURN_BOOTSTRAP && params.return_model != RETURN_HISTORY) return std::string();
    // The file's own name, without its folder.
    std::string name = params.returns_file;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const bool real = params.returns_real;
    char line[400];
    if (params.return_model == RETURN_HISTORY)
        std::snprintf(line, sizeof line, "History of %s, %d-%d%s: %u periods", name.c_str(), plan_returns.first_year,
                      plan_returns.first_year + plan_returns.years - 1, real ? " after inflation" : "",
                      unsigned(results_trials()));
    else
        std::snprintf(line, sizeof line, "Bootstrap from %s, %d-%d%s: blocks of %u years", name.c_str(),
                      plan_returns.first_year, plan_returns.first_year + plan_returns.years - 1,
                      real ? " after inflation" : "", unsigned(params.returns_block));
    return line;
}

namespace {

// A success rate above 79 % shows green, any other red.
uint32_t rate_colour(unsigned rate) { return rate > 79 ? RGB_GREEN : RGB_RED; }

void single_run(std::vector<DrawOp>& ops) {
    ops.push_back(text_op(50, 42, "Single Simulation Summary:", RGB_BLACK));
    for (int m = 0; m < 3; ++m) {
        const uint32_t successes = summaries[m].successes;
        const uint32_t sims = results_trials();
        // Whole percent, truncated, formed without wrapping around; a run of
        // no trials has no rate and shows 0.
        const unsigned rate = success_percent(successes, sims);
        char line[96];
        // The widths are minimums that keep the columns lined up; a count of more than five digits
        // widens the line and is not cut.
        std::snprintf(line, sizeof line, "Mode %d: %5u of %5u successes for %3u%% success rate.", m, successes, sims,
                      rate);
        // The mode number passed last is what lets mode_at find this line.
        ops.push_back(text_op(50, 62 + 20 * m, line, rate_colour(rate), m));
    }
    // The strategy modes follow mode 2, each with its name.
    int y = 122;
    // The strategies go on from y 122, one step below mode 2 at 102, and are numbered from 3. With
    // two of them, at 122 and 142, the next line lands at 162.
    for (int i = 0; i < results_nstrategies; ++i) {
        const uint32_t successes = strategy_summaries[i].successes;
        const unsigned rate = success_percent(successes, results_trials());
        char line[128];
        std::snprintf(line, sizeof line, "Mode %d: %5u of %5u successes for %3u%% success rate. (%s)", 3 + i, successes,
                      results_trials(), rate, strategy_name(results_strategies[i]));
        ops.push_back(text_op(50, y, line, rate_colour(rate)));
        y += 20;
    }
    const std::string source = returns_line();
    // y moves on only when a line was added, so the cash flow line closes up when there is no
    // returns line.
    if (!source.empty()) {
        ops.push_back(text_op(50, y, source, RGB_BLACK));
        y += 20;
    }
    // A plan with cash flows says how many of each it holds.
    const std::string flows = flows_counts_text(params);
    if (!flows.empty()) ops.push_back(text_op(50, y, "Cash flows: " + flows, RGB_BLACK));
}

// The three pieces of a cell label "Retire in 2030, Age 65, CPI  3.00%, +SSI"
// that the grid shows: "Retire in 2030", "Age 65" and "3.00%". The pieces are
// found by their separators rather than by fixed positions, so a year, age or
// rate wider than usual shows whole instead of cut in the wrong place.
struct LabelPieces {
    std::string when, age, cpi;
};

LabelPieces label_pieces(const BatchCell& cell) {
    // strnlen keeps the read inside the array even if the label fills it with no terminator.
    const std::string label(cell.label, strnlen(cell.label, sizeof cell.label));
    std::vector<std::string> parts;
    size_t from = 0;
    // Stops after three pieces, so the "+SSI" at the end of a label is dropped; the grid shows
    // that in its column heading.
    while (parts.size() < 3) {
        const size_t comma = label.find(", ", from);
        parts.push_back(label.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 2;
    }
    // A label with fewer separators is padded with empty pieces, so that the indexing below stays
    // in range.
    parts.resize(3);
    std::string cpi = parts[2];
    // "CPI  3.00%" first loses its four-character prefix, then the padding blank that is left,
    // giving "3.00%". A piece of blanks alone becomes empty, and add_text then draws nothing for
    // it.
    if (cpi.rfind("CPI ", 0) == 0) cpi.erase(0, 4);
    const size_t digits = cpi.find_first_not_of(' ');
    cpi = digits == std::string::npos ? std::string() : cpi.substr(digits);
    return {parts[0], parts[1], cpi};
}

void add_text(std::vector<DrawOp>& ops, int x, int y, const std::string& text, uint32_t rgb) {
    if (!text.empty()) ops.push_back(text_op(x, y, text, rgb));
}

void batch_grid(std::vector<DrawOp>& ops) {
    // The grid is at most 2 x 2 per row; anything else is treated as 1.
    const int nc = nbatchc == 2 ? 2 : 1;
    const int ns = nbatchs == 2 ? 2 : 1;

    ops.push_back(text_op(110, 20, "Batch Simulation Summary", RGB_BLACK));
    ops.push_back(text_op(50, 42, "Retire When", RGB_BLACK));
    ops.push_back(text_op(185, 42, "CPI", RGB_BLACK));
    if (BatchDat.BothSSIs) {
        ops.push_back(text_op(250, 42, "-SSI", RGB_BLACK));
        ops.push_back(text_op(315, 42, "+SSI", RGB_BLACK));
    } else {
        ops.push_back(text_op(250, 42, params.soc_sec_use ? "+SSI" : "-SSI", RGB_BLACK));
    }

    for (int r = 0; r < 5; ++r) {
        const int y = 60 + 120 * r;
        // The row's first cell stands for all of its cells, as the year and age are shown once per
        // row.
        const LabelPieces first = label_pieces(batch_results[r * nc * ns]);
        add_text(ops, 50, y + 2, first.when, RGB_BLACK);
        add_text(ops, 50, y + 22, first.age, RGB_BLACK);
        for (int k = 0; k < nc; ++k) {
            const int yk = y + 60 * k;
            add_text(ops, 180, yk + 22, label_pieces(batch_results[(r * nc + k) * ns]).cpi, RGB_BLACK);
            for (int s = 0; s < ns; ++s) {
                // The cells lie in one flat array with social security changing fastest, then CPI,
                // then the row. In a 2 x 2 grid, row 3, second CPI, first column is (3 * 2 + 1) *
                // 2 + 0 = 14. This order must match the one the batch fills.
                const BatchCell& cell = batch_results[(r * nc + k) * ns + s];
                for (int m = 0; m < 3; ++m) {
                    char text[16];
                    std::snprintf(text, sizeof text, "%d: %3d%%", m, int(cell.success_rate[m]));
                    ops.push_back(text_op(240 + 65 * s, yk + 2 + 20 * m, text, rate_colour(cell.success_rate[m]), m));
                }
            }
        }
    }

    // The frame, each row's top and the border between its two CPI halves,
    // then the column borders; all drawn whatever the grid's shape.
    ops.push_back(line_op(40, 60, 40, 660));
    ops.push_back(line_op(40, 660, 365, 660));
    ops.push_back(line_op(365, 660, 365, 60));
    ops.push_back(line_op(365, 60, 40, 60));
    for (int r = 0; r < 5; ++r) {
        ops.push_back(line_op(40, 60 + 120 * r, 365, 60 + 120 * r));
        // Starts at x 170 so that the year and age column is not split between the CPI halves.
        ops.push_back(line_op(170, 120 + 120 * r, 365, 120 + 120 * r));
    }
    for (int x : {170, 230, 295}) ops.push_back(line_op(x, 60, x, 660));
}

}  // namespace

// Any SimRun other than 1 or 2 gives the single notice, so the list is never empty.
std::vector<DrawOp> results_drawing() {
    std::vector<DrawOp> ops;
    switch (SimRun) {
        case 1:
            single_run(ops);
            break;
        case 2:
            batch_grid(ops);
            break;
        default:
            ops.push_back(text_op(50, 42, "Simulation Not Run Yet", RGB_BLACK));
            break;
    }
    return ops;
}

std::vector<std::string> results_text() {
    std::vector<std::string> lines;
    if (SimRun != 2) {
        for (const DrawOp& op : results_drawing())
            if (op.kind == DrawOp::Text) lines.push_back(op.text);
        return lines;
    }
    lines.push_back("Batch Simulation Summary");
    // Uses the same fallback to 1 as batch_grid, so both cover the same cells: 5, 10 or 20.
    const int cells = 5 * (nbatchc == 2 ? 2 : 1) * (nbatchs == 2 ? 2 : 1);
    for (int i = 0; i < cells; ++i) {
        const BatchCell& cell = batch_results[i];
        char rates[64];
        std::snprintf(rates, sizeof rates, ": mode 0 %d%%, mode 1 %d%%, mode 2 %d%%", int(cell.success_rate[0]),
                      int(cell.success_rate[1]), int(cell.success_rate[2]));
        lines.push_back(std::string(cell.label, strnlen(cell.label, sizeof cell.label)) + rates);
    }
    return lines;
}

const char* mode_meaning(int m) {
    switch (m) {
        case 0:
            return "Mode 0 (normal) spends the full amounts every year.";
        case 1:
            return "Mode 1 (integrated) spends between the least and the full amounts, as the year's return allows.";
        case 2:
            return "Mode 2 (cache) keeps two years of spending in a cash reserve that the returns refill.";
        default:
            return "";
    }
}

// Returns the mode of the first matching text in list order, or -1 for a miss. `width` must
// measure with the font the list is drawn in; a text at x 240 that is 50 wide is hit from 240 to
// 289.
int mode_at(const std::vector<DrawOp>& ops, int x, int y, const std::function<int(const std::string&)>& width,
            int height) {
    for (const DrawOp& op : ops) {
        if (op.kind != DrawOp::Text || op.mode < 0) continue;
        // The rectangle of the text's line, its right and bottom edges left out.
        if (x >= op.x && x < op.x + width(op.text) && y >= op.y && y < op.y + height) return op.mode;
    }
    return -1;
}

// Gives the last pixel to paint when a line's end point is left out. The frame's left side, (40,
// 60) to (40, 660), ends at (40, 659), and the bottom side starts at (40, 660).
void line_last_pixel(const DrawOp& line, int* x2, int* y2) {
    const int dx = (line.x2 > line.x) - (line.x2 < line.x);
    const int dy = (line.y2 > line.y) - (line.y2 < line.y);
    *x2 = line.x2;
    *y2 = line.y2;
    // dx and dy are the signs of the direction, so a line drawn upwards steps back downwards: 660
    // to 60 ends at 61. Slanted lines keep their end point, and a line of no length has both signs
    // 0 and does not move.
    if (dx == 0 || dy == 0) {
        *x2 -= dx;
        *y2 -= dy;
    }
}
