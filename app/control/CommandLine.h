#pragma once

#include <string>
#include <vector>

#include "app/control/ControlProtocol.h"

namespace vormelo {

// What the arguments of `vormelo` ask for.
struct CommandLineChoice {
    enum class Kind {
        startProgram,  // no arguments: start (or show the board of the running one)
        printText,     // --help, --version: print `text` and end successfully
        sendRequest,   // a command for the running program
        usageError,    // print `text` and the usage hint, end with exitUsage
    };
    Kind kind = Kind::startProgram;
    std::string text;
    ControlRequest request;
    bool json = false;  // --json: print the answer's data as JSON
};

// Exit codes of `vormelo COMMAND`.
inline constexpr int exitSuccess = 0;
inline constexpr int exitRefused = 1;     // the running program answered with an error
inline constexpr int exitUsage = 2;       // an unknown command or a bad argument
inline constexpr int exitNotRunning = 3;  // no running Vormelo answers

// The program's version, from the build.
std::string programVersion();
// The text of `vormelo --help`.
std::string usageText();

CommandLineChoice parseCommandLine(const std::vector<std::string>& arguments);

}  // namespace vormelo
