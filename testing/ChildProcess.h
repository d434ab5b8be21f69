#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vormelo::desktop {

// A program started by a test, ended by its PID when the object goes. Standard input and output
// can be pipes to the test; what else it prints goes to a log file or is inherited.
struct SpawnOptions {
    std::vector<std::string> argv;
    bool pipeStdin = false;
    bool pipeStdout = false;
    // Appended to (or, for the same name, replacing) this process's environment.
    std::map<std::string, std::string> environment;
    // File that receives standard error (and standard output unless it is piped); empty keeps
    // this process's.
    std::string logPath;
    // Descriptor handed to the child as its descriptor 3 (Xvfb -displayfd 3); -1 for none.
    int descriptor3 = -1;
};

class ChildProcess {
public:
    // Nothing when the program cannot be started.
    static std::optional<ChildProcess> spawn(const SpawnOptions& options);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return pid_; }

    // The next line of standard output without its line break; nothing at end of file or when no
    // full line arrives before the deadline.
    std::optional<std::string> readLine(std::chrono::milliseconds deadline);
    // Everything up to end of file; nothing when the deadline passes first.
    std::optional<std::string> readAll(std::chrono::milliseconds deadline);
    bool writeLine(const std::string& line);

    // Exit status (or 128 + signal) once the process has ended; nothing if it is still running
    // at the deadline.
    std::optional<int> waitForExit(std::chrono::milliseconds deadline);
    // SIGTERM, then SIGKILL if it has not ended within `grace`. Idempotent.
    void terminate(std::chrono::milliseconds grace = std::chrono::seconds(2));
    // SIGKILL and reap, as when a process crashes.
    void kill();
    bool running();

private:
    ChildProcess() = default;
    void closePipes();

    pid_t pid_ = -1;
    bool reaped_ = true;
    int exitStatus_ = 0;
    int stdinFd_ = -1;
    int stdoutFd_ = -1;
    std::string buffered_;
};

// Exit code and standard output of a short command (xprop, xdotool, wmctrl).
struct CommandResult {
    int exitCode = -1;
    std::string output;
};

// Runs `argv` to completion; nothing when it cannot start or is not done by the deadline (it is
// then killed).
std::optional<CommandResult> runCommand(
    const std::vector<std::string>& argv,
    std::chrono::milliseconds deadline = std::chrono::seconds(10));

}  // namespace vormelo::desktop
