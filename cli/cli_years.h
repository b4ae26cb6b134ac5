// cli_years.h: the per-year table kestrovanda-cli writes with --years, and
// writing a file whole or not at all.
#pragma once

#include <string>
#include <vector>

#include "yearly.h"

// The table as CSV: the header line "year,age,mode,above_zero,
// above_zero_percent,p5,p10,p25,p50,p75,p90,p95", then one line per year and
// mode (years in order, modes 0, 1, 2 within a year). Amounts in the shortest
// form that reads back as the same float (std::to_chars).
std::string years_csv(const std::vector<YearFigures>& years);

// The shortest text that reads back as `v`.
std::string float_text(float v);

// Writes `text` to `path` whole or not at all: into a new file beside it,
// then renamed over it, so that a failed write leaves an earlier file as it
// was. Returns "" on success, else the reason.
std::string write_whole(const std::string& path, const std::string& text);
