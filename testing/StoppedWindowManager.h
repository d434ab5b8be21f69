#pragma once

// Holds the desktop's window manager still (SIGSTOP) while a test makes requests of it: the X
// server answers, the window manager does not act until it is continued.
#include <signal.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <memory>

#include "testing/DesktopSession.h"

namespace vormelo::desktop {

// Keeps the window manager stopped for its lifetime; continues it on every way out of a test.
class StoppedWindowManager {
public:
    explicit StoppedWindowManager(pid_t pid) : pid_(pid) { stopped_ = ::kill(pid_, SIGSTOP) == 0; }
    ~StoppedWindowManager() { resume(); }
    StoppedWindowManager(const StoppedWindowManager&) = delete;
    StoppedWindowManager& operator=(const StoppedWindowManager&) = delete;
    bool stopped() const { return stopped_; }
    void resume() {
        if (stopped_) {
            ::kill(pid_, SIGCONT);
            stopped_ = false;
        }
    }

private:
    pid_t pid_;
    bool stopped_ = false;
};

// True once the window manager has answered EWMH _NET_REQUEST_FRAME_EXTENTS for a fresh window,
// that is, has handled everything sent to it so far.
inline bool windowManagerIsIdle(const DesktopSession& session) {
    xcb_connection_t* c = session.connection();
    const xcb_window_t probe = xcb_generate_id(c);
    auto* error = xcb_request_check(
        c,
        xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, probe, session.root(), 0, 0, 10, 10, 0,
                                  XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr));
    if (error != nullptr) {
        std::free(error);
        return false;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = probe;
    event.type = session.atom("_NET_REQUEST_FRAME_EXTENTS");
    error = xcb_request_check(c, xcb_send_event_checked(c, 0, session.root(),
                                                        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                                                            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                                        reinterpret_cast<const char*>(&event)));
    std::free(error);
    const bool answered =
        waitUntil([&] { return session.property32(probe, "_NET_FRAME_EXTENTS").has_value(); });
    std::free(xcb_request_check(c, xcb_destroy_window_checked(c, probe)));
    return answered;
}

// Stops the window manager once it is idle (above), so that it is not caught holding a server
// grab, which would stop the server for everyone. It may still begin something between its
// answer and the stop: a server that then answers nobody means a grab, and the window manager is
// continued and the whole tried again. Nothing when it cannot be done.
inline std::unique_ptr<StoppedWindowManager> stopWindowManagerWhenIdle(
    const DesktopSession& session) {
    xcb_connection_t* c = session.connection();
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!windowManagerIsIdle(session))
            return nullptr;
        auto stopped = std::make_unique<StoppedWindowManager>(session.windowManagerPid());
        if (!stopped->stopped())
            return nullptr;
        const auto cookie = xcb_get_input_focus(c);
        xcb_flush(c);
        void* reply = nullptr;
        if (waitUntil(
                [&] { return xcb_poll_for_reply(c, cookie.sequence, &reply, nullptr) != 0; })) {
            std::free(reply);
            return stopped;
        }
        xcb_discard_reply(c, cookie.sequence);
    }
    return nullptr;
}

}  // namespace vormelo::desktop
