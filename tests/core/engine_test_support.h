// engine_test_support.h: helpers shared by the engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Simulation.h"
#include "crt.h"
#include "params.h"

// The generator state from which the next crt_rand() returns r (0..32767):
// the state before the draw is (next - c) / a modulo 2^32, a being odd.
inline uint32_t state_before_draw(int r) {
    const uint32_t a = 214013u, c = 2531011u;
    uint32_t inv = a;  // Newton's iteration for the inverse of a modulo 2^32
    for (int i = 0; i < 5; ++i) inv *= 2u - a * inv;
    const uint32_t next = uint32_t(r) << 16;
    return (next - c) * inv;
}

// Makes the next draw return r.
inline void next_draw_is(int r) { crt_rand_set_state(state_before_draw(r)); }

// The default plan with nothing logged: tests change what they need.
inline void reset_plan() {
    init_params();
    params.logs = false;
    params.debug = false;
}

// Everything a run, a batch or a solve may change in memory, taken whole so
// that "exactly as before" can be checked byte for byte.
struct EngineState {
    SimParams params_copy;
    std::vector<SimResult> results_copy;
    uint32_t num_results_copy;
    ModeSummary summaries_copy[3];
    BatchCell grid[NBATCH];
    unsigned char nbatchc_copy, nbatchs_copy;
    uint32_t generator;
};

inline EngineState engine_state() {
    EngineState s;
    std::memcpy(&s.params_copy, &params, sizeof params);
    s.results_copy.assign(results, results + num_results);
    s.num_results_copy = num_results;
    std::memcpy(s.summaries_copy, summaries, sizeof summaries);
    std::memcpy(s.grid, batch_results, sizeof batch_results);
    s.nbatchc_copy = nbatchc;
    s.nbatchs_copy = nbatchs;
    s.generator = crt_rand_state();
    return s;
}

// Checks that the state now is `before`, byte for byte, naming what differs.
inline void expect_state_is(const EngineState& before) {
    const EngineState now = engine_state();
    EXPECT_EQ(std::memcmp(&before.params_copy, &now.params_copy, sizeof(SimParams)), 0) << "params";
    EXPECT_EQ(before.num_results_copy, now.num_results_copy) << "num_results";
    // No results at all is a null block: memcmp is not given it.
    EXPECT_TRUE(before.results_copy.size() == now.results_copy.size() &&
                (now.results_copy.empty() || std::memcmp(before.results_copy.data(), now.results_copy.data(),
                                                         now.results_copy.size() * sizeof(SimResult)) == 0))
        << "results";
    EXPECT_EQ(std::memcmp(before.summaries_copy, now.summaries_copy, sizeof summaries), 0) << "summaries";
    EXPECT_EQ(std::memcmp(before.grid, now.grid, sizeof batch_results), 0) << "batch grid";
    EXPECT_EQ(before.nbatchc_copy, now.nbatchc_copy) << "nbatchc";
    EXPECT_EQ(before.nbatchs_copy, now.nbatchs_copy) << "nbatchs";
    EXPECT_EQ(before.generator, now.generator) << "generator";
}

// A plan of three phases and three categories that keeps all three modes
// busy: it visits every band of mode 1 and overdraws mode 2's reserve.
inline void mixed_plan(uint32_t trials) {
    reset_plan();
    params.start_amount = 600000;
    params.end_age = 95;
    params.mkt_return_avg1 = 6;
    params.mkt_return_range1 = 18;
    params.age_ror_phase2 = 75;
    params.mkt_return_avg2 = 4.5f;
    params.mkt_return_range2 = 9.3f;
    params.age_ror_phase3 = 88;
    params.mkt_return_avg3 = 2;
    params.mkt_return_range3 = 3.7f;
    params.cat1_expense_amount_min = 18000;
    params.cat1_expense_amount_max = 26000;
    params.cat1_expense_inflation = 3.1f;
    params.cat2_expense_amount_min = 4000;
    params.cat2_expense_amount_max = 9000;
    params.cat2_expense_inflation = 2.2f;
    params.cat3_expense_amount_min = 700;
    params.cat3_expense_amount_max = 5000;
    params.cat3_expense_inflation = 4.4f;
    params.soc_sec_use = true;
    params.soc_sec_age_start = 70;
    params.soc_sec_amt = 15000;
    params.soc_sec_inflation = 1.7f;
    params.num_sims = trials;
}

// Puts a flow into slot i (0 .. NFLOWS - 1) of `params`.
inline void set_flow(int i, const char* name, float amount, uint32_t from_age, uint32_t to_age, float growth) {
    CashFlow& f = params.flow[i];
    f = CashFlow{};
    std::snprintf(f.name, sizeof f.name, "%s", name);
    f.amount = amount;
    f.from_age = from_age;
    f.to_age = to_age;
    f.growth = growth;
}

// Ten cash flows on a plan of ages 65 to 95: before, inside and after the
// plan, one-offs, growth up and down, incomes and expenses.
inline void ten_flows() {
    set_flow(0, "Pension", 12000, 60, 95, 1.5f);                 // started before the plan: today's amount at 65
    set_flow(1, "Second social security", 9000, 70, 120, 2.1f);  // inside, on past the plan's end
    set_flow(2, "Part-time work", 20000, 55, 64, 0);             // wholly before the plan: never paid
    set_flow(3, "Annuity", 5000, 96, 110, 0);                    // wholly after it: never paid
    set_flow(4, "New roof", -30000, 72, 72, 0);                  // a one-off
    set_flow(5, "Car", -25000.7f, 75, 75, 3);                    // a one-off's growth plays no part
    set_flow(6, "Travel", -8000, 65, 75, -3.3f);                 // spending that drops with age
    set_flow(7, "Help for a child", -6000.5f, 66, 69, 7.7f);
    set_flow(8, "Inheritance", 150000, 80, 80, 0);
    set_flow(9, "Room let", 3333.3f, 65, 95, 2.9f);
}
