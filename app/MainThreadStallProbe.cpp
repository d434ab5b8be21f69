#include "app/MainThreadStallProbe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vormelo {

std::optional<MainThreadStall> StallGapDetector::tick(std::chrono::steady_clock::time_point now) {
    const auto last = std::exchange(last_, now);
    if (!last)
        return std::nullopt;
    const auto gap = std::chrono::duration_cast<std::chrono::microseconds>(now - *last);
    if (gap <= threshold_)
        return std::nullopt;
    return MainThreadStall{now, gap};
}

std::string stallLogLine(const MainThreadStall& stall) {
    const auto end =
        std::chrono::duration_cast<std::chrono::microseconds>(stall.end.time_since_epoch());
    // Tenths of a millisecond, rounded half up; printf's %f would follow the locale's comma.
    const long long tenths = (stall.length.count() + 50) / 100;
    return std::to_string(end.count()) + ' ' + std::to_string(tenths / 10) + '.' +
           std::to_string(tenths % 10) + '\n';
}

std::unique_ptr<MainThreadStallProbe> MainThreadStallProbe::fromEnvironment() {
    const char* path = std::getenv(variable);
    if (path == nullptr || *path == '\0')
        return nullptr;
    // One write(2) per line on an O_APPEND descriptor: each line lands whole, in order, unbuffered.
    const int file = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) {
        std::fprintf(stderr, "Cannot open the stall log %s: %s\n", path, std::strerror(errno));
        return nullptr;
    }
    return std::unique_ptr<MainThreadStallProbe>(new MainThreadStallProbe(file));
}

MainThreadStallProbe::MainThreadStallProbe(int file) : file_(file) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, &MainThreadStallProbe::onTimeout);
    timer_.start();
}

MainThreadStallProbe::~MainThreadStallProbe() {
    ::close(file_);
}

void MainThreadStallProbe::onTimeout() {
    ++ticks_;
    const auto stall = detector_.tick(std::chrono::steady_clock::now());
    if (!stall)
        return;
    const std::string line = stallLogLine(*stall);
    // A failed write loses one line; the probe must never hold up the thread it watches.
    const auto written = ::write(file_, line.data(), line.size());
    (void)written;
}

}  // namespace vormelo
