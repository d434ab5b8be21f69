#include "notch/DesktopMotion.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <optional>
#include <string>

#include "notch/XSettings.h"

namespace vormelo {

namespace {

// The settings' property holds a few hundred bytes; 64 KiB is far more than any manager writes.
constexpr std::uint32_t settingsLongs = 16384;

struct SettingsAtoms {
    xcb_atom_t selection = XCB_ATOM_NONE;  // _XSETTINGS_S<screen>
    xcb_atom_t settings = XCB_ATOM_NONE;   // _XSETTINGS_SETTINGS
};

xcb_atom_t internedAtom(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_intern_atom_reply(connection, cookie, &error);
    free(error);
    if (reply == nullptr)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
}

// What the last read learnt, for the next one. Panels ask on every presentation, right when a
// project switch keeps the server busy: every round trip saved there is time the UI thread does
// not wait. Atoms last as long as the server, and Qt's connection as long as the application.
// UI thread only.
struct SettingsCache {
    xcb_connection_t* connection = nullptr;
    SettingsAtoms atoms;
    xcb_window_t manager = XCB_WINDOW_NONE;  // the selection's owner at the last read
};

SettingsCache& cacheFor(xcb_connection_t* connection) {
    static SettingsCache cache;
    if (cache.connection != connection || cache.atoms.selection == XCB_ATOM_NONE ||
        cache.atoms.settings == XCB_ATOM_NONE) {
        // XSETTINGS: the manager of screen N owns the selection _XSETTINGS_S<N>; N is the screen
        // of the display name, as xcb_connect chose it.
        char* host = nullptr;
        int displayNumber = 0;
        int screen = 0;
        if (xcb_parse_display(nullptr, &host, &displayNumber, &screen) == 0)
            screen = 0;
        free(host);
        const std::string selection = "_XSETTINGS_S" + std::to_string(screen);
        const std::string settings = "_XSETTINGS_SETTINGS";
        // Both requests go out before either answer is read.
        const auto selectionCookie = xcb_intern_atom(
            connection, 0, static_cast<std::uint16_t>(selection.size()), selection.c_str());
        const auto settingsCookie = xcb_intern_atom(
            connection, 0, static_cast<std::uint16_t>(settings.size()), settings.c_str());
        cache = {
            connection,
            {internedAtom(connection, selectionCookie), internedAtom(connection, settingsCookie)},
            XCB_WINDOW_NONE};
    }
    return cache;
}

xcb_get_property_cookie_t requestSettings(xcb_connection_t* connection, xcb_window_t manager,
                                          xcb_atom_t settings) {
    return xcb_get_property(connection, 0, manager, settings, settings, 0, settingsLongs);
}

}  // namespace

bool desktopReducesMotion() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr)
        return false;
    xcb_connection_t* connection = x11->connection();
    SettingsCache& cache = cacheFor(connection);
    const SettingsAtoms atoms = cache.atoms;
    if (atoms.selection == XCB_ATOM_NONE || atoms.settings == XCB_ATOM_NONE)
        return false;
    // The manager's window seldom changes: its settings are asked for together with the owner,
    // and used when it still owns the selection.
    const auto ownerCookie = xcb_get_selection_owner(connection, atoms.selection);
    const xcb_window_t guessed = cache.manager;
    std::optional<xcb_get_property_cookie_t> guess;
    if (guessed != XCB_WINDOW_NONE)
        guess = requestSettings(connection, guessed, atoms.settings);

    xcb_generic_error_t* error = nullptr;
    auto* owner = xcb_get_selection_owner_reply(connection, ownerCookie, &error);
    free(error);
    const xcb_window_t manager = owner != nullptr ? owner->owner : xcb_window_t{XCB_WINDOW_NONE};
    free(owner);
    cache.manager = manager;
    if (guess && manager != guessed) {
        xcb_discard_reply(connection, guess->sequence);
        guess.reset();
    }
    if (manager == XCB_WINDOW_NONE)
        return false;
    const auto propertyCookie =
        guess ? *guess : requestSettings(connection, manager, atoms.settings);
    error = nullptr;
    auto* property = xcb_get_property_reply(connection, propertyCookie, &error);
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
