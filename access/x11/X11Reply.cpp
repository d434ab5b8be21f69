/*
 * Waits for X replies by polling, so that a silent server costs a bounded time. PendingReply::take
 * does the waiting: it flushes the request, then alternates between asking xcb for the reply and
 * sleeping briefly on the socket. ReplyCollector chooses the deadline for each take and remembers
 * a late one. checkRequests covers requests without a reply by taking the answer to one extra
 * request sent after them.
 */
#include "access/x11/X11Reply.h"

#include <poll.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <utility>

namespace vormelo::x11 {

namespace {

// Another thread may read our reply off the socket while we sleep in poll(); short slices make us
// look again soon.
constexpr auto pollSlice = std::chrono::milliseconds(5);

}  // namespace

PendingReply& PendingReply::operator=(PendingReply&& other) noexcept {
    if (this != &other) {
        discard();
        connection_ = other.connection_;
        sequence_ = other.sequence_;
        pending_ = std::exchange(other.pending_, false);
    }
    return *this;
}

void PendingReply::discard() {
    if (pending_) {
        xcb_discard_reply(connection_, sequence_);
        pending_ = false;
    }
}

RawReply PendingReply::take(Clock::time_point deadline) {
    if (!pending_) {
        return {};
    }
    // Cleared before the wait, so no way out leaves the destructor a reply to discard; the late
    // path discards it itself.
    pending_ = false;
    // Polling does not send buffered requests; without the flush the server might not have seen
    // this one.
    xcb_flush(connection_);
    while (true) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection_, sequence_, &reply, &error) != 0) {
            if (reply != nullptr) {
                free(error);
                return {ReplyStatus::received, Owned<void>(reply), 0};
            }
            if (error != nullptr) {
                const auto code = error->error_code;
                free(error);
                return {ReplyStatus::failed, nullptr, code};
            }
            if (xcb_connection_has_error(connection_)) {
                return {};
            }
            // xcb is finished with the request but gave neither reply nor error on a working
            // connection: reported as failed with code 0.
            return {ReplyStatus::failed, nullptr, 0};
        }
        if (xcb_connection_has_error(connection_)) {
            return {};
        }
        const auto now = Clock::now();
        // Tested after the poll, so a deadline already past still yields a reply that is there.
        // ReplyCollector relies on this once stalled.
        if (now >= deadline) {
            xcb_discard_reply(connection_, sequence_);
            return {ReplyStatus::late, nullptr, 0};
        }
        // The cast truncates, so 1 ms is added: with 0.4 ms left, 1.4 becomes a wait of 1, where 0
        // would make the loop spin. With 50 ms left, the slice caps the wait at 5.
        const auto wait =
            std::min(std::chrono::duration_cast<std::chrono::milliseconds>(
                         deadline - now + std::chrono::milliseconds(1)),
                     std::chrono::duration_cast<std::chrono::milliseconds>(pollSlice));
        pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
        poll(&descriptor, 1, static_cast<int>(wait.count()));
    }
}

RawReply ReplyCollector::take(PendingReply& pending) {
    const auto deadline = stalled_ ? Clock::now() : Clock::now() + allowance_;
    auto reply = pending.take(deadline);
    // An X error or a lost connection does not count as a stall. With an allowance of 100 ms and a
    // silent server, the first reply costs about 100 ms and the following ones a single look each.
    if (reply.status == ReplyStatus::late) {
        stalled_ = true;
    }
    return reply;
}

RawReply checkRequest(xcb_connection_t* connection, xcb_void_cookie_t cookie,
                      Clock::time_point deadline) {
    return std::move(checkRequests(connection, {cookie}, deadline).front());
}

std::vector<RawReply> checkRequests(xcb_connection_t* connection,
                                    const std::vector<xcb_void_cookie_t>& cookies,
                                    Clock::time_point deadline) {
    std::vector<RawReply> results(cookies.size());
    if (cookies.empty()) {
        return results;
    }
    // GetInputFocus is used because it has a reply: once that is in, the server has dealt with the
    // requests sent before it.
    PendingReply sync(connection, xcb_get_input_focus(connection).sequence);
    const auto synced = sync.take(deadline);
    // A failed sync is good enough to go on, since an error is an answer too.
    if (synced.status == ReplyStatus::late || synced.status == ReplyStatus::lost) {
        for (std::size_t i = 0; i < cookies.size(); ++i) {
            xcb_discard_reply(connection, cookies[i].sequence);
            results[i].status = synced.status;
        }
        return results;
    }
    // The server answers in order: every request is handled, so these checks do not block.
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        xcb_generic_error_t* error = xcb_request_check(connection, cookies[i]);
        if (error != nullptr) {
            results[i] = {ReplyStatus::failed, nullptr, error->error_code};
            free(error);
        } else if (xcb_connection_has_error(connection)) {
            // A null error can also mean that the connection broke, so it is not taken for
            // success.
            results[i] = {};
        } else {
            // There is no reply body here: received means the request went through, and as() gives
            // null.
            results[i] = {ReplyStatus::received, nullptr, 0};
        }
    }
    return results;
}

}  // namespace vormelo::x11
