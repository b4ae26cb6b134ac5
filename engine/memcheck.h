// memcheck.h: whether the memory a run, a batch or a solve will ask for can
// be had, asked before any of it is allocated. A block far beyond the
// machine's memory is granted on paper and fails only page by page as it
// is filled, when the system ends the program; so such work is refused
// before it starts.
#pragma once

#include <cstdint>

// Bytes the system can give this process now: the available physical memory,
// or less when an address-space or data limit leaves less room. UINT64_MAX
// when the system does not say.
uint64_t memory_available();

// Bytes a run of `trials` trials asks for: every trial's results, and the
// working memory of the figures of every year when `with_years`.
uint64_t run_memory_need(uint32_t trials, bool with_years);

// Bytes a batch of `trials` trials per cell asks for: two cells' results
// (the last completed one and the one being played).
uint64_t batch_memory_need(uint32_t trials);

// Returns 0 when `need` bytes for `trials` trials fit in memory_available();
// otherwise 1, after crt_error with a message naming both figures:
// "Simulation error: 1,000,000,000 trials need about 16.0 GB; about 11.2 GB
// is available" (GB of 10^9 bytes; MB below a GB, kB below a MB).
int check_memory(uint32_t trials, uint64_t need);

// Tests only: memory_available() returns `bytes` instead of asking the system
// (0, the default: asks the system).
void sims_set_available_memory(uint64_t bytes);
