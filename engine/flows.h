// flows.h: the plan's cash flows as a run takes them: the net flow of every
// year, the same for every trial, worked out once per run, by age.
//
// A flow is paid in every simulated year whose age lies in [from_age,
// to_age]: in the first such year at its amount (a pension that started
// before the plan is entered at today's amount), each later year at
// value * (growth / 100 + 1), rounded to float, as social security grows.
// The year's net flow is the sum of the values paid that year, in flow
// order, in double, rounded once to float. Every mode takes it where it takes
// social security (modes.h).
#pragma once

#include <cstdint>
#include <vector>

#include "params.h"

// The plan years of `p`, counted from its first, through the last in which
// any of its flows is paid: 0 when none is paid while the plan lasts.
uint64_t flows_span(const SimParams& p);

// The net flow of each of the first n years of `p` (year y at age
// start_age + y) into out[0 .. n). Throws std::bad_alloc.
void flows_net(const SimParams& p, uint64_t n, std::vector<float>* out);

// The net flows of `p` for the years of flows_span(p) (the later years take
// none), worked out again only when its flows or ages differ from those of
// the last call. A year-by-year run asks once before its first trial. Throws
// std::bad_alloc (the table of the last call is then empty).
const std::vector<float>& flows_table(const SimParams& p);

// Year y's net flow from a table flows_table gave.
inline float flow_net_at(const std::vector<float>& table, uint64_t y) { return y < table.size() ? table[y] : 0.0f; }
