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

uint32_t test_first_round = 0;
double test_width = 0;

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

}  // namespace

const int year_quantile_percent[NQUANT] = {5, 10, 25, 50, 75, 90, 95};

void yearly_set_windows(uint32_t first_round, double width) {
    test_first_round = first_round;
    test_width = width;
}

YearCollector::YearCollector(uint32_t n, uint64_t nyears)
    : n_(n), columns_(size_t(3 * nyears)), intervals_(YEAR_QUANTS * columns_) {
    static_assert(YEAR_QUANTS == NQUANT);
    for (int j = 0; j < YEAR_QUANTS; ++j) rank_[j] = uint32_t(uint64_t(n) * uint64_t(year_quantile_percent[j]) / 100);
    size_t first = std::max<size_t>(1, STORE_VALUES / std::max<size_t>(1, columns_));
    first = std::min<size_t>(first, test_first_round != 0 ? test_first_round : FIRST_ROUND_MAX);
    first_round_ = uint32_t(std::min<size_t>(first, n));
    width_ = test_width > 0 ? test_width : DEFAULT_WIDTH;
    max_half_ = std::max<size_t>(32, WINDOW_VALUES / std::max<size_t>(1, 2 * intervals_));
    lo_.assign(intervals_, INT32_MIN);
    hi_.assign(intervals_, INT32_MAX);
    below_.assign(intervals_, 0);
    inside_.assign(intervals_, 0);
    buf_.resize(intervals_);
    place_.assign(intervals_, Place::open);
    key_.assign(intervals_, 0);
    above_.assign(columns_, 0);
    store_.resize(size_t(first_round_) * columns_);
}

template <class Sink>
void YearCollector::split(std::vector<YearShare<Sink>>& shares, uint32_t begin, uint32_t end, unsigned parts) {
    const uint32_t count = end - begin;
    parts = std::max(1u, std::min<unsigned>(parts, std::max<uint32_t>(1, count)));
    shares.clear();
    shares.resize(parts);
    for (unsigned p = 0; p < parts; ++p) {
        shares[p].begin = begin + uint32_t(uint64_t(count) * p / parts);
        shares[p].end = begin + uint32_t(uint64_t(count) * (p + 1) / parts);
    }
}

bool YearCollector::next_round() {
    if (seen_ == n_) return false;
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
            s.store = store_.data();
            s.base = 0;
            s.stride = first_round_;
            continue;
        }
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
        size_t total = 0;
        for (size_t i = 0; i < intervals_; ++i) {
            s.offset[i] = total;
            if (place_[i] != Place::open || lo_[i] == hi_[i]) continue;
            const double expected = double(inside_[i]) * double(share.end - share.begin) / double(seen_);
            s.cap[i] = uint32_t(std::min(double(UINT32_MAX / 2), expected + 6 * std::sqrt(expected) + 64));
            total += s.cap[i];
        }
        s.arena.resize(total);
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
        first_windows();
    } else {
        for_each_part(intervals_, parts, [&](size_t i) {
            if (place_[i] != Place::open) return;
            for (const YearShare<RoundSink>& share : rounds_) {
                const RoundSink& s = share.sink;
                below_[i] += s.below[i];
                for (int l = 0; l < 8; ++l) below_[i] += uint32_t(s.below_lanes[8 * i + size_t(l)]);
                inside_[i] += s.inside[i];
                if (s.full[i]) place_[i] = Place::missed;
                if (s.cap[i] != 0)
                    buf_[i].insert(buf_[i].end(), s.arena.begin() + std::ptrdiff_t(s.offset[i]),
                                   s.arena.begin() + std::ptrdiff_t(s.offset[i] + s.size[i]));
            }
            if (place_[i] == Place::missed) {
                std::vector<int32_t>().swap(buf_[i]);
                lo_[i] = INT32_MAX;  // a window no estate falls in
                hi_[i] = INT32_MIN;
            } else if (round_end_ < n_ && lo_[i] != hi_[i]) {
                trim(i);
            }
        });
    }
    rounds_.clear();
    seen_ = round_end_;
    if (seen_ == n_) settle(parts);
}

// The windows from the first round's keys, or the places themselves when the
// first round was the whole run.
void YearCollector::first_windows() {
    const uint32_t s = first_round_;
    std::vector<int32_t> column(s);
    for (size_t c = 0; c < columns_; ++c) {
        std::copy(store_.begin() + std::ptrdiff_t(c * s), store_.begin() + std::ptrdiff_t((c + 1) * s), column.begin());
        std::sort(column.begin(), column.end());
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
            const auto first = std::lower_bound(column.begin(), column.end(), lo_[i]);
            const auto last = std::upper_bound(column.begin(), column.end(), hi_[i]);
            below_[i] = uint64_t(first - column.begin());
            inside_[i] = uint64_t(last - first);
            if (lo_[i] != hi_[i]) buf_[i].assign(first, last);
        }
    }
    std::vector<int32_t>().swap(store_);
}

// Narrows window i around its place's estimate from the estates seen so far.
void YearCollector::trim(size_t i) {
    std::vector<int32_t>& buf = buf_[i];
    const uint32_t rank = rank_[i % YEAR_QUANTS];
    const double s = double(round_end_);
    const double q = double(rank) / n_;
    const double pos = double(rank) * s / n_ - double(below_[i]);
    const double half = std::min(width_ * std::sqrt(s * q * (1 - q)) + 8, double(max_half_));
    if (pos + half < 0 || pos - half >= double(buf.size())) {
        // The place has left the window: a replay will find it.
        place_[i] = Place::missed;
        lo_[i] = INT32_MAX;
        hi_[i] = INT32_MIN;
        std::vector<int32_t>().swap(buf);
        return;
    }
    const double lo_pos = std::floor(pos - half);
    size_t removed = 0;
    if (lo_pos > 0) {
        std::nth_element(buf.begin(), buf.begin() + std::ptrdiff_t(lo_pos), buf.end());
        lo_[i] = buf[size_t(lo_pos)];
        const auto mid = std::partition(buf.begin(), buf.end(), [&](int32_t k) { return k < lo_[i]; });
        removed = size_t(mid - buf.begin());
        below_[i] += removed;
        buf.erase(buf.begin(), mid);
    }
    const double hi_pos = std::ceil(pos + half) - double(removed);
    if (hi_pos >= 0 && hi_pos + 1 < double(buf.size())) {
        std::nth_element(buf.begin(), buf.begin() + std::ptrdiff_t(hi_pos), buf.end());
        hi_[i] = buf[size_t(hi_pos)];
        buf.erase(std::partition(buf.begin(), buf.end(), [&](int32_t k) { return k <= hi_[i]; }), buf.end());
    }
    inside_[i] = buf.size();
    if (lo_[i] == hi_[i]) std::vector<int32_t>().swap(buf);  // one key: its count is enough
}

// After the last round: the places inside their windows.
void YearCollector::settle(unsigned parts) {
    for_each_part(intervals_, parts, [&](size_t i) {
        if (place_[i] != Place::open) return;
        const uint64_t rank = rank_[i % YEAR_QUANTS];
        if (rank >= below_[i] && rank - below_[i] < inside_[i]) {
            if (lo_[i] == hi_[i]) {
                key_[i] = lo_[i];
            } else {
                std::vector<int32_t>& buf = buf_[i];
                const auto at = buf.begin() + std::ptrdiff_t(rank - below_[i]);
                std::nth_element(buf.begin(), at, buf.end());
                key_[i] = *at;
            }
            place_[i] = Place::found;
        } else {
            place_[i] = Place::missed;
        }
        std::vector<int32_t>().swap(buf_[i]);
    });
}

bool YearCollector::next_replay() {
    if (!batch_.empty()) return true;
    for (size_t i = 0; i < intervals_ && batch_.size() < REPLAY_BATCH; ++i)
        if (place_[i] == Place::missed) batch_.push_back(i);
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
