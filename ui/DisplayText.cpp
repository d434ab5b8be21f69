/*
 * Splits UTF-8 text at its line breaks, passing each line through displayableText(), and
 * separately wraps text that holds right-to-left letters in isolates.
 */
#include "ui/DisplayText.h"

#include <QStringList>
#include <algorithm>
#include <string>

#include "ui/WindowText.h"

namespace vormelo::ui {

QString displayLines(std::string_view utf8) {
    QStringList lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = utf8.find('\n', start);
        std::string_view line =
            utf8.substr(start, end == std::string_view::npos ? end : end - start);
        // "\r\n" is one break.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.append(displayableText(line));
        if (end == std::string_view::npos)
            break;
        // start may now equal the size of the text, which substr() accepts, so a final break adds
        // an empty line: "a\n" gives "a" and "".
        start = end + 1;
    }
    return lines.join(QLatin1Char('\n'));
}

QString embeddable(const QString& text) {
    const bool rightToLeft = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
    });
    // U+2068 FIRST STRONG ISOLATE ... U+2069 POP DIRECTIONAL ISOLATE
    return rightToLeft ? QChar(u'\u2068') + text + QChar(u'\u2069') : text;
}

}  // namespace vormelo::ui
