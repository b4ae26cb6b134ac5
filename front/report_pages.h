// report_pages.h: the printed report of the current single run as pages of
// drawing records, laid out in points from the top-left corner of the
// printable area: texts in boxes, rules, and the charts window's charts in
// boxes. A front end measures texts for the layout (ReportMeasure) and draws
// the records on its paper or printer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Every report has this many pages, whatever the plan and the paper; the
// report of a run on history has one more, every historical period.
constexpr int REPORT_PAGES = 3;

// The pages of the current single run's report: REPORT_PAGES, one more for a
// run on history.
int report_page_count();

// Whether a report can be made: a single run is current and its figures
// (those the charts window shows) are kept.
bool report_is_ready();

// The colours of the report (0xRRGGBB).
constexpr uint32_t REPORT_INK = 0x000000;
constexpr uint32_t REPORT_QUIET = 0x5A5A5A;
constexpr uint32_t REPORT_HEADING = 0x143264;
constexpr uint32_t REPORT_RULE = 0xA0A0A0;

struct ReportOp {
    enum Kind {
        Text,   // `text` in the box (x, y, w), wrapped at words, top-aligned; h the height it takes
        Rule,   // a line from (x, y), w long, h thick
        Chart,  // the charts window's `view` (chart_model.h) of `mode`, laid out at
                // laid_w x laid_h points and scaled into the box (x, y, w, h), its shape kept
    };
    Kind kind = Text;
    double x = 0, y = 0, w = 0, h = 0;
    std::string text;  // UTF-8
    double size = 9;   // points
    bool bold = false;
    bool right = false;  // right-aligned in its box
    uint32_t rgb = REPORT_INK;
    int view = 0, mode = 0;
    double laid_w = 0, laid_h = 0;
};

// What the layout asks of the front end that draws it.
class ReportMeasure {
public:
    virtual ~ReportMeasure() = default;
    // The height in points `text` takes in a box `w` points wide, wrapped at words.
    virtual double text_height(const std::string& text, double w, double size, bool bold) const = 0;
    // The width in points of `text` on one line.
    virtual double text_width(const std::string& text, double size, bool bold) const = 0;
    // A text in the platform's 8-bit encoding (a file name the plan holds) in UTF-8.
    virtual std::string local_text(const char* bytes) const = 0;
};

// The plan's model of returns in words, for the title block: the model's
// name, and for a model of a returns file the file, its years, the block
// length of the bootstrap, and whether the returns are real or nominal;
// nominal returns with every expense inflation and the social security COLA
// at 0 add "(spending does not grow: check the inflation rates)". `file` is
// the returns file's name in UTF-8.
std::string report_model_text(const std::string& file);

// A date as the title block shows it: "15 December 2026".
std::string report_date_text(int year, int month, int day);

// The pages of the current single run's report on a printable area of
// `width` x `height` points; `plan` names the plan in the title block and
// in every page's footer, `date` is the date shown. Fills the medians of
// `summaries` (reordering `results`) as the summary report does. Empty when
// no single run is current.
std::vector<std::vector<ReportOp>> report_layout(double width, double height, const std::string& plan,
                                                 const std::string& date, const ReportMeasure& measure);
