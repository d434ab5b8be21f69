#pragma once

#include <vector>

#include "access/x11/X11Connection.h"
#include "access/x11/X11Reply.h"
#include "access/x11/X11WindowReads.h"

namespace vormelo::x11 {

// For the windows whose window manager publishes no _NET_FRAME_EXTENTS
// (WindowFacts::extentsUnpublished), measures the decorations from the window tree: the frame
// is the client's ancestor that is a child of the root, and the decorations are how far it
// reaches beyond the client on each side. Sets `extents`, the outer `frame` and the
// `minimumSize` of each such window; leaves the others, and any it cannot measure, as they are.
// A few round trips for all the windows together, none when every window manager publishes.
void measureUnpublishedFrames(const X11Connection& connection, ReplyCollector& collector,
                              std::vector<WindowFacts>& facts);

// The decorations of a client with `client` area inside a frame of `frame` (both in root
// coordinates, the frame with its border); none when the frame does not hold the client.
std::optional<FrameExtents> extentsBetween(const Rect& frame, const Rect& client);

}  // namespace vormelo::x11
