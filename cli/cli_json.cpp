// cli_json.cpp: the JSON documents of a run and of a batch.
#include "cli_json.h"

#include <cstring>
#include <string>

#include "params_flows.h"
#include "params_strategies.h"
#include "reports.h"
#include "returns_plan.h"

// Reads the outcome of the last run from the globals (num_results, summaries, results), so it has
// to be called before another run replaces them. Without `years` the document has no "years" key
// at all.
Json run_json(const std::vector<YearFigures>* years, const std::vector<YearSpending>* spending) {
    const uint32_t n = num_results;
    // Has to come before the loop, which copies s.median.
    fill_medians(summaries, results, n);
    Json modes = Json::array();
    for (int m = 0; m < 3; ++m) {
        const ModeSummary& s = summaries[m];
        PercentileRow rows[9];
        percentile_rows(results, n, m, rows);
        Json table = Json::array();
        // With no trials the table stays an empty array and no row is read.
        for (int p = 0; n > 0 && p < 9; ++p)
            table.push_back({{"percent", rows[p].percent}, {"estate", rows[p].estate}, {"avg_ror", rows[p].avg_ror}});
        modes.push_back({{"mode", m},
                         {"successes", s.successes},
                         {"success_percent", success_percent(s.successes, n)},
                         {"min", s.min},
                         {"max", s.max},
                         {"average", s.avg},
                         {"median", s.median},
                         {"percentiles", table}});
    }
    // The strategy modes follow modes 0..2, each with its name.
    float median[NSTRATEGIES];
    // Only the first results_nstrategies entries are read below.
    strategy_medians(n, median);
    for (int i = 0; i < results_nstrategies; ++i) {
        const ModeSummary& s = strategy_summaries[i];
        modes.push_back({{"mode", 3 + i},
                         {"strategy", strategy_name(results_strategies[i])},
                         {"successes", s.successes},
                         {"success_percent", success_percent(s.successes, n)},
                         {"min", s.min},
                         {"max", s.max},
                         {"average", s.avg},
                         {"median", median[i]}});
    }
    // Beside strategy modes, every mode's spending figures.
    for (int m = 0; m < int(modes.size()); ++m) {
        // This runs after the strategy modes were appended, so m is both the mode's number and its
        // index in the array. The first mode without figures ends the loop, and the modes from
        // there on get no "spending" key.
        SpendingFigures f;
        if (!spending_figures(n, m, &f)) break;
        modes[m]["spending"] = {{"years_below_full", {{"median", f.years_median}, {"p90", f.years_90}}},
                                {"largest_real_cut", {{"median", f.cut_median}, {"p90", f.cut_90}}}};
    }
    Json run = {{"trials", n}, {"modes", modes}};
    if (years != nullptr) run["years"] = years_json(*years, spending);
    return run;
}

// years[k] and (*spending)[k] are paired by position and must describe the same year. With
// `spending` null or shorter, the years beyond it are still listed, without spending.
Json years_json(const std::vector<YearFigures>& years, const std::vector<YearSpending>* spending) {
    Json list = Json::array();
    for (size_t k = 0; k < years.size(); ++k) {
        const YearFigures& y = years[k];
        Json modes = Json::array();
        for (int m = 0; m < 3; ++m) {
            Json mode = {{"mode", m}, {"above_zero", y.above_zero[m]}, {"above_zero_percent", y.above_zero_percent[m]}};
            for (int j = 0; j < NQUANT; ++j) mode["p" + std::to_string(year_quantile_percent[j])] = y.quantile[m][j];
            modes.push_back(mode);
        }
        // Each mode's spending in the year, the strategy modes after mode 2.
        if (spending != nullptr && k < spending->size()) {
            const YearSpending& s = (*spending)[k];
            // Modes 0 to 2 are already in the array. A strategy mode is appended just before its
            // spending is set, so going upwards keeps modes[m] in existence: mode 3 is
            // strategies[0] and lands at index 3.
            for (int m = 0; m < s.nmodes && m < NMODES_MAX; ++m) {
                Json spent = Json::object();
                for (int j = 0; j < NSPEND_QUANT; ++j)
                    spent["p" + std::to_string(spending_quantile_percent[j])] = s.quantile[m][j];
                if (m >= 3) modes.push_back({{"mode", m}, {"strategy", strategy_name(params.strategies[m - 3])}});
                modes[size_t(m)]["spending"] = spent;
            }
        }
        list.push_back({{"year", y.year}, {"age", y.age}, {"modes", modes}});
    }
    return list;
}

Json batch_json() {
    Json cells = Json::array();
    // Each pair of the two batch counts stands for 5 cells: 3 and 2 make 30. The loop also stops
    // at NBATCH, the bound it keeps for batch_results.
    const int count = 5 * nbatchc * nbatchs;
    for (int i = 0; i < count && i < NBATCH; ++i) {
        const BatchCell& c = batch_results[i];
        // The first three rates belong to modes 0 to 2; those of the strategies follow, so
        // position k holds mode k.
        Json rates = {c.success_rate[0], c.success_rate[1], c.success_rate[2]};
        for (int k = 0; k < c.nstrategies && k < NSTRATEGIES; ++k) rates.push_back(c.strategy_rate[k]);
        cells.push_back({{"cell", i + 1},
                         {"label", std::string(c.label, strnlen(c.label, sizeof c.label))},
                         {"success_percent", rates}});
    }
    return cells;
}

Json returns_json() {
    const SimParams& p = params;
    // A default Json is null, which here says that the plan uses no returns file.
    if (p.return_model == RETURN_UNIFORM) return Json();
    // plan_returns may still hold the file of an earlier plan. Unless it was loaded for this
    // plan's file, the name comes from the plan, the years are null and the three mixes are empty.
    const bool loaded = plan_returns.years > 0 && plan_returns_for == p.returns_file;
    Json mixes = Json::array();
    for (int phase = 0; phase < 3; ++phase) {
        std::vector<MixPart> parts;
        std::string why;
        Json mix = Json::array();
        // mix_of_phase is called only with the file loaded. When it fails the phase keeps its
        // empty array, and the reason in `why` is not passed on.
        if (loaded && mix_of_phase(p, phase, plan_returns, &parts, &why))
            for (const MixPart& part : parts) mix.push_back({{"column", part.name}, {"weight", part.weight}});
        mixes.push_back(mix);
    }
    // Both ages count: 60 to 90 is 31 years. The comparison keeps a start after the end from
    // wrapping around in unsigned arithmetic.
    const uint64_t years = p.start_age <= p.end_age ? uint64_t(p.end_age) - p.start_age + 1 : 0;
    Json doc = {{"model", return_model_name(p.return_model)},
                {"file", loaded ? plan_returns.file : std::string(p.returns_file)},
                {"first_year", loaded ? Json(plan_returns.first_year) : Json()},
                {"last_year", loaded ? Json(plan_returns.first_year + plan_returns.years - 1) : Json()},
                {"mixes", mixes},
                {"block", p.returns_block},
                {"real", p.returns_real},
                {"periods", p.return_model == RETURN_HISTORY && loaded
                                ? Json(history_periods(uint64_t(plan_returns.years), years))
                                : Json()}};
    return doc;
}

Json flows_json() {
    // A plan without flows gives null rather than an empty list.
    if (!plan_has_flows(params)) return Json();
    Json list = Json::array();
    for (int i = 0; i < NFLOWS; ++i) {
        const CashFlow& f = params.flow[i];
        if (!flow_used(f)) continue;
        // The number is that of the slot in params.flow, from 1, so unused slots leave gaps: with
        // the first and third in use, the list shows 1 and 3.
        list.push_back({{"flow", i + 1},
                        {"name", std::string(f.name, strnlen(f.name, sizeof f.name))},
                        {"amount", f.amount},
                        {"from_age", f.from_age},
                        {"to_age", f.to_age},
                        {"growth", f.growth}});
    }
    return list;
}
