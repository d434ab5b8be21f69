/*
 * Turns a window's texts and state into strings ready for widgets. Raw UTF-8 from a window goes
 * through displayableText, on which displayTitle and windowSubtitle both build. plainToolTip and
 * menuItemText take a finished QString and only escape it for the place it is shown, without
 * filtering its characters. Nothing is kept between calls.
 */
#include "ui/WindowText.h"

#include <QTextDocument>

namespace vormelo {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Explicit bidirectional formatting: LRE, RLE, PDF, LRO, RLO and LRI, RLI, FSI, PDI.
bool isDirectionalFormatting(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool breaksTheLine(char32_t c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x85 ||
           c == 0x2028 || c == 0x2029;
}

}  // namespace

QString displayableText(std::string_view text) {
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QString shown;
    shown.reserve(decoded.size());
    // Whole code points rather than UTF-16 units, so a character that needs a surrogate pair is
    // classified and copied as one.
    for (const char32_t c : decoded.toUcs4()) {
        if (isDirectionalFormatting(c))
            continue;
        // Tested before the category, since tab and the line breaks up to U+0085 are control
        // characters too and would end up as U+FFFD. Each one gives its own space, so "a\r\nb"
        // gets two.
        if (breaksTheLine(c)) {
            shown += QLatin1Char(' ');
        } else if (QChar::category(c) == QChar::Other_Control) {
            shown += QChar(static_cast<char16_t>(replacementCharacter));
        } else {
            shown += QString::fromUcs4(&c, 1);
        }
    }
    return shown;
}

QString displayTitle(const ManagedWindow& window) {
    return displayableText(window.title.empty() ? window.appName : window.title);
}

QString windowSubtitle(const ManagedWindow& window) {
    QString subtitle = displayableText(window.appName);
    // Full screen hides the fixed size note, while the minimised state is added to either.
    if (window.isFullScreen) {
        subtitle += QStringLiteral(" · Full screen");
    } else if (!window.canResize) {
        subtitle += QStringLiteral(" · Fixed size");
    }
    if (window.isMinimized) {
        subtitle += window.isMinimizedByManager ? QStringLiteral(" · Hidden")
                                                : QStringLiteral(" · Minimized");
    }
    return subtitle;
}

QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    // Escaping alone would show the entities if Qt took the result for plain text; the paragraph
    // tag makes it rich text for certain, and `pre` keeps runs of spaces.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

QString menuItemText(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

}  // namespace vormelo
