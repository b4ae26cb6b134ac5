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

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#endif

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

// A history plan plays the periods of its file whatever num_sims says: a huge
// num_sims asks for nothing, and neither its run nor its batch is refused.
TEST_F(MemoryCheck, HistoryIgnoresNumSims) {
    reset_plan();
    ASSERT_EQ(read_params((std::string(KV_TEST_DATA) + "/../../examples/history-65.ini").c_str(), 1), 0);
    params.num_sims = 4000000000u;
    sims_set_available_memory(1000000);
    crt_clear_error();
    EXPECT_EQ(run_sims(), 0) << crt_last_error();
    EXPECT_EQ(run_batch(), 0) << crt_last_error();
    sims_set_available_memory(0);
    EXPECT_LE(num_results, 1000u);
    sims_done();
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
namespace {

// Field k (0 the address space, 5 the data segment) of /proc/self/statm, in bytes.
uint64_t statm_bytes(int k) {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long long v[6] = {};
    const int n = std::fscanf(f, "%llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    std::fclose(f);
    return n == 6 ? v[k] * uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace

// Under a known limit of the address space (or of the data segment) 64 MB
// above what the process uses of it now, the figure is the room left under
// that limit: the limit less the process's own size, taken as the call
// made it (between the sizes just before and just after it).
TEST_F(MemoryCheck, RoomUnderAKnownLimit) {
    struct Case {
        const char* why;
        int resource;
        int statm_field;
    };
    const Case cases[] = {{"address space", RLIMIT_AS, 0}, {"data segment", RLIMIT_DATA, 5}};
    sims_set_available_memory(0);
    if (memory_available() < (uint64_t(256) << 20)) GTEST_SKIP() << "too little free memory for a limit to decide";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        struct rlimit old;
        ASSERT_EQ(getrlimit(c.resource, &old), 0);
        const uint64_t before = statm_bytes(c.statm_field);
        ASSERT_GT(before, 0u);
        const uint64_t cap = before + (uint64_t(64) << 20);
        if (old.rlim_max != RLIM_INFINITY && uint64_t(old.rlim_max) < cap) GTEST_SKIP() << "a lower hard limit";
        struct rlimit lim = old;
        lim.rlim_cur = rlim_t(cap);
        ASSERT_EQ(setrlimit(c.resource, &lim), 0);
        const uint64_t available = memory_available();
        const uint64_t after = statm_bytes(c.statm_field);
        ASSERT_EQ(setrlimit(c.resource, &old), 0);
        // Far less than any machine's free memory: the limit decides.
        EXPECT_LE(available, cap - before);
        EXPECT_GE(available, cap - after);
    }
}
#endif
