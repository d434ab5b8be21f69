// The main-thread stall probe: which gaps between its timer's timeouts are stalls, the line each
// is written as, that nothing runs without VORMELO_STALL_LOG, and a stalled event loop logged.
#include "app/MainThreadStallProbe.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace vormelo {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Feeds made-up times to the detector, so no case depends on real waiting. A stall carries the
// tick that ended it and the whole gap, not the part above the threshold: a gap of 8001 µs against
// 8 ms is reported as 8001 µs.
TEST(StallGapDetectorTest, OnlyAGapOverTheThresholdSinceTheTickBeforeIsAStall) {
    const steady_clock::time_point start{1000s};
    struct Case {
        const char* name;
        std::vector<microseconds> ticks;                            // after `start`
        std::vector<std::pair<microseconds, microseconds>> stalls;  // end, length
    };
    // In the last case the gaps are 2, 12, 2, 24 and 2 ms. Only 12 and 24 exceed 8 ms, so the
    // stalls end at 14 ms and 40 ms.
    const Case cases[] = {
        {"the first tick has nothing to measure from", {50ms}, {}},
        {"ticks on time", {0us, 2ms, 4ms, 6ms, 8ms}, {}},
        {"a gap of exactly the threshold", {0us, 8ms}, {}},
        {"a gap just over it", {0us, 8001us}, {{8001us, 8001us}}},
        {"each gap measured from the tick before it",
         {0us, 2ms, 14ms, 16ms, 40ms, 42ms},
         {{14ms, 12ms}, {40ms, 24ms}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh detector for each case, because it remembers its last tick and would measure the
        // next case from it.
        StallGapDetector detector(8ms);
        std::vector<MainThreadStall> found;
        for (const auto tick : c.ticks) {
            if (const auto stall = detector.tick(start + tick))
                found.push_back(*stall);
        }
        std::vector<MainThreadStall> expected;
        for (const auto& [end, length] : c.stalls)
            expected.push_back({start + end, length});
        EXPECT_EQ(found, expected);
    }
}

// Rounding can carry into the whole part: 9960 µs is 9.96 ms and is written as 10.0. The end in
// the last row, 86400000000, does not fit in 32 bits.
TEST(StallLogLineTest, TheEndInMicrosecondsAndTheLengthInMillisecondsWithOneDecimal) {
    const struct {
        microseconds end;
        microseconds length;
        const char* line;
    } cases[] = {
        {123456789us, 12345us, "123456789 12.3\n"},
        {123456789us, 12350us, "123456789 12.4\n"},  // half a tenth rounds up
        {5us, 8001us, "5 8.0\n"},
        {5us, 9960us, "5 10.0\n"},
        {86400000000us, 1234567us, "86400000000 1234.6\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stallLogLine({steady_clock::time_point(c.end), c.length}), c.line);
}

class MainThreadStallProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the string must be writable and folder is
        // set only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "vormelo-stall-XXXXXX");
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        previous = std::filesystem::current_path();
        // A relative or empty name would land here.
        std::filesystem::current_path(folder);
    }
    void TearDown() override {
        ::unsetenv(MainThreadStallProbe::variable);
        // Leave the folder before deleting it, so that later tests do not run in a directory that
        // is gone.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::filesystem::path previous;
};

// An unset variable and an empty one both mean no probe. The fixture has made the folder the
// current directory, so a file opened under a relative name would show up in the last check.
TEST_F(MainThreadStallProbeTest, WithoutTheVariableNothingRunsAndNoFileIsMade) {
    ::unsetenv(MainThreadStallProbe::variable);
    EXPECT_EQ(MainThreadStallProbe::fromEnvironment(), nullptr);
    ::setenv(MainThreadStallProbe::variable, "", 1);
    EXPECT_EQ(MainThreadStallProbe::fromEnvironment(), nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(MainThreadStallProbeTest, AStalledEventLoopIsAppendedToTheFile) {
    const auto log = folder / "stalls.log";
    // The temporary stream closes at the end of this statement, so the line is on disk before the
    // probe starts.
    std::ofstream(log) << "earlier\n";
    ::setenv(MainThreadStallProbe::variable, log.c_str(), 1);
    const auto probe = MainThreadStallProbe::fromEnvironment();
    ASSERT_NE(probe, nullptr);
    QDeadlineTimer started(30s);
    // A gap needs an earlier tick to be measured from, so the timer must have run before the loop
    // is blocked. The deadline keeps a dead timer from hanging the test.
    while (probe->ticks() < 2 && !started.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_GE(probe->ticks(), 2) << "the probe's timer never ran";

    // The stall: the main thread does not return to its event loop for 30 ms.
    const auto before = steady_clock::now();
    std::this_thread::sleep_for(30ms);

    const std::regex form(R"((\d+) (\d+)\.(\d))");
    std::vector<std::string> lines;
    bool logged = false;
    QDeadlineTimer deadline(30s);
    // The stall can be logged only once events are processed again, so each round runs the loop
    // and then reads the whole file afresh.
    while (!logged && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        std::ifstream in(log);
        lines.clear();
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        for (const auto& line : lines) {
            std::smatch parts;
            // The "earlier" line does not have this form and is passed over here.
            if (!std::regex_match(line, parts, form))
                continue;
            const microseconds end{std::stoll(parts[1])};
            const double length = std::stod(parts[2].str() + "." + parts[3].str());
            // The sleep begins after `before`, so the tick that ends it comes at least 30 ms
            // later. A slow moment before the sleep ends too early to be taken for it. Both times
            // count from the steady clock's epoch, which makes them comparable.
            logged |= end >= duration_cast<microseconds>((before + 30ms).time_since_epoch()) &&
                      length >= 30.0;
        }
    }
    // Taken after the last read of the file, so no logged end may be later than this.
    const auto after = duration_cast<microseconds>(steady_clock::now().time_since_epoch());
    ASSERT_TRUE(logged) << "no stall of 30 ms or more was logged";
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "earlier") << "the log is appended to";
    // Starts at 1 to skip the line written beforehand. A busy machine may add other stalls, so
    // every further line is checked for form, end and length, not just the forced one.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(lines[i], parts, form)) << lines[i];
        EXPECT_LE(microseconds(std::stoll(parts[1])), after) << lines[i];
        EXPECT_GT(std::stod(parts[2].str() + "." + parts[3].str()), 8.0) << lines[i];
    }
}

}  // namespace
}  // namespace vormelo
