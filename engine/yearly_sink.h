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
#include <memory>
#include <vector>

#include "sim_internal.h"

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

// Room for keys, not cleared: only what has been written is read.
struct KeyRoom {
    std::unique_ptr<int32_t[]> data;
    size_t room = 0;
    // Room for at least n keys; what it held is lost when it has to grow.
    // Throws std::bad_alloc.
    int32_t* take(size_t n) {
        if (n > room) {
            data.reset();
            room = 0;
            data.reset(new int32_t[n]);
            room = n;
            prefer_huge_pages(data.get(), n * sizeof(int32_t));
        }
        return data.get();
    }
};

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
    std::vector<size_t> offset;        // per interval: its buffer at `keys_at`
    KeyRoom arena;                     // room of its own
    int32_t* keys_at = nullptr;        // the buffers: in `arena` or room lent by the collector;
                                       // only what `size` counts is read
    std::vector<unsigned char> full;   // per interval: a value found no room
    // Per column, for the 512-bit way: how many of its windows are in use
    // and the order of their lower ends, ascending, plus one (0: windows
    // that overlap, taken in one at a time instead).
    std::vector<unsigned char> ordered;
    std::vector<signed char> order;  // YEAR_QUANTS a column

    // Sorts each column's windows in use by their lower ends and notes
    // whether they are apart (each ends below the next one's start).
    void order_windows() {
        ordered.assign(3 * years, 0);
        order.assign(YEAR_QUANTS * 3 * years, -1);
        for (size_t c = 0; c < 3 * years; ++c) {
            const size_t i0 = YEAR_QUANTS * c;
            signed char* o = &order[i0];
            int used = 0;
            for (int j = 0; j < YEAR_QUANTS; ++j) {
                if (hi[i0 + size_t(j)] < lo[i0 + size_t(j)]) continue;  // no estate falls in it
                int at = used++;
                for (; at > 0 && lo[i0 + size_t(o[at - 1])] > lo[i0 + size_t(j)]; --at) o[at] = o[at - 1];
                o[at] = (signed char)j;
            }
            bool apart = true;
            for (int a = 1; a < used; ++a) apart = apart && hi[i0 + size_t(o[a - 1])] < lo[i0 + size_t(o[a])];
            ordered[c] = apart ? (unsigned char)(used + 1) : 0;
        }
    }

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
        if (width >= 512)
            columns_512();
        else if (width >= 256)
            columns_256();
        else
#endif
            columns();
        waiting = 0;
    }
    void columns() {
        for (size_t c = 0; c < 3 * years; ++c) column(c, &chunk[c * CHUNK], waiting);
    }
#if defined(__x86_64__) && !defined(_WIN32)
    __attribute__((target("avx2"))) void columns_256() {
        for (size_t c = 0; c < 3 * years; ++c) column(c, &chunk[c * CHUNK], waiting);
    }
    __attribute__((target("avx512f,avx512vl,avx512dq,popcnt"))) void columns_512() {
        for (size_t c = 0; c < 3 * years; ++c) column_512(c, &chunk[c * CHUNK], waiting);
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
            keys_at[offset[i] + size[i]++] = key;
        else
            full[i] = 1;
    }

    int width = 0;  // take the chunks in with 256- or 512-bit instructions (the machine has them), or neither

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

#if defined(__x86_64__) && !defined(_WIN32)
    // Column c's keys against its A windows in use, apart and in the order of
    // their lower ends, sixteen values at a time: for each window, the values
    // at or above its lower end (the rest are below it); the number of lower
    // ends at or under a value then names the one window that can hold it,
    // and a comparison with that window's upper end tells whether it does.
    template <int A>
    __attribute__((target("avx512f,avx512vl,avx512dq,popcnt"))) inline __attribute__((always_inline)) void by_value(
        size_t c, const int32_t* keys, uint32_t count, __mmask16 last) {
        const size_t i0 = YEAR_QUANTS * c;
        const signed char* o = &order[i0];
        const __m512i one = _mm512_set1_epi32(1);
        __m512i lo_v[A], up_n[A];
        alignas(64) int32_t hi_of[16];  // by the number of lower ends at or under a value
        for (int l = 0; l < 16; ++l) hi_of[l] = INT32_MIN;
#pragma GCC unroll 8
        for (int a = 0; a < A; ++a) {
            lo_v[a] = _mm512_set1_epi32(lo[i0 + size_t(o[a])]);
            up_n[a] = _mm512_setzero_si512();
            hi_of[a + 1] = hi[i0 + size_t(o[a])];
        }
        const __m512i hi_table = _mm512_load_si512(hi_of);
        const uint32_t vectors = (count + 15) / 16;
        for (uint32_t v = 0; v < vectors; ++v) {
            const __mmask16 valid = v + 1 < vectors ? __mmask16(0xFFFF) : last;
            const __m512i key = _mm512_load_si512(keys + 16 * v);
            __m512i ends = _mm512_setzero_si512();
#pragma GCC unroll 8
            for (int a = 0; a < A; ++a) {
                const __mmask16 up = _mm512_mask_cmpge_epi32_mask(valid, key, lo_v[a]);
                up_n[a] = _mm512_mask_add_epi32(up_n[a], up, up_n[a], one);
                ends = _mm512_mask_add_epi32(ends, up, ends, one);
            }
            const __mmask16 in = _mm512_mask_cmple_epi32_mask(_mm512_test_epi32_mask(ends, ends), key,
                                                              _mm512_maskz_permutexvar_epi32(0xFFFF, ends, hi_table));
            if (in == 0) continue;
            alignas(64) int32_t window[16];
            _mm512_store_si512(window, ends);
            for (unsigned m = in; m != 0; m &= m - 1) {
                const unsigned l = unsigned(__builtin_ctz(m));
                keep(i0 + size_t(o[window[l] - 1]), keys[16 * v + l]);
            }
        }
#pragma GCC unroll 8
        for (int a = 0; a < A; ++a) below[i0 + size_t(o[a])] += count - lanes_sum(up_n[a]);
    }

    // The sum of the sixteen lanes.
    __attribute__((target("avx512f,avx512vl,avx512dq,popcnt"))) static inline __attribute__((always_inline)) uint32_t
    lanes_sum(__m512i v) {
        const __m256i a =
            _mm256_add_epi32(_mm512_maskz_extracti64x4_epi64(0xFF, v, 0), _mm512_maskz_extracti64x4_epi64(0xFF, v, 1));
        const __m128i b = _mm_add_epi32(_mm256_castsi256_si128(a), _mm256_maskz_extracti32x4_epi32(0xF, a, 1));
        const __m128i c = _mm_add_epi32(b, _mm_shuffle_epi32(b, 0x4E));
        return uint32_t(_mm_cvtsi128_si32(_mm_add_epi32(c, _mm_shuffle_epi32(c, 0xB1))));
    }

    // The same with AVX-512: the chunk's keys first, then one window at a
    // time over them, sixteen values at a time: the counts, and which values
    // are in the window; then the vectors holding any of those have them
    // packed together and stored in one go while the window's buffer has room
    // for sixteen more, else one by one.
    __attribute__((target("avx512f,avx512vl,avx512dq,avx2,popcnt"))) inline __attribute__((always_inline)) void
    column_512(size_t c, const float* p, uint32_t count) {
        constexpr uint32_t VECTORS = CHUNK / 16;
        const __m512i one = _mm512_set1_epi32(1), magnitude = _mm512_set1_epi32(0x7FFFFFFF);
        alignas(64) int32_t keys[CHUNK];
        __m512i above_n = _mm512_setzero_si512();
        // A chunk not full (the last of a share) ends in a part vector.
        const uint32_t vectors = (count + 15) / 16;
        const __mmask16 last = count % 16 == 0 ? __mmask16(0xFFFF) : __mmask16((1u << (count % 16)) - 1);
        for (uint32_t v = 0; v < vectors; ++v) {
            const __mmask16 valid = v + 1 < vectors ? __mmask16(0xFFFF) : last;
            const __m512 x = _mm512_maskz_loadu_ps(valid, p + 16 * v);
            const __m512i bits = _mm512_castps_si512(x);
            // The key: a negative value's magnitude bits flipped.
            const __mmask16 negative = _mm512_cmplt_epi32_mask(bits, _mm512_setzero_si512());
            _mm512_store_si512(keys + 16 * v, _mm512_mask_xor_epi32(bits, negative, bits, magnitude));
            above_n = _mm512_mask_add_epi32(above_n, _mm512_mask_cmp_ps_mask(valid, x, _mm512_setzero_ps(), _CMP_GT_OQ),
                                            above_n, one);
        }
        above[c] += uint32_t(lanes_sum(above_n));
        switch (ordered[c]) {
            case 1:
                return;  // no window in use
            case 2:
                return by_value<1>(c, keys, count, last);
            case 3:
                return by_value<2>(c, keys, count, last);
            case 4:
                return by_value<3>(c, keys, count, last);
            case 5:
                return by_value<4>(c, keys, count, last);
            case 6:
                return by_value<5>(c, keys, count, last);
            case 7:
                return by_value<6>(c, keys, count, last);
            case 8:
                return by_value<7>(c, keys, count, last);
            default:
                break;  // windows that overlap: one at a time
        }
        for (size_t i = YEAR_QUANTS * c; i < YEAR_QUANTS * (c + 1); ++i) {
            if (hi[i] < lo[i]) continue;  // a window no estate falls in: its place is missed
            const __m512i lo_v = _mm512_set1_epi32(lo[i]);
            // In the window: key - lo, unsigned, at most hi - lo.
            const __m512i span = _mm512_set1_epi32(int32_t(uint32_t(hi[i]) - uint32_t(lo[i])));
            __m512i under_n = _mm512_setzero_si512(), in_n = _mm512_setzero_si512();
            alignas(32) uint16_t in_mask[VECTORS];
            if (vectors == VECTORS && last == 0xFFFF) {
#pragma GCC unroll 16
                for (uint32_t v = 0; v < VECTORS; ++v) {
                    const __m512i key = _mm512_load_si512(keys + 16 * v);
                    const __mmask16 under = _mm512_cmplt_epi32_mask(key, lo_v);
                    under_n = _mm512_mask_add_epi32(under_n, under, under_n, one);
                    const __mmask16 in = _mm512_cmple_epu32_mask(_mm512_sub_epi32(key, lo_v), span);
                    in_n = _mm512_mask_add_epi32(in_n, in, in_n, one);
                    in_mask[v] = in;
                }
            } else {
                for (uint32_t v = 0; v < VECTORS; ++v) {
                    const __mmask16 valid = v + 1 < vectors ? __mmask16(0xFFFF) : v + 1 == vectors ? last : 0;
                    const __m512i key = _mm512_load_si512(keys + 16 * v);
                    const __mmask16 under = _mm512_mask_cmplt_epi32_mask(valid, key, lo_v);
                    under_n = _mm512_mask_add_epi32(under_n, under, under_n, one);
                    const __mmask16 in = _mm512_mask_cmple_epu32_mask(valid, _mm512_sub_epi32(key, lo_v), span);
                    in_n = _mm512_mask_add_epi32(in_n, in, in_n, one);
                    in_mask[v] = in;
                }
            }
            below[i] += uint32_t(lanes_sum(under_n));
            inside[i] += uint32_t(lanes_sum(in_n));
            if (cap[i] == 0) continue;  // counted only
            // Two bits for each vector that has values in the window.
            __m256i masks;
            std::memcpy(&masks, in_mask, sizeof masks);
            uint32_t any = ~uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi16(masks, _mm256_setzero_si256())));
            int32_t* const start = keys_at + offset[i];
            int32_t* at = start + size[i];
            int32_t* const end = start + cap[i];
            for (; any != 0; any &= any - 1, any &= any - 1) {
                const unsigned v = unsigned(__builtin_ctz(any)) / 2;
                const __mmask16 in = in_mask[v];
                if (end - at >= 16) {
                    _mm512_storeu_si512(at, _mm512_maskz_compress_epi32(in, _mm512_load_si512(keys + 16 * v)));
                    at += _mm_popcnt_u32(in);
                    continue;
                }
                for (unsigned m = in; m != 0; m &= m - 1) {
                    if (at == end) {
                        full[i] = 1;
                        break;
                    }
                    *at++ = keys[16 * v + unsigned(__builtin_ctz(m))];
                }
            }
            size[i] = uint32_t(at - start);
        }
    }
#endif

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
