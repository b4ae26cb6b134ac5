// sorts.cpp: orderings of the trial results by one mode's end estate.
#include "sorts.h"

#include <algorithm>

#include "Simulation.h"

namespace {

// -1, 0 or +1. Equal keys give 0: a comparison that calls equal keys "greater"
// both ways round is no ordering at all, and a sort handed one may run past the
// ends of the array.
inline int compare_key(float a, float b) {
    if (a < b) return -1;
    if (b < a) return 1;
    return int(a != a) - int(b != b);  // NaN last; two NaNs are equal
}

inline const SimResult& at(const void* p) { return *static_cast<const SimResult*>(p); }

// The ordering of the sorts: by the mode's estate, then (for equal keys) by
// the rate of return and the three estates, so that no two elements that print
// differently are left in an arbitrary order.
template <int Mode>
struct Less {
    bool operator()(const SimResult& a, const SimResult& b) const {
        int c = compare_key(a.estate[Mode], b.estate[Mode]);
        if (c == 0) c = compare_key(a.avg_ror, b.avg_ror);
        for (int k = 0; c == 0 && k < 3; ++k) c = compare_key(a.estate[k], b.estate[k]);
        return c < 0;
    }
};

// Puts the elements of the ranks [rb, re) (ascending, distinct, counted from
// base) in their sorted places within [first, last), each range split at its
// middle rank.
template <class Order>
void select_ranks(SimResult* base, SimResult* first, SimResult* last, const uint32_t* rb, const uint32_t* re,
                  Order less) {
    if (rb == re || last - first < 2) return;
    const uint32_t* mid = rb + (re - rb) / 2;
    SimResult* nth = base + *mid;
    std::nth_element(first, nth, last, less);
    select_ranks(base, first, nth, rb, mid, less);
    select_ranks(base, nth + 1, last, mid + 1, re, less);
}

template <int Mode>
void select_by(SimResult* results, uint32_t count, const uint32_t* ranks, int nranks) {
    // Only ranks inside the array, ascending and each once.
    uint32_t own[16];
    int n = 0;
    for (int i = 0; i < nranks && n < 16; ++i)
        if (ranks[i] < count && (n == 0 || ranks[i] > own[n - 1])) own[n++] = ranks[i];
    select_ranks(results, results, results + count, own, own + n, Less<Mode>());
}

}  // namespace

int res0sort(const void* a, const void* b) { return compare_key(at(a).estate[0], at(b).estate[0]); }
int res1sort(const void* a, const void* b) { return compare_key(at(a).estate[1], at(b).estate[1]); }
int res2sort(const void* a, const void* b) { return compare_key(at(a).estate[2], at(b).estate[2]); }

void sort_results(SimResult* results, uint32_t count, int mode) {
    if (results == nullptr || count < 2) return;
    SimResult* last = results + count;
    switch (mode) {
        case 0:
            std::sort(results, last, Less<0>());
            break;
        case 1:
            std::sort(results, last, Less<1>());
            break;
        case 2:
            std::sort(results, last, Less<2>());
            break;
        default:
            break;
    }
}

void select_results(SimResult* results, uint32_t count, int mode, const uint32_t* ranks, int nranks) {
    if (results == nullptr || count < 2) return;
    switch (mode) {
        case 0:
            select_by<0>(results, count, ranks, nranks);
            break;
        case 1:
            select_by<1>(results, count, ranks, nranks);
            break;
        case 2:
            select_by<2>(results, count, ranks, nranks);
            break;
        default:
            break;
    }
}
