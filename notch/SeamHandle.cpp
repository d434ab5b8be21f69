/*
 * Draws the draggable seam and turns mouse events on it into begin, change and end callbacks.
 * makeSeamPanel builds a frameless top-level panel filled by one SeamHandle. A left press sets
 * pressed_, which the move and release handlers require before they report anything. Each drag
 * that began is ended once, by the release or, failing that, by the destructor.
 */
#include "notch/SeamHandle.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "notch/NotchScreen.h"
#include "notch/PanelShape.h"
#include "notch/TaskListHints.h"
#include "ui/UiColours.h"

namespace vormelo {

namespace {

// Returning null for any other class leaves that object to the other accessibility factories. The
// widget check comes before the cast, which relies on it.
QAccessibleInterface* seamAccessibility(const QString& className, QObject* object) {
    if (className != QLatin1String("vormelo::SeamHandle") || !object || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Slider,
                                 SeamHandle::accessibleLabel);
}

// The panel under the handle: without a compositing manager its clear background would show
// black, so it paints the dark material itself.
class SeamPanel : public QWidget {
public:
    explicit SeamPanel(bool compositing)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus),
          compositing_(compositing) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setWindowTitle(QStringLiteral("Vormelo seam"));
        // Must come before the first show, because the hints are written on the show event.
        keepOutOfTaskLists(*this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (compositing_)
            return;
        QPainter painter(this);
        painter.fillRect(rect(), ui::material());
    }

private:
    bool compositing_;
};

}  // namespace

SeamHandle::SeamHandle(QWidget* parent) : QWidget(parent) {
    // A static local, so the factory is installed with the first handle only and then serves the
    // whole process.
    static const bool installed = [] {
        QAccessible::installFactory(seamAccessibility);
        return true;
    }();
    (void)installed;
    setCursor(Qt::SizeHorCursor);
    setAccessibleName(accessibleLabel);
}

void SeamHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    // In a 10 × 96 handle this leaves a pill 4 wide and 48 high; the radius of 2 is half its
    // width, so the ends are round.
    pill.addRoundedRect(QRectF(rect()).adjusted(3, 24, -3, -24), 2, 2);
    painter.fillPath(pill, ui::white(0.24));
}

// Uses the global position, so the result doesn't depend on where the handle itself has moved. The
// subtraction turns y upwards: with a primary top of 1080, a y of 100 becomes 980.
Point SeamHandle::pointer(const QMouseEvent* event) const {
    const QPointF global = event->globalPosition();
    return {global.x(), primaryScreenTop() - global.y()};
}

SeamHandle::~SeamHandle() {
    // Gone in the middle of a drag: its release will never come, so the drag ends here.
    if (pressed_ && onEnd) {
        auto end = std::move(onEnd);
        end();
    }
}

void SeamHandle::mousePressEvent(QMouseEvent* event) {
    // A press that reaches a seam already taken down (it was replaced) starts nothing.
    if (event->button() != Qt::LeftButton || !window()->isVisible())
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    if (onBegin)
        onBegin();
}

void SeamHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    if (onChange)
        onChange(pointer(event));
}

void SeamHandle::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button doesn't end the drag; pressed_ stays set until the left one comes
    // up.
    if (!pressed_ || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // Cleared before the callbacks run: if one of them deletes the handle, the destructor then
    // finds no open drag and doesn't call onEnd a second time.
    pressed_ = false;
    // The callbacks may delete this handle's panel: copy them first, use nothing after.
    auto change = onChange;
    auto end = onEnd;
    const Point at = pointer(event);
    if (change)
        change(at);
    if (end)
        end();
}

// The panel has no parent and is returned hidden, so the caller has to show and delete it. The
// handle is the panel's child and goes with it.
QWidget* makeSeamPanel(const Rect& frame, double primaryTop, bool compositing,
                       SeamHandle*& handle) {
    auto* panel = new SeamPanel(compositing);
    // Set before the panel is first shown, since the native window needs an alpha channel from its
    // creation.
    if (compositing)
        panel->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    handle = new SeamHandle(panel);
    layout->addWidget(handle);
    const QtRect placed = qtRect(frame, primaryTop);
    panel->setGeometry(placed.x, placed.y, placed.width, placed.height);
    dressPanel(*panel, false, 5);
    return panel;
}

}  // namespace vormelo
