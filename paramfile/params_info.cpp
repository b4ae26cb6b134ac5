// params_info.cpp: the source information block that opens every summary
// report: a banner, then every input of the run and every batch setting.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "params.h"
#include "params_flows.h"
#include "returns_plan.h"
#include "util.h"

namespace {

// Ends in a single newline, for rules between groups of one block. Where a block closes, the same
// row is written out with two newlines to leave an empty line, so a change of width has to be made
// in those literals too.
const char* const RULE = "================================\n";

// Texts are printed up to their buffer's size even if a NUL went missing: an
// expense name holds at most 19 characters.
constexpr int NAME_MAX_LEN = int(sizeof params.cat1_expense_name - 1);

// Both words read back as the same switch if copied into a plan, since INI_OptBool looks only at
// the first letter.
const char* flag_word(bool on) { return on ? "TRUE" : "FALSE"; }

// "<label> <amount>\n", the amount as the program shows money everywhere.
void amount_line(FILE* stream, const char* label, float amount) {
    // Sixteen bytes just hold the widest 32-bit amount written like -$2,147,483,648: 15 characters
    // and the NUL.
    char text[16];
    amount_text(text, amount);
    std::fprintf(stream, "%s %s\n", label, text);
}

}  // namespace

// Takes its values from the globals `params` and `BatchDat` and looks at no error flag, so a value
// in error appears as whatever the record holds. The records must therefore be filled before the
// call.
void write_params(FILE* stream) {
    std::fputs("The Integral Kestrovanda simulator!\n", stream);
    std::fputs("The simulator that integrates spending with rate of return.\n\n", stream);
    std::fputs("Source information:\n", stream);
    std::fputs(RULE, stream);
    // Labels are filled with dots to 24 characters, so that the values line up; the longest,
    // cat1_expense_amount_min, has 23 and leaves room for one dot. A new label needs the same
    // width.
    amount_line(stream, "start_amount............", params.start_amount);
    std::fprintf(stream, "start_year.............. %u\n", params.start_year);
    std::fprintf(stream, "start_age............... %u\n", params.start_age);
    std::fprintf(stream, "end_age................. %u\n", params.end_age);
    std::fputs(RULE, stream);
    // The width of 6 pads short rates: 7.5 prints as " 7.500%". The %2.3f of the inflation lines
    // never pads, because three decimals already take more than two characters: 3 prints as
    // "3.000%".
    std::fprintf(stream, "mkt_return_avg1......... %6.3f%%\n", params.mkt_return_avg1);
    std::fprintf(stream, "mkt_return_range1....... %6.3f%%\n", params.mkt_return_range1);
    std::fprintf(stream, "age_ror_phase2.......... %u\n", params.age_ror_phase2);
    std::fprintf(stream, "mkt_return_avg2......... %6.3f%%\n", params.mkt_return_avg2);
    std::fprintf(stream, "mkt_return_range2....... %6.3f%%\n", params.mkt_return_range2);
    std::fprintf(stream, "age_ror_phase3.......... %u\n", params.age_ror_phase3);
    std::fprintf(stream, "mkt_return_avg3......... %6.3f%%\n", params.mkt_return_avg3);
    std::fprintf(stream, "mkt_return_range3....... %6.3f%%\n", params.mkt_return_range3);
    std::fputs(RULE, stream);
    std::fprintf(stream, "cat1_expense_name....... %.*s\n", NAME_MAX_LEN, params.cat1_expense_name);
    amount_line(stream, "cat1_expense_amount_min.", params.cat1_expense_amount_min);
    amount_line(stream, "cat1_expense_amount_max.", params.cat1_expense_amount_max);
    std::fprintf(stream, "cat1_expense_inflation.. %2.3f%%\n", params.cat1_expense_inflation);
    std::fputs(RULE, stream);
    // The limit comes from the cat1 field, so it is right here only while the three name fields
    // have the same size.
    std::fprintf(stream, "cat2_expense_name....... %.*s\n", NAME_MAX_LEN, params.cat2_expense_name);
    amount_line(stream, "cat2_expense_amount_min.", params.cat2_expense_amount_min);
    amount_line(stream, "cat2_expense_amount_max.", params.cat2_expense_amount_max);
    std::fprintf(stream, "cat2_expense_inflation.. %2.3f%%\n", params.cat2_expense_inflation);
    std::fputs(RULE, stream);
    std::fprintf(stream, "cat3_expense_name....... %.*s\n", NAME_MAX_LEN, params.cat3_expense_name);
    amount_line(stream, "cat3_expense_amount_min.", params.cat3_expense_amount_min);
    amount_line(stream, "cat3_expense_amount_max.", params.cat3_expense_amount_max);
    std::fprintf(stream, "cat3_expense_inflation.. %2.3f%%\n", params.cat3_expense_inflation);
    std::fputs(RULE, stream);
    std::fprintf(stream, "soc_sec_age_start....... %2u\n", params.soc_sec_age_start);
    amount_line(stream, "soc_sec_amt.............", params.soc_sec_amt);
    std::fprintf(stream, "soc_sec_inflation....... %2.3f%%\n", params.soc_sec_inflation);
    std::fprintf(stream, "soc_sec_use............. %s\n", flag_word(params.soc_sec_use));
    std::fputs(RULE, stream);
    std::fprintf(stream, "num_sims................ %u\n", params.num_sims);
    std::fprintf(stream, "logs.................... %s\n", flag_word(params.logs));
    std::fprintf(stream, "detail_summary.......... %s\n", flag_word(params.detail_summary));
    std::fprintf(stream, "histogram............... %s\n", flag_word(params.histogram));
    std::fprintf(stream, "debug................... %s\n", flag_word(params.debug));
    std::fputs(RULE, stream);
    // Each path is limited by its own field's size; the cast is there because the precision given
    // for `*` must be an int.
    std::fprintf(stream, "Summary file............ %.*s\n", int(sizeof params.SummaryFile - 1), params.SummaryFile);
    std::fprintf(stream, "Histogram file.......... %.*s\n", int(sizeof params.HistogramFile - 1), params.HistogramFile);
    std::fputs("================================\n\n", stream);
    amount_line(stream, "Batch year 0 Stash......", BatchDat.Batch_Stash0);
    amount_line(stream, "Batch year 1 Stash......", BatchDat.Batch_Stash1);
    amount_line(stream, "Batch year 2 Stash......", BatchDat.Batch_Stash2);
    amount_line(stream, "Batch year 3 Stash......", BatchDat.Batch_Stash3);
    amount_line(stream, "Batch year 4 Stash......", BatchDat.Batch_Stash4);
    std::fprintf(stream, "Batch Alternate CPI..... %2.3f%%\n", BatchDat.AltCPI);
    std::fprintf(stream, "Batch Alt CPI Cat 1..... %s\n", flag_word(BatchDat.UseAltCPI1));
    std::fprintf(stream, "Batch Alt CPI Cat 2..... %s\n", flag_word(BatchDat.UseAltCPI2));
    std::fprintf(stream, "Batch Alt CPI Cat 3..... %s\n", flag_word(BatchDat.UseAltCPI3));
    std::fprintf(stream, "Batch SSI On/Off........ %s\n", flag_word(BatchDat.BothSSIs));
    std::fputs("================================\n\n", stream);
    // Both calls may write nothing. Each block brings its own closing rule and empty line, so
    // leaving one out does not disturb the layout.
    write_returns_info(stream);
    write_flows_info(stream);
}

void write_returns_info(FILE* stream) {
    const SimParams& p = params;
    if (p.return_model == RETURN_UNIFORM) return;
    // The table counts only if it has at least one year and was read for the file the plan names
    // now; otherwise the years of another file could be shown beside this name.
    const bool loaded = plan_returns.years > 0 && plan_returns_for == p.returns_file;
    std::fprintf(stream, "Returns model........... %s\n", return_model_name(p.return_model));
    // The last year is inclusive: a table of 50 years from 1950 shows as 1950-1999.
    if (loaded)
        std::fprintf(stream, "Returns file............ %.*s (%d-%d)\n", int(sizeof p.returns_file - 1), p.returns_file,
                     plan_returns.first_year, plan_returns.first_year + plan_returns.years - 1);
    else
        std::fprintf(stream, "Returns file............ %.*s (not read)\n", int(sizeof p.returns_file - 1),
                     p.returns_file);
    for (int phase = 0; phase < 3; ++phase) {
        std::vector<MixPart> parts;
        std::string why, text;
        // Without a loaded table the mix is not looked up at all. A failed lookup ends in the same
        // "(not known)"; its reason in `why` is not printed.
        if (loaded && mix_of_phase(p, phase, plan_returns, &parts, &why)) {
            for (const MixPart& part : parts) {
                char weight[64];
                // %g drops trailing zeros, so parts of 60 and 40 read like "stocks 60%, bonds 40%"
                // and 33.5 stays 33.5.
                std::snprintf(weight, sizeof weight, "%g", part.weight);
                text += (text.empty() ? "" : ", ") + part.name + " " + weight + "%";
            }
        } else {
            text = "(not known)";
        }
        std::fprintf(stream, "Returns mix phase %d..... %s\n", phase + 1, text.c_str());
    }
    if (p.return_model == RETURN_BOOTSTRAP)
        std::fprintf(stream, "Returns block........... %u years\n", p.returns_block);
    std::fprintf(stream, "Returns................. %s\n",
                 p.returns_real ? "real (after the year's inflation)" : "nominal");
    if (p.return_model == RETURN_HISTORY) {
        // Both ages count, so 65 to 95 is 31 years. A start above the end gives 0, where the
        // unsigned subtraction would wrap; 64 bits keep the + 1 from overflowing.
        const uint64_t years = p.start_age <= p.end_age ? uint64_t(p.end_age) - p.start_age + 1 : 0;
        std::fprintf(stream, "Historical periods...... %u\n",
                     loaded ? history_periods(uint64_t(plan_returns.years), years) : 0u);
    }
    std::fputs("================================\n\n", stream);
}
