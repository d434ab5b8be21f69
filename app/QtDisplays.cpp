/*
 * Collects the geometry of Qt's screens, adds RandR output ids and the room panels leave, and
 * converts the result to y-up displays. Reading starts from Qt's list on every call, while the
 * RandR ids are kept until the screen names change and the panel reader is opened at most once.
 * The conversion is a pure function of the collected geometries. Change notices are delivered
 * through the event loop, after the signal that caused them.
 */
#include "app/QtDisplays.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <map>
#include <string>

#include "access/x11/X11PanelRoomReader.h"

namespace vormelo {

namespace {

// RandR output names to output ids on the default display; empty when RandR cannot tell.
std::map<std::string, std::uint32_t> randrOutputs() {
    std::map<std::string, std::uint32_t> outputs;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even when it fails, and that object must be released too.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return outputs;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    auto screens = xcb_setup_roots_iterator(setup);
    // The root window belongs to the screen the display string selects, so the iterator is moved
    // on to that one.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem > 0) {
        auto* resources = xcb_randr_get_screen_resources_current_reply(
            connection, xcb_randr_get_screen_resources_current(connection, screens.data->root),
            nullptr);
        if (resources != nullptr) {
            const auto* ids = xcb_randr_get_screen_resources_current_outputs(resources);
            const int count = xcb_randr_get_screen_resources_current_outputs_length(resources);
            std::vector<xcb_randr_get_output_info_cookie_t> cookies;
            // All requests go out before the first reply is awaited, so the outputs cost about one
            // round trip together instead of one each.
            for (int i = 0; i < count; ++i)
                cookies.push_back(
                    xcb_randr_get_output_info(connection, ids[i], resources->config_timestamp));
            for (int i = 0; i < count; ++i) {
                auto* info = xcb_randr_get_output_info_reply(connection, cookies[i], nullptr);
                if (info == nullptr)
                    continue;
                // The name is not null-terminated; its length has to come from the reply.
                const auto* name =
                    reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info));
                outputs[std::string(
                    name, static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info)))] =
                    ids[i];
                free(info);
            }
            // `ids` points into this reply, so it may be freed only after the loop.
            free(resources);
        }
    }
    xcb_disconnect(connection);
    return outputs;
}

// The part of `screen` that `available` leaves; the whole screen when that is nothing, as from a
// window manager that publishes a work area of zero size or one off the screen.
Rect usableArea(const Rect& screen, const Rect& available) {
    // Intersects the two rectangles, y down. A 1920 × 1080 screen at the origin with an available
    // area from y 30 to 1080 gives {0, 30, 1920, 1050}; an area starting at x 1920 gives left =
    // right = 1920, hence the whole screen.
    const double left = std::max(screen.minX(), available.minX());
    const double top = std::max(screen.minY(), available.minY());
    const double right = std::min(screen.maxX(), available.maxX());
    const double bottom = std::min(screen.maxY(), available.maxY());
    if (right <= left || bottom <= top)
        return screen;
    return {left, top, right - left, bottom - top};
}

}  // namespace

std::vector<Display> displaysFromScreens(const std::vector<ScreenGeometry>& screens) {
    std::vector<Display> result;
    if (screens.empty())
        return result;
    // The vertical extent of the whole desktop, needed below both to pick the first display and to
    // mirror every rectangle.
    double top = screens.front().geometry.minY();
    double bottom = screens.front().geometry.maxY();
    for (const auto& screen : screens) {
        top = std::min(top, screen.geometry.minY());
        bottom = std::max(bottom, screen.geometry.maxY());
    }
    // The first display must touch the top edge: its frame's top is the reference from which
    // window coordinates are measured.
    auto first = std::find_if(screens.begin(), screens.end(), [&](const ScreenGeometry& s) {
        return s.primary && s.geometry.minY() == top;
    });
    if (first == screens.end()) {
        // No primary at the top edge: take the first screen that touches it. One always does,
        // since `top` is the smallest minY among them, so `first` can be dereferenced.
        first = std::find_if(screens.begin(), screens.end(),
                             [&](const ScreenGeometry& s) { return s.geometry.minY() == top; });
    }
    auto flip = [&](const Rect& r) {
        // Mirrors within top..bottom, so the desktop keeps its extent. With top 0 and bottom 1440,
        // a screen of height 1080 at y 0 moves to y 360, and its upper edge lands on 1440.
        return Rect{r.x, bottom - r.maxY() + top, r.width, r.height};
    };
    auto add = [&](const ScreenGeometry& screen) {
        result.push_back({screen.number, screen.name, flip(screen.geometry),
                          flip(usableArea(screen.geometry, screen.availableGeometry))});
    };
    add(*first);
    // The remaining screens keep their given order behind the first.
    for (auto it = screens.begin(); it != screens.end(); ++it) {
        if (it != first)
            add(*it);
    }
    return result;
}

QtDisplays::QtDisplays() = default;

// The connections hang on qApp, not on this object, and outlive it: whatever `changed` captures
// must stay valid as long as the application runs. Each signal queues its own call, so one
// rearrangement may call it several times.
void QtDisplays::watch(std::function<void()> changed) {
    auto later = [changed] { QTimer::singleShot(0, qApp, changed); };
    auto follow = [later](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, qApp, later);
        QObject::connect(screen, &QScreen::availableGeometryChanged, qApp, later);
    };
    for (QScreen* screen : QGuiApplication::screens())
        follow(screen);
    // A screen plugged in later needs its own geometry connections, or its later changes would go
    // unnoticed.
    QObject::connect(qApp, &QGuiApplication::screenAdded, qApp, [later, follow](QScreen* screen) {
        follow(screen);
        later();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, qApp, later);
}
QtDisplays::~QtDisplays() = default;

std::vector<Display> QtDisplays::displays() const {
    return displaysFromScreens(screens());
}

std::vector<ScreenGeometry> QtDisplays::screens() const {
    std::vector<std::string> names;
    for (QScreen* screen : QGuiApplication::screens())
        names.push_back(screen->name().toStdString());
    // Asking RandR opens a new X connection, so it is done only when the list of names differs
    // from the last one, order included.
    if (names != knownNames_) {
        outputs_ = randrOutputs();
        knownNames_ = names;
    }
    const auto& outputs = outputs_;
    QScreen* primary = QGuiApplication::primaryScreen();
    auto rect = [](const QRect& r) {
        return Rect{double(r.x()), double(r.y()), double(r.width()), double(r.height())};
    };
    std::vector<ScreenGeometry> screens;
    for (QScreen* screen : QGuiApplication::screens()) {
        ScreenGeometry geometry;
        geometry.name = screen->name().toStdString();
        // A screen RandR does not list keeps the default number.
        if (auto it = outputs.find(geometry.name); it != outputs.end())
            geometry.number = it->second;
        geometry.geometry = rect(screen->geometry());
        geometry.availableGeometry = rect(screen->availableGeometry());
        geometry.primary = screen == primary;
        screens.push_back(geometry);
    }
    if (!panelRoomTried_) {
        // Set before opening, so a reader that could not be opened is not tried again on every
        // call.
        panelRoomTried_ = true;
        panelRoom_ = x11::PanelRoomReader::open();
    }
    // Without a reader or a reading, Qt's available geometry stays in place.
    if (const auto room = panelRoom_ ? panelRoom_->read() : std::nullopt) {
        std::vector<Rect> geometries;
        for (const auto& screen : screens)
            geometries.push_back(screen.geometry);
        const auto areas = x11::usableAreas(geometries, *room);
        // Areas are matched to screens by index, so `geometries` must be filled in the order of
        // `screens`.
        for (std::size_t i = 0; i < screens.size(); ++i)
            screens[i].availableGeometry = areas[i];
    }
    return screens;
}

}  // namespace vormelo
