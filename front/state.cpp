// state.cpp: the desktop program's shared state.
#include "state.h"

#include "params.h"

char srcfile[260] = "";
unsigned char SimRun = 0;
bool plan_changed = false;

void store_noting_changes(const std::function<void()>& store) {
    const SimParams before = params;
    const BatchParams before_batch = BatchDat;
    store();
    if (!same_plan(before, before_batch, params, BatchDat)) plan_changed = true;
}
