// modes.cpp: the three spending modes, one simulated year each.
//
// Every formula is evaluated in double precision, left to right, and rounded
// once to float when it is stored; the named intermediate totals (full and
// least totals, avail, the spans, the ratio, spent, need) are floats too.
#include "modes.h"

// The three steps every mode starts a year with: the estate carried over, the
// year's return on it, and the full spending of each category.
static void begin_year(ModeState* m, const YearState* s) {
    m->start = m->final;
    m->rord = float(double(m->start) * s->rorp / 100.0);
    // An estate below half a unit, or a negative one, neither earns nor loses.
    if (m->start < 0.5f) m->rord = 0;
    for (int k = 0; k < 3; ++k) m->spend[k] = s->expense_max[k];
}

static void end_year(ModeState* m, const YearState* s) {
    m->final = float(double(m->start) + m->rord - m->spend[0] - m->spend[1] - m->spend[2] + s->soc_sec + s->net_flow);
}

void Mode0(ModeState* m, const YearState* s) {
    begin_year(m, s);
    end_year(m, s);
}

void Mode1(ModeState* m, const YearState* s) {
    begin_year(m, s);
    const float full = float(double(s->expense_max[0]) + s->expense_max[1] + s->expense_max[2]);
    const float least = float(double(s->expense_min[0]) + s->expense_min[1] + s->expense_min[2]);
    if (!(full > m->rord)) {
        // The return pays for the full spending: keep it.
    } else if (least > m->rord) {
        for (int k = 0; k < 3; ++k) m->spend[k] = s->expense_min[k];
    } else {
        // Spend the whole return, shared out by each category's room between
        // its least and full amounts.
        const float avail = float(double(m->rord) - least);
        float span[3];
        for (int k = 0; k < 3; ++k) span[k] = float(double(s->expense_max[k]) - s->expense_min[k]);
        if (params.debug && flog) {
            std::fprintf(flog, "min,max,rord2 %8.0f %8.0f %8.0f\n", double(least), double(full), double(m->rord));
            std::fprintf(flog, "avail %8.0f span1-3  %8.0f %8.0f %8.0f\n", double(avail), double(span[0]),
                         double(span[1]), double(span[2]));
        }
        const float ratio = float(double(avail) / (double(span[0]) + span[1] + span[2]));
        for (int k = 0; k < 3; ++k) m->spend[k] = float(double(s->expense_min[k]) + double(ratio) * span[k]);
        if (params.debug && flog)
            std::fprintf(flog, "ratio %8.5f spend1-3 %8.0f %8.0f %8.0f\n", double(ratio), double(ratio) * span[0],
                         double(ratio) * span[1], double(ratio) * span[2]);
    }
    end_year(m, s);
}

void Mode2(ModeState* m, const YearState* s) {
    begin_year(m, s);
    // The year's spending comes out of the cash reserve; social security and
    // the net cash flow go in (an expense larger than the reserve overdraws it).
    const float spent = float(double(m->spend[0]) + m->spend[1] + m->spend[2]);
    m->cache = float(double(m->cache) - spent);
    m->cache = float(double(m->cache) + s->soc_sec + s->net_flow);
    // What the reserve lacks for two years of this year's spending.
    const float need = float(2.0 * spent - m->cache);
    if (m->rord > need) {
        // Refill the reserve; the rest of the return stays invested (a negative
        // need moves the reserve's surplus back into the estate).
        m->final = float(double(m->start) + m->rord - need);
        m->cache = float(double(m->cache) + need);
    } else if (m->rord > 0) {
        m->cache = float(double(m->cache) + m->rord);
        m->final = m->start;
    } else {
        m->final = float(double(m->start) + m->rord);
    }
    // A reserve overdrawn by the year's spending is made good from the estate.
    if (m->cache < 0) {
        m->final = float(double(m->final) + m->cache);
        m->cache = 0;
    }
}
