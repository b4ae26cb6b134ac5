// cli_sweep.cpp: a sweep's values, worked out through the plan reader, and
// its outcome as lines, CSV and JSON.
#include "cli_sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Simulation.h"

namespace {

// Works out the values a sweep gives a plan key and formats the outcome as a table, CSV or JSON.
// sweep_axis puts each candidate through set_param and reads the field back, so an axis holds what
// the plan really uses, and it changes the loaded plan as it goes. The three formatters then take
// the finished axes and points without touching the plan. They rely on one order of points: the
// first key's values outermost, the second's running fastest within each.
constexpr double INTEGER_MAX = 2147483647.0;  // the largest whole number a plan line can hold

// The field's value now.
double field_value(ParamKind kind, const void* field) {
    // Any kind but PARAM_INTEGER is read as a float, so names and switches must be turned away
    // before this is called, as sweep_axis does.
    return kind == PARAM_INTEGER ? double(*static_cast<const uint32_t*>(field))
                                 : double(*static_cast<const float*>(field));
}

// Compares bits because == would take 0 and -0 for the same value.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string pad_left(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}
std::string pad_right(const std::string& s, size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

unsigned rate_of(const SweepPoint& p, int m) { return unsigned(success_percent(p.successes[m], p.trials)); }

// The modes shown: 0, 1, 2 and the strategy modes of the points, or only `mode`.
std::vector<int> modes_of(int mode, const std::vector<SweepPoint>& points) {
    // The first point speaks for all: every point of a sweep is expected to have the same number
    // of modes.
    const int nmodes = points.empty() ? 3 : points[0].nmodes;
    // A mode outside the range, such as -1, selects all modes.
    if (mode >= 0 && mode < nmodes) return {mode};
    std::vector<int> all;
    for (int m = 0; m < nmodes; ++m) all.push_back(m);
    return all;
}

}  // namespace

std::string sweep_axis(const SweepOver& over, SweepAxis& axis) {
    ParamKind kind;
    void* field = nullptr;
    const char* name = nullptr;
    if (!param_key_field(over.key.c_str(), &kind, &field, &name))
        return "--over " + over.key + ": plans have no key of that name that takes a number";
    if (kind == PARAM_TEXT || kind == PARAM_SWITCH)
        return "--over " + over.key + ": the key takes " + (kind == PARAM_TEXT ? "a name" : "Y or N") +
               ", not a number";
    // A key belongs to the single run only if its field lies inside the params record, so the
    // field's address is tested against the record's bounds.
    const char* at = static_cast<const char*>(field);
    const char* record = reinterpret_cast<const char*>(&params);
    if (at < record || at >= record + sizeof params)
        return "--over " + over.key + ": a batch setting; a sweep runs the plan's single run";
    axis.key = name;
    axis.kind = kind;
    // Emptied first so that an axis can be reused. After an error further down it may hold only
    // the values before the failing one.
    axis.texts.clear();
    axis.values.clear();
    for (size_t i = 0; i < over.count; ++i) {
        // Each value is computed from the start and not by adding to the last one, so rounding
        // errors do not pile up along the sweep.
        const double v = over.from + double(i) * over.step;
        std::string text;
        if (kind == PARAM_INTEGER) {
            // Testing the step as well refuses a sweep from 1 by 0.5 at its first value, before
            // set_param has changed the plan.
            if (v != std::floor(v) || over.step != std::floor(over.step))
                return "--over " + axis.key + ": the key takes whole numbers";
            if (v > INTEGER_MAX) return "--over " + axis.key + ": values above 2147483647 cannot be held";
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.0f", v);
            text = buf;
            set_param(name, text.c_str());
        } else {
            const float f = float(v);
            if (std::isinf(f)) return "--over " + axis.key + ": values beyond the largest float cannot be held";
            char buf[64];
            // Tries ever more decimals until the reader gives back exactly f: for 0.25, "0" and
            // "0.2" fall short and "0.25" can match. The largest float has 39 digits before the
            // point, so the text with nine decimals still fits the buffer.
            for (int places = 0; places <= 9; ++places) {
                std::snprintf(buf, sizeof buf, "%.*f", places, double(f));
                set_param(name, buf);
                if (same_bits(*static_cast<const float*>(field), f)) break;
            }
            text = buf;
        }
        axis.texts.push_back(text);
        // Read from the field and not taken from v, so it must come after set_param. It stays
        // right even when no text matched exactly.
        axis.values.push_back(field_value(kind, field));
    }
    return "";
}

std::string sweep_table(const std::vector<SweepAxis>& axes, const std::vector<SweepPoint>& points, int mode) {
    std::string out;
    if (axes.size() == 1) {
        const SweepAxis& a = axes[0];
        size_t width = a.key.size();
        uint32_t most = 0;
        for (const std::string& t : a.texts) width = std::max(width, t.size());
        for (const SweepPoint& p : points) most = std::max(most, p.trials);
        // Successes cannot outnumber trials, so the largest trial count sets the width of both
        // numbers.
        const int digits = int(std::to_string(most).size());
        const std::vector<int> modes = modes_of(mode, points);
        // A mode's cell: "<successes> of <trials> <rate>%".
        const size_t cell = size_t(2 * digits + 4 + 5);
        out += pad_right(a.key, width);
        // The heading is padded to the width of a cell: two counts, four characters for " of " and
        // five for the rate, so 17 for counts of four digits.
        for (int m : modes) out += "  " + pad_right("Mode " + std::to_string(m), cell);
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += "\n";
        for (size_t i = 0; i < points.size() && i < a.texts.size(); ++i) {
            std::string line = pad_left(a.texts[i], width);
            for (int m : modes) {
                char c[80];
                std::snprintf(c, sizeof c, "  %*u of %*u %3u%%", digits, points[i].successes[m], digits,
                              points[i].trials, rate_of(points[i], m));
                line += c;
            }
            out += line + "\n";
        }
        return out;
    }
    const SweepAxis& down = axes[0];
    const SweepAxis& across = axes[1];
    // A grid has room for one mode only, so a mode out of range falls back to 0 here, not to all
    // modes as in modes_of.
    const int m = mode >= 0 && mode < (points.empty() ? 3 : points[0].nmodes) ? mode : 0;
    out += "Mode " + std::to_string(m) + " success rate (%): " + down.key + " down, " + across.key + " across\n";
    size_t first = 0;
    for (const std::string& t : down.texts) first = std::max(first, t.size());
    // Three characters hold the widest rate, 100.
    size_t column = 3;
    for (const std::string& t : across.texts) column = std::max(column, t.size());
    std::string head = std::string(first, ' ');
    for (const std::string& t : across.texts) head += "  " + pad_left(t, column);
    out += head + "\n";
    for (size_t i = 0; i < down.texts.size(); ++i) {
        std::string line = pad_left(down.texts[i], first);
        for (size_t j = 0; j < across.texts.size(); ++j) {
            // Points lie row by row: with 4 values across, row 1 and column 2 is point 1 * 4 + 2 =
            // 6.
            const size_t k = i * across.texts.size() + j;
            if (k < points.size()) line += "  " + pad_left(std::to_string(rate_of(points[k], m)), column);
        }
        out += line + "\n";
    }
    return out;
}

std::string sweep_csv(const std::vector<SweepAxis>& axes, const std::vector<SweepPoint>& points, int mode) {
    std::string out;
    for (const SweepAxis& a : axes) out += a.key + ",";
    out += "mode,successes,trials,rate\n";
    // Undoes that order below. With 3 values across, point 5 has the first key's value 5 / 3 = 1
    // and the second's 5 % 3 = 2; with one key the divisor is 1 and the point's index is the
    // value's.
    const size_t across = axes.size() == 2 ? axes[1].texts.size() : 1;
    for (size_t k = 0; k < points.size(); ++k) {
        std::string values = axes[0].texts[k / across] + ",";
        if (axes.size() == 2) values += axes[1].texts[k % across] + ",";
        for (int m : modes_of(mode, points))
            out += values + std::to_string(m) + "," + std::to_string(points[k].successes[m]) + "," +
                   std::to_string(points[k].trials) + "," + std::to_string(rate_of(points[k], m)) + "\n";
    }
    return out;
}

Json sweep_json(const std::string& plan, const std::vector<SweepAxis>& axes, const std::vector<SweepPoint>& points,
                int mode) {
    // The axis keeps doubles that hold the field's value exactly, so going back to float loses
    // nothing, and Json then writes the short float form instead of a double's long tail.
    auto number = [](const SweepAxis& a, size_t i) {
        return a.kind == PARAM_INTEGER ? Json(std::int64_t(a.values[i])) : Json(float(a.values[i]));
    };
    Json over = Json::array();
    for (const SweepAxis& a : axes) {
        Json values = Json::array();
        for (size_t i = 0; i < a.values.size(); ++i) values.push_back(number(a, i));
        over.push_back({{"key", a.key}, {"values", values}});
    }
    Json list = Json::array();
    const size_t across = axes.size() == 2 ? axes[1].values.size() : 1;
    for (size_t k = 0; k < points.size(); ++k) {
        // Built with Json::array so that a single value still makes a list, whose length matches
        // the number of keys.
        Json values = Json::array({number(axes[0], k / across)});
        if (axes.size() == 2) values.push_back(number(axes[1], k % across));
        Json modes = Json::array();
        for (int m : modes_of(mode, points))
            modes.push_back(
                {{"mode", m}, {"successes", points[k].successes[m]}, {"success_percent", rate_of(points[k], m)}});
        list.push_back({{"values", values}, {"trials", points[k].trials}, {"modes", modes}});
    }
    return {{"command", "sweep"}, {"plan", plan}, {"over", over}, {"points", list}};
}
