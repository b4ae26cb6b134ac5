// progress.h: how far long work has got (a run, a batch, a solve), and the
// request to stop it. The front ends show the fraction and ask for the stop;
// the engine reports and checks between chunks of trials on every thread.
#pragma once

// A report of the fraction 0..1 of the work done. Within one piece of work
// the fractions never decrease and the callback is never entered by two
// threads at once, but it may be called from the engine's worker threads, not
// only from the thread that started the work. A piece of work that completes
// reports 1 last; one that is cancelled stops reporting below 1 or at 1.
// The callback must not start engine work itself; it may call
// sims_request_stop.
typedef void (*ProgressFn)(double fraction, void* context);

// Sets the callback and the context handed back to it; nullptr: no reports.
// Set it while no work is under way.
void sims_set_progress(ProgressFn fn, void* context);

// Asks the work under way to stop at its next check (between chunks of
// trials, cells and probes, and once more before it keeps its outcome). Safe
// from any thread and from a signal handler: one lock-free atomic store.
// The request stays until sims_clear_stop: meanwhile every run, batch and
// solve returns its "cancelled" code at its first check, touching nothing.
void sims_request_stop();

// Withdraws the request; call it before starting work.
void sims_clear_stop();

// Whether a stop has been requested and not yet withdrawn.
bool sims_stop_requested();
