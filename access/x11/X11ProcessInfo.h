#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "core/Instant.h"

namespace vormelo::x11 {

// When the process started, from /proc/PID/stat and the boot time in /proc/stat; nothing when the
// process does not exist (or is not visible from here).
std::optional<Instant> processStartDate(pid_t pid);

// The text of /proc/PID/stat; nothing when the process does not exist (or is not visible from
// here).
std::optional<std::string> processStatText(pid_t pid);

}  // namespace vormelo::x11
