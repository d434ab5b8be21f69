#pragma once

#include <sys/types.h>

#include <QString>
#include <cstdio>

#include "app/control/CommandLine.h"

namespace vormelo {

// Sends the request of `choice` to the Vormelo listening on `socketPath` (which must run as
// `user`), prints its answer (the text, or the data as JSON) to `out` or its error to `err`, and
// gives the exit code.
int runControlClient(const QString& socketPath, uid_t user, const CommandLineChoice& choice,
                     std::FILE* out, std::FILE* err);

}  // namespace vormelo
