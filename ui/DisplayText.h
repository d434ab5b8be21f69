#pragma once

#include <QString>
#include <string_view>

namespace vormelo::ui {

// A text of several lines from elsewhere (the manager's message names applications and windows),
// made safe to draw: each line as displayableText() makes it (WindowText.h), the line breaks
// kept.
QString displayLines(std::string_view utf8);

// `text` ready to be put into a sentence: when it holds right-to-left letters it is wrapped in a
// first-strong isolate, so that it cannot reorder the words around it; otherwise it is returned
// as it is.
QString embeddable(const QString& text);

}  // namespace vormelo::ui
