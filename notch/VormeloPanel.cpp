#include "notch/VormeloPanel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include "notch/WindowGrips.h"

namespace vormelo {

VormeloPanel::VormeloPanel(PanelEnvironment environment)
    : NotchSlidingPanel(std::move(environment)) {
    // Moves without a button come here too, to show the resizing pointer over the edges.
    setMouseTracking(true);
}

void VormeloPanel::mousePressEvent(QMouseEvent* event) {
    QWindow* window = windowHandle();
    if (event->button() != Qt::LeftButton || window == nullptr) {
        NotchSlidingPanel::mousePressEvent(event);
        return;
    }
    // The window manager resizes the window from here on, with the button held, keeping the
    // sizes within the window's size hints. Without its support nothing happens.
    const Qt::Edges edges = gripEdges(size(), event->position().toPoint(), gripWidth);
    if (edges) {
        event->setAccepted(window->startSystemResize(edges));
        return;
    }
    // A move starts once the pointer has travelled a little: a click on the background stays a
    // click, which focuses the board.
    movePress_ = event->globalPosition().toPoint();
    event->accept();
}

void VormeloPanel::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::NoButton) {
        movePress_.reset();
        setCursor(gripCursor(gripEdges(size(), event->position().toPoint(), gripWidth)));
    } else if (movePress_ && (event->buttons() & Qt::LeftButton) &&
               (event->globalPosition().toPoint() - *movePress_).manhattanLength() >=
                   QApplication::startDragDistance()) {
        movePress_.reset();
        if (QWindow* window = windowHandle())
            window->startSystemMove();
    }
    NotchSlidingPanel::mouseMoveEvent(event);
}

void VormeloPanel::mouseReleaseEvent(QMouseEvent* event) {
    movePress_.reset();
    NotchSlidingPanel::mouseReleaseEvent(event);
}

void VormeloPanel::leaveEvent(QEvent* event) {
    unsetCursor();
    NotchSlidingPanel::leaveEvent(event);
}

}  // namespace vormelo
