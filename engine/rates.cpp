// rates.cpp: the table of yearly rates a run takes from its returns file.
#include "rates.h"

#include <string>

// Turns a returns file into one rate per phase and file year, and derives a run's trial count and
// the draws each trial takes. rates_prepare passes the global plan and its file through
// rates_build into run_rates. rates_trials and rates_draws read the model and sizes from a built
// table, so the build comes first.
RateTable run_rates;

bool rates_build(const SimParams& p, const ReturnsTable& table, const std::string& read_for, RateTable* out,
                 std::string* why) {
    // Filled apart and moved into *out only on success, so a refused plan leaves the earlier table
    // whole.
    RateTable t;
    t.model = p.return_model;
    t.block = p.returns_block;
    if (t.model == RETURN_UNIFORM) {
        *out = std::move(t);
        return true;
    }
    if (t.model != RETURN_BOOTSTRAP && t.model != RETURN_HISTORY) {
        *why = "the returns model is not known";
        return false;
    }
    // A block length of 0 would make rates_draws divide by zero.
    if (t.model == RETURN_BOOTSTRAP && (t.block < 1 || t.block > RETURNS_BLOCK_MAX)) {
        *why = "the bootstrap block length is not 1 to 50 years";
        return false;
    }
    if (p.returns_file[0] == '\0' || table.years <= 0 || read_for != p.returns_file) {
        *why = p.returns_file[0] == '\0' ? std::string("the plan names no returns file")
                                         : "the returns file " + std::string(p.returns_file) + " has not been read";
        return false;
    }
    if (p.returns_real && table.cpi < 0) {
        *why = "real returns need a cpi column in the returns file";
        return false;
    }
    t.years = uint32_t(table.years);
    t.first_year = table.first_year;
    for (int phase = 0; phase < 3; ++phase) {
        std::vector<MixPart> parts;
        if (!mix_of_phase(p, phase, table, &parts, why)) return false;
        std::vector<int> column;
        for (const MixPart& part : parts) column.push_back(returns_column(table, part.name));
        t.rate[phase].resize(t.years);
        for (uint32_t i = 0; i < t.years; ++i) {
            double m = 0;
            for (size_t k = 0; k < parts.size(); ++k)
                m = m + (parts[k].weight * table.values[size_t(column[k])][i]) / 100;
            // With weights 60 and 40 on values 10 and 5, m is 8; a cpi of 3 then gives 108 / 103 *
            // 100 - 100, about 4.85 rather than 5.
            if (p.returns_real) {
                const double cpi = table.values[size_t(table.cpi)][i];
                m = ((100 + m) / (100 + cpi)) * 100 - 100;
            }
            t.rate[phase][i] = float(m);
        }
    }
    *out = std::move(t);
    return true;
}

uint32_t rates_trials(const SimParams& p, const RateTable& t) {
    if (t.model != RETURN_HISTORY) return p.num_sims;
    // Widened before the + 1, so ages 0 to 4294967295 do not wrap to 0 years.
    const uint64_t years = p.start_age <= p.end_age ? uint64_t(p.end_age) - p.start_age + 1 : 0;
    return history_periods(t.years, years);
}

uint64_t rates_draws(const SimParams& p, const RateTable& t) {
    const uint64_t years = p.start_age <= p.end_age ? uint64_t(p.end_age) - p.start_age + 1 : 0;
    switch (t.model) {
        case RETURN_BOOTSTRAP:
            // A last, partial block still takes a draw: 30 years in blocks of 7 give 36 / 7 = 5.
            return (years + t.block - 1) / t.block;
        case RETURN_HISTORY:
            return 0;
        default:
            return years;
    }
}

bool rates_prepare(const char* prefix) {
    std::string why;
    if (rates_build(params, plan_returns, plan_returns_for, &run_rates, &why)) return true;
    crt_error((prefix + why).c_str());
    return false;
}
