/*
 * Checks processStartDate against real processes: it must place this process and a forked child in
 * the right order and not in the future, and give nothing for a process id that is not there.
 */
#include "access/x11/X11ProcessInfo.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

namespace vormelo::x11 {
namespace {

double unixNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST(ProcessStartDateTest, AChildStartsAfterThisProcessAndNoLaterThanNow) {
    const auto own = processStartDate(::getpid());
    ASSERT_TRUE(own);
    // The second of slack allows for a start time that is counted from a boot time in whole
    // seconds.
    EXPECT_LE(own->unixSeconds(), unixNow() + 1);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    const auto started = processStartDate(child);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Checked only after the child is killed and reaped, so a failure does not leave it paused for
    // good.
    ASSERT_TRUE(started);
    // Clock ticks (1/100 s) since boot: the same tick at the coarsest.
    EXPECT_GE(started->unixSeconds(), own->unixSeconds());
    EXPECT_LE(started->unixSeconds(), unixNow() + 1);
}

TEST(ProcessStartDateTest, NoDateForAProcessThatDoesNotExist) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);  // reaped: its /proc entry is gone
    EXPECT_FALSE(processStartDate(child));
    for (const pid_t pid : {0, -1})
        EXPECT_FALSE(processStartDate(pid)) << pid;
}

}  // namespace
}  // namespace vormelo::x11
