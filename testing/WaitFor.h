#pragma once

#include <chrono>
#include <thread>

namespace vormelo::desktop {

// The longest a test waits for a fact by default: generous, because the machine may be busy;
// a fact that holds ends the wait at once.
inline constexpr std::chrono::milliseconds defaultWait{10000};

// Polls `condition` until it holds or `deadline` has passed; returns whether it held. Waiting for
// a fact, not for a time: the poll interval only bounds the CPU spent while waiting.
template <typename Condition>
bool waitUntil(Condition&& condition, std::chrono::milliseconds deadline = defaultWait) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (true) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace vormelo::desktop
