/*
 * Turns Qt's screens and cursor into the y-up coordinates the board is placed in. The screen list
 * and the main screen both go through one conversion, which starts from Qt's description of a
 * screen and replaces its visible frame when the displays object knows a screen of the same name.
 */
#include "app/BoardScreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "app/QtDisplays.h"

namespace vormelo {

std::vector<NotchScreen> QtBoardScreens::screens() const {
    std::vector<NotchScreen> result;
    const auto usable = usableAreas();
    for (const QScreen* screen : QGuiApplication::screens())
        result.push_back(described(*screen, usable));
    return result;
}

std::optional<NotchScreen> QtBoardScreens::mainScreen() const {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr)
        return std::nullopt;
    return described(*primary, usableAreas());
}

std::vector<ScreenGeometry> QtBoardScreens::usableAreas() const {
    return displays_ ? displays_->screens() : std::vector<ScreenGeometry>{};
}

NotchScreen QtBoardScreens::described(const QScreen& screen,
                                      const std::vector<ScreenGeometry>& usable) const {
    auto result = notchScreen(screen);
    const auto name = screen.name().toStdString();
    // Without displays the list is empty, and a name that matches nothing changes nothing: the
    // visible frame from notchScreen then stands.
    for (const auto& known : usable) {
        if (known.name == name) {
            const auto& area = known.availableGeometry;
            result.visibleFrame =
                frameworkRect(area.x, area.y, area.width, area.height, primaryScreenTop());
        }
    }
    return result;
}

Point QtBoardScreens::mouseLocation() const {
    // The pixel row under the pointer, turned upside down like every other framework rectangle.
    const QPoint position = QCursor::pos();
    // With a primary top of 1080, pointer row 0 becomes 1080 and row 1079 becomes 1.
    return {double(position.x()), primaryScreenTop() - double(position.y())};
}

}  // namespace vormelo
