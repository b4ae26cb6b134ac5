// yearly_sink.h: what the trial loops hand each simulated year's estates to.
// A plain run hands them to nothing (NoYears, which compiles away); a run
// with per-year figures hands them to a RoundSink, one per thread share of a
// round, which keeps the estates near each wanted place; a replay hands them
// to a ReplaySink, which counts them in histograms of their keys.
// Engine-internal: shared by the fast path, the year-by-year trial and the
// collector that owns the sinks' storage.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// A float's key: an int32 whose order is the float's numerical order, with
// -0 before +0 (and NaN, which the engine never gives, at either end).
inline int32_t year_key(float v) {
    int32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b ^ ((b >> 31) & 0x7FFFFFFF);
}
inline float key_value(int32_t k) {
    const int32_t b = k ^ ((k >> 31) & 0x7FFFFFFF);
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

constexpr int YEAR_QUANTS = 7;  // wanted places per column (a year's mode)

// No per-year figures: the trial loops compile to what they are without it.
struct NoYears {
    static constexpr bool active = false;
    static constexpr bool keep_results = true;
    static constexpr bool log = true;
    template <int K>
    void year(size_t, uint32_t, const float*, const float*, const float*) {}
};

// One thread's share of a round. Column c = 3 * year + mode; interval
// i = 7 * c + j is the window [lo[i], hi[i]] (keys) around wanted place j.
// In the first round every key is stored (store != nullptr); in the others
// each value counts below the windows it is under, and is kept in the
// buffers of the windows it falls in.
struct RoundSink {
    static constexpr bool active = true;
    static constexpr bool keep_results = true;
    static constexpr bool log = true;

    typedef int32_t v8i __attribute__((vector_size(32)));
    typedef float v8f __attribute__((vector_size(32)));

    // The first round: key of trial t, column c at store[c * stride + t - base].
    int32_t* store = nullptr;
    uint32_t base = 0;
    size_t stride = 0;

    // The other rounds.
    const int32_t* lo = nullptr;
    const int32_t* hi = nullptr;
    std::vector<int32_t> below_lanes;  // per interval, a count per lane (8 a row)
    std::vector<uint64_t> below;       // per interval, counted one by one
    std::vector<uint64_t> inside;      // per interval: values in the window
    std::vector<uint32_t> size;        // per interval: values in its buffer
    std::vector<uint32_t> cap;         // per interval: room in its buffer (0: count only)
    std::vector<size_t> offset;        // per interval: its buffer in `arena`
    std::vector<int32_t> arena;
    std::vector<unsigned char> full;  // per interval: a value found no room

    // Every round.
    std::vector<int32_t> above_lanes;  // per column, a count per lane (8 a row) of estates above 0
    std::vector<uint64_t> above;       // per column, counted one by one

    // The vector groups' estates wait here, CHUNK trials per column, and are
    // then taken in a column at a time, its windows and counts held in
    // registers (finish takes in what still waits).
    static constexpr uint32_t CHUNK = 256;
    std::vector<float> chunk;  // columns * CHUNK, allocated with the sink
    size_t years = 0;          // years of a trial
    uint32_t waiting = 0;      // trials waiting in `chunk`

    template <int K>
    inline __attribute__((always_inline)) void year(size_t y, uint32_t first, const float* e0, const float* e1,
                                                    const float* e2) {
        const float* e[3] = {e0, e1, e2};
        if constexpr (K % 8 == 0) {
            if (store == nullptr) {
                for (int m = 0; m < 3; ++m)
                    std::memcpy(&chunk[(3 * y + size_t(m)) * CHUNK + waiting], e[m], K * sizeof(float));
                if (y + 1 == years) {
                    waiting += K;
                    if (waiting + K > CHUNK) finish();
                }
                return;
            }
        }
        for (int m = 0; m < 3; ++m)
            for (int k = 0; k < K; ++k) one(3 * y + size_t(m), first + uint32_t(k), e[m][k]);
    }

    // Takes in the estates still waiting.
    void finish() {
        if (waiting == 0) return;
#if defined(__x86_64__) && !defined(_WIN32)
        if (wide)
            columns_wide();
        else
#endif
            columns();
        waiting = 0;
    }
    void columns() {
        for (size_t c = 0; c < 3 * years; ++c) column(c, &chunk[c * CHUNK], waiting);
    }
#if defined(__x86_64__) && !defined(_WIN32)
    __attribute__((target("avx2"))) void columns_wide() {
        for (size_t c = 0; c < 3 * years; ++c) column(c, &chunk[c * CHUNK], waiting);
    }
#endif

    // One value, trial t of column c.
    void one(size_t c, uint32_t t, float v) {
        if (v > 0) ++above[c];
        const int32_t key = year_key(v);
        if (store != nullptr) {
            store[c * stride + (t - base)] = key;
            return;
        }
        for (size_t i = YEAR_QUANTS * c; i < YEAR_QUANTS * (c + 1); ++i) {
            if (key < lo[i])
                ++below[i];
            else if (key <= hi[i])
                keep(i, key);
        }
    }

    inline __attribute__((always_inline)) void keep(size_t i, int32_t key) {
        ++inside[i];
        if (cap[i] == 0) return;
        if (size[i] < cap[i])
            arena[offset[i] + size[i]++] = key;
        else
            full[i] = 1;
    }

    bool wide = false;  // take the chunks in with 256-bit instructions (the machine has them)

    // `count` (a multiple of 8) values of column c.
    inline __attribute__((always_inline)) void column(size_t c, const float* p, uint32_t count) {
        const size_t i0 = YEAR_QUANTS * c;
        v8i lo_v[YEAR_QUANTS], hi_v[YEAR_QUANTS], under_n[YEAR_QUANTS], above_n{};
        for (int j = 0; j < YEAR_QUANTS; ++j) {
            lo_v[j] = v8i{} + lo[i0 + size_t(j)];
            hi_v[j] = v8i{} + hi[i0 + size_t(j)];
            under_n[j] = v8i{};
        }
        for (uint32_t k = 0; k < count; k += 8) {
            v8f x;
            v8i bits;
            std::memcpy(&x, p + k, sizeof x);
            std::memcpy(&bits, p + k, sizeof bits);
            const v8i key = bits ^ ((bits >> 31) & 0x7FFFFFFF);
            above_n += x > 0.0f;
            v8i out[YEAR_QUANTS];
            v8i all_out = ~v8i{};
            for (int j = 0; j < YEAR_QUANTS; ++j) {
                const v8i under = key < lo_v[j];
                under_n[j] += under;
                out[j] = under | (key > hi_v[j]);
                all_out &= out[j];
            }
            if (lanes_inside(all_out) == 0) continue;
            for (int j = 0; j < YEAR_QUANTS; ++j)
                for (unsigned in = lanes_inside(out[j]); in != 0; in &= in - 1)
                    keep(i0 + size_t(j), key[__builtin_ctz(in)]);
        }
        // The masks are -1 where set: the sums are minus the counts.
        add_lanes(above_lanes.data() + 8 * c, above_n);
        for (int j = 0; j < YEAR_QUANTS; ++j) add_lanes(below_lanes.data() + 8 * (i0 + size_t(j)), under_n[j]);
    }

    // Takes `minus` (sums of masks, -1 where set) from the counts, that is
    // adds the number of set lanes. The counts need not be aligned for the vector.
    static inline __attribute__((always_inline)) void add_lanes(int32_t* counts, const v8i& minus) {
        v8i v;
        std::memcpy(&v, counts, sizeof v);
        v -= minus;
        std::memcpy(counts, &v, sizeof v);
    }

    // Bit l set when lane l of `out` is 0 (the value is inside).
    static inline __attribute__((always_inline)) unsigned lanes_inside(const v8i& out) {
#if defined(__x86_64__)
        __m128 a, b;
        std::memcpy(&a, &out, sizeof a);
        std::memcpy(&b, reinterpret_cast<const char*>(&out) + 16, sizeof b);
        return ~unsigned(_mm_movemask_ps(a) | (_mm_movemask_ps(b) << 4)) & 0xFFu;
#else
        unsigned in = 0;
        for (int l = 0; l < 8; ++l) in |= unsigned(out[l] == 0) << l;
        return in;
#endif
    }
};

// A replay's sink: for each column listed, a histogram of 65536 counts, of
// the keys' upper halves, or (with a prefix) of the lower halves of the keys
// whose upper half is that prefix.
struct ReplaySink {
    static constexpr bool active = true;
    static constexpr bool keep_results = false;
    static constexpr bool log = false;

    struct Count {
        size_t column;
        bool lower;       // counting lower halves
        uint32_t prefix;  // with `lower`: the upper half counted
        uint32_t* hist;   // 65536 counts
    };
    std::vector<std::vector<const Count*>> by_column;  // per column, the histograms it feeds
    std::vector<Count> counts;

    void finish() {}

    template <int K>
    void year(size_t y, uint32_t, const float* e0, const float* e1, const float* e2) {
        const float* e[3] = {e0, e1, e2};
        for (int m = 0; m < 3; ++m) {
            const auto& list = by_column[3 * y + size_t(m)];
            if (list.empty()) continue;
            for (int k = 0; k < K; ++k) {
                const uint32_t u = uint32_t(year_key(e[m][k])) ^ 0x80000000u;  // unsigned order
                for (const Count* h : list)
                    if (!h->lower)
                        ++h->hist[u >> 16];
                    else if ((u >> 16) == h->prefix)
                        ++h->hist[u & 0xFFFFu];
            }
        }
    }
};
