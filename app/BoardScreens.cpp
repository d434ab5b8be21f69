#include "app/BoardScreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace vormelo {

std::vector<NotchScreen> QtBoardScreens::screens() const {
    std::vector<NotchScreen> result;
    for (const QScreen* screen : QGuiApplication::screens())
        result.push_back(notchScreen(*screen));
    return result;
}

std::optional<NotchScreen> QtBoardScreens::mainScreen() const {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr)
        return std::nullopt;
    return notchScreen(*primary);
}

Point QtBoardScreens::mouseLocation() const {
    // The pixel row under the pointer, turned upside down like every other framework rectangle.
    const QPoint position = QCursor::pos();
    return {double(position.x()), primaryScreenTop() - double(position.y())};
}

}  // namespace vormelo
