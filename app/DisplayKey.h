#pragma once

#include <QString>

namespace vormelo {

// One name per X display, whatever way DISPLAY spells it: ":0", ":0.1", "unix:0" and "unix/:0"
// all become ":0" (the screen is dropped: every screen of a display is the same desktop), and a
// remote display keeps its host ("host.example:10"). A value that does not parse still gets a
// name: no slashes, only safe characters, and short enough for a socket path.
QString canonicalDisplayKey(const QString& display);

}  // namespace vormelo
