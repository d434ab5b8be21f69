#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace vormelo {

// A stretch in which the main thread's event loop did not get round to a due timer.
struct MainThreadStall {
    std::chrono::steady_clock::time_point end;
    std::chrono::microseconds length;
    bool operator==(const MainThreadStall&) const = default;
};

// Pure: fed the times of a repeating timer's timeouts, names every gap between two consecutive
// ones longer than `threshold` (the gap whole, the timer's own interval included).
class StallGapDetector {
public:
    explicit StallGapDetector(std::chrono::microseconds threshold) : threshold_(threshold) {}
    std::optional<MainThreadStall> tick(std::chrono::steady_clock::time_point now);

private:
    std::chrono::microseconds threshold_;
    std::optional<std::chrono::steady_clock::time_point> last_;
};

// "<end in steady_clock microseconds since its epoch> <length in milliseconds, one decimal>\n".
// steady_clock is CLOCK_MONOTONIC, the same in every process, so another program (a benchmark)
// can place the stalls among its own measurements. Independent of the C locale.
std::string stallLogLine(const MainThreadStall& stall);

// Watches the main thread for stalls while the program runs: a 2 ms precise timer whose every gap
// over 8 ms is appended to a log file as one stallLogLine, written out at once.
class MainThreadStallProbe : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds interval{2};
    static constexpr std::chrono::microseconds threshold{8000};
    static constexpr const char* variable = "VORMELO_STALL_LOG";

    // The probe logging to the file VORMELO_STALL_LOG names, started; none when the variable is
    // unset or empty, or when the file cannot be opened for appending (said on standard error).
    static std::unique_ptr<MainThreadStallProbe> fromEnvironment();
    ~MainThreadStallProbe() override;

    // Timeouts so far, for tests that need the probe to have started measuring.
    int ticks() const { return ticks_; }

private:
    explicit MainThreadStallProbe(int file);
    void onTimeout();

    int file_;
    QTimer timer_;
    StallGapDetector detector_{threshold};
    int ticks_ = 0;
};

}  // namespace vormelo
