#include "notch/DesktopMotion.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <string>

#include "notch/XSettings.h"

namespace vormelo {

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const std::string& name) {
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
        &error);
    free(error);
    if (reply == nullptr)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
}

}  // namespace

bool desktopReducesMotion() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr)
        return false;
    xcb_connection_t* connection = x11->connection();
    // XSETTINGS: the manager of screen N owns the selection _XSETTINGS_S<N>; N is the screen
    // of the display name, as xcb_connect chose it.
    char* host = nullptr;
    int displayNumber = 0;
    int screen = 0;
    if (xcb_parse_display(nullptr, &host, &displayNumber, &screen) == 0)
        screen = 0;
    free(host);
    const xcb_atom_t selection = internAtom(connection, "_XSETTINGS_S" + std::to_string(screen));
    const xcb_atom_t settings = internAtom(connection, "_XSETTINGS_SETTINGS");
    if (selection == XCB_ATOM_NONE || settings == XCB_ATOM_NONE)
        return false;
    xcb_generic_error_t* error = nullptr;
    auto* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), &error);
    free(error);
    if (owner == nullptr)
        return false;
    const xcb_window_t manager = owner->owner;
    free(owner);
    if (manager == XCB_WINDOW_NONE)
        return false;
    // The settings are small; 64 KiB is far more than any manager writes.
    error = nullptr;
    auto* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, manager, settings, settings, 0, 16384), &error);
    free(error);
    if (property == nullptr)
        return false;
    bool reduce = false;
    if (property->format == 8) {
        const auto* bytes = static_cast<const std::uint8_t*>(xcb_get_property_value(property));
        const auto length = static_cast<std::size_t>(xcb_get_property_value_length(property));
        const auto animations = xsettingsInteger({bytes, length}, "Gtk/EnableAnimations");
        reduce = animations.has_value() && *animations == 0;
    }
    free(property);
    return reduce;
}

}  // namespace vormelo
