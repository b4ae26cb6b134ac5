// crt_test.cpp: the runtime stand-ins.
#include "crt.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

// Pins the runtime's number generator and its last-error text, both of them state kept between
// calls, so each test resets or clears that state before relying on it. Putting back a state saved
// mid-sequence must replay the same draws, and a later error replaces the earlier message.
TEST(CrtRand, FirstDrawsMatchTheClassicRuntime) {
    crt_rand_reset();
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int e : expected) EXPECT_EQ(crt_rand(), e);
    crt_rand_reset();
    EXPECT_EQ(crt_rand(), 41);
}

TEST(CrtRand, StateCanBeSavedAndRestored) {
    crt_rand_reset();
    crt_rand();
    uint32_t s = crt_rand_state();
    int a = crt_rand(), b = crt_rand();
    crt_rand_set_state(s);
    EXPECT_EQ(crt_rand(), a);
    EXPECT_EQ(crt_rand(), b);
}

TEST(CrtError, PerrorFormKeepsTheLastMessage) {
    crt_clear_error();
    EXPECT_STREQ(crt_last_error(), "");
    errno = ENOENT;
    crt_perror("Debug file error:");
    EXPECT_EQ(std::string(crt_last_error()), std::string("Debug file error: ") + std::strerror(ENOENT));
    crt_error("a path too long");
    EXPECT_STREQ(crt_last_error(), "a path too long");
}
