#include "access/x11/X11ProcessInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "access/x11/X11PropertyDecoders.h"
#include "core/FileIO.h"

namespace vormelo::x11 {

namespace {

// Far more than /proc/stat holds even with hundreds of processors.
constexpr std::size_t largestProcFile = 1 << 20;

// A whole /proc file with plain reads: the scan reads one per application every time, and a
// stream's locale and buffer set-up would cost more than the read itself.
std::optional<std::string> fileContents(const std::string& path) {
    OpenFile file{path, FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), {}};
    if (file.fd.get() < 0) {
        return std::nullopt;
    }
    auto contents = readAtMost(file, largestProcFile);
    if (!contents.ok()) {
        return std::nullopt;
    }
    return std::move(contents).value();
}

}  // namespace

std::optional<std::string> processStatText(pid_t pid) {
    if (pid < 1) {
        return std::nullopt;
    }
    return fileContents("/proc/" + std::to_string(pid) + "/stat");
}

std::optional<Instant> processStartDate(pid_t pid) {
    // The boot time moves when the wall clock is stepped; read once, it keeps every launch date
    // of this run stable, so that a known window is never taken for one of a new process.
    static const auto systemStat = fileContents("/proc/stat");
    const auto processStat = processStatText(pid);
    if (!processStat || !systemStat) {
        return std::nullopt;
    }
    return decodeProcessStartTime(*processStat, *systemStat, sysconf(_SC_CLK_TCK));
}

}  // namespace vormelo::x11
