#pragma once

#include <QString>
#include <string_view>

namespace vormelo::ui {

// Text from other programs (window titles, application names) and from the settings file, made
// safe to draw: invalid UTF-8 becomes U+FFFD, control characters become U+FFFD, tabs and line
// breaks become spaces unless `keepLineBreaks` keeps the line feeds, and explicit direction
// embeddings, overrides and isolates are dropped.
QString displayText(std::string_view utf8, bool keepLineBreaks = false);

// `text` ready to be put into a sentence: when it holds right-to-left letters or directional
// marks it is wrapped in a first-strong isolate, so that it cannot reorder the words around it;
// otherwise it is returned as it is.
QString embeddable(const QString& text);

}  // namespace vormelo::ui
