/*
 * Keeps the gesture sessions in one registry and leads tap events to them by key. A tap callback
 * is a plain function pointer that cannot carry an object, so it gets a key, and a key that has
 * been removed simply finds nothing. The registry's lock guards the map and the session state, but
 * is released before calls to the tap or the controller.
 */
#include "gestures/GestureTapSessions.h"

namespace vormelo {

GestureTapSessions::Registry& GestureTapSessions::registry() {
    // Created on first use and shared by all functions here; C++ makes this initialisation
    // thread-safe.
    static Registry instance;
    return instance;
}

GestureTapSessions::Key GestureTapSessions::add(std::shared_ptr<Session> session) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // next holds the key handed out last, so it is advanced before it is used.
    r.next = keyAfter(r.next);
    r.sessions.insert_or_assign(r.next, std::move(session));
    return r.next;
}

void GestureTapSessions::remove(Key key) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.sessions.erase(key);
}

bool GestureTapSessions::withSession(Key key, const std::function<void(Session&)>& work) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto found = r.sessions.find(key);
    if (found == r.sessions.end()) {
        return false;
    }
    // The work runs with the lock held, so the session cannot be removed meanwhile, but other
    // callers have to wait.
    work(*found->second);
    return true;
}

std::size_t GestureTapSessions::count() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return r.sessions.size();
}

bool GestureTapSessions::callback(Key key, const TapEvent& event) {
    if (key == 0) {
        return false;
    }
    Registry& r = registry();
    std::unique_lock guard(r.lock);
    const auto found = r.sessions.find(key);
    if (found == r.sessions.end()) {
        return false;
    }
    // Kept alive past the lock: the controller may remove the session meanwhile.
    const std::shared_ptr<Session> session = found->second;

    switch (event.type) {
        case TapEvent::Type::disabledByTimeout:
        case TapEvent::Type::disabledByUserInput: {
            // A half-seen gesture is forgotten; an action already posted for it is dropped.
            session->recognizer.reset();
            ++session->revision;
            const std::shared_ptr<ScrollTap> tap = session->tap;
            guard.unlock();
            if (tap) {
                tap->setEnabled(true);
            }
            return false;
        }
        case TapEvent::Type::scroll: {
            // The recognizer changes its state here, so this happens under the lock.
            const auto answer = session->recognizer.consume(event.scroll, session->distance,
                                                            session->canReturnToProject);
            if (answer.action) {
                // Read before unlocking, so that the action carries the revision it was recognised
                // under. A later reset raises the number, which marks the action as outdated.
                const std::int64_t revision = session->revision;
                guard.unlock();
                session->deliver(*answer.action, key, revision);
            }
            return answer.consume;
        }
        case TapEvent::Type::other:
            break;
    }
    return false;
}

}  // namespace vormelo
