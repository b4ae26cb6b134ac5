// yearly_collect.h: the collector of a run's per-year figures. It hands the
// trial loops their sinks round by round, keeps a window of estates around
// each wanted place, and finds the places the windows missed in replays.
// Engine-internal; the trial loops that feed it are the fast path's and the
// year-by-year trial's.
#pragma once

#include <cstdint>
#include <vector>

#include "yearly.h"
#include "yearly_sink.h"

// Trials [begin, end) of a round or a replay, and the sink they feed.
template <class Sink>
struct YearShare {
    uint32_t begin;
    uint32_t end;
    Sink sink;
};

// The keys a round's share collected for a window.
struct Keys {
    const int32_t* data;
    size_t size;
};

class YearCollector {
public:
    // For a run of n (> 0) trials of `nyears` years each. Throws std::bad_alloc
    // when the memory it needs from the start cannot be had.
    YearCollector(uint32_t n, uint64_t nyears);
    // Before the first round: keep every trial's estates in `out` (n must be
    // at most TRIAL_ESTATES_MAX); the first round then holds every trial.
    void keep_trials(TrialEstates* out);
    // Keeps its working memory for the next collector.
    ~YearCollector();
    YearCollector(const YearCollector&) = delete;
    YearCollector& operator=(const YearCollector&) = delete;

    // The main pass: every trial in order, in rounds. next_round is false once
    // all have been played; otherwise the trials of the round are shared over
    // the shares of round_shares (at most `parts`, each a run of trials), and
    // end_round takes their sinks in. Every trial is played exactly once.
    bool next_round();
    std::vector<YearShare<RoundSink>>& round_shares(unsigned parts);
    void end_round();

    // Replays: while next_replay is true, every trial [0, n) must be played
    // again from the run's first generator state into the sinks of
    // replay_shares, then end_replay called.
    bool next_replay();
    std::vector<YearShare<ReplaySink>>& replay_shares(unsigned parts);
    void end_replay();

    // Whether the windows are narrow against the spread of the places' ranks
    // at this number of trials, so that replays are likely to follow the main
    // pass (the progress of a run then keeps room for them).
    bool expects_replays() const;
    // The share of the replays done, once the main pass is over: the replays
    // taken over those taken and those still needed for the places missed.
    double replay_progress() const;

    // The figures, once next_replay is false.
    void figures(std::vector<YearFigures>* out) const;
    unsigned replays() const { return replays_; }

private:
    enum class Place : unsigned char { open, found, missed };

    void first_windows(unsigned parts);
    void trim(size_t i, const std::vector<Keys>& more);
    void settle(size_t i, const std::vector<Keys>& more);
    template <class Sink>
    void split(std::vector<YearShare<Sink>>& shares, uint32_t begin, uint32_t end, unsigned parts);

    uint32_t n_;
    size_t columns_;
    size_t intervals_;
    uint32_t rank_[YEAR_QUANTS];
    uint64_t seen_ = 0;       // trials played in the rounds so far
    uint32_t first_round_;    // trials of the first round, whose keys are all stored
    uint32_t round_end_ = 0;  // end of the current round
    double width_;            // half-width of a window in standard deviations
    size_t max_half_;         // most values either side of a place a window keeps
    KeyRoom store_;           // the first round's keys
    TrialEstates* trials_out_ = nullptr;

    std::vector<int32_t> lo_, hi_;
    std::vector<uint64_t> below_, inside_;
    std::vector<std::vector<int32_t>> buf_;
    std::vector<Place> place_;
    std::vector<int32_t> key_;  // the key at each found place
    std::vector<uint64_t> above_;
    std::vector<YearShare<RoundSink>> rounds_;

    // Replays: a batch of missed places, first their upper key halves, then
    // their lower ones.
    std::vector<size_t> batch_;
    bool lower_ = false;
    std::vector<uint32_t> prefix_, rest_;  // per batch entry: upper half, rank left within it
    std::vector<YearShare<ReplaySink>> replay_;
    std::vector<std::vector<uint32_t>> hist_;  // per share, 65536 counts per batch entry
    unsigned replays_ = 0;
};
