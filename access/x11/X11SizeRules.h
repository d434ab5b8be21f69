#pragma once

#include "access/x11/X11PropertyDecoders.h"
#include "core/Geometry.h"

namespace vormelo::x11 {

// ICCCM 4.1.2.3: the client size a window manager gives a window that asks for `requested`:
// within the minimum (else the base size) and the maximum, then the base size (else the
// minimum) plus whole increments. Window managers such as openbox apply exactly these rules,
// so a window whose frame already has this size does not change when asked for it.
Size allowedClientSize(Size requested, const SizeHints& hints);

// The outer frame that a move to `target` (outer frame, top left already whole pixels) gives a
// window with these decorations and hints: the client is asked for the target minus the
// decorations, rounded, and gets the allowed size.
Rect expectedOuterFrame(const Rect& target, const FrameExtents& extents, const SizeHints& hints);

}  // namespace vormelo::x11
