#include "access/x11/X11ProcessInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "access/x11/X11PropertyDecoders.h"

namespace vormelo::x11 {

namespace {

// A whole /proc file with plain reads: the scan reads one per application every time, and a
// stream's locale and buffer set-up would cost more than the read itself.
std::optional<std::string> fileContents(const std::string& path) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return std::nullopt;
    }
    std::string contents;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(file, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            ::close(file);
            return std::nullopt;
        }
        if (count == 0) {
            break;
        }
        contents.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(file);
    return contents;
}

}  // namespace

std::optional<Instant> processStartDate(pid_t pid) {
    if (pid < 1) {
        return std::nullopt;
    }
    // The boot time moves when the wall clock is stepped; read once, it keeps every launch date
    // of this run stable, so that a known window is never taken for one of a new process.
    static const auto systemStat = fileContents("/proc/stat");
    const auto processStat = fileContents("/proc/" + std::to_string(pid) + "/stat");
    if (!processStat || !systemStat) {
        return std::nullopt;
    }
    return decodeProcessStartTime(*processStat, *systemStat, sysconf(_SC_CLK_TCK));
}

}  // namespace vormelo::x11
