#include "ui/DisplayText.h"

#include <algorithm>

namespace vormelo::ui {

namespace {

constexpr char16_t replacement = u'\uFFFD';

bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\t' || c == u'\v' || c == u'\f' || c == u'\u0085' ||
           c == u'\u2028' || c == u'\u2029';
}

// Embeddings, overrides and isolates (U+202A..U+202E, U+2066..U+2069): a stray one would turn
// the text after it around.
bool isDirectionalFormat(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

QString displayText(std::string_view utf8, bool keepLineBreaks) {
    QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // "\r\n" is one break.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString shown;
    shown.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'\n' && keepLineBreaks)
            shown.append(ch);
        else if (isLineBreak(c))
            shown.append(QChar(u' '));
        else if (isControl(c))
            shown.append(QChar(replacement));
        else if (!isDirectionalFormat(c))
            shown.append(ch);
    }
    return shown;
}

QString embeddable(const QString& text) {
    const bool directional = std::any_of(text.begin(), text.end(), [](QChar c) {
        switch (c.direction()) {
            case QChar::DirR:
            case QChar::DirAL:
            case QChar::DirRLE:
            case QChar::DirRLO:
            case QChar::DirLRE:
            case QChar::DirLRO:
            case QChar::DirPDF:
            case QChar::DirRLI:
            case QChar::DirLRI:
            case QChar::DirFSI:
            case QChar::DirPDI:
                return true;
            default:
                return false;
        }
    });
    // U+2068 FIRST STRONG ISOLATE ... U+2069 POP DIRECTIONAL ISOLATE
    return directional ? QChar(u'\u2068') + text + QChar(u'\u2069') : text;
}

}  // namespace vormelo::ui
