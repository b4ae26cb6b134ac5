// yearly_collect.cpp: the collector of a run's per-year figures.
//
// Each column (a year's mode) has seven wanted places, rank floor(n * q) of
// its n estates. The first round stores every key of its trials and sorts
// them; around each place's estimated position it opens a window [lo, hi] a
// few standard deviations wide. The later rounds count, for each window, the
// estates below it and keep the ones in it; between rounds each window is
// narrowed around the place's new estimate, moving what it drops below it
// into its count. After the last round a place is found when its rank lies
// within its window's count range. A place a window missed (or whose window
// had no room left) is found by replaying the trials twice: a histogram of
// the upper 16 bits of its column's keys, then of the lower 16 bits of the
// keys in the upper half found. Memory: the first round's keys, the windows
// and one round's collected estates, each held to a fixed size.
#include "yearly_collect.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <mutex>
#include <new>
#include <thread>

#include "params.h"

namespace {

constexpr uint32_t FIRST_ROUND_MAX = 16384;  // trials of the first round at most
constexpr size_t STORE_VALUES = 1u << 21;    // keys the first round may store
constexpr size_t ROUND_VALUES = 1u << 22;    // estates a round should collect at most
constexpr size_t WINDOW_VALUES = 1u << 22;   // estates all windows may keep
constexpr size_t REPLAY_BATCH = 16;          // places one replay looks for
constexpr double DEFAULT_WIDTH = 5;

// The working memory of the last run with figures, kept for the next one: its
// first round's keys, its windows' buffers and its rounds' sinks with their
// room for estates. Runs mostly follow each other with the same plan, and
// fresh memory is slow to come by (every page is cleared on first touch),
// so a run that finds it here touches none. More than KEEP_BYTES is let go.
constexpr size_t KEEP_BYTES = size_t(48) << 20;
struct KeptMemory {
    std::mutex lock;
    KeyRoom store;
    std::vector<std::vector<int32_t>> bufs;
    std::vector<YearShare<RoundSink>> rounds;
};
KeptMemory kept;

size_t kept_bytes(const KeyRoom& store, const std::vector<std::vector<int32_t>>& bufs,
                  const std::vector<YearShare<RoundSink>>& rounds) {
    size_t values = store.room;
    for (const std::vector<int32_t>& b : bufs) values += b.capacity();
    for (const YearShare<RoundSink>& r : rounds) values += r.sink.arena.room + r.sink.chunk.capacity();
    return values * sizeof(int32_t);
}

uint32_t test_first_round = 0;
double test_width = 0;
int test_fail_memory = 0;  // where memory runs out (yearly_fail_memory)

// Calls fn(i) for every i in [0, count), shared over `parts` threads (this one
// among them). A std::bad_alloc in any of them is thrown here afterwards.
template <class Fn>
void for_each_part(size_t count, unsigned parts, const Fn& fn) {
    std::atomic<bool> failed{false};
    auto run = [&](size_t begin, size_t end) {
        try {
            for (size_t i = begin; i < end; ++i) fn(i);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    };
    std::vector<std::thread> workers;
    parts = std::max(1u, parts);
    for (unsigned p = 0; p < parts; ++p) {
        const size_t begin = count * p / parts, end = count * (p + 1) / parts;
        bool started = false;
        if (p + 1 < parts) {
            try {
                workers.emplace_back(run, begin, end);
                started = true;
            } catch (const std::exception&) {
                // No thread to be had: this part runs here.
            }
        }
        if (!started) run(begin, end);
    }
    for (std::thread& w : workers) w.join();
    if (failed) throw std::bad_alloc();
}

// Sorts the n keys at `keys` ascending, a byte at a time from the lowest;
// `spare` is working room, grown to n.
void sort_keys(int32_t* keys, size_t n, std::vector<int32_t>* spare) {
    if (spare->size() < n) spare->resize(n);
    uint32_t count[4][256] = {};
    for (size_t i = 0; i < n; ++i) {
        const uint32_t u = uint32_t(keys[i]) ^ 0x80000000u;  // unsigned order
        for (int d = 0; d < 4; ++d) ++count[d][(u >> (8 * d)) & 0xFF];
    }
    int32_t* from = keys;
    int32_t* to = spare->data();
    for (int d = 0; d < 4; ++d) {
        uint32_t at = 0;
        for (uint32_t& c : count[d]) {
            const uint32_t here = c;
            c = at;
            at += here;
        }
        for (size_t i = 0; i < n; ++i) {
            const uint32_t u = uint32_t(from[i]) ^ 0x80000000u;
            to[count[d][(u >> (8 * d)) & 0xFF]++] = from[i];
        }
        std::swap(from, to);
    }
    // Four passes: the keys are back where they started.
}

// Narrows a window [*lo, *hi] whose keys `buf` and `more` hold (unordered) to
// a part of it that still holds the keys at ranks [from, to] of them all
// (from <= to < their number), leaving in buf only the keys inside (those of
// `more` among them); with raise_lo false the lower end stays, with lower_hi
// false the upper one. The part is found by counting the keys in 2048 even
// slices of the window, over and over, until it holds at most a sixteenth
// (and `slack`) more keys than ranks [from, to], or no finer slice can narrow
// it (or after a few rounds of counting: a wider part costs time, never
// exactness). Returns how many keys fell below it.
size_t narrow(std::vector<int32_t>* buf, const std::vector<Keys>& more, int32_t* lo, int32_t* hi, size_t from,
              size_t to, bool raise_lo, bool lower_hi, size_t slack) {
    constexpr int SLICE_BITS = 11;
    size_t removed = 0;
    std::vector<uint32_t> count;
    bool merged = more.empty();  // whether buf holds them all
    size_t size = buf->size();
    for (const Keys& k : more) size += k.size;
    for (int pass = 0; pass < 6 && size > (to - from + 1) + (to - from + 1) / 16 + slack; ++pass) {
        const uint32_t base = uint32_t(*lo), span = uint32_t(*hi) - base;
        if (span == 0) break;
        const int shift = std::max(0, 32 - __builtin_clz(span) - SLICE_BITS);
        const uint32_t slices = (span >> shift) + 1;
        count.assign(slices, 0);
        for (int32_t k : *buf) ++count[(uint32_t(k) - base) >> shift];
        if (!merged)
            for (const Keys& part : more)
                for (size_t j = 0; j < part.size; ++j) ++count[(uint32_t(part.data[j]) - base) >> shift];
        // The slices holding ranks from and to, and the keys before each.
        size_t before = 0;
        uint32_t first = 0;
        while (before + count[first] <= from) before += count[first++];
        const size_t below = raise_lo ? before : 0;
        uint32_t end = first;
        while (before + count[end] <= to) before += count[end++];
        if (!raise_lo) first = 0;
        if (!lower_hi) end = slices - 1;
        if (first == 0 && end == slices - 1) break;  // no slice to drop
        size_t kept_size = 0;
        for (uint32_t b = first; b <= end; ++b) kept_size += count[b];
        const int32_t new_lo = int32_t(base + (first << shift));
        const int32_t new_hi = end == slices - 1 ? *hi : int32_t(base + ((end + 1) << shift) - 1);
        // The keys inside to the front of buf, then those of `more` after them
        // (one place more while they are written, for the last key left out).
        size_t kept = 0;
        for (int32_t k : *buf) {
            (*buf)[kept] = k;
            kept += size_t(k >= new_lo && k <= new_hi);
        }
        if (!merged) {
            buf->resize(kept_size + 1);
            for (const Keys& part : more)
                for (size_t j = 0; j < part.size; ++j) {
                    const int32_t k = part.data[j];
                    (*buf)[kept] = k;
                    kept += size_t(k >= new_lo && k <= new_hi);
                }
            merged = true;
        }
        buf->resize(kept);
        size = kept;
        *lo = new_lo;
        *hi = new_hi;
        removed += below;
        from -= below;
        to -= below;
        if (shift == 0) break;
    }
    if (!merged)
        for (const Keys& part : more) buf->insert(buf->end(), part.data, part.data + part.size);
    return removed;
}

}  // namespace

const int year_quantile_percent[NQUANT] = {5, 10, 25, 50, 75, 90, 95};

void yearly_release_memory() {
    std::lock_guard<std::mutex> hold(kept.lock);
    kept.store = KeyRoom();
    std::vector<std::vector<int32_t>>().swap(kept.bufs);
    std::vector<YearShare<RoundSink>>().swap(kept.rounds);
}

void yearly_fail_memory(int where) { test_fail_memory = where; }

void yearly_set_windows(uint32_t first_round, double width) {
    test_first_round = first_round;
    test_width = width;
}

YearCollector::YearCollector(uint32_t n, uint64_t nyears)
    : n_(n), columns_(size_t(3 * nyears)), intervals_(YEAR_QUANTS * columns_) {
    static_assert(YEAR_QUANTS == NQUANT);
    if (test_fail_memory == 1) throw std::bad_alloc();
    for (int j = 0; j < YEAR_QUANTS; ++j) rank_[j] = uint32_t(uint64_t(n) * uint64_t(year_quantile_percent[j]) / 100);
    size_t first = std::max<size_t>(1, STORE_VALUES / std::max<size_t>(1, columns_));
    first = std::min<size_t>(first, test_first_round != 0 ? test_first_round : FIRST_ROUND_MAX);
    first_round_ = uint32_t(std::min<size_t>(first, n));
    width_ = test_width > 0 ? test_width : DEFAULT_WIDTH;
    max_half_ = std::max<size_t>(32, WINDOW_VALUES / std::max<size_t>(1, 2 * intervals_));
    {
        std::lock_guard<std::mutex> hold(kept.lock);
        std::swap(store_, kept.store);
        buf_.swap(kept.bufs);
        rounds_.swap(kept.rounds);
    }
    for (std::vector<int32_t>& b : buf_) b.clear();
    lo_.assign(intervals_, INT32_MIN);
    hi_.assign(intervals_, INT32_MAX);
    below_.assign(intervals_, 0);
    inside_.assign(intervals_, 0);
    buf_.resize(intervals_);
    place_.assign(intervals_, Place::open);
    key_.assign(intervals_, 0);
    above_.assign(columns_, 0);
    // A quarter more than the first round fills, for the first share of a
    // later round (room not touched costs nothing).
    store_.take(size_t(first_round_) * columns_ + size_t(first_round_) * columns_ / 4);
}

void YearCollector::keep_trials(TrialEstates* out) {
    trials_out_ = out;
    if (first_round_ < n_) {
        first_round_ = n_;
        store_.take(size_t(first_round_) * columns_ + size_t(first_round_) * columns_ / 4);
    }
}

YearCollector::~YearCollector() {
    for (std::vector<int32_t>& b : buf_) b.clear();
    std::lock_guard<std::mutex> hold(kept.lock);
    if (kept_bytes(store_, buf_, rounds_) > KEEP_BYTES) return;
    std::swap(kept.store, store_);
    kept.bufs.swap(buf_);
    kept.rounds.swap(rounds_);
}

template <class Sink>
void YearCollector::split(std::vector<YearShare<Sink>>& shares, uint32_t begin, uint32_t end, unsigned parts) {
    const uint32_t count = end - begin;
    parts = std::max(1u, std::min<unsigned>(parts, std::max<uint32_t>(1, count)));
    shares.resize(parts);  // the sinks there already keep their storage for this round
    for (unsigned p = 0; p < parts; ++p) {
        shares[p].begin = begin + uint32_t(uint64_t(count) * p / parts);
        shares[p].end = begin + uint32_t(uint64_t(count) * (p + 1) / parts);
    }
}

bool YearCollector::next_round() {
    if (seen_ == n_) return false;
    if (seen_ > 0 && test_fail_memory == 2) throw std::bad_alloc();
    if (seen_ == 0) {
        round_end_ = first_round_;
        return true;
    }
    uint64_t trials = std::min<uint64_t>(n_ - seen_, std::max<uint64_t>(first_round_, 4 * seen_));
    // Keep what the round collects within bounds: each open window takes the
    // share of the estates it has taken so far.
    uint64_t kept = 0;
    for (size_t i = 0; i < intervals_; ++i)
        if (place_[i] == Place::open && lo_[i] != hi_[i]) kept += inside_[i];
    if (kept > 0 && double(kept) * double(trials) / double(seen_) > double(ROUND_VALUES))
        trials = std::max<uint64_t>(1, uint64_t(double(ROUND_VALUES) * double(seen_) / double(kept)));
    round_end_ = uint32_t(seen_ + trials);
    return true;
}

std::vector<YearShare<RoundSink>>& YearCollector::round_shares(unsigned parts) {
    split(rounds_, uint32_t(seen_), round_end_, parts);
    for (YearShare<RoundSink>& share : rounds_) {
        RoundSink& s = share.sink;
        s.above_lanes.assign(8 * columns_, 0);
        s.above.assign(columns_, 0);
        if (seen_ == 0) {
            s.store = store_.data.get();
            s.base = 0;
            s.stride = first_round_;
            continue;
        }
        s.store = nullptr;
        s.lo = lo_.data();
        s.hi = hi_.data();
        s.years = columns_ / 3;
        s.chunk.resize(columns_ * RoundSink::CHUNK);
        s.below_lanes.assign(8 * intervals_, 0);
        s.below.assign(intervals_, 0);
        s.inside.assign(intervals_, 0);
        s.size.assign(intervals_, 0);
        s.cap.assign(intervals_, 0);
        s.offset.assign(intervals_, 0);
        s.full.assign(intervals_, 0);
        s.order_windows();
        size_t total = 0;
        for (size_t i = 0; i < intervals_; ++i) {
            s.offset[i] = total;
            if (place_[i] != Place::open || lo_[i] == hi_[i]) continue;
            const double expected = double(inside_[i]) * double(share.end - share.begin) / double(seen_);
            s.cap[i] = uint32_t(std::min(double(UINT32_MAX / 2), expected + 6 * std::sqrt(expected) + 64));
            total += s.cap[i];
        }
        // The first round's room, no longer needed once its keys are sorted,
        // serves the first share when large enough: memory already touched.
        s.keys_at = &share == &rounds_.front() && store_.room >= total ? store_.data.get() : s.arena.take(total);
    }
    return rounds_;
}

void YearCollector::end_round() {
    for (const YearShare<RoundSink>& share : rounds_)
        for (size_t c = 0; c < columns_; ++c) {
            above_[c] += share.sink.above[c];
            for (int l = 0; l < 8; ++l) above_[c] += uint32_t(share.sink.above_lanes[8 * c + size_t(l)]);
        }
    const unsigned parts = unsigned(rounds_.size());
    if (seen_ == 0) {
        // Every trial's keys are in the store, column by column, until the
        // windows sort them.
        if (trials_out_ != nullptr) {
            const size_t years = columns_ / 3;
            trials_out_->trials = n_;
            trials_out_->years = uint32_t(years);
            trials_out_->values.resize(size_t(n_) * columns_);
            for (size_t c = 0; c < columns_; ++c) {
                const int32_t* column = store_.data.get() + c * first_round_;
                for (uint32_t t = 0; t < n_; ++t) trials_out_->values[size_t(t) * columns_ + c] = key_value(column[t]);
            }
        }
        first_windows(parts);
    } else {
        const bool last = round_end_ == n_;
        for_each_part(intervals_, parts, [&](size_t i) {
            if (place_[i] != Place::open) return;
            std::vector<Keys> more;
            for (const YearShare<RoundSink>& share : rounds_) {
                const RoundSink& s = share.sink;
                below_[i] += s.below[i];
                for (int l = 0; l < 8; ++l) below_[i] += uint32_t(s.below_lanes[8 * i + size_t(l)]);
                inside_[i] += s.inside[i];
                if (s.full[i]) place_[i] = Place::missed;
                if (s.cap[i] != 0 && s.size[i] != 0) more.push_back({s.keys_at + s.offset[i], s.size[i]});
            }
            if (place_[i] == Place::missed) {
                buf_[i].clear();
                lo_[i] = INT32_MAX;  // a window no estate falls in
                hi_[i] = INT32_MIN;
            } else if (lo_[i] != hi_[i]) {
                if (last)
                    settle(i, more);
                else
                    trim(i, more);
            }
        });
    }
    seen_ = round_end_;
    if (seen_ == n_)
        for_each_part(intervals_, parts, [&](size_t i) {
            if (place_[i] == Place::open) settle(i, {});
        });
}

// The windows from the first round's keys, or the places themselves when the
// first round was the whole run.
void YearCollector::first_windows(unsigned parts) {
    const uint32_t s = first_round_;
    parts = std::max(1u, std::min<unsigned>(parts, unsigned(std::max<size_t>(1, columns_))));
    // Each part sorts a run of columns, with working room of its own.
    for_each_part(parts, parts, [&](size_t part) {
        std::vector<int32_t> spare;
        for (size_t c = columns_ * part / parts; c < columns_ * (part + 1) / parts; ++c) {
            int32_t* const column = store_.data.get() + c * s;
            sort_keys(column, s, &spare);
            for (int j = 0; j < YEAR_QUANTS; ++j) {
                const size_t i = YEAR_QUANTS * c + size_t(j);
                if (s == n_) {
                    key_[i] = column[rank_[j]];
                    place_[i] = Place::found;
                    continue;
                }
                const double q = double(rank_[j]) / n_, pos = double(rank_[j]) * s / n_;
                const double half = std::min(width_ * std::sqrt(s * q * (1 - q)) + 8, double(max_half_));
                const double lo_pos = std::floor(pos - half), hi_pos = std::ceil(pos + half);
                lo_[i] = lo_pos <= 0 ? INT32_MIN : column[size_t(lo_pos)];
                hi_[i] = hi_pos >= s - 1 ? INT32_MAX : column[size_t(hi_pos)];
                const int32_t* first = std::lower_bound(column, column + s, lo_[i]);
                const int32_t* last = std::upper_bound(column, column + s, hi_[i]);
                below_[i] = uint64_t(first - column);
                inside_[i] = uint64_t(last - first);
                if (lo_[i] != hi_[i]) buf_[i].assign(first, last);
            }
        }
    });
}

// Narrows window i around its place's estimate from the estates seen so far:
// its buffer's and `more`, the round's, which it takes in.
void YearCollector::trim(size_t i, const std::vector<Keys>& more) {
    std::vector<int32_t>& buf = buf_[i];
    size_t size = buf.size();
    for (const Keys& k : more) size += k.size;
    const uint32_t rank = rank_[i % YEAR_QUANTS];
    const double s = double(round_end_);
    const double q = double(rank) / n_;
    const double pos = double(rank) * s / n_ - double(below_[i]);
    const double half = std::min(width_ * std::sqrt(s * q * (1 - q)) + 8, double(max_half_));
    if (pos + half < 0 || pos - half >= double(size)) {
        // The place has left the window: a replay will find it.
        place_[i] = Place::missed;
        lo_[i] = INT32_MAX;
        hi_[i] = INT32_MIN;
        buf.clear();
        return;
    }
    if (size == 0) return;
    const double lo_pos = std::floor(pos - half), hi_pos = std::ceil(pos + half);
    const size_t last = size - 1;
    const size_t from = lo_pos > 0 ? std::min(size_t(lo_pos), last) : 0;
    const size_t to = std::max(from, hi_pos < double(last) ? size_t(hi_pos) : last);
    below_[i] += narrow(&buf, more, &lo_[i], &hi_[i], from, to, lo_pos > 0, hi_pos < double(last), 16);
    inside_[i] = buf.size();
    if (lo_[i] == hi_[i]) buf.clear();  // one key: its count is enough
}

// After the last round: window i's place, if it lies inside, from its buffer
// and `more`, the last round's estates in it.
void YearCollector::settle(size_t i, const std::vector<Keys>& more) {
    const uint64_t rank = rank_[i % YEAR_QUANTS];
    if (rank >= below_[i] && rank - below_[i] < inside_[i]) {
        if (lo_[i] == hi_[i]) {
            key_[i] = lo_[i];
        } else {
            std::vector<int32_t>& buf = buf_[i];
            size_t at = size_t(rank - below_[i]);
            at -= narrow(&buf, more, &lo_[i], &hi_[i], at, at, true, true, 0);
            std::nth_element(buf.begin(), buf.begin() + std::ptrdiff_t(at), buf.end());
            key_[i] = buf[at];
        }
        place_[i] = Place::found;
    } else {
        place_[i] = Place::missed;
    }
    buf_[i].clear();
}

bool YearCollector::next_replay() {
    if (!batch_.empty()) return true;
    for (size_t i = 0; i < intervals_ && batch_.size() < REPLAY_BATCH; ++i)
        if (place_[i] == Place::missed) batch_.push_back(i);
    if (!batch_.empty() && test_fail_memory == 3) throw std::bad_alloc();
    lower_ = false;
    prefix_.assign(batch_.size(), 0);
    rest_.assign(batch_.size(), 0);
    return !batch_.empty();
}

std::vector<YearShare<ReplaySink>>& YearCollector::replay_shares(unsigned parts) {
    split(replay_, 0, n_, parts);
    hist_.assign(replay_.size(), std::vector<uint32_t>(batch_.size() * 65536, 0));
    for (size_t p = 0; p < replay_.size(); ++p) {
        ReplaySink& s = replay_[p].sink;
        s.by_column.assign(columns_, {});
        s.counts.resize(batch_.size());
        for (size_t b = 0; b < batch_.size(); ++b) {
            s.counts[b] = {batch_[b] / YEAR_QUANTS, lower_, prefix_[b], &hist_[p][b * 65536]};
            s.by_column[s.counts[b].column].push_back(&s.counts[b]);
        }
    }
    return replay_;
}

void YearCollector::end_replay() {
    ++replays_;
    for (size_t b = 0; b < batch_.size(); ++b) {
        uint64_t left = lower_ ? rest_[b] : rank_[batch_[b] % YEAR_QUANTS];
        uint32_t at = 0;
        for (;; ++at) {
            uint64_t count = 0;
            for (const std::vector<uint32_t>& h : hist_) count += h[b * 65536 + at];
            if (left < count || at == 65535) break;
            left -= count;
        }
        if (!lower_) {
            prefix_[b] = at;
            rest_[b] = uint32_t(left);
        } else {
            key_[batch_[b]] = int32_t(((prefix_[b] << 16) | at) ^ 0x80000000u);
            place_[batch_[b]] = Place::found;
        }
    }
    replay_.clear();
    std::vector<std::vector<uint32_t>>().swap(hist_);
    if (lower_)
        batch_.clear();
    else
        lower_ = true;
}

bool YearCollector::expects_replays() const {
    // The median's rank spreads the most: a window narrower than two of its
    // standard deviations at the end of the run is likely to lose its place.
    const double sd = std::sqrt(double(n_) * 0.25);
    const double half = std::min(width_ * sd + 8, double(max_half_));
    return half < 2 * sd;
}

double YearCollector::replay_progress() const {
    // A batch of places takes two replays: the upper key halves, then the lower.
    size_t missed = 0;
    for (size_t i = 0; i < intervals_; ++i)
        if (place_[i] == Place::missed) ++missed;
    const size_t in_batch = batch_.size();
    const size_t waiting = missed - std::min(missed, in_batch);
    const double left =
        double(in_batch != 0 ? (lower_ ? 1 : 2) : 0) + 2.0 * double((waiting + REPLAY_BATCH - 1) / REPLAY_BATCH);
    const double done = double(replays_);
    return done + left == 0 ? 1.0 : done / (done + left);
}

void YearCollector::figures(std::vector<YearFigures>* out) const {
    const size_t nyears = columns_ / 3;
    out->resize(nyears);
    for (size_t y = 0; y < nyears; ++y) {
        YearFigures& f = (*out)[y];
        f.year = params.start_year + uint32_t(y);
        f.age = params.start_age + uint32_t(y);
        for (int m = 0; m < 3; ++m) {
            const size_t c = 3 * y + size_t(m);
            f.above_zero[m] = uint32_t(above_[c]);
            f.above_zero_percent[m] = success_percent(f.above_zero[m], n_);
            for (int j = 0; j < YEAR_QUANTS; ++j) f.quantile[m][j] = key_value(key_[YEAR_QUANTS * c + size_t(j)]);
        }
    }
}
