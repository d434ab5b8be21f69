#include "app/QtDisplays.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QScreen>

#include <map>
#include <string>

namespace vormelo {

namespace {

// RandR output names to output ids on the default display; empty when RandR cannot tell.
std::map<std::string, std::uint32_t> randrOutputs() {
    std::map<std::string, std::uint32_t> outputs;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return outputs;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    auto screens = xcb_setup_roots_iterator(setup);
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
            for (int i = 0; i < count; ++i)
                cookies.push_back(
                    xcb_randr_get_output_info(connection, ids[i], resources->config_timestamp));
            for (int i = 0; i < count; ++i) {
                auto* info = xcb_randr_get_output_info_reply(connection, cookies[i], nullptr);
                if (info == nullptr)
                    continue;
                const auto* name =
                    reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info));
                outputs[std::string(
                    name, static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info)))] =
                    ids[i];
                free(info);
            }
            free(resources);
        }
    }
    xcb_disconnect(connection);
    return outputs;
}

}  // namespace

std::vector<Display> QtDisplays::displays() const {
    std::vector<Display> result;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr)
        return result;
    // Framework coordinates grow upwards from the bottom of the primary display.
    const double top = primary->geometry().y() + primary->geometry().height();
    auto flip = [top](const QRect& r) {
        return Rect{double(r.x()), top - (r.y() + r.height()), double(r.width()),
                    double(r.height())};
    };
    const auto outputs = randrOutputs();
    QList<QScreen*> screens = QGuiApplication::screens();
    screens.removeAll(primary);
    screens.prepend(primary);
    for (QScreen* screen : screens) {
        Display display;
        display.localizedName = screen->name().toStdString();
        if (auto it = outputs.find(display.localizedName); it != outputs.end())
            display.number = it->second;
        display.frame = flip(screen->geometry());
        display.visibleFrame = flip(screen->availableGeometry());
        result.push_back(display);
    }
    return result;
}

}  // namespace vormelo
