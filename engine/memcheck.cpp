// memcheck.cpp: the memory the system can give, and the check that refuses
// work which cannot fit before it allocates.
#include "memcheck.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "Simulation.h"
#include "crt.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/sysinfo.h>
#endif
#endif

namespace {

uint64_t injected = 0;  // tests only: 0 asks the system

// The working memory of a run's figures of every year, whatever its size.
constexpr uint64_t YEARS_WORKING_BYTES = uint64_t(48) << 20;

#if !defined(_WIN32)
// Room left under a resource limit, given what the process uses of it now;
// UINT64_MAX when there is no limit.
uint64_t room_under(int resource, uint64_t used) {
    struct rlimit lim;
    if (getrlimit(resource, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
    const uint64_t cap = uint64_t(lim.rlim_cur);
    return cap > used ? cap - used : 0;
}
#endif

#if defined(__linux__)
// "MemAvailable" of /proc/meminfo in bytes: free memory and the caches the
// system can drop; 0 when it cannot be read.
uint64_t mem_available_line() {
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return 0;
    char line[256];
    unsigned long long kb = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1;
    std::fclose(f);
    return found ? uint64_t(kb) * 1024 : 0;
}

// The process's address space and data segment now, in bytes.
void process_sizes(uint64_t* address_space, uint64_t* data) {
    *address_space = *data = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return;
    unsigned long long size = 0, resident = 0, shared = 0, text = 0, lib = 0, dat = 0;
    if (std::fscanf(f, "%llu %llu %llu %llu %llu %llu", &size, &resident, &shared, &text, &lib, &dat) == 6) {
        const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
        *address_space = size * page;
        *data = dat * page;
    }
    std::fclose(f);
}
#endif

// "1,000,000,000"
std::string count_text(uint64_t n) {
    std::string digits = std::to_string(n);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), ",");
    return digits;
}

// "16.0 GB", "150.3 MB" below a GB, "32.0 kB" below a MB (powers of 1000).
std::string size_text(uint64_t bytes) {
    char text[64];
    if (bytes >= 1000000000ull)
        std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / 1e9);
    else if (bytes >= 1000000ull)
        std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    else
        std::snprintf(text, sizeof text, "%.1f kB", double(bytes) / 1e3);
    return text;
}

}  // namespace

uint64_t memory_available() {
    if (injected != 0) return injected;
#if defined(_WIN32)
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return UINT64_MAX;
    return std::min<uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
#elif defined(__linux__)
    uint64_t physical = mem_available_line();
    if (physical == 0) {
        struct sysinfo info;
        if (sysinfo(&info) == 0)
            physical = (uint64_t(info.freeram) + uint64_t(info.bufferram)) * uint64_t(info.mem_unit);
        else
            physical = UINT64_MAX;
    }
    uint64_t address_space = 0, data = 0;
    process_sizes(&address_space, &data);
    return std::min({physical, room_under(RLIMIT_AS, address_space), room_under(RLIMIT_DATA, data)});
#else
    return room_under(RLIMIT_AS, 0);
#endif
}

uint64_t run_memory_need(uint32_t trials, bool with_years) {
    return uint64_t(trials) * sizeof(SimResult) + (with_years ? YEARS_WORKING_BYTES : 0);
}

uint64_t batch_memory_need(uint32_t trials) { return 2 * uint64_t(trials) * sizeof(SimResult); }

int check_memory(uint32_t trials, uint64_t need) {
    const uint64_t available = memory_available();
    if (need <= available) return 0;
    const std::string text = "Simulation error: " + count_text(trials) +
                             (trials == 1 ? " trial needs" : " trials need") + " about " + size_text(need) +
                             "; about " + size_text(available) + " is available";
    crt_error(text.c_str());
    return 1;
}

void sims_set_available_memory(uint64_t bytes) { injected = bytes; }
