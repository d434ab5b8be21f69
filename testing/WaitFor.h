#pragma once

#include <chrono>
#include <thread>

namespace vormelo::desktop {

// Polls `condition` until it holds or `deadline` has passed; returns whether it held. Waiting for
// a fact, not for a time: the poll interval only bounds the CPU spent while waiting.
template <typename Condition>
bool waitUntil(Condition&& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(5)) {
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
