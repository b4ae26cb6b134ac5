// cli_memory_test.cpp: kestrovanda-cli refuses a run or a batch whose results
// cannot fit in the memory it may use, before it starts: exit status 4, the
// figures in the message, no report written.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "cli_support.h"

#ifndef _WIN32
namespace {

class CliMemory : public CliTest {};

}  // namespace

// Under an address-space limit of 1 GiB (ulimit -v: 1.07 GB, less what the
// program already maps), 10^8 trials (1.6 GB of
// results, twice that for a batch) cannot fit: refused with both figures.
TEST_F(CliMemory, RefusedUnderAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves far more address space than any limit would let it";
#endif
    const fs::path plan = put_cli_plan("plan.ini", plan_text(small_plan({{"num_sims", "100000000"}})));
    struct Case {
        const char* command;
        const char* need;
        const char* fixed;
    };
    const Case cases[] = {{"run", "1\\.6 GB", "Simulation Errors!"},
                          {"batch", "3\\.2 GB", "Batch Run Simulation Errors!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const CliResult r = cli({c.command, native(plan), "--save"}, "ulimit -v 1048576; ");
        EXPECT_EQ(r.status, 4) << r.err;
        const std::regex message(std::string("Simulation error: 100,000,000 trials need about ") + c.need +
                                 "; about (0\\.[0-9]|1\\.[01]) GB is available\n");
        EXPECT_TRUE(std::regex_search(r.err, message)) << r.err;
        EXPECT_NE(r.err.find(c.fixed), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(plans() / "Summary.txt"));
        EXPECT_FALSE(fs::exists(dir_ / "Batch.txt"));
    }
}
#endif
