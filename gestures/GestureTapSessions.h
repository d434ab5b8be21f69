#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "gestures/GestureInput.h"
#include "gestures/OptionSwipe.h"

namespace vormelo {

// The process-wide registry that tap callbacks use: a tap hands its callback only a key, which
// names a session here. Every access to a session holds the registry's lock; the lock is never
// held while application code runs.
class GestureTapSessions {
public:
    using Key = std::uint64_t;
    // Posts a recognised action to the main thread, with the session's key and the revision at
    // firing time.
    using Deliver = std::function<void(SwipeAction action, Key key, std::int64_t revision)>;

    struct Session {
        Session(bool canReturn, double swipeDistance, Deliver deliverAction)
            : canReturnToProject(canReturn),
              distance(swipeDistance),
              deliver(std::move(deliverAction)) {}

        OptionSwipe recognizer;
        std::int64_t revision = 0;  // incremented each time the system stops the tap
        std::shared_ptr<ScrollTap> tap;
        bool canReturnToProject = false;
        const double distance;  // points
        const Deliver deliver;
    };

    GestureTapSessions() = delete;

    // The key after `last`: one more, except that 0 is never a key (a missing key reads as 0),
    // so after the largest value (and at the start) comes 1.
    static Key keyAfter(Key last) { return last == UINT64_MAX ? 1 : last + 1; }

    // Stores `session` under a new key.
    static Key add(std::shared_ptr<Session> session);
    static void remove(Key key);
    // Runs `work` on the session under the lock; false when there is no such session.
    static bool withSession(Key key, const std::function<void(Session&)>& work);
    static std::size_t count();

    // The tap callback: feeds scroll events to the session's recogniser, delivers actions and
    // answers whether to swallow the event.
    static bool callback(Key key, const TapEvent& event);

private:
    struct Registry {
        std::mutex lock;
        std::map<Key, std::shared_ptr<Session>> sessions;
        Key next = 0;
    };
    // Created on first use.
    static Registry& registry();
};

}  // namespace vormelo
