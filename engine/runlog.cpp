// runlog.cpp: the run log "Debug.txt": its heading, and one line for every
// simulated year with each mode's figures.
#include <cstdio>

#include "Simulation.h"
#include "modes.h"
#include "params_flows.h"
#include "sim_internal.h"

// Writes the run log as a fixed-width table: a heading once, then a row for each call with a
// year's state and the figures of three modes side by side. Both functions write to flog, which
// must already be open, and both ask plan_has_flows(params) whether to add the last column, so the
// plan must not change between them. A width changed in one must be changed in the other.
void write_log_header() {
    std::fprintf(flog, "%17s", "");
    for (int m = 0; m < 3; ++m)
        std::fprintf(flog, "========================SPENDING MODE %d=======================%s", m, m < 2 ? " " : "\n");
    std::fprintf(flog, "%17s", "");
    for (int m = 0; m < 3; ++m)
        std::fprintf(flog, "==============================================================%s", m < 2 ? " " : "\n");
    std::fprintf(flog, "year  age   rorp ");
    // %8.8s pads a short category name and cuts a long one, so each mode's block stays 7 * 9 = 63
    // characters wide.
    for (int m = 0; m < 3; ++m)
        std::fprintf(flog, "   start     rord    cache %8.8s %8.8s %8.8s    final ", params.cat1_expense_name,
                     params.cat2_expense_name, params.cat3_expense_name);
    // A plan with cash flows shows the year's net flow last.
    const bool flows = plan_has_flows(params);
    std::fprintf(flog, flows ? " SoC_Sec Net_Flow\n" : " SoC_Sec\n");
    std::fprintf(flog, "==== ==== ====== ");
    for (int m = 0; m < 3; ++m) std::fprintf(flog, "======== ======== ======== ======== ======== ======== ======== ");
    std::fprintf(flog, flows ? "======== ========\n" : "========\n");
}

void write_log_year(const YearState* s, const ModeState mode[3]) {
    // These three fields take 5 + 5 + 7 = 17 characters, the blank margin the heading leaves
    // before mode 0.
    std::fprintf(flog, "%4d %4d %6.2f ", int(s->year), int(s->age), double(s->rorp));
    for (int m = 0; m < 3; ++m) {
        const ModeState& ms = mode[m];
        std::fprintf(flog, "%8.0f %8.0f %8.0f %8.0f %8.0f %8.0f %8.0f ", double(ms.start), double(ms.rord),
                     double(ms.cache), double(ms.spend[0]), double(ms.spend[1]), double(ms.spend[2]), double(ms.final));
    }
    if (plan_has_flows(params))
        std::fprintf(flog, "%8.0f %8.0f \n", double(s->soc_sec), double(s->net_flow));
    else
        std::fprintf(flog, "%8.0f \n", double(s->soc_sec));
}
