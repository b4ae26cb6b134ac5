// solve.cpp: the search for the least stash, the most spending or the latest
// end age at which each spending mode reaches a target success rate.
#include "solve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <new>

#include "Simulation.h"
#include "crt.h"
#include "params_strategies.h"
#include "progress.h"
#include "rates.h"
#include "sim_internal.h"

namespace {

struct Counts {
    uint32_t s[NMODES_MAX];  // successes of modes 0, 1, 2, then the plan's strategies
    uint32_t trials;         // of so many trials (history's periods vary with the end age)
};

// The search walks a scale x = 0 .. top on which the target gets harder as x
// grows: the stash falls from 10^10 in steps of 100, the spending factor k
// and the end age rise. The answer is the last x at which a mode reaches the
// target, the step beyond it the next x.
struct Search {
    SolveFor what;
    SimParams base;
    uint32_t trials;
    uint32_t tenths;
    uint32_t state;                  // the generator state every probe starts from
    int64_t top;                     // the last x of the range
    std::map<int64_t, Counts> seen;  // every probe made, by x
    uint32_t probes = 0;
    bool plain = false;   // strategy modes asked: the probes play year by year
    int modes_after = 0;  // modes still to search after the current one, for the progress
};

int64_t value_of(const Search& s, int64_t x) {
    switch (s.what) {
        case SOLVE_STASH:
            return SOLVE_STASH_MAX - x * SOLVE_STASH_STEP;
        case SOLVE_SPENDING:
            return x;
        case SOLVE_HORIZON:
            break;
    }
    return int64_t(s.base.start_age) + x;
}

int64_t x_of_stash(int64_t stash) { return (SOLVE_STASH_MAX - stash) / SOLVE_STASH_STEP; }

// Probes a search makes for one mode, about: the bracket, the narrowing, and
// the two steps around the answer. Only for the progress reports.
double probes_expected(SolveFor what) { return what == SOLVE_HORIZON ? 7 : 12; }

// The part of the solve's progress that the next probe takes, from the
// probes made and those the current mode (bracket lo..hi, or none yet) and
// the modes after it are expected to take.
void next_span(const Search& s, int64_t lo, int64_t hi, uint32_t mode_probes, double* from, double* to) {
    double left;
    if (lo < 0 || hi > s.top)
        left = std::max(probes_expected(s.what) - mode_probes, 3.0);
    else
        left = std::ceil(std::log2(double(hi - lo))) / 2 + 2;
    left += s.modes_after * probes_expected(s.what);
    const double total = double(s.probes) + 1 + left;
    *from = double(s.probes) / total;
    *to = (double(s.probes) + 1) / total;
}

// The successes of the plan at x, from an earlier probe or a new run.
// Returns 0, 1 when the fast way declines the plan, 2 when cancelled.
int probe(Search* s, int64_t x, double from, double to, Counts* c) {
    const auto known = s->seen.find(x);
    if (known != s->seen.end()) {
        *c = known->second;
        return 0;
    }
    if (sims_stop_requested()) return 2;
    const SimParams p = solve_plan_at(s->base, s->what, value_of(*s, x));
    const ProgressSpan outer = progress_narrow(from, to);
    c->trials = plan_trials(p);
    FastOutcome how;
    if (s->plain) {
        how = plain_successes(p, c->trials, s->state, c->s);
    } else {
        for (uint32_t& count : c->s) count = 0;
        how = fast_successes(p, c->trials, s->state, c->s);
    }
    progress_restore(outer);
    if (how == FAST_CANCELLED) return 2;
    if (how == FAST_DECLINED) return 1;
    s->seen[x] = *c;
    ++s->probes;
    return 0;
}

// A plan with no trial (history with no whole period) reaches nothing.
bool reaches(const Search& s, const Counts& c, int m) {
    return c.trials > 0 && solve_reaches(c.s[m], c.trials, s.tenths);
}

// The bracket of mode m from the probes made: hi is the first x at which the
// mode falls short (top + 1 when none has), lo the last probe below it (all
// of which reach the target; -1 when there is none).
void bracket(const Search& s, int m, int64_t* lo, int64_t* hi) {
    *hi = s.top + 1;
    *lo = -1;
    for (const auto& [x, c] : s.seen) {
        if (!reaches(s, c, m)) {
            *hi = x;
            return;
        }
        *lo = x;
    }
}

// Where a search starts: the plan's own value, within the range.
int64_t start_x(const Search& s) {
    switch (s.what) {
        case SOLVE_STASH: {
            const float a = s.base.start_amount;
            // Rounded down to a step; a stash below 0 (or not a number) is 0.
            const int64_t stash = a >= float(SOLVE_STASH_MAX) ? SOLVE_STASH_MAX
                                  : a > 0                     ? int64_t(a) / SOLVE_STASH_STEP * SOLVE_STASH_STEP
                                                              : 0;
            return x_of_stash(stash);
        }
        case SOLVE_SPENDING:
            return 1000;  // the plan as it is
        case SOLVE_HORIZON:
            break;
    }
    const int64_t age = std::clamp<int64_t>(s.base.end_age, s.base.start_age, SOLVE_AGE_MAX);
    return age - int64_t(s.base.start_age);
}

// A step from a value that falls short towards the easy end, growing with the
// value: twice the stash (at least $100,000 more), half the spending factor,
// the shortest plan.
int64_t easier(const Search& s, int64_t hi) {
    switch (s.what) {
        case SOLVE_STASH: {
            const int64_t v = value_of(s, hi);
            return x_of_stash(std::min(SOLVE_STASH_MAX, std::max(2 * v, v + 100000)));
        }
        case SOLVE_SPENDING:
            return hi / 2;
        case SOLVE_HORIZON:
            break;
    }
    return 0;
}

// A step from a value that reaches the target towards the hard end: half the
// stash, twice the spending factor, the longest plan.
int64_t harder(const Search& s, int64_t lo) {
    switch (s.what) {
        case SOLVE_STASH:
            return x_of_stash(value_of(s, lo) / 2 / SOLVE_STASH_STEP * SOLVE_STASH_STEP);
        case SOLVE_SPENDING:
            return std::min(s.top, std::max(2 * lo, lo + 1));
        case SOLVE_HORIZON:
            break;
    }
    return s.top;
}

// Searches mode m and fills its answer. Returns as probe does.
int search_mode(Search* s, int m, SolveAnswer* a) {
    uint32_t mode_probes = 0;
    // The narrowing: where the successes would cross the target if they fell
    // evenly between the bracket's ends (false position), the end that has
    // stayed put twice in a row weighted down by half each time, so that both
    // ends close in (the Illinois rule); a bisection when the bracket has
    // shrunk by less than half three times running.
    const double need = std::ceil(double(s->tenths) * s->trials / 1000.0);
    int64_t prev_lo = -1, prev_hi = -1, prev_width = 0;
    double weight_lo = 1, weight_hi = 1;
    int last_moved = 0;  // +1 lo, -1 hi
    int slow = 0;
    int64_t lo, hi;
    Counts c;
    for (;;) {
        bracket(*s, m, &lo, &hi);
        int64_t x;
        if (lo < 0 && hi > s->top) {
            x = start_x(*s);
        } else if (lo < 0) {
            if (hi == 0) break;  // not even the easy end reaches the target
            x = easier(*s, hi);
        } else if (hi > s->top) {
            if (lo == s->top) break;  // the hard end still reaches it
            x = harder(*s, lo);
        } else {
            const int64_t width = hi - lo;
            if (width == 1) break;
            if (prev_width > 0 && lo != prev_lo && hi == prev_hi) {
                weight_lo = 1;
                if (last_moved == 1) weight_hi /= 2;
                last_moved = 1;
            } else if (prev_width > 0 && hi != prev_hi && lo == prev_lo) {
                weight_hi = 1;
                if (last_moved == -1) weight_lo /= 2;
                last_moved = -1;
            } else {
                weight_lo = weight_hi = 1;
                last_moved = 0;
            }
            slow = prev_width > 0 && width > prev_width / 2 ? slow + 1 : 0;
            if (slow >= 3) {
                x = lo + width / 2;
                slow = 0;
            } else {
                const double f_lo = (s->seen[lo].s[m] - (need - 0.5)) * weight_lo;
                const double f_hi = (s->seen[hi].s[m] - (need - 0.5)) * weight_hi;
                x = std::clamp<int64_t>(lo + std::llround(f_lo / (f_lo - f_hi) * double(width)), lo + 1, hi - 1);
            }
            prev_lo = lo;
            prev_hi = hi;
            prev_width = width;
        }
        double from, to;
        next_span(*s, lo, hi, mode_probes, &from, &to);
        if (int rc = probe(s, x, from, to, &c); rc != 0) return rc;
        ++mode_probes;
    }

    a->asked = true;
    a->reached = lo >= 0;
    a->has_beyond = false;
    a->beyond = 0;
    a->beyond_successes = 0;
    a->beyond_trials = 0;
    a->monotone = true;
    const int64_t answer_x = lo >= 0 ? lo : 0;
    a->value = value_of(*s, answer_x);
    a->successes = s->seen[answer_x].s[m];
    a->trials = s->seen[answer_x].trials;
    a->full_spending = first_year_spending(solve_plan_at(s->base, s->what, a->value));
    if (!a->reached) return 0;
    if (hi <= s->top) {
        a->has_beyond = true;
        a->beyond = value_of(*s, hi);
        a->beyond_successes = s->seen[hi].s[m];
        a->beyond_trials = s->seen[hi].trials;
    }
    // The steps around the answer: one on the near side, two beyond.
    const int64_t first = std::max<int64_t>(lo - 1, 0), last = std::min<int64_t>(lo + 2, s->top);
    uint32_t before = 0;
    for (int64_t x = first; x <= last; ++x) {
        double from, to;
        next_span(*s, lo, hi, mode_probes, &from, &to);
        if (int rc = probe(s, x, from, to, &c); rc != 0) return rc;
        if (x > first && c.s[m] > before) a->monotone = false;
        before = c.s[m];
    }
    return 0;
}

}  // namespace

SimParams solve_plan_at(const SimParams& base, SolveFor what, int64_t value) {
    SimParams p = base;
    switch (what) {
        case SOLVE_STASH:
            p.start_amount = float(double(value));
            break;
        case SOLVE_SPENDING: {
            float* amounts[6] = {&p.cat1_expense_amount_min, &p.cat1_expense_amount_max, &p.cat2_expense_amount_min,
                                 &p.cat2_expense_amount_max, &p.cat3_expense_amount_min, &p.cat3_expense_amount_max};
            for (float* a : amounts) *a = float(double(*a) * double(value) / 1000.0);
            break;
        }
        case SOLVE_HORIZON:
            p.end_age = uint32_t(value);
            break;
    }
    return p;
}

double first_year_spending(const SimParams& p) {
    return float(double(p.cat1_expense_amount_max) + p.cat2_expense_amount_max + p.cat3_expense_amount_max);
}

bool solve_reaches(uint32_t successes, uint32_t trials, uint32_t target_tenths) {
    return uint64_t(successes) * 1000u >= uint64_t(target_tenths) * trials;
}

bool solve_parse_target(const char* text, uint32_t* tenths) {
    if (!text) return false;
    uint32_t whole = 0;
    size_t i = 0;
    for (; text[i] >= '0' && text[i] <= '9'; ++i) {
        if (i >= 3) return false;  // at most 100
        whole = whole * 10 + uint32_t(text[i] - '0');
    }
    if (i == 0) return false;
    uint32_t value = whole * 10;
    if (text[i] == '.') {
        if (!(text[i + 1] >= '0' && text[i + 1] <= '9') || text[i + 2] != '\0') return false;
        value += uint32_t(text[i + 1] - '0');
    } else if (text[i] != '\0') {
        return false;
    }
    if (value == 0 || value > 1000) return false;
    *tenths = value;
    return true;
}

int solve(SolveFor what, uint32_t target_tenths, unsigned modes, SolveResult* out) {
    if (sims_stop_requested()) return 2;
    auto refuse = [](const char* why) {
        char text[200];
        std::snprintf(text, sizeof text, "Solve error: %s", why);
        crt_error(text);
        return 1;
    };
    if (target_tenths == 0 || target_tenths > 1000) return refuse("the target rate must be above 0 and at most 100 %");
    // Modes 0..2 and the plan's strategies; other bits of a plan without
    // strategies are not looked at.
    const int nmodes = 3 + plan_strategy_count(params);
    const unsigned known = (1u << nmodes) - 1;
    if (nmodes > 3 && (modes & ~known) != 0) {
        int m = nmodes;
        while (m < 31 && (modes >> (m + 1)) != 0) ++m;
        char why[120];
        std::snprintf(why, sizeof why, "the plan has no mode %d, only modes 0 to %d", m, nmodes - 1);
        return refuse(why);
    }
    modes &= known;
    if (modes == 0) return refuse("no spending mode was chosen");
    if (!rates_prepare("Solve error: ")) return 1;
    if (run_rates.model != RETURN_HISTORY && params.num_sims == 0) return refuse("the number of simulations is 0");
    if (what == SOLVE_HORIZON && params.start_age > SOLVE_AGE_MAX)
        return refuse("the plan starts after age 120, the last end age a solve tries");
    if (what != SOLVE_HORIZON && params.end_age < params.start_age)
        return refuse("the ending age is below the retirement age");
    if (what != SOLVE_HORIZON && plan_years(params) > FAST_MAX_YEARS)
        return refuse("the plan has more than 4096 years");
    if (what != SOLVE_HORIZON && run_rates.model == RETURN_HISTORY && plan_trials(params) == 0) {
        // No whole period of the file fits the plan, whatever the stash or spending.
        char why[160];
        std::snprintf(why, sizeof why, "the returns file holds %u years, fewer than the plan's %llu",
                      unsigned(run_rates.years), (unsigned long long)plan_years(params));
        return refuse(why);
    }

    progress_begin();
    int rc = 0;
    SolveResult result = {};
    try {
        Search s;
        s.what = what;
        s.base = params;
        s.trials = plan_trials(params);
        s.tenths = target_tenths;
        s.state = crt_rand_state();
        // The fast way knows modes 0..2 only; the year-by-year way gives the
        // same counts of those and the strategies' beside them.
        s.plain = (modes >> 3) != 0;
        s.top = what == SOLVE_STASH      ? x_of_stash(0)
                : what == SOLVE_SPENDING ? SOLVE_FACTOR_MAX
                                         : SOLVE_AGE_MAX - int64_t(params.start_age);
        result.what = what;
        result.target_tenths = target_tenths;
        result.trials = s.trials;
        int left = 0;
        for (int m = 0; m < nmodes; ++m) left += (modes >> m) & 1;
        for (int m = 0; m < nmodes && rc == 0; ++m) {
            if (!((modes >> m) & 1)) continue;
            s.modes_after = --left;
            rc = search_mode(&s, m, &result.mode[m]);
        }
        result.probes = s.probes;
    } catch (const std::bad_alloc&) {
        rc = 1;
    }
    // The fast way declines a plan of few enough years only for want of memory.
    if (rc == 1) crt_error("Solve error: not enough memory for the runs");
    if (rc == 0 && sims_stop_requested()) rc = 2;
    if (rc == 0) *out = result;
    progress_end(rc == 0);
    return rc;
}
