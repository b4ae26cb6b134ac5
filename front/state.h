// state.h: the desktop program's shared state, the same in every front end.
#pragma once

#include <functional>

// Full path of the current parameter file; "" until one was opened or saved.
extern char srcfile[260];
// Which results are current: 0 none, 1 a single run, 2 a batch run.
extern unsigned char SimRun;
// A form changed the plan in memory since it was last read, saved or reset:
// New, Open and Exit ask first whether to save it.
extern bool plan_changed;

// Runs a form's OK, which reads its fields into the plan, and sets
// `plan_changed` when that changed any value.
void store_noting_changes(const std::function<void()>& store);

// Open's reading of the plan file `path` (in the platform's 8-bit encoding):
// over the defaults, as the command-line program reads it, so that a key the
// file lacks takes its default, not the value of the plan that was open.
// Returns read_params' code; on 1 (cannot be read) and 2 (malformed) the
// plan, the batch and their flags are left as they were.
unsigned char read_plan_over_defaults(const char* path);
