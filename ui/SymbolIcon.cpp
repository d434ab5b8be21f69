#include "ui/SymbolIcon.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <array>
#include <utility>

// The icons live in this static library; its resources must be registered by hand.
static void registerIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace vormelo {

namespace {

// Symbol name -> Lucide file name. Filled symbols map to the outlined Lucide icon.
constexpr std::array<std::pair<std::string_view, const char*>, 30> symbols = {{
    {"folder", "folder"},
    {"graduationcap", "graduation-cap"},
    {"hammer", "hammer"},
    {"house", "house"},
    {"briefcase", "briefcase"},
    {"sparkles", "sparkles"},
    {"rectangle.split.2x2", "layout-grid"},
    {"plus", "plus"},
    {"chevron.down", "chevron-down"},
    {"chevron.right", "chevron-right"},
    {"checkmark.circle.fill", "circle-check"},
    {"checkmark", "check"},
    {"macwindow", "app-window"},
    {"app", "app-window"},
    {"macwindow.on.rectangle", "app-window-mac"},
    {"arrow.clockwise", "rotate-cw"},
    {"pause.fill", "pause"},
    {"play.fill", "play"},
    {"arrow.uturn.backward", "undo-2"},
    {"gearshape", "settings"},
    {"power", "power"},
    {"exclamationmark.circle", "circle-alert"},
    {"xmark", "x"},
    {"ellipsis", "ellipsis"},
    {"hand.raised.fill", "hand"},
    {"rectangle.lefthalf.inset.filled", "panel-left"},
    {"rectangle.split.3x1", "columns-3"},
    {"square.grid.2x2", "grid-2x2"},
    {"tray", "inbox"},
    {"paintbrush", "paintbrush"},
}};

constexpr std::string_view fallbackSymbol = "folder";

QByteArray iconSource(std::string_view symbol) {
    static const bool registered = (registerIconResources(), true);
    (void)registered;
    QFile file(QStringLiteral(":/vormelo/icons/%1.svg").arg(lucideName(symbol)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Renders the Lucide source in `colour`, its lines `strokeWidth` wide (Lucide's own: 2).
void renderSymbol(QPainter& painter, std::string_view symbol, const QColor& colour,
                  double strokeWidth) {
    // Lucide draws with "currentColor" and one stroke width on its root element; both are
    // written into the source before rendering.
    QByteArray source = iconSource(symbol);
    source.replace("currentColor", colour.name(QColor::HexRgb).toLatin1());
    source.replace("stroke-width=\"2\"",
                   "stroke-width=\"" + QByteArray::number(strokeWidth) + "\"");
    QSvgRenderer renderer(source);
    if (!renderer.isValid())
        return;
    painter.setOpacity(colour.alphaF());
    renderer.render(&painter);
}

QPixmap drawSymbol(std::string_view symbol, int edge, const QColor& colour,
                   const QColor& outline = {}, double outlineWidth = 0) {
    QImage canvas(edge, edge, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        // The outline is the same drawing with wider lines, under the symbol.
        if (outlineWidth > 0)
            renderSymbol(painter, symbol, outline, 2 + 2 * outlineWidth);
        renderSymbol(painter, symbol, colour, 2);
    }
    // An image keeps the paint engine that drew on it, with the engine's path and stroke buffers
    // (about twice the pixels): the pixmap is made from a copy that has none.
    return QPixmap::fromImage(canvas.copy());
}

}  // namespace

QString lucideName(std::string_view symbol) {
    // One big window, not an empty square (which reads as a check box).
    if (symbol == "rectangle.inset.filled")
        return QStringLiteral("focus-window");
    for (const auto& [name, file] : symbols) {
        if (name == symbol)
            return QString::fromLatin1(file);
    }
    return lucideName(fallbackSymbol);
}

QPixmap symbolPixmap(std::string_view symbol, int size, const QColor& colour,
                     qreal devicePixelRatio) {
    const int edge = qMax(1, qRound(size * devicePixelRatio));
    // Every row and menu shows the same few symbols: each is drawn once and shared.
    const QString key = QStringLiteral("vormelo-symbol/%1/%2/%3/%4")
                            .arg(lucideName(symbol))
                            .arg(edge)
                            .arg(colour.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = drawSymbol(symbol, edge, colour);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QPixmap outlinedSymbolPixmap(std::string_view symbol, int size, const QColor& fill,
                             const QColor& outline, double outlineWidth) {
    return drawSymbol(symbol, qMax(1, size), fill, outline, outlineWidth);
}

QIcon symbolIcon(std::string_view symbol, const QColor& colour) {
    // Qt's own disabled pixmap only greys the drawing, and grey white is white: a disabled
    // button's symbol is dimmed like its text instead.
    QColor dimmed = colour;
    dimmed.setAlphaF(static_cast<float>(colour.alphaF() * disabledSymbolOpacity));
    QIcon icon;
    for (int size : {12, 16, 20, 24, 32, 48}) {
        icon.addPixmap(symbolPixmap(symbol, size, colour));
        icon.addPixmap(symbolPixmap(symbol, size, dimmed), QIcon::Disabled);
    }
    return icon;
}

}  // namespace vormelo
