#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <string_view>

namespace vormelo {

// The settings and the views name icons by their system symbol names ("house", "pause.fill", ...);
// on this desktop each is drawn from the vendored Lucide set in ui/icons.

// The Lucide icon drawn for a symbol name; names we do not know draw as "folder".
QString lucideName(std::string_view symbol);

// The symbol drawn in `colour` at `size` × `size` device-independent pixels.
QPixmap symbolPixmap(std::string_view symbol, int size, const QColor& colour,
                     qreal devicePixelRatio = 1.0);

// The symbol in `fill` inside an outline of `outline`, `outlineWidth` pixels of a 24-pixel
// drawing wide on either side of every line: it stays legible on light and dark backgrounds
// alike (another program's panel, say).
QPixmap outlinedSymbolPixmap(std::string_view symbol, int size, const QColor& fill,
                             const QColor& outline, double outlineWidth);

// How much of its colour's opacity a disabled button's symbol keeps: about as dim as the
// board's disabled text (30 % white, against 92 % for the enabled text).
inline constexpr double disabledSymbolOpacity = 0.33;

// The symbol as an icon for buttons and menus, drawn in `colour` at the usual icon sizes; in
// the disabled mode it is drawn at disabledSymbolOpacity of that colour's opacity.
QIcon symbolIcon(std::string_view symbol, const QColor& colour = QColor(255, 255, 255, 230));

}  // namespace vormelo
