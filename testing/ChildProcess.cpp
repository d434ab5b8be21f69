/*
 * Starts a program with posix_spawnp, talks to it through optional pipes, and sees to its end.
 * spawn() sets up the descriptors and hands back an object that owns the process and the test's
 * pipe ends. Output passes through buffered_, which readLine() and readAll() share, so bytes read
 * by one call are there for the next. running() is the one place that collects the exit status;
 * waitForExit(), terminate() and kill() all rely on it and on reaped_. runCommand() combines these
 * steps for a short command.
 */
#include "testing/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "testing/WaitFor.h"

extern char** environ;

namespace vormelo::desktop {

namespace {

using Clock = std::chrono::steady_clock;

// An inherited entry whose name is overridden is left out before the overrides are appended. With
// PATH=/bin inherited and PATH=/x given, the child gets PATH=/x alone.
std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& overrides) {
    std::vector<std::string> result;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto name = text.substr(0, text.find('='));
        if (!overrides.contains(name)) {
            result.push_back(text);
        }
    }
    for (const auto& [name, value] : overrides) {
        result.push_back(name + "=" + value);
    }
    return result;
}

// The pointers lead into `strings`, which must stay alive and unchanged while they are used. The
// closing null marks the end of the list for posix_spawnp.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

int millisecondsLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    // Never negative, because poll() takes a negative timeout as an endless wait; 0 makes it check
    // once and return.
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

std::optional<ChildProcess> ChildProcess::spawn(const SpawnOptions& options) {
    if (options.argv.empty()) {
        return std::nullopt;
    }
    int stdinPipe[2] = {-1, -1};
    int stdoutPipe[2] = {-1, -1};
    // O_CLOEXEC keeps the original pipe descriptors out of the started program; the copies made by
    // dup2 below do not inherit the flag. A child that kept the write end of its own input would
    // never see end of file.
    if (options.pipeStdin && pipe2(stdinPipe, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    if (options.pipeStdout && pipe2(stdoutPipe, O_CLOEXEC) != 0) {
        if (stdinPipe[0] >= 0) {
            close(stdinPipe[0]);
            close(stdinPipe[1]);
        }
        return std::nullopt;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.pipeStdin) {
        posix_spawn_file_actions_adddup2(&actions, stdinPipe[0], STDIN_FILENO);
    } else {
        // Reads give end of file at once, so the child cannot wait on the test's own input.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (options.pipeStdout) {
        posix_spawn_file_actions_adddup2(&actions, stdoutPipe[1], STDOUT_FILENO);
    }
    if (!options.logPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.logPath.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        // File actions run in the order they were added, so standard error already leads to the
        // log when it is copied here.
        if (!options.pipeStdout) {
            posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
        }
    }
    if (options.descriptor3 >= 0) {
        posix_spawn_file_actions_adddup2(&actions, options.descriptor3, 3);
    }
    // Children get their own process group so that a terminal's signals do not reach them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 stands for a new group numbered after the child's own PID.
    posix_spawnattr_setpgroup(&attributes, 0);

    // The argument and environment arrays need writable strings, hence the copies; they must live
    // until posix_spawnp returns.
    auto argv = options.argv;
    auto environment = mergedEnvironment(options.environment);
    auto argvPointers = pointers(argv);
    auto environmentPointers = pointers(environment);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0].c_str(), &actions, &attributes,
                                   argvPointers.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    ChildProcess child;
    if (options.pipeStdin) {
        // The child's ends are closed here even when the start failed. If the test kept the write
        // end of the output pipe, readAll() would never reach end of file.
        close(stdinPipe[0]);
        child.stdinFd_ = stdinPipe[1];
    }
    if (options.pipeStdout) {
        close(stdoutPipe[1]);
        child.stdoutFd_ = stdoutPipe[0];
    }
    // The child object already owns the remaining pipe ends, so closing them through it is enough.
    // Its reaped_ is still true, so its destructor signals nothing.
    if (error != 0) {
        child.closePipes();
        return std::nullopt;
    }
    child.pid_ = pid;
    child.reaped_ = false;
    return child;
}

// The member defaults describe an object without process or pipes, so the assignment finds nothing
// to end or close first.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept {
    *this = std::move(other);
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The process held so far is ended before the new one is taken over, which can block for
        // the grace period. `other` is left marked as reaped and without descriptors, so its
        // destructor does nothing.
        terminate();
        closePipes();
        pid_ = std::exchange(other.pid_, -1);
        reaped_ = std::exchange(other.reaped_, true);
        exitStatus_ = other.exitStatus_;
        stdinFd_ = std::exchange(other.stdinFd_, -1);
        stdoutFd_ = std::exchange(other.stdoutFd_, -1);
        buffered_ = std::move(other.buffered_);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    terminate();
    closePipes();
}

void ChildProcess::closePipes() {
    if (stdinFd_ >= 0) {
        close(stdinFd_);
        stdinFd_ = -1;
    }
    if (stdoutFd_ >= 0) {
        close(stdoutFd_);
        stdoutFd_ = -1;
    }
}

// The buffer is searched before the pipe is polled, since one read can bring several lines: from
// "a\nb\nc" this returns "a" and keeps "b\nc". An unfinished line stays buffered when the deadline
// passes or the output ends.
std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    while (true) {
        const auto newline = buffered_.find('\n');
        if (newline != std::string::npos) {
            auto line = buffered_.substr(0, newline);
            buffered_.erase(0, newline + 1);
            return line;
        }
        if (stdoutFd_ < 0) {
            return std::nullopt;
        }
        pollfd descriptor{stdoutFd_, POLLIN, 0};
        // The time left is worked out anew on each round, so output arriving in small pieces does
        // not extend the deadline.
        const int ready = poll(&descriptor, 1, millisecondsLeft(end));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return std::nullopt;
        }
        char chunk[4096];
        const auto count = read(stdoutFd_, chunk, sizeof chunk);
        if (count <= 0) {
            return std::nullopt;
        }
        buffered_.append(chunk, static_cast<std::size_t>(count));
    }
}

std::optional<std::string> ChildProcess::readAll(std::chrono::milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    while (stdoutFd_ >= 0) {
        pollfd descriptor{stdoutFd_, POLLIN, 0};
        const int ready = poll(&descriptor, 1, millisecondsLeft(end));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // What was read before the deadline stays in buffered_ for a later call.
        if (ready <= 0) {
            return std::nullopt;
        }
        char chunk[4096];
        const auto count = read(stdoutFd_, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        buffered_.append(chunk, static_cast<std::size_t>(count));
    }
    // Leaves the buffer empty, so the same output is not returned twice.
    return std::exchange(buffered_, {});
}

bool ChildProcess::writeLine(const std::string& line) {
    if (stdinFd_ < 0) {
        return false;
    }
    const std::string text = line + "\n";
    std::size_t written = 0;
    // A pipe may accept only part of the text, so each round continues after the bytes already
    // written.
    while (written < text.size()) {
        const auto count = write(stdinFd_, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

// Also reaps: the first call after the process has ended stores its exit status and sets reaped_.
// From then on the system may give the PID to another process, so nothing may signal it any more.
bool ChildProcess::running() {
    if (reaped_) {
        return false;
    }
    int status = 0;
    const pid_t result = waitpid(pid_, &status, WNOHANG);
    if (result == pid_) {
        reaped_ = true;
        // A process ended by SIGKILL, signal 9, gives 137.
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return result == 0;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds deadline) {
    // exitStatus_ is filled in by running() as the wait polls it; a process already reaped returns
    // its stored status at once.
    if (!waitUntil([this] { return !running(); }, deadline)) {
        return std::nullopt;
    }
    return exitStatus_;
}

void ChildProcess::terminate(std::chrono::milliseconds grace) {
    if (reaped_) {
        return;
    }
    ::kill(pid_, SIGTERM);
    if (!waitForExit(grace)) {
        kill();
    }
}

void ChildProcess::kill() {
    if (reaped_) {
        return;
    }
    ::kill(pid_, SIGKILL);
    // SIGKILL cannot be caught, but the process remains as a zombie until it is reaped, which this
    // wait does.
    waitForExit(std::chrono::seconds(10));
}

std::optional<CommandResult> runCommand(const std::vector<std::string>& argv,
                                        std::chrono::milliseconds deadline) {
    SpawnOptions options;
    options.argv = argv;
    options.pipeStdout = true;
    auto child = ChildProcess::spawn(options);
    if (!child) {
        return std::nullopt;
    }
    const auto start = Clock::now();
    // Output is read before waiting for the exit: a command that fills the pipe blocks until
    // someone reads, and would not end otherwise.
    auto output = child->readAll(deadline);
    if (!output) {
        child->kill();
        return std::nullopt;
    }
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    // Reading and exiting share one deadline: of 10 s, a read that took 3 s leaves 7 s.
    const auto status = child->waitForExit(deadline - spent);
    if (!status) {
        child->kill();
        return std::nullopt;
    }
    return CommandResult{*status, std::move(*output)};
}

}  // namespace vormelo::desktop
