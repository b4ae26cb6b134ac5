// state.cpp: the desktop program's shared state.
#include "state.h"

#include <cstring>

#include "params.h"

char srcfile[260] = "";
unsigned char SimRun = 0;
bool plan_changed = false;

void store_noting_changes(const std::function<void()>& store) {
    // Copies taken before the form writes, since `store` changes the globals in place.
    const SimParams before = params;
    const BatchParams before_batch = BatchDat;
    store();
    // Only ever set here, so an OK that changes nothing keeps an earlier unsaved change noted.
    if (!same_plan(before, before_batch, params, BatchDat)) plan_changed = true;
}

unsigned char read_plan_over_defaults(const char* path) {
    // Must come before init_params(), which overwrites the live plan.
    const SimParams kept_params = params;
    const BatchParams kept_batch = BatchDat;
    unsigned char kept_perror[NPERROR], kept_berror[NBERROR];
    std::memcpy(kept_perror, Perror, sizeof Perror);
    std::memcpy(kept_berror, Berror, sizeof Berror);
    init_params();
    std::memset(Perror, 0, sizeof Perror);
    std::memset(Berror, 0, sizeof Berror);
    const unsigned char code = read_params(path, 0);
    // Any other code keeps the newly read plan, even 100 or 101, where Perror[0] marks values in
    // error.
    if (code == 1 || code == 2) {
        params = kept_params;
        BatchDat = kept_batch;
        std::memcpy(Perror, kept_perror, sizeof Perror);
        std::memcpy(Berror, kept_berror, sizeof Berror);
    }
    return code;
}
