// flows.cpp: the net flow of every year of a plan, worked out once per run.
#include "flows.h"

#include <algorithm>
#include <cstring>

namespace {

// Only zero is unused: a negative amount still counts towards the span and the net.
bool used(const CashFlow& f) { return f.amount != 0; }

// What the table of the last call was worked out from.
struct TableKey {
    // Fields are all four bytes wide, leaving no padding between them, which the memcmp in
    // flows_table relies on; a field of another size could break that.
    uint32_t start_age = 0, end_age = 0;
    float amount[NFLOWS] = {}, growth[NFLOWS] = {};
    uint32_t from_age[NFLOWS] = {}, to_age[NFLOWS] = {};
};

TableKey key_of(const SimParams& p) {
    TableKey k;
    k.start_age = p.start_age;
    k.end_age = p.end_age;
    for (int i = 0; i < NFLOWS; ++i) {
        k.amount[i] = p.flow[i].amount;
        k.growth[i] = p.flow[i].growth;
        k.from_age[i] = p.flow[i].from_age;
        k.to_age[i] = p.flow[i].to_age;
    }
    return k;
}

std::vector<float> table;
TableKey table_key;
bool table_known = false;

}  // namespace

uint64_t flows_span(const SimParams& p) {
    if (p.end_age < p.start_age) return 0;
    uint64_t span = 0;
    for (const CashFlow& f : p.flow) {
        if (!used(f)) continue;
        const uint32_t first = std::max(f.from_age, p.start_age), last = std::min(f.to_age, p.end_age);
        // Counted from start_age, not from the flow's first year: a plan starting at 60 with a
        // flow from 65 to 70 gives 70 - 60 + 1 = 11. Widening first keeps the + 1 from wrapping.
        if (first <= last) span = std::max(span, uint64_t(last) - p.start_age + 1);
    }
    return span;
}

void flows_net(const SimParams& p, uint64_t n, std::vector<float>* out) {
    out->assign(size_t(n), 0.0f);
    float value[NFLOWS] = {};
    bool paid[NFLOWS] = {};  // paid in an earlier year already
    for (uint64_t y = 0; y < n; ++y) {
        const uint64_t age = uint64_t(p.start_age) + y;
        double net = 0;
        for (int i = 0; i < NFLOWS; ++i) {
            const CashFlow& f = p.flow[i];
            // A flow of amount 0 stays 0 and adds nothing.
            if (!used(f) || age < f.from_age || age > f.to_age) continue;
            // Growth compounds on the rounded value of the year before: 1000 at 2 percent pays
            // 1000, 1020, then 1040.4.
            value[i] = paid[i] ? float(double(value[i]) * (double(f.growth) / 100.0 + 1.0)) : f.amount;
            paid[i] = true;
            net += value[i];
        }
        (*out)[size_t(y)] = float(net);
    }
}

// The reference is to the one shared table, so a call with different flows or ages changes what
// earlier callers hold.
const std::vector<float>& flows_table(const SimParams& p) {
    const TableKey k = key_of(p);
    if (table_known && std::memcmp(&k, &table_key, sizeof k) == 0) return table;
    // Dropped before the rebuild, so that if flows_net throws, the old key can't vouch for an
    // empty table.
    table_known = false;
    table.clear();
    flows_net(p, flows_span(p), &table);
    table_key = k;
    table_known = true;
    return table;
}
