#include "gestures/OptionSwipe.h"

#include <cmath>

namespace vormelo {

namespace {
using Answer = OptionSwipe::Answer;
constexpr Answer passThrough{false, std::nullopt};
constexpr Answer swallow{true, std::nullopt};
}  // namespace

// The rules are tried in order; the first that applies decides.
Answer OptionSwipe::consume(const SwipeScroll& event, double distance, bool canReturnToProject) {
    // A wheel: never ours, and it ends whatever was going on.
    if (!event.precise) {
        reset();
        return passThrough;
    }
    // Coasting after the fingers left: ours exactly when the gesture was.
    if (event.momentumPhase != 0) {
        const bool ours = state == State::captured || state == State::tail;
        if (scroll_phase::isEnding(event.momentumPhase)) {
            reset();
        }
        return {ours, std::nullopt};
    }
    if ((event.phase & scroll_phase::mayBegin) != 0) {
        reset();
        return passThrough;
    }
    if ((event.phase & scroll_phase::began) != 0) {
        axis.reset();
        x = y = 0;
        fired = false;
        // Alt matters only here: releasing it later does not cancel the swipe.
        state = event.option ? State::candidate : State::rejected;
    } else if (event.phase == 0) {
        reset();
        return passThrough;
    }

    if (state == State::idle || state == State::rejected || state == State::tail) {
        if (!scroll_phase::isEnding(event.phase)) {
            return {state == State::tail, std::nullopt};
        }
        if (state == State::tail) {
            return swallow;
        }
        reset();
        return passThrough;
    }

    const bool broken = (event.phase & scroll_phase::cancelled) != 0 ||
                        !std::isfinite(event.deltaX) || !std::isfinite(event.deltaY) ||
                        !(std::isfinite(distance) && distance > 0) || event.otherModifiers;
    if (broken) {
        // A captured gesture stays ours to its end, so nothing of it leaks out half-way.
        if (state == State::captured) {
            state = State::tail;
            return swallow;
        }
        state = State::rejected;
        return passThrough;
    }

    if (state == State::candidate) {
        const Answer decided = decideAxis(event, canReturnToProject);
        if (state != State::captured) {
            return decided;
        }
    }
    return accumulate(event, distance);
}

Answer OptionSwipe::decideAxis(const SwipeScroll& event, bool canReturnToProject) {
    const double dx = event.deltaX;
    const double dy = event.deltaY;
    if (dx == 0 && dy == 0) {
        // The candidate waits for movement.
        if ((event.phase & scroll_phase::ended) != 0) {
            reset();
        }
        return passThrough;
    }
    const bool steep = 2 * std::abs(dx) <= std::abs(dy);
    // The device's direction decides the sense, so "up" is the same finger movement whether
    // natural scrolling is on or off.
    const bool upward = event.inverted ? dy < 0 : dy > 0;
    const bool downward = event.inverted ? dy > 0 : dy < 0;
    if (dx != 0 && std::abs(dx) >= 2 * std::abs(dy)) {
        axis = Axis::horizontal;
    } else if (upward && steep) {
        axis = Axis::up;
    } else if (downward && canReturnToProject && steep) {
        axis = Axis::down;
    } else {
        state = State::rejected;
        return passThrough;
    }
    state = State::captured;
    return swallow;
}

Answer OptionSwipe::accumulate(const SwipeScroll& event, double distance) {
    const double m = event.inverted ? -1 : 1;
    x += event.deltaX * m;
    y += event.deltaY * m;
    std::optional<SwipeAction> action;
    if (!fired && axis) {
        switch (*axis) {
            case Axis::horizontal:
                if (std::abs(x) >= distance && std::abs(x) >= 2 * std::abs(y)) {
                    action = SwipeAction::horizontal(x > 0 ? 1 : -1);
                }
                break;
            case Axis::up:
                if (y >= distance && y >= 2 * std::abs(x)) {
                    action = SwipeAction::unassigned();
                }
                break;
            case Axis::down:
                if (-y >= distance && -y >= 2 * std::abs(x)) {
                    action = SwipeAction::previousProject();
                }
                break;
        }
        // A gesture fires at most once.
        fired = action.has_value();
    }
    if (scroll_phase::isEnding(event.phase)) {
        state = State::tail;
    }
    return {true, action};
}

}  // namespace vormelo
