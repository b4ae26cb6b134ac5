// engine_memory_test.cpp: work whose results cannot fit in the memory the
// system can give is refused before it allocates, with both figures named.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Simulation.h"
#include "engine_test_support.h"
#include "memcheck.h"
#include "test_support.h"
#include "yearly.h"

using MemoryCheck = TempDirTest;

// With one GB on offer (injected), each kind of work asks for its own need:
// 16 bytes of results per trial, twice that for a batch (two cells' blocks),
// 48 MiB more for the figures of every year. Over it: refused with the
// figures, every record, the generator and Batch.txt as before. At or under
// it: the work is not refused on that account.
TEST_F(MemoryCheck, RefusedBeforeAllocatingWithBothFigures) {
    struct Case {
        const char* why;
        const char* work;  // "run", "years", "batch"
        uint32_t trials;
        uint64_t available;
        const char* message;  // null: not refused
    };
    const Case cases[] = {
        {"a run of 10^8 trials", "run", 100000000, 1000000000,
         "Simulation error: 100,000,000 trials need about 1.6 GB; about 1.0 GB is available"},
        {"a run with the figures of every year", "years", 100000000, 1000000000,
         "Simulation error: 100,000,000 trials need about 1.7 GB; about 1.0 GB is available"},
        {"a batch keeps two cells' results", "batch", 40000000, 1000000000,
         "Simulation error: 40,000,000 trials need about 1.3 GB; about 1.0 GB is available"},
        {"below a GB the figures are in MB", "run", 100000, 1000000,
         "Simulation error: 100,000 trials need about 1.6 MB; about 1.0 MB is available"},
        {"a run that fits exactly", "run", 1000, 16000, nullptr},
        {"a batch that fits exactly", "batch", 1000, 32000, nullptr},
        {"a batch one byte short", "batch", 1000, 31999,
         "Simulation error: 1,000 trials need about 32.0 kB; about 32.0 kB is available"},
        {"below a MB the figures are in kB", "run", 1000, 12345,
         "Simulation error: 1,000 trials need about 16.0 kB; about 12.3 kB is available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::filesystem::remove_all("Batch.txt");
        reset_plan();
        params.num_sims = 30;
        crt_rand_reset();
        ASSERT_EQ(run_sims(), 0);
        params.num_sims = c.trials;
        const EngineState before = engine_state();

        sims_set_available_memory(c.available);
        crt_clear_error();
        std::vector<YearFigures> years;
        const std::string work = c.work;
        const int rc = work == "run" ? run_sims() : work == "years" ? run_sims_years(&years) : run_batch();
        sims_set_available_memory(0);
        if (c.message) {
            EXPECT_EQ(rc, 1);
            EXPECT_STREQ(crt_last_error(), c.message);
            expect_state_is(before);
            EXPECT_TRUE(years.empty());
            EXPECT_FALSE(std::filesystem::exists("Batch.txt"));
        } else {
            EXPECT_EQ(rc, 0) << crt_last_error();
        }
    }
    sims_done();
}

// The system's own figure is a real amount, and a run far beyond this
// machine's memory is refused without the system being asked for it.
TEST_F(MemoryCheck, SystemFigureRefusesTheImpossible) {
    const uint64_t available = memory_available();
    EXPECT_GT(available, uint64_t(16) << 20);
    reset_plan();
    params.num_sims = 4000000000u;  // 64 GB of results
    if (available >= run_memory_need(params.num_sims, false)) GTEST_SKIP() << "this machine has 64 GB to spare";
    crt_clear_error();
    EXPECT_EQ(run_sims(), 1);
    EXPECT_EQ(
        std::string(crt_last_error()).rfind("Simulation error: 4,000,000,000 trials need about 64.0 GB; about ", 0), 0u)
        << crt_last_error();
}
