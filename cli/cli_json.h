// cli_json.h: the JSON documents kestrovanda-cli prints with --json: a run's
// outcome and a batch's grid. Amounts are floats, written in the shortest
// form that reads back as the same float.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "Simulation.h"
#include "spending_years.h"
#include "yearly.h"

using Json =
    nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

// The outcome of the current run: per mode its successes and success rate,
// min, max, average and median, and the summary report's nine percentile rows
// ("percent", "estate", "avg_ror"); with `years`, the figures of every year
// (and with `spending`, each year's spending: years_json).
// Fills the medians and reorders `results` as a summary report does.
Json run_json(const std::vector<YearFigures>* years, const std::vector<YearSpending>* spending = nullptr);

// The figures of every year: per year its calendar year, age and per mode
// "above_zero", "above_zero_percent" and "p5" ... "p95". With `spending` (a
// run with strategy modes, one element per year), every mode also has
// "spending": {"p10", "p50", "p90"}, and the strategy modes follow modes 0..2
// as {"mode", "strategy", "spending"}.
Json years_json(const std::vector<YearFigures>& years, const std::vector<YearSpending>* spending = nullptr);

// Where the plan's yearly rates come from, for a model other than uniform:
// "model", "file" (as read), "first_year", "last_year", "mixes" (per phase
// the parts as {"column", "weight"}), "block", "real" and "periods" (the
// history's trials; null for the bootstrap). Null for the uniform model.
Json returns_json();

// The plan's cash flows, those whose amount is not 0: per flow its number
// (from 1), "name", "amount", "from_age", "to_age" and "growth". Null for a
// plan without flows.
Json flows_json();

// The batch grid: per cell its number (from 1), label and three success rates
// (then the rates of the cell's strategy modes, when it has any).
Json batch_json();
