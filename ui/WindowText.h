#pragma once

#include <QString>
#include <string_view>

#include "core/ManagedWindow.h"

namespace vormelo {

// Texts that come from other programs (window titles, application names) made safe to show on
// one line: control characters become a space (tab, line breaks) or U+FFFD, and the explicit
// direction overrides, embeddings and isolates are dropped so that a title cannot turn the text
// around it backwards. Invalid UTF-8 becomes U+FFFD. Right-to-left letters are kept as they are.
QString displayableText(std::string_view text);

// The title a window is shown by: its title, or its application's name when it has none.
QString displayTitle(const ManagedWindow& window);

// "App", then " · Full screen" or " · Fixed size", then " · Hidden" (minimised by Vormelo) or
// " · Minimized" (by the user).
QString windowSubtitle(const ManagedWindow& window);

// `text` as a tool tip that is never read as rich text.
QString plainToolTip(const QString& text);

// `text` as the text of a menu item: '&' stays an ampersand instead of marking a shortcut key.
QString menuItemText(const QString& text);

}  // namespace vormelo
