// fastpath.cpp: the fast way to a run's results, bit for bit those of the
// year-by-year way: a plan worked out once per run, trials played side by
// side in vector lanes of the widest vectors the processor offers, and trials
// shared over threads.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

#include "Simulation.h"
#include "crt.h"
#include "flows.h"
#include "params_strategies.h"
#include "progress.h"
#include "rates.h"
#include "sim_internal.h"
#include "strategies.h"
#include "yearly_collect.h"
#include "yearly_sink.h"

namespace {

unsigned forced_threads = 0;    // tests only: 0 means as many as pay off
unsigned widest_allowed = 512;  // tests only: the widest vectors to use, in bits (0: the baseline)

// Without a run log, what does not depend on the draws (each year's phase,
// expense amounts, totals and social security) is worked out once per run
// with the very steps a trial takes, and the trials are shared out over the
// machine's cores. The generator is linear congruential: trial t starts
// t * years draws after the run's first, a position each thread reaches by
// jumping ahead. Every figure comes out of the same arithmetic in the same
// order as the year-by-year path, so the results are the same bit for bit.

// One year of the plan as every trial sees it.
struct PlanYear {
    float ror_avg;  // the phase's rate: centre and half-width
    float ror_range;
    double ror_top;  // their sum as a draw's rate forms it, in double precision
    float expense_max[3];
    float expense_min[3];
    float soc_sec;
    float net;         // the year's net cash flow
    float full;        // full total: mode 0's and mode 2's spending
    float least;       // least total
    float span[3];     // room between least and full, per category
    double span_sum;   // their sum as mode 1 forms it, in double precision
    float full2;       // twice the full total, rounded to float
    bool full2_exact;  // whether that float is exact (it is, short of overflow)
    // The amounts widened, as the formulas in double precision use them.
    double max_d[3], min_d[3], span_d[3], soc_d, net_d, range_d;
    // A returns file's rates: the year's row of the run's table (its phase's
    // rates by file year), and whether the bootstrap starts a block this year.
    const float* rates;
    bool draw;
    // What the strategy modes take: the year's age, social security plus the
    // net cash flow (rounded as strategy_totals rounds it), and the variable
    // percentage's share at that age.
    uint32_t age;
    float income;
    double vpw;
};

struct Plan {
    std::vector<PlanYear> years;
    float start[3];       // each mode's estate at the start of a trial
    float cache2;         // mode 2's initial cash reserve
    uint32_t model;       // where the year's rate comes from (RETURN_UNIFORM, ...)
    uint32_t file_years;  // N, the returns file's years
    uint64_t draws;       // the generator's draws of one trial
    // The strategy modes played beside modes 0..2 (none unless the run has a
    // block for their trials), their codes, and that block.
    int nstrat = 0;
    uint8_t codes[NSTRATEGIES] = {};
    StrategyResult* strat_out = nullptr;
    uint32_t strat_first = 0;  // the trial of strat_out[0]
    const SimParams* params = nullptr;
};

// Works plan `p` out by replaying a trial's yearly steps without the draw.
void make_plan(Plan* plan, const SimParams& p, uint64_t nyears) {
    plan->years.resize(size_t(nyears));
    YearState s;
    yearly_init(p, &s);
    plan->cache2 = float(2.0 * (double(s.expense_max[0]) + s.expense_max[1] + s.expense_max[2]));
    plan->start[0] = plan->start[1] = p.start_amount;
    plan->start[2] = float(double(p.start_amount) - plan->cache2);
    plan->model = run_rates.model;
    plan->file_years = run_rates.years;
    plan->draws = rates_draws(p, run_rates);
    std::vector<float> net;
    flows_net(p, nyears, &net);
    plan->params = &p;
    plan->strat_out = strategy_sink;
    plan->strat_first = strategy_sink_first;
    plan->nstrat = strategy_sink ? plan_strategy_count(p) : 0;
    bool vpw = false;
    for (int i = 0; i < plan->nstrat; ++i) {
        plan->codes[i] = p.strategies[i];
        vpw = vpw || p.strategies[i] == STRATEGY_VPW;
    }
    s.age = p.start_age;
    uint32_t phase = 0;
    for (uint64_t y = 0; y < nyears; ++y) {
        switch_phase(p, &s, &phase);
        start_soc_sec(p, &s);
        PlanYear& py = plan->years[size_t(y)];
        py.ror_avg = s.ror_avg;
        py.ror_range = s.ror_range;
        py.ror_top = double(s.ror_avg) + s.ror_range;
        for (int k = 0; k < 3; ++k) {
            py.expense_max[k] = s.expense_max[k];
            py.expense_min[k] = s.expense_min[k];
            py.span[k] = float(double(s.expense_max[k]) - s.expense_min[k]);
        }
        py.soc_sec = s.soc_sec;
        py.net = net[size_t(y)];
        py.full = float(double(s.expense_max[0]) + s.expense_max[1] + s.expense_max[2]);
        py.least = float(double(s.expense_min[0]) + s.expense_min[1] + s.expense_min[2]);
        py.span_sum = double(py.span[0]) + py.span[1] + py.span[2];
        py.full2 = float(2.0 * double(py.full));
        py.full2_exact = !(std::isfinite(py.full) && !std::isfinite(py.full2));
        for (int k = 0; k < 3; ++k) {
            py.max_d[k] = py.expense_max[k];
            py.min_d[k] = py.expense_min[k];
            py.span_d[k] = py.span[k];
        }
        py.soc_d = py.soc_sec;
        py.net_d = py.net;
        py.range_d = py.ror_range;
        py.rates = plan->model == RETURN_UNIFORM ? nullptr : run_rates.rate[phase].data();
        py.draw = plan->model == RETURN_BOOTSTRAP && y % run_rates.block == 0;
        py.age = s.age;
        py.income = float(double(s.soc_sec) + py.net);
        py.vpw = vpw ? vpw_share(double(p.vpw_rate), s.age) : 0.0;
        yearly_post(p, &s);
        s.age = s.age + 1;
    }
}

// Where the trials of a group go: their figures into `out`, or, with `out`
// nullptr, only each mode's successes added to `count`.
struct TrialOut {
    SimResult* out;
    uint32_t* count;
};

// One year of the strategy modes of one trial, after modes 0..2 (mode 1
// spent `spent1`; modes 0 and 2 spend the full amounts), with the spending
// of every mode followed, as the year-by-year trial does it.
inline void play_strategies(const Plan* plan, const PlanYear& py, float rorp, float spent1, StrategyState* strat,
                            SpendingTrack* track) {
    const StrategyTotals totals = {py.full, py.least, py.income};
    for (int i = 0; i < plan->nstrat; ++i)
        strategy_year(plan->codes[i], &strat[i], rorp, py.age, py.vpw, totals, *plan->params);
    track_spending(&track[0], py.full, py.full);
    track_spending(&track[1], spent1, py.full);
    track_spending(&track[2], py.full, py.full);
    for (int i = 0; i < plan->nstrat; ++i) track_spending(&track[3 + i], strat[i].spend, py.full);
}

// A group of K consecutive trials played side by side, lane l being trial
// first + l and starting at generator state state[l]. Each lane follows
// exactly the arithmetic of one trial; every branch of the modes is worked
// out and the one the trial takes is selected. This plain form plays the
// trials left over after the vector groups below, and all trials where the
// compiler offers no vectors.
template <int K, class Sink>
void run_group(const Plan* plan, TrialOut to, uint32_t first, const uint32_t start_state[K], Sink& sink) {
    const PlanYear* years = plan->years.data();
    const size_t nyears = plan->years.size();
    uint32_t state[K];
    float f0[K], f1[K], f2[K], cache[K], ror_sum[K], rorp[K];
    uint32_t at[K];  // the bootstrap's file year, per lane
    // The strategy modes, each with the whole stash invested, and how every
    // mode's spending goes; only where the trials' results are kept.
    const int nstrat = Sink::keep_results && to.out ? plan->nstrat : 0;
    StrategyState strat[K][NSTRATEGIES];
    SpendingTrack track[K][NMODES_MAX];
    for (int l = 0; l < K && nstrat > 0; ++l)
        for (int i = 0; i < nstrat; ++i) strategy_start(&strat[l][i], plan->params->start_amount);
    for (int l = 0; l < K; ++l) {
        at[l] = 0;
        state[l] = start_state[l];
        f0[l] = plan->start[0];
        f1[l] = plan->start[1];
        f2[l] = plan->start[2];
        cache[l] = plan->cache2;
        ror_sum[l] = 0;
    }
    for (size_t y = 0; y < nyears; ++y) {
        const PlanYear& py = years[y];
        const double emax0 = py.expense_max[0], emax1 = py.expense_max[1], emax2 = py.expense_max[2];
        const double emin0 = py.expense_min[0], emin1 = py.expense_min[1], emin2 = py.expense_min[2];
        const double soc = py.soc_sec, net = py.net, full = py.full, least = py.least, span_sum = py.span_sum;
        const double span0 = py.span[0], span1 = py.span[1], span2 = py.span[2];
        if (plan->model == RETURN_UNIFORM) {
            for (int l = 0; l < K; ++l) rorp[l] = rate_of_return(py.ror_avg, py.ror_range, crt_rand_next(&state[l]));
        } else if (plan->model == RETURN_BOOTSTRAP) {
            for (int l = 0; l < K; ++l) {
                if (py.draw)
                    at[l] = uint32_t(crt_rand_next(&state[l])) * plan->file_years / 32768u;
                else if (++at[l] == plan->file_years)
                    at[l] = 0;
                rorp[l] = py.rates[at[l]];
            }
        } else {
            for (int l = 0; l < K; ++l) rorp[l] = py.rates[size_t(first) + size_t(l) + y];
        }
        for (int l = 0; l < K; ++l) {
            ror_sum[l] = float(double(ror_sum[l]) + rorp[l]);

            // Mode 0: the full amounts. An estate below half a unit, or a
            // negative one, earns nothing.
            const float s0 = f0[l];
            const float r0 = s0 < 0.5f ? 0.0f : float(double(s0) * rorp[l] / 100.0);
            f0[l] = float(double(s0) + r0 - emax0 - emax1 - emax2 + soc + net);

            // Mode 1: the full amounts, the least amounts, or the return
            // shared out between them.
            const float s1 = f1[l];
            const float r1 = s1 < 0.5f ? 0.0f : float(double(s1) * rorp[l] / 100.0);
            const float avail = float(double(r1) - least);
            const double ratio = float(double(avail) / span_sum);
            const float sp0 = float(emin0 + ratio * span0);
            const float sp1 = float(emin1 + ratio * span1);
            const float sp2 = float(emin2 + ratio * span2);
            const double top = double(s1) + r1 - emax0 - emax1 - emax2 + soc + net;
            const double bottom = double(s1) + r1 - emin0 - emin1 - emin2 + soc + net;
            const double middle = double(s1) + r1 - sp0 - sp1 - sp2 + soc + net;
            f1[l] = float(!(full > r1) ? top : least > r1 ? bottom : middle);
            if (nstrat > 0) {
                // What mode 1 spent, as its three amounts summed.
                const float spent1 = !(full > r1) ? py.full : least > r1 ? py.least : float(double(sp0) + sp1 + sp2);
                play_strategies(plan, py, rorp[l], spent1, strat[l], track[l]);
            }

            // Mode 2: spending from the reserve, which the return refills.
            const float s2 = f2[l];
            const float r2 = s2 < 0.5f ? 0.0f : float(double(s2) * rorp[l] / 100.0);
            float c = float(double(cache[l]) - full);
            c = float(double(c) + soc + net);
            const float need = float(2.0 * full - c);
            const bool refill = r2 > need, gain = r2 > 0;
            const float f_refill = float(double(s2) + r2 - need), c_refill = float(double(c) + need);
            const float c_gain = float(double(c) + r2);
            const float f_loss = float(double(s2) + r2);
            const float f = refill ? f_refill : gain ? s2 : f_loss;
            c = refill ? c_refill : gain ? c_gain : c;
            // An overdrawn reserve is made good from the estate.
            const bool overdrawn = c < 0;
            f2[l] = overdrawn ? float(double(f) + c) : f;
            cache[l] = overdrawn ? 0.0f : c;
        }
        if constexpr (Sink::active) sink.template year<K>(y, first, f0, f1, f2);
    }
    if constexpr (!Sink::keep_results) return;
    if (!to.out) {
        for (int l = 0; l < K; ++l) {
            to.count[0] += f0[l] > 0;
            to.count[1] += f1[l] > 0;
            to.count[2] += f2[l] > 0;
        }
        return;
    }
    const double divisor = double(uint64_t(nyears));
    for (int l = 0; l < K; ++l) {
        SimResult& res = to.out[first + uint32_t(l)];
        res.estate[0] = f0[l];
        res.estate[1] = f1[l];
        res.estate[2] = f2[l];
        res.avg_ror = nyears == 0 ? 0.0f : float(double(ror_sum[l]) / divisor);
        if (nstrat > 0) {
            StrategyResult& r = plan->strat_out[first + uint32_t(l) - plan->strat_first];
            for (int i = 0; i < NSTRATEGIES; ++i) r.estate[i] = i < nstrat ? strat[l][i].final : 0.0f;
            r.avg_ror = res.avg_ror;
            for (int m = 0; m < NMODES_MAX; ++m) {
                r.years_below[m] = m < 3 + nstrat ? track[l][m].years_below : 0;
                r.largest_cut[m] = m < 3 + nstrat ? float(track[l][m].largest_cut) : 0.0f;
            }
        }
    }
}

// One way of playing trials side by side: its trials at a time and its
// function, for a sink of each year's estates.
template <class Sink>
struct VectorForm {
    int trials;
    void (*run)(const Plan* plan, TrialOut to, uint32_t first, const uint32_t* start_state, Sink& sink);
};
constexpr int MAX_GROUP = 16;  // the most trials a form plays at a time

// The same trials in vector registers, where the compiler offers vectors,
// each lane computed with exactly the operations of one trial (IEEE
// arithmetic is the same in a vector lane as in a scalar). The rounded values
// are held as floats and widened to double where a formula goes on in double
// precision. A formula of one addition or subtraction of two floats, rounded
// to float, is worked out in float arithmetic: its double sum rounded to
// float is the same number, double having more than twice float's precision
// (53 >= 2 * 24 + 2 bits), so that rounding twice never differs from
// rounding once.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__aarch64__))
#define KV_VECTOR_TRIALS 1

// Whole vectors pass only between inlined functions here, so the calling
// convention for vectors that the warning is about never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

// The operations below are written with the compiler's vector types alone,
// so that they compile to the instructions of whichever function they are
// inlined into (a function built for other instructions cannot be inlined
// there, and an unoptimised build would pass wide vectors between functions
// that disagree on how to pass them).
#define KV_LANE_OP static inline __attribute__((always_inline))

// The vector types of N lanes, spelt out for each N (the compiler takes no
// vector size that depends on a template's argument), and widening to
// double lane by lane, which compiles to one instruction where the built-in
// conversion or a loop takes several.
template <int N>
struct VectorTypes;
#define KV_VECTOR_TYPES(N, ...)                                          \
    template <>                                                          \
    struct VectorTypes<N> {                                              \
        typedef double vd __attribute__((vector_size(8 * N)));           \
        typedef float vf __attribute__((vector_size(4 * N)));            \
        typedef int32_t vi __attribute__((vector_size(4 * N)));          \
        typedef uint32_t vu __attribute__((vector_size(4 * N)));         \
        KV_LANE_OP vd widen(const vf& x) { return vd{__VA_ARGS__}; }     \
        KV_LANE_OP vd widen_int(const vi& x) { return vd{__VA_ARGS__}; } \
    };
KV_VECTOR_TYPES(4, double(x[0]), double(x[1]), double(x[2]), double(x[3]))
KV_VECTOR_TYPES(8, double(x[0]), double(x[1]), double(x[2]), double(x[3]), double(x[4]), double(x[5]), double(x[6]),
                double(x[7]))

// A layout of the vector group: N trials to a vector (a vector wider than the
// machine's registers takes several), G vectors played side by side. The more
// trials at a time, the more work the processor finds to overlap the steps
// that wait for each other; the fewer, the fewer registers are spilt. Each
// width's layout below is the quickest measured on a 512-bit machine.
template <int N, int G>
struct Lanes : VectorTypes<N> {
    static constexpr int n = N, groups = G, trials = N * G;
    typedef typename VectorTypes<N>::vd vd;
    typedef typename VectorTypes<N>::vf vf;
    KV_LANE_OP vf narrow(const vd& x) { return __builtin_convertvector(x, vf); }
    KV_LANE_OP vf splat(float x) {  // x in every lane, -0 included
        vf v;
        for (int l = 0; l < N; ++l) v[l] = x;
        return v;
    }
};

// Trials first .. first + L::trials - 1, each starting at its generator state;
// each year's estates go to `sink`.
template <class L, class Sink, uint32_t Model = RETURN_UNIFORM>
inline __attribute__((always_inline)) void vector_group(const Plan* plan, TrialOut to, uint32_t first,
                                                        const uint32_t start_state[L::trials], Sink& sink) {
    typedef typename L::vd vd;
    typedef typename L::vf vf;
    typedef typename L::vi vi;
    typedef typename L::vu vu;
    constexpr int N = L::n, G = L::groups;
    const PlanYear* years = plan->years.data();
    const size_t nyears = plan->years.size();
    vu state[G];
    vu at[G];  // the bootstrap's file year, per lane
    vf f0[G], f1[G], f2[G], cache[G], ror_sum[G];
    const uint32_t file_years = plan->file_years;
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) {
        for (int l = 0; l < N; ++l) state[g][l] = start_state[N * g + l];
        at[g] = vu{};
        f0[g] = L::splat(plan->start[0]);
        f1[g] = L::splat(plan->start[1]);
        f2[g] = L::splat(plan->start[2]);
        cache[g] = L::splat(plan->cache2);
        ror_sum[g] = vf{};
    }
    const vf zero{}, half = L::splat(0.5f);
    for (size_t y = 0; y < nyears; ++y) {
        const PlanYear& py = years[y];
        const double top = py.ror_top, range = py.range_d, soc = py.soc_d, net = py.net_d, span_sum = py.span_sum;
        // A year without a cash flow adds 0, which changes no sum: mode 2
        // then keeps its reserve in float arithmetic.
        const bool flows = py.net != 0;
        const double *emax = py.max_d, *emin = py.min_d, *span = py.span_d;
        const float full = py.full, least = py.least, soc_f = py.soc_sec, full2 = py.full2;
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g) {
            vf rorp_f;
            if constexpr (Model == RETURN_UNIFORM) {
                // The year's draw and its rate, as rate_of_return forms it.
                state[g] = state[g] * 214013u + 2531011u;
                const vi draw = vi((state[g] >> 16) & 0x7FFFu);
                rorp_f = L::narrow(top - 2.0 * (L::widen_int(draw) * range / 32767.0));
            } else if constexpr (Model == RETURN_BOOTSTRAP) {
                // A block starts at file year (r * N) / 32768; the years after
                // it follow on, from the file's last year to its first.
                if (py.draw) {
                    state[g] = state[g] * 214013u + 2531011u;
                    at[g] = (((state[g] >> 16) & 0x7FFFu) * file_years) >> 15;
                } else {
                    at[g] = at[g] + 1u;
                    at[g] = at[g] == file_years ? vu{} : at[g];
                }
                for (int l = 0; l < N; ++l) rorp_f[l] = py.rates[at[g][l]];
            } else {
                // History: trial t lives file year t + y, the lanes side by side.
                std::memcpy(&rorp_f, py.rates + size_t(first) + size_t(N * g) + y, sizeof rorp_f);
            }
            const vd rorp = L::widen(rorp_f);
            ror_sum[g] = ror_sum[g] + rorp_f;

            // Mode 0.
            const vf s0 = f0[g];
            const vf r0 = s0 < half ? zero : L::narrow(L::widen(s0) * rorp / 100.0);
            f0[g] = L::narrow(L::widen(s0) + L::widen(r0) - emax[0] - emax[1] - emax[2] + soc + net);

            // Mode 1: each lane subtracts the spending of its band.
            const vf s1 = f1[g];
            const vf r1 = s1 < half ? zero : L::narrow(L::widen(s1) * rorp / 100.0);
            const vf avail = r1 - least;
            const vd ratio = L::widen(L::narrow(L::widen(avail) / span_sum));
            const vf sp0 = L::narrow(emin[0] + ratio * span[0]);
            const vf sp1 = L::narrow(emin[1] + ratio * span[1]);
            const vf sp2 = L::narrow(emin[2] + ratio * span[2]);
            const vf a0 = !(full > r1) ? L::splat(py.expense_max[0]) : least > r1 ? L::splat(py.expense_min[0]) : sp0;
            const vf a1 = !(full > r1) ? L::splat(py.expense_max[1]) : least > r1 ? L::splat(py.expense_min[1]) : sp1;
            const vf a2 = !(full > r1) ? L::splat(py.expense_max[2]) : least > r1 ? L::splat(py.expense_min[2]) : sp2;
            f1[g] = L::narrow(L::widen(s1) + L::widen(r1) - L::widen(a0) - L::widen(a1) - L::widen(a2) + soc + net);

            // Mode 2.
            const vf s2 = f2[g];
            const vf r2 = s2 < half ? zero : L::narrow(L::widen(s2) * rorp / 100.0);
            vf c = cache[g] - full;
            c = flows ? L::narrow(L::widen(c) + soc + net) : c + soc_f;
            // What the reserve lacks: one float subtraction where twice the
            // full total is a float, as it is short of overflow.
            const vf need = py.full2_exact ? full2 - c : L::narrow(2.0 * double(py.full) - L::widen(c));
            const vf f_refill = L::narrow(L::widen(s2) + L::widen(r2) - L::widen(need));
            const vf c_refill = c + need, c_gain = c + r2, f_loss = s2 + r2;
            const vf f = r2 > need ? f_refill : r2 > zero ? s2 : f_loss;
            c = r2 > need ? c_refill : r2 > zero ? c_gain : c;
            f2[g] = c < zero ? f + c : f;
            cache[g] = c < zero ? zero : c;
        }
        if constexpr (Sink::active) {
            float e[3][L::trials];
            for (int g = 0; g < G; ++g) {
                std::memcpy(&e[0][N * g], &f0[g], sizeof f0[g]);
                std::memcpy(&e[1][N * g], &f1[g], sizeof f1[g]);
                std::memcpy(&e[2][N * g], &f2[g], sizeof f2[g]);
            }
            sink.template year<L::trials>(y, first, e[0], e[1], e[2]);
        }
    }
    if constexpr (!Sink::keep_results) return;
    if (!to.out) {
        for (int g = 0; g < G; ++g)
            for (int l = 0; l < N; ++l) {
                to.count[0] += f0[g][l] > 0;
                to.count[1] += f1[g][l] > 0;
                to.count[2] += f2[g][l] > 0;
            }
        return;
    }
    const double divisor = double(uint64_t(nyears));
    for (int g = 0; g < G; ++g) {
        const vf avg = nyears == 0 ? zero : L::narrow(L::widen(ror_sum[g]) / divisor);
        for (int l = 0; l < N; ++l) {
            SimResult& res = to.out[first + uint32_t(N * g + l)];
            res.estate[0] = f0[g][l];
            res.estate[1] = f1[g][l];
            res.estate[2] = f2[g][l];
            res.avg_ror = avg[l];
        }
    }
}

// The vectors every machine of its kind has: four trials at a time in 128-bit
// registers (x86-64 has sixteen of them); eight for a sink of each year's
// estates, which takes them in eight at a time.
template <class Sink>
using BaseLanes = std::conditional_t<Sink::active, Lanes<4, 2>, Lanes<4, 1>>;
template <class Sink, uint32_t Model = RETURN_UNIFORM>
void run_base(const Plan* plan, TrialOut to, uint32_t first, const uint32_t* start_state, Sink& sink) {
    vector_group<BaseLanes<Sink>, Sink, Model>(plan, to, first, start_state, sink);
}
template <class Sink, uint32_t Model = RETURN_UNIFORM>
constexpr VectorForm<Sink> BASE_FORM = {BaseLanes<Sink>::trials, run_base<Sink, Model>};

#if defined(__x86_64__) && !defined(_WIN32)
// The same code with the 256-bit instructions most machines have (eight
// trials at a time, each vector of doubles in two registers), and with the
// 512-bit ones of AVX-512 F, DQ and VL where the machine offers them (sixteen
// trials, two vectors of eight side by side). Windows builds keep to the
// baseline: their threads' stacks are not aligned for wider vectors.
#define KV_WIDE_VECTORS 1
typedef Lanes<8, 1> Lanes256;
template <class Sink, uint32_t Model>
__attribute__((target("avx2"))) void run_256(const Plan* plan, TrialOut to, uint32_t first, const uint32_t* start_state,
                                             Sink& sink) {
    vector_group<Lanes256, Sink, Model>(plan, to, first, start_state, sink);
}
typedef Lanes<8, 2> Lanes512;
template <class Sink, uint32_t Model>
__attribute__((target("avx512f,avx512dq,avx512vl"))) void run_512(const Plan* plan, TrialOut to, uint32_t first,
                                                                  const uint32_t* start_state, Sink& sink) {
    vector_group<Lanes512, Sink, Model>(plan, to, first, start_state, sink);
}
static_assert(MAX_GROUP % Lanes256::trials == 0 && MAX_GROUP % Lanes512::trials == 0);
#endif
#else
// No vectors: the plain form, eight trials at a time.
template <class Sink, uint32_t Model = RETURN_UNIFORM>
constexpr VectorForm<Sink> BASE_FORM = {8, run_group<8, Sink>};
#endif
static_assert(MAX_GROUP % BASE_FORM<NoYears>.trials == 0);

// Whether this build and machine offer vectors of `bits` bits (0: the baseline).
bool vector_width_offered(unsigned bits) {
#if defined(KV_WIDE_VECTORS)
    if (bits == 512)
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("popcnt");
    if (bits == 256) return __builtin_cpu_supports("avx2");
#endif
    return bits == 0;
}

// The widest vectors offered and allowed, in bits.
int vector_width() {
    for (unsigned bits : {512u, 256u})
        if (bits <= widest_allowed && vector_width_offered(bits)) return int(bits);
    return 0;
}

// The form that plays trials in vectors of `width` bits, one vector_width gave.
template <class Sink, uint32_t Model>
VectorForm<Sink> vector_form_of(int width) {
#if defined(KV_WIDE_VECTORS)
    if (width == 512) return {Lanes512::trials, run_512<Sink, Model>};
    if (width == 256) return {Lanes256::trials, run_256<Sink, Model>};
#endif
    (void)width;
    return BASE_FORM<Sink, Model>;
}

// The same for a plan's model of the year's rate.
template <class Sink>
VectorForm<Sink> vector_form(int width, uint32_t model) {
    switch (model) {
        case RETURN_BOOTSTRAP:
            return vector_form_of<Sink, RETURN_BOOTSTRAP>(width);
        case RETURN_HISTORY:
            return vector_form_of<Sink, RETURN_HISTORY>(width);
        default:
            return vector_form_of<Sink, RETURN_UNIFORM>(width);
    }
}

// One run of the fast way: the plan, where its trials go, and how far it has got.
struct Job {
    const Plan* plan;
    int width;       // the vectors to play in, in bits (0: the baseline)
    SimResult* out;  // nullptr: successes only
    uint32_t n;
    uint32_t chunk;               // trials between two checks of the stop flag
    std::atomic<uint64_t> done;   // trials played, for the progress reports
    std::atomic<bool> cancelled;  // a share stopped at a request
    bool checks = true;           // false: no look at the stop flag
    bool reports = true;          // false: no progress reports (the figures' rounds report per round)
};

// One thread's share of a job: trials [first, last), the first starting at
// generator state `state`, and the successes it counted.
struct Share {
    uint32_t first, last, state;
    uint32_t count[3];
};

// Plays a share chunk by chunk; before each chunk it looks at the stop flag.
template <class Sink = NoYears>
void run_trials(Job* job, Share* share, Sink& sink) {
    const Plan* plan = job->plan;
    const TrialOut to = {job->out, share->count};
    // One trial moves the generator on by a whole trial's draws: the map
    // x -> ja * x + jc, read off from where it takes 0 and 1.
    const uint64_t per_trial = plan->draws;
    const uint32_t jc = crt_rand_jump(0, per_trial), ja = crt_rand_jump(1, per_trial) - jc;
    // Beside strategy modes, the trials play in the plain form, eight at a time.
    const VectorForm<Sink> form =
        plan->nstrat > 0 ? VectorForm<Sink>{8, run_group<8, Sink>} : vector_form<Sink>(job->width, plan->model);
    uint32_t state = share->state;
    uint32_t t = share->first;
    const uint32_t last = share->last;
    while (t < last) {
        if (job->checks && sims_stop_requested()) {
            job->cancelled.store(true, std::memory_order_relaxed);
            return;
        }
        const uint32_t end = last - t > job->chunk ? t + job->chunk : last;
        const uint32_t begin = t;
        uint32_t states[MAX_GROUP];
        for (; end - t >= uint32_t(form.trials); t += uint32_t(form.trials)) {
            for (int l = 0; l < form.trials; ++l) {
                states[l] = state;
                state = ja * state + jc;
            }
            form.run(plan, to, t, states, sink);
        }
        for (; t < end; ++t) {
            run_group<1>(plan, to, t, &state, sink);
            state = ja * state + jc;
        }
        if (!job->reports) continue;
        const uint64_t done = job->done.fetch_add(end - begin, std::memory_order_relaxed) + (end - begin);
        progress_report(double(done) / double(job->n));
    }
}

// Trial-years below which the year-by-year way is taken: a run that small is
// over in a few milliseconds either way.
constexpr uint64_t FAST_MIN_WORK = 150000;

// Trial-years below which one more thread does not pay for itself.
constexpr uint64_t YEARS_PER_THREAD = 100000;

// Trial-years between two looks at the stop flag: a few tenths of a
// millisecond of one thread's work, a few dozen chunks in a run of 10^5
// trials of 31 years.
constexpr uint64_t CHUNK_YEARS = 65536;

// Plays all n trials of the plan over as many threads as pay off, from
// generator state first_state; counts successes into successes[] when `out`
// is nullptr.
// `alone`: every trial on the calling thread, with no progress reports (a
// sweep shares its points, not their trials, over the threads).
FastOutcome play(const Plan& plan, uint32_t n, uint32_t first_state, SimResult* out, uint32_t successes[3],
                 bool alone = false) {
    const uint64_t nyears = plan.years.size();
    const uint64_t work = uint64_t(n) * (nyears == 0 ? 1 : nyears);
    Job job;
    job.plan = &plan;
    job.width = vector_width();
    job.out = out;
    job.n = n;
    const uint64_t chunk = std::max<uint64_t>(CHUNK_YEARS / std::max<uint64_t>(nyears, 1) / MAX_GROUP, 1) * MAX_GROUP;
    job.chunk = uint32_t(chunk);
    job.done = 0;
    job.cancelled = false;
    job.reports = !alone;

    unsigned nthreads = std::max(1u, std::thread::hardware_concurrency());
    nthreads = unsigned(std::min<uint64_t>(nthreads, std::max<uint64_t>(1, work / YEARS_PER_THREAD)));
    if (forced_threads != 0) nthreads = forced_threads;
    nthreads = std::max(1u, std::min<unsigned>(nthreads, n));
    if (alone) nthreads = 1;

    std::vector<std::thread> workers;
    try {
        workers.reserve(nthreads);
    } catch (const std::exception&) {
        nthreads = 1;  // no room to keep threads: every trial runs here
    }
    std::vector<Share> shares;
    try {
        shares.resize(nthreads);
    } catch (const std::exception&) {
        return FAST_DECLINED;
    }
    uint32_t begin = 0;
    for (unsigned i = 0; i < nthreads; ++i) {
        const uint32_t end = uint32_t(uint64_t(n) * (i + 1) / nthreads);
        shares[i] = {begin, end, crt_rand_jump(first_state, uint64_t(begin) * plan.draws), {0, 0, 0}};
        begin = end;
    }
    for (unsigned i = 0; i < nthreads; ++i) {
        bool started = false;
        if (i + 1 < nthreads) {
            try {
                workers.emplace_back([&job, &shares, i] {
                    NoYears none;
                    run_trials(&job, &shares[i], none);
                });
                started = true;
            } catch (const std::exception&) {
                // No thread to be had: this share runs here instead.
            }
        }
        if (!started) {
            NoYears none;
            run_trials(&job, &shares[i], none);
        }
    }
    for (std::thread& w : workers) w.join();
    if (job.cancelled.load()) return FAST_CANCELLED;
    if (successes) {
        successes[0] = successes[1] = successes[2] = 0;
        for (const Share& s : shares)
            for (int m = 0; m < 3; ++m) successes[m] += s.count[m];
    }
    return FAST_DONE;
}

}  // namespace

FastOutcome fast_trials(const SimParams& p, uint32_t n, SimResult* out) {
    const uint64_t nyears = plan_years(p);
    if (nyears > FAST_MAX_YEARS) return FAST_DECLINED;
    const uint64_t work = uint64_t(n) * (nyears == 0 ? 1 : nyears);
    if (forced_threads == 0 && work < FAST_MIN_WORK) return FAST_DECLINED;
    Plan plan;
    try {
        make_plan(&plan, p, nyears);
    } catch (const std::bad_alloc&) {
        return FAST_DECLINED;
    }
    return play(plan, n, crt_rand_state(), out, nullptr);
}

FastOutcome fast_successes(const SimParams& p, uint32_t n, uint32_t state, uint32_t successes[3]) {
    const uint64_t nyears = plan_years(p);
    if (nyears > FAST_MAX_YEARS) return FAST_DECLINED;
    Plan plan;
    try {
        make_plan(&plan, p, nyears);
    } catch (const std::bad_alloc&) {
        return FAST_DECLINED;
    }
    return play(plan, n, state, nullptr, successes);
}

FastOutcome fast_successes_alone(const SimParams& p, uint32_t n, uint32_t state, uint32_t successes[3]) {
    const uint64_t nyears = plan_years(p);
    if (nyears > FAST_MAX_YEARS) return FAST_DECLINED;
    Plan plan;
    try {
        make_plan(&plan, p, nyears);
    } catch (const std::bad_alloc&) {
        return FAST_DECLINED;
    }
    return play(plan, n, state, nullptr, successes, true);
}

unsigned fast_threads_forced() { return forced_threads; }

namespace {

// Trials [first, last) of a plan into `results` and `sink`, the first
// starting at generator state `state`: the figures of every year. With
// `checks` a share stops between chunks when a stop is requested (the round
// is then dropped whole); nothing is reported part way.
template <class Sink>
void run_trials(const Plan* plan, uint32_t first, uint32_t last, uint32_t state, Sink& sink, bool checks = false) {
    Job job;
    job.plan = plan;
    job.width = vector_width();
    job.out = results;
    job.n = last;
    const uint64_t nyears = plan->years.size();
    job.chunk =
        checks ? uint32_t(std::max<uint64_t>(CHUNK_YEARS / std::max<uint64_t>(nyears, 1) / MAX_GROUP, 1) * MAX_GROUP)
               : UINT32_MAX;
    job.done = 0;
    job.cancelled = false;
    job.checks = checks;
    job.reports = false;
    Share share = {first, last, state, {0, 0, 0}};
    run_trials(&job, &share, sink);
}

// Threads for a run of n trials and `work` trial-years, as fast_trials chooses them.
unsigned threads_for(uint64_t work, uint32_t n) {
    unsigned nthreads = std::max(1u, std::thread::hardware_concurrency());
    nthreads = unsigned(std::min<uint64_t>(nthreads, std::max<uint64_t>(1, work / YEARS_PER_THREAD)));
    if (forced_threads != 0) nthreads = forced_threads;
    return std::max(1u, std::min<unsigned>(nthreads, n));
}

// Plays each share's trials into its sink, each share on a thread of its own
// (the last one here, and any share no thread can be had for).
template <class Sink>
void play_shares(const Plan* plan, std::vector<YearShare<Sink>>& shares, uint32_t first_state) {
    std::vector<std::thread> workers;
    try {
        workers.reserve(shares.size());
    } catch (const std::exception&) {
        // No room to keep threads: every share runs here.
    }
    for (size_t i = 0; i < shares.size(); ++i) {
        YearShare<Sink>& share = shares[i];
        if constexpr (std::is_same_v<Sink, RoundSink>) {
#if defined(KV_WIDE_VECTORS)
            share.sink.width = vector_width();
#endif
        }
        const uint32_t state = crt_rand_jump(first_state, uint64_t(share.begin) * plan->draws);
        bool started = false;
        if (i + 1 < shares.size() && workers.size() < workers.capacity()) {
            try {
                workers.emplace_back([plan, &share, state] {
                    run_trials(plan, share.begin, share.end, state, share.sink, true);
                    share.sink.finish();
                });
                started = true;
            } catch (const std::exception&) {
                // No thread to be had: this share runs here instead.
            }
        }
        if (!started) {
            run_trials(plan, share.begin, share.end, state, share.sink, true);
            share.sink.finish();
        }
    }
    for (std::thread& w : workers) w.join();
}

}  // namespace

bool fast_trials_years(uint32_t n, YearCollector& collector, bool* lost, bool* stopped) {
    const uint64_t nyears = params.start_age <= params.end_age ? uint64_t(params.end_age) - params.start_age + 1 : 0;
    if (nyears > FAST_MAX_YEARS) return false;
    const uint64_t work = uint64_t(n) * (nyears == 0 ? 1 : nyears);
    if (forced_threads == 0 && work < FAST_MIN_WORK) return false;
    Plan plan;
    try {
        make_plan(&plan, params, nyears);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const uint32_t first_state = crt_rand_state();
    const unsigned nthreads = threads_for(work, n);
    uint32_t played = 0;
    try {
        while (collector.next_round()) {
            if (sims_stop_requested()) {
                *stopped = true;
                return true;
            }
            std::vector<YearShare<RoundSink>>& shares = collector.round_shares(nthreads);
            play_shares(&plan, shares, first_state);
            if (sims_stop_requested()) {
                *stopped = true;  // the round's shares may have stopped part way
                return true;
            }
            played = shares.back().end;
            collector.end_round();
            progress_report(double(played) / double(n));
        }
    } catch (const std::bad_alloc&) {
        // No memory for the figures: the run itself still completes.
        NoYears none;
        run_trials(&plan, played, n, crt_rand_jump(first_state, uint64_t(played) * plan.draws), none);
        *lost = true;
    }
    crt_rand_skip(uint64_t(n) * plan.draws);
    return true;
}

bool fast_replay_years(uint32_t n, uint32_t first_state, YearCollector& collector, bool* stopped) {
    const uint64_t nyears = params.start_age <= params.end_age ? uint64_t(params.end_age) - params.start_age + 1 : 0;
    if (nyears > FAST_MAX_YEARS) return false;
    Plan plan;
    make_plan(&plan, params, nyears);
    const unsigned nthreads = threads_for(uint64_t(n) * (nyears == 0 ? 1 : nyears), n);
    while (collector.next_replay()) {
        if (sims_stop_requested()) {
            *stopped = true;
            return true;
        }
        play_shares(&plan, collector.replay_shares(nthreads), first_state);
        if (sims_stop_requested()) {
            *stopped = true;
            return true;
        }
        collector.end_replay();
        progress_report(collector.replay_progress());
    }
    return true;
}

void sims_set_threads(unsigned count) { forced_threads = count; }

void sims_allow_wide_vectors(bool allow) { widest_allowed = allow ? 512 : 0; }

bool sims_set_vector_width(unsigned bits) {
    if (!vector_width_offered(bits)) return false;
    widest_allowed = bits;
    return true;
}

unsigned sims_vector_width() { return unsigned(vector_width()); }
