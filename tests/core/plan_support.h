// plan_support.h: plan settings shared by the engine's tests and the window's
// tests. It needs no test framework, so GoogleTest and Qt Test programs both
// include it.
#pragma once

#include "params.h"

// A couple's spending in all three categories: 18,000 to 22,000 a year growing
// by 3 %, 24,000 to 32,000 by 2.5 % and 4,000 to 16,000 by 3.5 %.
inline void couple_spending() {
    params.cat1_expense_amount_min = 18000;
    params.cat1_expense_amount_max = 22000;
    params.cat1_expense_inflation = 3;
    params.cat2_expense_amount_min = 24000;
    params.cat2_expense_amount_max = 32000;
    params.cat2_expense_inflation = 2.5f;
    params.cat3_expense_amount_min = 4000;
    params.cat3_expense_amount_max = 16000;
    params.cat3_expense_inflation = 3.5f;
}
