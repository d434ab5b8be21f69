/*
 * Works out which edges of a frameless window a position grips, and the pointer shape that matches
 * the result.
 */
#include "notch/WindowGrips.h"

namespace vormelo {

Qt::Edges gripEdges(QSize size, QPoint position, int grip) {
    const int x = position.x();
    const int y = position.y();
    if (x < 0 || y < 0 || x >= size.width() || y >= size.height())
        return {};
    Qt::Edges edges;
    // Left and top are tested first, so a window narrower than two bands never reports opposite
    // edges. With width 200 and grip 6, x 194 grips the right edge and 193 does not.
    if (x < grip)
        edges |= Qt::LeftEdge;
    else if (x >= size.width() - grip)
        edges |= Qt::RightEdge;
    if (y < grip)
        edges |= Qt::TopEdge;
    else if (y >= size.height() - grip)
        edges |= Qt::BottomEdge;
    return edges;
}

Qt::CursorShape gripCursor(Qt::Edges edges) {
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // Top left and bottom right share the diagonal that falls to the right.
        const bool falling =
            edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (horizontal)
        return Qt::SizeHorCursor;
    if (vertical)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

}  // namespace vormelo
