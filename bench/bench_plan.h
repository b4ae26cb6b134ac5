// bench_plan.h: the plan the benchmarks run: 31 years (65 to 95) that keep
// all three spending modes busy.
#pragma once

#include <cstdint>

#include "params.h"

// A plan that keeps all three modes busy: phases, all three categories with
// inflation, social security from the middle of the span, and returns wide
// enough to visit every band of mode 1 and to overdraw mode 2.
inline void typical_plan(uint32_t trials) {
    init_params();
    params.start_amount = 1000000;
    params.start_year = 2030;
    params.start_age = 65;
    params.end_age = 95;  // 31 years
    params.mkt_return_avg1 = 7;
    params.mkt_return_range1 = 15;
    params.age_ror_phase2 = 75;
    params.mkt_return_avg2 = 5;
    params.mkt_return_range2 = 10;
    params.age_ror_phase3 = 85;
    params.mkt_return_avg3 = 3;
    params.mkt_return_range3 = 5;
    params.cat1_expense_amount_min = 20000;
    params.cat1_expense_amount_max = 30000;
    params.cat1_expense_inflation = 3;
    params.cat2_expense_amount_min = 5000;
    params.cat2_expense_amount_max = 12000;
    params.cat2_expense_inflation = 2.5f;
    params.cat3_expense_amount_min = 1000;
    params.cat3_expense_amount_max = 8000;
    params.cat3_expense_inflation = 4;
    params.soc_sec_use = true;
    params.soc_sec_age_start = 70;
    params.soc_sec_amt = 18000;
    params.soc_sec_inflation = 2;
    params.num_sims = trials;
}
