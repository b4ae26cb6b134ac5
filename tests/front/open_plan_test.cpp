// open_plan_test.cpp: Open's reading of a plan over the defaults, and what it
// tells afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "labels.h"
#include "messages.h"
#include "params.h"
#include "state.h"

namespace {

// Writes small plan files to the temporary directory, reads them with read_plan_over_defaults, and
// checks the return code and what became of the globals params and Perror. The second test checks
// the text that opened_plan_text builds from the flags in Perror and a list of warnings. Both
// tests work on the same globals, so each begins with init_params, plan_forget_lines and a cleared
// Perror.
std::string write_plan(const char* name, const std::string& text) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before anyone reads it.
    std::ofstream(path) << text;
    return path;
}

TEST(OpenPlan, ReadOverTheDefaultsAndAFailureChangesNothing) {
    init_params();
    plan_forget_lines();
    std::memset(Perror, 0, sizeof Perror);
    params.start_age = 70;  // the open plan's, which the file below lacks
    params.start_amount = 123;
    // The misspelt second key does not fail the read, which still returns 0.
    const std::string good = write_plan("kv-open-good.ini", "[Zelvaron]\nstart_amount = 500000\nstart_amout = 1\n");
    EXPECT_EQ(read_plan_over_defaults(good.c_str()), 0);
    EXPECT_EQ(params.start_amount, 500000.0f);
    SimParams defaults;
    {
        // init_params writes into the global params, so the plan just read is set aside while the
        // defaults are copied out.
        const SimParams now = params;
        init_params();
        defaults = params;
        params = now;
    }
    EXPECT_EQ(params.start_age, defaults.start_age);  // not the open plan's 70

    // A malformed file and a missing one leave the plan and its flags.
    params.start_age = 71;
    Perror[0] = Perror[3] = 1;
    const SimParams before = params;
    const std::string bad = write_plan("kv-open-bad.ini", "[Zelvaron]\nno equals sign here\n");
    EXPECT_EQ(read_plan_over_defaults(bad.c_str()), 2);
    EXPECT_EQ(read_plan_over_defaults((good + ".missing").c_str()), 1);
    EXPECT_TRUE(same_plan(before, BatchDat, params, BatchDat));
    EXPECT_EQ(Perror[3], 1);
    std::remove(good.c_str());
    std::remove(bad.c_str());
}

TEST(OpenPlan, WhatItTells) {
    init_params();
    plan_forget_lines();
    std::memset(Perror, 0, sizeof Perror);
    EXPECT_EQ(opened_plan_text({}), "");
    EXPECT_EQ(opened_plan_text({"plan.ini, line 3: unknown key 'x'"}), "Warning: plan.ini, line 3: unknown key 'x'");
    Perror[0] = Perror[1] = 1;
    const std::string told = opened_plan_text({"a", "b"});
    // rfind from position 0 can match only at the start, so this asks that the errors come before
    // the warnings. error_details is called while the flags are still set.
    EXPECT_EQ(told.rfind(std::string(MSG_FILE_ERRORS) + "\n\n" + joined(error_details(), "\n"), 0), 0u) << told;
    const std::string tail = "\n\nWarning: a\nWarning: b";
    // The sizes are unsigned: a shorter text would wrap the subtraction below and make substr
    // throw.
    ASSERT_GT(told.size(), tail.size());
    EXPECT_EQ(told.substr(told.size() - tail.size()), tail);
    std::memset(Perror, 0, sizeof Perror);
}

}  // namespace
