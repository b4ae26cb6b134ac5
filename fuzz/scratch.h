// scratch.h: a fuzz target's private scratch folder: two files, the input as
// written and what the target writes out, in memory-backed space when the
// system has it (every input is written and read back as files), removed
// when the process ends.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace scratch {

inline std::string dir, in_path, out_path;

inline void remove_all() {
    std::remove(in_path.c_str());
    std::remove(out_path.c_str());
    rmdir(dir.c_str());
}

// Makes the folder (named after `target`) and sets the two files' paths, with
// the extension `ext` (".ini", ".csv"); stops the process when it cannot.
inline void make(const std::string& target, const char* ext) {
    std::string templ = (access("/dev/shm", W_OK) == 0 ? "/dev/shm/kv-" : "/tmp/kv-") + target + "-XXXXXX";
    if (!mkdtemp(templ.data())) {
        std::perror((target + ": mkdtemp").c_str());
        std::exit(1);
    }
    dir = templ;
    in_path = dir + "/in" + ext;
    out_path = dir + "/out" + ext;
    std::atexit(remove_all);
}

}  // namespace scratch
