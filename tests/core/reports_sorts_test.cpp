// reports_sorts_test.cpp: the orderings of the trial results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Simulation.h"
#include "sorts.h"

namespace {

using Compare = int (*)(const void*, const void*);
// Indexed by mode: the function at place m must order by estate[m], which is how the tests below
// use the table.
const Compare COMPARE[3] = {res0sort, res1sort, res2sort};

// Everything except the key gets the same filler, so two results made here with equal keys are
// equal throughout until a test changes another field.
SimResult with_key(int mode, float key) {
    SimResult r{{-7.0f, -7.0f, -7.0f}, 0.0f};
    r.estate[mode] = key;
    return r;
}

// Orders whole elements bit for bit, to compare two arrays as multisets.
bool bytes_less(const SimResult& a, const SimResult& b) { return std::memcmp(&a, &b, sizeof a) < 0; }

// Takes copies because it sorts them. Which order the bytes give does not matter, as long as both
// sides get the same one: equal collections then become equal arrays, NaN included, which an
// ordering by float value could not promise.
bool same_elements(std::vector<SimResult> a, std::vector<SimResult> b) {
    std::sort(a.begin(), a.end(), bytes_less);
    std::sort(b.begin(), b.end(), bytes_less);
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(SimResult)) == 0;
}

}  // namespace

TEST(ResultSorts, CompareOnlyTheirModesEstate) {
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        float a, b;
        int expected;
    };
    // The NaN rows fix a place for values that < cannot order: after every number, and equal to
    // each other. Without such a rule the comparison would contradict itself and qsort would have
    // no valid ordering to work with.
    const Case cases[] = {
        {"less", -3.5f, 2.0f, -1},
        {"greater", 1000.0f, 999.99f, 1},
        {"equal keys", 42.0f, 42.0f, 0},
        {"zero and minus zero", 0.0f, -0.0f, 0},
        {"NaN after a number", nan, 1e30f, 1},
        {"number before NaN", -1e30f, nan, -1},
        {"two NaNs", nan, nan, 0},
    };
    for (int mode = 0; mode < 3; ++mode) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ": " << c.what);
            SimResult a = with_key(mode, c.a), b = with_key(mode, c.b);
            // The other modes' estates must not matter.
            a.estate[(mode + 1) % 3] = 1e9f;
            // The rate differs as well, yet equal keys must still compare as 0. These functions
            // leave ties open; it is sort_results that settles them.
            b.avg_ror = 99.0f;
            EXPECT_EQ(COMPARE[mode](&a, &b), c.expected);
            // Swapping the arguments must flip the sign, and an element must equal itself, also
            // when its key is NaN. The exact values -1, 0 and 1 are expected, not just the sign.
            EXPECT_EQ(COMPARE[mode](&b, &a), -c.expected);
            EXPECT_EQ(COMPARE[mode](&a, &a), 0);
        }
    }
}

// Many equal keys: a comparison that is not a consistent ordering lets a sort
// run past the array (the sanitizer build catches that); this one must sort.
TEST(ResultSorts, ManyEqualKeysSortSafelyWithQsortAndSortResults) {
    struct Case {
        const char* what;
        int distinct_keys;
    };
    const Case cases[] = {{"every key equal", 1}, {"three keys", 3}, {"fifty keys", 50}};
    const uint32_t n = 20000;
    for (const Case& c : cases) {
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(testing::Message() << c.what << ", mode " << mode);
            std::vector<SimResult> original(n);
            for (uint32_t i = 0; i < n; ++i) {
                // 7919 shares no factor with 3 or 50, so the remainders run through all the keys
                // in a scattered order. With three keys they go 0, 2, 1 and repeat, giving -2000,
                // 0 and -1000.
                original[i] = with_key(mode, float((i * 7919u) % uint32_t(c.distinct_keys)) * 1000.0f - 2000.0f);
                // Gives tied results different rates, so that same_elements can notice when one of
                // them was lost and another one doubled.
                original[i].avg_ror = float(i % 13);
            }

            std::vector<SimResult> by_qsort = original;
            std::qsort(by_qsort.data(), n, sizeof(SimResult), COMPARE[mode]);
            std::vector<SimResult> by_sort = original;
            sort_results(by_sort.data(), n, mode);

            // qsort promises no order among equal keys, so the two arrays are not compared with
            // each other. Each one must be in key order and still hold the original elements;
            // order alone would also pass if one element had been copied over the rest.
            for (const auto* sorted : {&by_qsort, &by_sort}) {
                for (uint32_t i = 1; i < n; ++i) ASSERT_LE((*sorted)[i - 1].estate[mode], (*sorted)[i].estate[mode]);
                EXPECT_TRUE(same_elements(*sorted, original));
            }
        }
    }
}

// Equal keys are ordered by the rate of return, so the rate shown beside a
// tied estate is the same on every platform.
TEST(ResultSorts, EqualKeysFollowTheRateOfReturn) {
    std::vector<SimResult> run = {
        {{5, 0, 0}, 3.0f}, {{5, 0, 0}, -1.0f}, {{2, 0, 0}, 9.0f}, {{5, 0, 0}, 2.5f}, {{5, 1, 0}, 2.5f}};
    sort_results(run.data(), uint32_t(run.size()), 0);
    // The estate decides first: the result with estate 2 leads although its rate, 9, is the
    // highest. The four with estate 5 follow by rising rate.
    const float rors[] = {9.0f, -1.0f, 2.5f, 2.5f, 3.0f};
    for (size_t i = 0; i < run.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run[i].avg_ror, rors[i]);
    }
    EXPECT_EQ(run[2].estate[1], 0.0f);  // the tie on estate and rate goes on to the other estates
    EXPECT_EQ(run[3].estate[1], 1.0f);
}

TEST(ResultSorts, NotANumberSortsLast) {
    const float nan = std::nanf("");
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        std::vector<SimResult> run;
        const float keys[] = {nan, 3.0f, nan, -1.0f, 2.0f, nan, -1.0f, 0.0f};
        for (float k : keys) run.push_back(with_key(mode, k));
        sort_results(run.data(), uint32_t(run.size()), mode);
        const float sorted[] = {-1.0f, -1.0f, 0.0f, 2.0f, 3.0f};
        // The five numbers fill places 0 to 4 and the three NaNs the rest. The NaNs need isnan,
        // since NaN is not equal even to itself.
        for (size_t i = 0; i < 5; ++i) EXPECT_EQ(run[i].estate[mode], sorted[i]);
        for (size_t i = 5; i < run.size(); ++i) EXPECT_TRUE(std::isnan(run[i].estate[mode]));
    }
}

// A selection puts at each asked place the very element a full sort puts
// there, ties included.
TEST(ResultSorts, SelectionMatchesTheSortAtEveryAskedPlace) {
    struct Case {
        const char* what;
        uint32_t count;
        uint32_t distinct;  // values per field: few give many ties
    };
    // Every count is at least 1, because the place count - 1 asked for below would wrap around at
    // 0.
    const Case cases[] = {{"one", 1, 5},
                          {"two", 2, 5},
                          {"five", 5, 3},
                          {"ten, ties", 10, 2},
                          {"a thousand", 1000, 40},
                          {"twenty thousand", 20000, 7}};
    // A fixed seed makes every run of the test see the same data. The arithmetic wraps at 32 bits,
    // which is well defined for unsigned values, and the shift drops the low bits, which vary
    // least in this kind of generator.
    uint32_t state = 7;
    auto next = [&state](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    for (const Case& c : cases) {
        std::vector<SimResult> original(c.count);
        for (SimResult& r : original) {
            for (float& e : r.estate) e = float(next(c.distinct)) * 250.0f - 500.0f;
            r.avg_ror = float(next(c.distinct)) / 4.0f;
        }
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(testing::Message() << c.what << ", mode " << mode);
            std::vector<SimResult> sorted = original;
            sort_results(sorted.data(), c.count, mode);

            uint32_t deciles[9];
            // Small counts ask for the same place more than once: five elements give 0, 1, 1, 2,
            // 2, 3, 3, 4, 4, and one element gives 0 nine times. The selection has to accept such
            // repeats. The product is taken in 64 bits so that it cannot wrap for large counts.
            for (uint32_t p = 1; p <= 9; ++p) deciles[p - 1] = uint32_t(uint64_t(c.count) * p / 10);
            const uint32_t middle[1] = {c.count / 2};
            const uint32_t ends[2] = {0, c.count - 1};
            const std::vector<std::pair<const uint32_t*, int>> asked = {{deciles, 9}, {middle, 1}, {ends, 2}};
            for (const auto& [ranks, nranks] : asked) {
                // Starts from the unsorted data for each set of places, so one selection cannot
                // profit from the order an earlier one left behind.
                std::vector<SimResult> selected = original;
                select_results(selected.data(), c.count, mode, ranks, nranks);
                for (int i = 0; i < nranks; ++i) {
                    SCOPED_TRACE(testing::Message() << "place " << ranks[i]);
                    // Whole elements are compared, not just keys. That works because sort_results
                    // settles ties by the other fields, so results that still tie have equal
                    // values.
                    EXPECT_EQ(std::memcmp(&selected[ranks[i]], &sorted[ranks[i]], sizeof(SimResult)), 0);
                }
                // Places that were not asked for may hold their elements in any order, but nothing
                // may be lost or doubled.
                EXPECT_TRUE(same_elements(selected, original));
            }
        }
    }
}
