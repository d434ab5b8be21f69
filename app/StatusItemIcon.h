#pragma once

#include <QIcon>

namespace vormelo {

// The tray icon: the projects symbol (a 2 × 2 grid) in white inside a dark outline, at the sizes
// trays ask for. A tray's panel may be light or dark and its colour is not ours to know; the
// outline keeps the symbol legible on either.
QIcon statusItemIcon();

}  // namespace vormelo
