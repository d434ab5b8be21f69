#pragma once

#include <QPoint>
#include <QSize>
#include <Qt>

namespace vormelo {

// A frameless window's own handles: a band along its edges resizes it, and (for a window movable
// by its background) a press anywhere else that no control took moves it.

// The edges a press at `position` (window coordinates) resizes from: those within `grip` pixels
// of it, both at a corner. None inside the band or outside the window.
Qt::Edges gripEdges(QSize size, QPoint position, int grip);

// The pointer's shape over those edges; the arrow where there are none.
Qt::CursorShape gripCursor(Qt::Edges edges);

}  // namespace vormelo
