#pragma once

class QAbstractScrollArea;

namespace vormelo::ui {

// Thin scroll bars that float over the content instead of taking room from it, invisible until
// the content scrolls or the pointer comes near, and never shown where nothing scrolls. No arrow
// buttons. Applies to both bars of `area`.
void useOverlayScrollBars(QAbstractScrollArea& area);

// How thick such a bar is: content that must never lie under one leaves this much room.
int overlayScrollBarExtent();

}  // namespace vormelo::ui
