// estate_buckets.h: the end estates of a run counted into buckets of equal
// width, one row of counts per spending mode, for a chart of their spread.
#pragma once

#include <cstdint>
#include <vector>

#include "Simulation.h"

// How many end estates of each mode fall into each bucket.
struct EstateBuckets {
    bool report_range;                // true: the summary report's 100 buckets and range
    uint32_t count;                   // buckets; 0 only for a run of no trial
    std::vector<double> edges;        // count + 1 edges, ascending; bucket b spans edges[b] up to edges[b + 1]
    std::vector<uint32_t> trials[3];  // per mode 0, 1, 2: count elements that add up to the number of trials
};

// Counts the end estates of the n trials in `results`.
//
// With `report_range` (the plan's histogram is on): exactly the buckets of the
// summary report's histogram spread and spreadsheet file: 100 buckets over
// the range from the smallest of the three modes' `min` in `summaries`, down
// to a whole thousand, to the largest `max`, up to a whole thousand; an estate
// is in bucket floor((v - lo) / (hi - lo) * 100), one equal to the top in the
// last, and when every estate is the same thousand the range is 1000 above it.
//
// Without it, a range and count chosen for reading: about sqrt(n) buckets
// (10 to 50) of a width of 1, 2 or 5 times a power of ten dollars (at least
// $1), the first edge the largest multiple of the width at or below the
// smallest end estate and the last one above the largest, so that each
// estate v is in bucket floor(v / width) - floor(lo / width). `summaries` is
// not read then; the range comes from the finite end estates.
//
// In both an estate outside the range (an infinite or undefined one) is
// counted in the nearest end bucket, so every row adds up to n.
void estate_buckets(const SimResult* results, uint32_t n, const ModeSummary summaries[3], bool report_range,
                    EstateBuckets* out);
