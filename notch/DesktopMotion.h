#pragma once

namespace vormelo {

// Whether the desktop asks for less motion: its XSETTINGS manager publishes
// Gtk/EnableAnimations = 0 (GNOME, Xfce and others do). False when no manager runs, the setting is
// missing or unreadable, or Qt does not run on X11.
bool desktopReducesMotion();

}  // namespace vormelo
