// sorts.h: orderings of the trial results by one mode's end estate.
#pragma once

// Comparison functions over SimResult elements for qsort, by estate[0],
// estate[1] and estate[2]: negative when the first key is less, positive when
// greater.
int res0sort(const void* a, const void* b);
int res1sort(const void* a, const void* b);
int res2sort(const void* a, const void* b);
