#pragma once

// Owning X replies and waiting for them with a deadline. xcb's own wait has none, so a stalled
// server (one that another client holds grabbed, say) would block a scan for ever; here each reply
// is polled for until its deadline, and a reply that never came is discarded.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vormelo::x11 {

using Clock = std::chrono::steady_clock;

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using Owned = std::unique_ptr<T, FreeDeleter>;

enum class ReplyStatus {
    received,  // `reply` holds the answer
    failed,    // the server answered with an error (`errorCode`)
    late,      // no answer before the deadline; the reply will be discarded when it comes
    lost,      // the connection is broken
};

struct RawReply {
    ReplyStatus status = ReplyStatus::lost;
    Owned<void> reply;
    std::uint8_t errorCode = 0;  // XCB_WINDOW (3), XCB_MATCH (8), XCB_VALUE (2), ...

    bool received() const { return status == ReplyStatus::received; }
    bool windowGone() const {
        return status == ReplyStatus::failed &&
               (errorCode == XCB_WINDOW || errorCode == XCB_DRAWABLE);
    }
    template <typename T>
    T* as() const {
        return static_cast<T*>(reply.get());
    }
};

// One request whose reply is still to come. Move-only; a reply that is never taken is discarded
// when the object goes, so that xcb does not keep it.
class PendingReply {
public:
    PendingReply() = default;
    PendingReply(xcb_connection_t* connection, unsigned int sequence)
        : connection_(connection), sequence_(sequence), pending_(true) {}
    PendingReply(PendingReply&& other) noexcept { *this = std::move(other); }
    PendingReply& operator=(PendingReply&& other) noexcept;
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() { discard(); }

    // Waits until `deadline` at the latest. Taking a reply twice gives `lost`.
    RawReply take(Clock::time_point deadline);
    void discard();
    // A request was sent and its reply not yet taken.
    bool pending() const { return pending_; }

private:
    xcb_connection_t* connection_ = nullptr;
    unsigned int sequence_ = 0;
    bool pending_ = false;
};

// Waits for every reply in turn, each with its own allowance, until one is late: the server is
// then considered stalled for the rest of the batch, and later replies are only taken if they are
// already there. A batch thus waits about one allowance at most, however many replies it has.
class ReplyCollector {
public:
    explicit ReplyCollector(std::chrono::milliseconds allowance) : allowance_(allowance) {}
    RawReply take(PendingReply& pending);
    bool stalled() const { return stalled_; }

private:
    std::chrono::milliseconds allowance_;
    bool stalled_ = false;
};

// Waits, with a deadline, until the server has handled a checked request without a reply, and
// gives its error if any.
RawReply checkRequest(xcb_connection_t* connection, xcb_void_cookie_t cookie,
                      Clock::time_point deadline);
// The same for several checked requests at once, with one round trip: one answer per cookie.
std::vector<RawReply> checkRequests(xcb_connection_t* connection,
                                    const std::vector<xcb_void_cookie_t>& cookies,
                                    Clock::time_point deadline);

}  // namespace vormelo::x11
