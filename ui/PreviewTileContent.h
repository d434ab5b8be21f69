#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

namespace vormelo {

// What one preview tile shows and where: the application's icon, its name beside the icon, the
// window title below. A part that has no room is left out: a name is cut short with "…" only
// while some of it stays readable, else it is not shown at all (never a lone letter and "…").
struct PreviewTileContent {
    QRectF icon;  // empty: no icon
    QString name;
    QRectF nameBox;
    QString title;
    QRectF titleBox;
};

// Characters a shortened text keeps at least, before its "…".
inline constexpr int shortestReadableText = 3;

PreviewTileContent previewTileContent(const QRectF& tile, const QString& appName,
                                      const QString& title, const QFont& nameFont,
                                      const QFont& titleFont);

// `text` as it fits `width` in `font`: whole, cut short with "…" keeping at least
// shortestReadableText characters, or empty.
QString readableText(const QString& text, const QFont& font, double width);

}  // namespace vormelo
