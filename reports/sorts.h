// sorts.h: orderings of the trial results by one mode's end estate.
#pragma once

#include <cstdint>

struct SimResult;

// Comparison functions over SimResult elements for qsort, by estate[0],
// estate[1] and estate[2]: -1 when the first key is less, +1 when greater, 0
// when the keys are equal. A NaN key sorts after every number and equals
// another NaN, so the ordering is consistent for any contents.
int res0sort(const void* a, const void* b);
int res1sort(const void* a, const void* b);
int res2sort(const void* a, const void* b);

// Sorts the first `count` elements of `results` in place, ascending by the end
// estate of `mode` (0, 1 or 2; the ordering of res0sort, res1sort, res2sort).
// Equal keys are ordered by the average rate of return and then by the three
// estates, so the order, and every figure read from it, is the same on every
// platform.
void sort_results(SimResult* results, uint32_t count, int mode);

// Puts at each of the `nranks` places `ranks` (ascending; at most 16; places
// beyond the array are skipped) the element that sort_results would put
// there, in less time than a full sort; the other elements end in an
// arbitrary order.
void select_results(SimResult* results, uint32_t count, int mode, const uint32_t* ranks, int nranks);
