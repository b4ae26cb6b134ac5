// fastpath.cpp: the fast way to a run's results, bit for bit those of the
// year-by-year way: a plan worked out once per run, rate tables per phase,
// trials played side by side in vector lanes, and trials shared over threads.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

#include "Simulation.h"
#include "crt.h"
#include "progress.h"
#include "sim_internal.h"
#include "yearly_collect.h"
#include "yearly_sink.h"

namespace {

unsigned forced_threads = 0;       // tests only: 0 means as many as pay off
bool wide_vectors_allowed = true;  // tests only: false keeps to baseline x86-64 vectors

// Without a run log, what does not depend on the draws (each year's phase,
// expense amounts, totals and social security) is worked out once per run
// with the very steps a trial takes, and the trials are shared out over the
// machine's cores. The generator is linear congruential: trial t starts
// t * years draws after the run's first, a position each thread reaches by
// jumping ahead. Every figure comes out of the same arithmetic in the same
// order as the year-by-year path, so the results are the same bit for bit.

// One year of the plan as every trial sees it.
struct PlanYear {
    const float* rates;  // the phase's rate for each of the 32768 draws
    float expense_max[3];
    float expense_min[3];
    float soc_sec;
    float full;       // full total: mode 0's and mode 2's spending
    float least;      // least total
    float span[3];    // room between least and full, per category
    double span_sum;  // their sum as mode 1 forms it, in double precision
};

struct Plan {
    std::vector<PlanYear> years;
    float start[3];  // each mode's estate at the start of a trial
    float cache2;    // mode 2's initial cash reserve
};

// The table of a phase, made when first met. The tables are reserved for all
// three phases at once, so that a table never moves once made.
const float* phase_table(RateTables* tables, float avg, float range) {
    for (size_t p = 0; p < tables->count; ++p)
        if (std::memcmp(&tables->avg[p], &avg, sizeof(float)) == 0 &&
            std::memcmp(&tables->range[p], &range, sizeof(float)) == 0)
            return &tables->rates[p * 32768];
    // At most three phases: the first and the two switches.
    if (tables->rates.capacity() < 3 * 32768) tables->rates.reserve(3 * 32768);
    const size_t p = tables->count++;
    tables->avg[p] = avg;
    tables->range[p] = range;
    tables->rates.resize((p + 1) * 32768);
    for (int r = 0; r < 32768; ++r) tables->rates[p * 32768 + size_t(r)] = rate_of_return(avg, range, r);
    return &tables->rates[p * 32768];
}

// Works plan `p` out by replaying a trial's yearly steps without the draw.
void make_plan(Plan* plan, const SimParams& p, uint64_t nyears, RateTables* tables) {
    plan->years.resize(size_t(nyears));
    YearState s;
    yearly_init(p, &s);
    plan->cache2 = float(2.0 * (double(s.expense_max[0]) + s.expense_max[1] + s.expense_max[2]));
    plan->start[0] = plan->start[1] = p.start_amount;
    plan->start[2] = float(double(p.start_amount) - plan->cache2);

    s.age = p.start_age;
    for (uint64_t y = 0; y < nyears; ++y) {
        switch_phase(p, &s);
        start_soc_sec(p, &s);
        PlanYear& py = plan->years[size_t(y)];
        for (int k = 0; k < 3; ++k) {
            py.expense_max[k] = s.expense_max[k];
            py.expense_min[k] = s.expense_min[k];
            py.span[k] = float(double(s.expense_max[k]) - s.expense_min[k]);
        }
        py.soc_sec = s.soc_sec;
        py.full = float(double(s.expense_max[0]) + s.expense_max[1] + s.expense_max[2]);
        py.least = float(double(s.expense_min[0]) + s.expense_min[1] + s.expense_min[2]);
        py.span_sum = double(py.span[0]) + py.span[1] + py.span[2];
        py.rates = phase_table(tables, s.ror_avg, s.ror_range);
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
    for (int l = 0; l < K; ++l) {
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
        const double soc = py.soc_sec, full = py.full, least = py.least, span_sum = py.span_sum;
        const double span0 = py.span[0], span1 = py.span[1], span2 = py.span[2];
        for (int l = 0; l < K; ++l) rorp[l] = py.rates[crt_rand_next(&state[l])];
        for (int l = 0; l < K; ++l) {
            ror_sum[l] = float(double(ror_sum[l]) + rorp[l]);

            // Mode 0: the full amounts. An estate below half a unit, or a
            // negative one, earns nothing.
            const float s0 = f0[l];
            const float r0 = s0 < 0.5f ? 0.0f : float(double(s0) * rorp[l] / 100.0);
            f0[l] = float(double(s0) + r0 - emax0 - emax1 - emax2 + soc);

            // Mode 1: the full amounts, the least amounts, or the return
            // shared out between them.
            const float s1 = f1[l];
            const float r1 = s1 < 0.5f ? 0.0f : float(double(s1) * rorp[l] / 100.0);
            const float avail = float(double(r1) - least);
            const double ratio = float(double(avail) / span_sum);
            const float sp0 = float(emin0 + ratio * span0);
            const float sp1 = float(emin1 + ratio * span1);
            const float sp2 = float(emin2 + ratio * span2);
            const double top = double(s1) + r1 - emax0 - emax1 - emax2 + soc;
            const double bottom = double(s1) + r1 - emin0 - emin1 - emin2 + soc;
            const double middle = double(s1) + r1 - sp0 - sp1 - sp2 + soc;
            f1[l] = float(!(full > r1) ? top : least > r1 ? bottom : middle);

            // Mode 2: spending from the reserve, which the return refills.
            const float s2 = f2[l];
            const float r2 = s2 < 0.5f ? 0.0f : float(double(s2) * rorp[l] / 100.0);
            float c = float(double(cache[l]) - full);
            c = float(double(c) + soc);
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
    }
}

// The same trials in vector registers, where the compiler offers vectors:
// four trials to a vector, each lane computed with exactly the operations of
// one trial (IEEE arithmetic is the same in a vector lane as in a scalar).
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__aarch64__))
#define KV_VECTOR_TRIALS 1

typedef float v4f __attribute__((vector_size(16)));
typedef double v4d __attribute__((vector_size(32)));
typedef int32_t v4i __attribute__((vector_size(16)));
typedef uint32_t v4u __attribute__((vector_size(16)));

constexpr int VGROUPS = 2;          // vectors played side by side
constexpr int LANES = 4 * VGROUPS;  // trials per group

// Conversions between float and double lanes, and a float in every lane bit
// for bit (adding to a zero vector would turn -0 into +0). Macros, so that
// the code around them is compiled for whichever instructions its function
// is built for; widening lane by lane compiles to one instruction where the
// built-in conversion would take several.
// Whole vectors pass only between inlined functions here, so the calling
// convention for vectors that the warning is about never applies.
#pragma GCC diagnostic ignored "-Wpsabi"
// A statement expression rather than a lambda: a lambda is a function of its
// own, built without the avx2 target of its caller, and in an unoptimised
// build it is really called, passing 256-bit vectors between functions that
// disagree on how to pass them.
#define widen(x)                                                         \
    __extension__({                                                      \
        const v4f w_ = (x);                                              \
        v4d{double(w_[0]), double(w_[1]), double(w_[2]), double(w_[3])}; \
    })
#define narrow(x) __builtin_convertvector((x), v4f)
#define splat(x) (v4f{(x), (x), (x), (x)})

// Trials first .. first + LANES - 1, each starting at its generator state.
template <class Sink>
inline __attribute__((always_inline)) void vector_group(const Plan* plan, TrialOut to, uint32_t first,
                                                        const uint32_t start_state[LANES], Sink& sink) {
    const PlanYear* years = plan->years.data();
    const size_t nyears = plan->years.size();
    v4u state[VGROUPS];
    v4f f0[VGROUPS], f1[VGROUPS], f2[VGROUPS], cache[VGROUPS], ror_sum[VGROUPS];
    for (int g = 0; g < VGROUPS; ++g) {
        for (int l = 0; l < 4; ++l) state[g][l] = start_state[4 * g + l];
        f0[g] = splat(plan->start[0]);
        f1[g] = splat(plan->start[1]);
        f2[g] = splat(plan->start[2]);
        cache[g] = splat(plan->cache2);
        ror_sum[g] = v4f{};
    }
    const v4f zero{}, half = splat(0.5f);
    for (size_t y = 0; y < nyears; ++y) {
        const PlanYear& py = years[y];
        const double emax0 = py.expense_max[0], emax1 = py.expense_max[1], emax2 = py.expense_max[2];
        const double emin0 = py.expense_min[0], emin1 = py.expense_min[1], emin2 = py.expense_min[2];
        const double soc = py.soc_sec, span_sum = py.span_sum;
        const double span0 = py.span[0], span1 = py.span[1], span2 = py.span[2];
        const v4f full = splat(py.full), least = splat(py.least);
        for (int g = 0; g < VGROUPS; ++g) {
            state[g] = state[g] * 214013u + 2531011u;
            const v4u r = (state[g] >> 16) & 0x7FFFu;
            const v4f rorp = {py.rates[r[0]], py.rates[r[1]], py.rates[r[2]], py.rates[r[3]]};
            const v4d rorp_d = widen(rorp);
            ror_sum[g] = narrow(widen(ror_sum[g]) + rorp_d);

            // Mode 0.
            const v4f s0 = f0[g];
            const v4f r0 = s0 < half ? zero : narrow(widen(s0) * rorp_d / 100.0);
            f0[g] = narrow(widen(s0) + widen(r0) - emax0 - emax1 - emax2 + soc);

            // Mode 1.
            const v4f s1 = f1[g];
            const v4f r1 = s1 < half ? zero : narrow(widen(s1) * rorp_d / 100.0);
            const v4d r1_d = widen(r1);
            const v4f avail = narrow(r1_d - widen(least));
            const v4d ratio = widen(narrow(widen(avail) / span_sum));
            const v4d sp0 = widen(narrow(emin0 + ratio * span0));
            const v4d sp1 = widen(narrow(emin1 + ratio * span1));
            const v4d sp2 = widen(narrow(emin2 + ratio * span2));
            const v4d base1 = widen(s1) + r1_d;
            const v4f top = narrow(base1 - emax0 - emax1 - emax2 + soc);
            const v4f bottom = narrow(base1 - emin0 - emin1 - emin2 + soc);
            const v4f middle = narrow(base1 - sp0 - sp1 - sp2 + soc);
            const v4i pays_full = !(full > r1);
            f1[g] = pays_full ? top : least > r1 ? bottom : middle;

            // Mode 2.
            const v4f s2 = f2[g];
            const v4f r2 = s2 < half ? zero : narrow(widen(s2) * rorp_d / 100.0);
            const v4d s2_d = widen(s2), r2_d = widen(r2);
            v4f c = narrow(widen(cache[g]) - double(py.full));
            c = narrow(widen(c) + soc);
            const v4f need = narrow(2.0 * double(py.full) - widen(c));
            const v4d need_d = widen(need), c_d = widen(c);
            const v4f f_refill = narrow(s2_d + r2_d - need_d), c_refill = narrow(c_d + need_d);
            const v4f c_gain = narrow(c_d + r2_d);
            const v4f f_loss = narrow(s2_d + r2_d);
            const v4i refill = r2 > need, gain = r2 > zero;
            const v4f f = refill ? f_refill : gain ? s2 : f_loss;
            c = refill ? c_refill : gain ? c_gain : c;
            const v4i overdrawn = c < zero;
            f2[g] = overdrawn ? narrow(widen(f) + widen(c)) : f;
            cache[g] = overdrawn ? zero : c;
        }
        if constexpr (Sink::active) {
            float e[3][LANES];
            for (int g = 0; g < VGROUPS; ++g) {
                std::memcpy(&e[0][4 * g], &f0[g], sizeof f0[g]);
                std::memcpy(&e[1][4 * g], &f1[g], sizeof f1[g]);
                std::memcpy(&e[2][4 * g], &f2[g], sizeof f2[g]);
            }
            sink.template year<LANES>(y, first, e[0], e[1], e[2]);
        }
    }
    if constexpr (!Sink::keep_results) return;
    if (!to.out) {
        for (int g = 0; g < VGROUPS; ++g)
            for (int l = 0; l < 4; ++l) {
                to.count[0] += f0[g][l] > 0;
                to.count[1] += f1[g][l] > 0;
                to.count[2] += f2[g][l] > 0;
            }
        return;
    }
    const double divisor = double(uint64_t(nyears));
    for (int g = 0; g < VGROUPS; ++g) {
        const v4f avg = nyears == 0 ? zero : narrow(widen(ror_sum[g]) / divisor);
        for (int l = 0; l < 4; ++l) {
            SimResult& res = to.out[first + uint32_t(4 * g + l)];
            res.estate[0] = f0[g][l];
            res.estate[1] = f1[g][l];
            res.estate[2] = f2[g][l];
            res.avg_ror = avg[l];
        }
    }
}

template <class Sink>
void run_vector_group(const Plan* plan, TrialOut to, uint32_t first, const uint32_t start_state[LANES], Sink& sink) {
    vector_group(plan, to, first, start_state, sink);
}

#if defined(__x86_64__) && !defined(_WIN32)
// The same code with the 256-bit instructions most machines have: the four
// lanes of a vector in one instruction instead of two.
#define KV_WIDE_VECTORS 1
template <class Sink>
__attribute__((target("avx2"))) void run_vector_group_wide(const Plan* plan, TrialOut to, uint32_t first,
                                                           const uint32_t start_state[LANES], Sink& sink) {
    vector_group(plan, to, first, start_state, sink);
}
#endif
#else
constexpr int LANES = 8;
#endif

// One run of the fast way: the plan, where its trials go, and how far it has got.
struct Job {
    const Plan* plan;
    SimResult* out;  // nullptr: successes only
    uint32_t n;
    uint32_t chunk;               // trials between two checks of the stop flag
    std::atomic<uint64_t> done;   // trials played, for the progress reports
    std::atomic<bool> cancelled;  // a share stopped at a request
    bool checks = true;           // false: no look at the stop flag and no reports (the figures of every year)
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
    // One trial moves the generator on by a whole trial's draws.
    const uint64_t per_trial = plan->years.size();
#if defined(KV_WIDE_VECTORS)
    const bool wide = wide_vectors_allowed && __builtin_cpu_supports("avx2");
#endif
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
        for (; end - t >= uint32_t(LANES); t += LANES) {
            uint32_t states[LANES];
            for (int l = 0; l < LANES; ++l) {
                states[l] = state;
                state = crt_rand_jump(state, per_trial);
            }
#if defined(KV_WIDE_VECTORS)
            if (wide)
                run_vector_group_wide(plan, to, t, states, sink);
            else
                run_vector_group(plan, to, t, states, sink);
#elif defined(KV_VECTOR_TRIALS)
            run_vector_group(plan, to, t, states, sink);
#else
            run_group<LANES>(plan, to, t, states, sink);
#endif
        }
        for (; t < end; ++t) {
            run_group<1>(plan, to, t, &state, sink);
            state = crt_rand_jump(state, per_trial);
        }
        if (!job->checks) continue;
        const uint64_t done = job->done.fetch_add(end - begin, std::memory_order_relaxed) + (end - begin);
        progress_report(double(done) / double(job->n));
    }
}

// Trial-years below which the year-by-year way is as quick (building the
// rate tables takes about as long as 100,000 simulated years).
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
FastOutcome play(const Plan& plan, uint32_t n, uint32_t first_state, SimResult* out, uint32_t successes[3]) {
    const uint64_t nyears = plan.years.size();
    const uint64_t work = uint64_t(n) * (nyears == 0 ? 1 : nyears);
    Job job;
    job.plan = &plan;
    job.out = out;
    job.n = n;
    const uint64_t chunk = std::max<uint64_t>(CHUNK_YEARS / std::max<uint64_t>(nyears, 1) / LANES, 1) * LANES;
    job.chunk = uint32_t(chunk);
    job.done = 0;
    job.cancelled = false;

    unsigned nthreads = std::max(1u, std::thread::hardware_concurrency());
    nthreads = unsigned(std::min<uint64_t>(nthreads, std::max<uint64_t>(1, work / YEARS_PER_THREAD)));
    if (forced_threads != 0) nthreads = forced_threads;
    nthreads = std::max(1u, std::min<unsigned>(nthreads, n));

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
        shares[i] = {begin, end, crt_rand_jump(first_state, uint64_t(begin) * nyears), {0, 0, 0}};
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
    // A small run is over before the rate tables would be built.
    const uint64_t work = uint64_t(n) * (nyears == 0 ? 1 : nyears);
    if (forced_threads == 0 && work < FAST_MIN_WORK) return FAST_DECLINED;
    Plan plan;
    RateTables tables;
    try {
        make_plan(&plan, p, nyears, &tables);
    } catch (const std::bad_alloc&) {
        return FAST_DECLINED;
    }
    return play(plan, n, crt_rand_state(), out, nullptr);
}

FastOutcome fast_successes(const SimParams& p, uint32_t n, uint32_t state, RateTables* tables, uint32_t successes[3]) {
    const uint64_t nyears = plan_years(p);
    if (nyears > FAST_MAX_YEARS) return FAST_DECLINED;
    Plan plan;
    try {
        make_plan(&plan, p, nyears, tables);
    } catch (const std::bad_alloc&) {
        return FAST_DECLINED;
    }
    return play(plan, n, state, nullptr, successes);
}

namespace {

// Trials [first, last) of a plan into `results` and `sink`, the first
// starting at generator state `state`: the figures of every year, which are
// neither stopped nor reported part way.
template <class Sink>
void run_trials(const Plan* plan, uint32_t first, uint32_t last, uint32_t state, Sink& sink) {
    Job job;
    job.plan = plan;
    job.out = results;
    job.n = last;
    job.chunk = UINT32_MAX;
    job.done = 0;
    job.cancelled = false;
    job.checks = false;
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
    const uint64_t nyears = plan->years.size();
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
            share.sink.wide = wide_vectors_allowed && __builtin_cpu_supports("avx2");
#endif
        }
        const uint32_t state = crt_rand_jump(first_state, uint64_t(share.begin) * nyears);
        bool started = false;
        if (i + 1 < shares.size() && workers.size() < workers.capacity()) {
            try {
                workers.emplace_back([plan, &share, state] {
                    run_trials(plan, share.begin, share.end, state, share.sink);
                    share.sink.finish();
                });
                started = true;
            } catch (const std::exception&) {
                // No thread to be had: this share runs here instead.
            }
        }
        if (!started) {
            run_trials(plan, share.begin, share.end, state, share.sink);
            share.sink.finish();
        }
    }
    for (std::thread& w : workers) w.join();
}

}  // namespace

bool fast_trials_years(uint32_t n, YearCollector& collector, bool* lost) {
    const uint64_t nyears = params.start_age <= params.end_age ? uint64_t(params.end_age) - params.start_age + 1 : 0;
    if (nyears > FAST_MAX_YEARS) return false;
    const uint64_t work = uint64_t(n) * (nyears == 0 ? 1 : nyears);
    if (forced_threads == 0 && work < FAST_MIN_WORK) return false;
    RateTables tables;
    Plan plan;
    try {
        make_plan(&plan, params, nyears, &tables);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const uint32_t first_state = crt_rand_state();
    const unsigned nthreads = threads_for(work, n);
    uint32_t played = 0;
    try {
        while (collector.next_round()) {
            std::vector<YearShare<RoundSink>>& shares = collector.round_shares(nthreads);
            play_shares(&plan, shares, first_state);
            played = shares.back().end;
            collector.end_round();
        }
    } catch (const std::bad_alloc&) {
        // No memory for the figures: the run itself still completes.
        NoYears none;
        run_trials(&plan, played, n, crt_rand_jump(first_state, uint64_t(played) * nyears), none);
        *lost = true;
    }
    crt_rand_skip(uint64_t(n) * nyears);
    return true;
}

bool fast_replay_years(uint32_t n, uint32_t first_state, YearCollector& collector) {
    const uint64_t nyears = params.start_age <= params.end_age ? uint64_t(params.end_age) - params.start_age + 1 : 0;
    if (nyears > FAST_MAX_YEARS) return false;
    RateTables tables;
    Plan plan;
    make_plan(&plan, params, nyears, &tables);
    const unsigned nthreads = threads_for(uint64_t(n) * (nyears == 0 ? 1 : nyears), n);
    while (collector.next_replay()) {
        play_shares(&plan, collector.replay_shares(nthreads), first_state);
        collector.end_replay();
    }
    return true;
}

void sims_set_threads(unsigned count) { forced_threads = count; }

void sims_allow_wide_vectors(bool allow) { wide_vectors_allowed = allow; }
