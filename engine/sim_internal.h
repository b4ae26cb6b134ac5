// sim_internal.h: what the engine's files share among themselves and nothing
// outside the engine sees: the steps of a trial that the fast path replays,
// the run log's lines, the fast path's entries, and the engine's side of the
// progress reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Simulation.h"

struct ModeState;
class YearCollector;

// The steps of a year for any plan record (the public ones take `params`).
void yearly_init(const SimParams& p, YearState* s);
void yearly_post(const SimParams& p, YearState* s);
// The phase switch at the start of a year, and social security's start.
// The phase switch also keeps the phase's number (0, 1, 2) in *phase when given.
void switch_phase(const SimParams& p, YearState* s, uint32_t* phase = nullptr);
void start_soc_sec(const SimParams& p, YearState* s);
// The rate of return of a draw r (0..32767) in a phase: r = 0 gives
// avg + range, r = 32767 gives avg - range.
float rate_of_return(float avg, float range, int r);

// The run log's heading and one simulated year's line, written to `flog`.
void write_log_header();
void write_log_year(const YearState* s, const ModeState mode[3]);

// Asks the system to back the whole 2 MB pages of a block with huge pages
// (fresh memory is cleared a page at a time on first touch). Only a hint.
void prefer_huge_pages(void* block, size_t bytes);

// A block of trial figures that a run fills before it is kept: a run, and
// each cell of a batch, play into a block of their own, so that a run that
// fails or is cancelled leaves `results` as it was.
struct RunBlock {
    SimResult* data;
    uint32_t capacity;  // elements the block holds
};

// Makes the block hold at least n elements (its figures are not kept). False,
// with the block as it was, when the memory cannot be had.
bool size_block(RunBlock* block, uint32_t n);

// The last line of a run log whose run was cancelled.
constexpr const char* RUN_CANCELLED_LINE = "Run cancelled.\n";

// Plays `params` into `block`, writing the run log as run_sims does: 0 done
// (the block and summary[] hold the outcome, the generator has moved on, and
// *fast says whether the fast way was taken), 1 failed (messages written,
// the generator as it was), 2 cancelled (the generator as it was, the run
// log ends with RUN_CANCELLED_LINE), 3 done but the collector's figures of
// every year were lost for want of memory. Never touches results or
// summaries. With a collector the trials also feed its figures (without
// looking at the stop flag on the way).
int run_into(bool fast_allowed, RunBlock* block, ModeSummary summary[3], bool* fast,
             YearCollector* collector = nullptr);

// The strategy modes' summaries of the run run_into last completed (those of
// modes 3, 4, ... in [0], [1], ...; the count is plan_strategy_count of its
// plan), until keep_run keeps them or the next completed run_into replaces them.
const ModeSummary* pending_strategy_summary();

// Makes a finished block the run's `results` (the old block is freed and
// `block` left empty), with its summaries and trial count.
void keep_run(RunBlock* block, const ModeSummary summary[3], uint32_t n, bool fast);

// Trials longer than this take the plain path.
constexpr uint64_t FAST_MAX_YEARS = 4096;

// What the fast path gives back.
enum FastOutcome { FAST_DONE = 0, FAST_DECLINED = 1, FAST_CANCELLED = 2 };

// Fills out[0 .. n) with the trials of plan `p` the fast way, the first trial
// starting at the generator's state; the generator is left alone (the caller
// moves it on by n times the plan's years). FAST_DECLINED, with nothing
// touched, when the plan needs the plain path (too many years, a run too
// small to repay the threads, no memory for its plan); FAST_CANCELLED when a
// stop was requested (out then holds part of the trials). Reports progress
// n trials = the current span.
FastOutcome fast_trials(const SimParams& p, uint32_t n, SimResult* out);

// The successes of each mode among n trials of plan `p`, the first starting
// at generator state `state`, the fast way without keeping any trial's
// figures. Same outcomes as fast_trials, declining only plans of too many
// years or no memory.
FastOutcome fast_successes(const SimParams& p, uint32_t n, uint32_t state, uint32_t successes[3]);

// The same on the calling thread alone, with no progress reports.
FastOutcome fast_successes_alone(const SimParams& p, uint32_t n, uint32_t state, uint32_t successes[3]);

// The thread count the tests forced (sims_set_threads), or 0.
unsigned fast_threads_forced();

// The number of years a plan simulates.
inline uint64_t plan_years(const SimParams& p) {
    return p.start_age <= p.end_age ? uint64_t(p.end_age) - p.start_age + 1 : 0;
}

// The engine's side of the progress reports (progress.h). A piece of work
// opens with progress_begin and closes with progress_end; nested pieces (the
// runs of a batch) share the outermost one's reports. A piece reports the
// fraction of its own span with progress_report (any thread); a part of it
// narrows the span to [from, to) of the current one and restores it after.
struct ProgressSpan {
    double from, size;
};
void progress_begin();
void progress_end(bool completed);  // the outermost piece reports 1 when completed
ProgressSpan progress_narrow(double from, double to);
void progress_restore(ProgressSpan outer);
void progress_report(double fraction);
void progress_report_whole(double fraction);

// Where the trials of a run with strategy modes put their end estates
// (trial t's into strategy_sink[t - strategy_sink_first]; the first is 0 but
// for counts that keep one trial at a time); nullptr when the run has none.
// The fast way plays them in its plain form.
extern StrategyResult* strategy_sink;
extern uint32_t strategy_sink_first;
// Where the trials of a replay of a run with strategy modes put each mode's
// spending of each year: spending_sink[(t * spending_years + y) * nmodes + m]
// for trial t, year y and mode m (0..2, then the strategies); nullptr when
// nothing is kept.
extern float* spending_sink;
extern uint64_t spending_years;

// The successes of every mode among n trials of plan `p` (modes 0..2 in
// successes[0..2], then the plan's strategies), the first trial starting at
// generator state `state`, played year by year on the calling thread exactly
// as a run of `p` plays its trials, keeping no trial's figures. Takes the
// run's rate table (run_rates) as it stands. `params`, the generator and the
// run's results are as before afterwards. FAST_DONE; FAST_DECLINED when
// there is no memory for the plan's cash flows; FAST_CANCELLED when a stop
// was requested (the counts are then not to be used). Reports progress: n
// trials = the current span.
FastOutcome plain_successes(const SimParams& p, uint32_t n, uint32_t state, uint32_t successes[NMODES_MAX]);

// Trial t of the run (history's period t; the other models draw as they go).
void run_sim_at(float estates[3], float* avg_ror, uint32_t t);

// The trials of a run of `params` with the run's rate table (rates.h).
uint32_t plan_trials(const SimParams& p);
// The generator's draws of one trial of `p`.
uint64_t plan_draws(const SimParams& p);

// One trial as run_sim plays it, also handing each year's estates to `sink`
// as trial t's (RoundSink or ReplaySink; a replay's sink writes no run log).
template <class Sink>
void play_trial(float estates[3], float* avg_ror, Sink& sink, uint32_t t);

// The run's trials the fast way as fast_trials plays them, in the collector's
// rounds, feeding its sinks. False, with nothing touched, when this plan
// needs the plain path. Should memory for the figures run out, the trials
// are still all played (results and generator as fast_trials leaves them)
// and *lost is set. A stop requested between rounds ends it early with
// *stopped set (results and generator then partly moved: the caller puts the
// generator back and keeps nothing).
bool fast_trials_years(uint32_t n, YearCollector& collector, bool* lost, bool* stopped);
// The same the year-by-year way (always taken; the run log as run_sims writes
// it), with a look at the stop flag every few thousand trials.
void trials_years(uint32_t n, YearCollector& collector, bool* lost, bool* stopped);
// The collector's replays from generator state `first_state`, the fast way
// where the plan allows, else year by year (the generator and the run log
// are left as they were). Throws std::bad_alloc when memory runs out. False
// when a stop was requested between replays (the figures then incomplete).
bool replays_years(uint32_t n, uint32_t first_state, YearCollector& collector);
// Plays trials [0, n) again from generator state `first_state` into the
// collector's replay sinks, the fast way; false when the plan is too long
// for it (nothing played). Stops between replays when a stop is requested,
// setting *stopped.
bool fast_replay_years(uint32_t n, uint32_t first_state, YearCollector& collector, bool* stopped);

// The run of run_sims, and with a collector also its per-year figures'
// trials and replays (see run_sims_years).
int run_sims_collecting(bool fast_allowed, YearCollector* collector);
