#include "access/x11/X11ProcessInfo.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "access/x11/X11PropertyDecoders.h"

namespace vormelo::x11 {

namespace {

std::optional<std::string> fileContents(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        return std::nullopt;
    }
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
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
