/*
 * Checks which window edges a pointer position grips for resizing and which cursor goes with them,
 * feeding the edges found for each point straight into the choice of cursor.
 */
#include "notch/WindowGrips.h"

#include <gtest/gtest.h>

namespace vormelo {
namespace {

TEST(WindowGrips, EdgesAndCornersWithinTheBandResize) {
    const QSize size(720, 480);
    struct Case {
        QPoint at;
        Qt::Edges edges;
        Qt::CursorShape cursor;
    };
    const Case cases[] = {
        {{360, 240}, {}, Qt::ArrowCursor},
        {{6, 240}, {}, Qt::ArrowCursor},  // just past the band
        {{0, 240}, Qt::LeftEdge, Qt::SizeHorCursor},
        {{5, 240}, Qt::LeftEdge, Qt::SizeHorCursor},
        {{719, 240}, Qt::RightEdge, Qt::SizeHorCursor},
        {{714, 240}, Qt::RightEdge, Qt::SizeHorCursor},
        {{360, 0}, Qt::TopEdge, Qt::SizeVerCursor},
        {{360, 479}, Qt::BottomEdge, Qt::SizeVerCursor},
        {{2, 2}, Qt::LeftEdge | Qt::TopEdge, Qt::SizeFDiagCursor},
        {{718, 478}, Qt::RightEdge | Qt::BottomEdge, Qt::SizeFDiagCursor},
        {{718, 2}, Qt::RightEdge | Qt::TopEdge, Qt::SizeBDiagCursor},
        {{2, 478}, Qt::LeftEdge | Qt::BottomEdge, Qt::SizeBDiagCursor},
        {{-1, 240}, {}, Qt::ArrowCursor},  // outside the window
        {{720, 240}, {}, Qt::ArrowCursor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x()) + "," + std::to_string(c.at.y()));
        // With a band of 6 on a width of 720, x 0 to 5 grips the left edge and 714 to 719 the
        // right. A point in two bands gets both edges, and one outside the window gets none.
        const Qt::Edges edges = gripEdges(size, c.at, 6);
        EXPECT_EQ(edges, c.edges);
        EXPECT_EQ(gripCursor(edges), c.cursor);
    }
}

}  // namespace
}  // namespace vormelo
