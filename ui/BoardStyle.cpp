/*
 * Supplies the look that the board's widgets share: the painted material, the font sizes, the
 * palettes, and ready-made labels and buttons. The functions keep no state of their own; the
 * palette functions copy a palette, change some roles and set it back, which leaves the other
 * roles as they were. Order matters when two of them are used on one widget: applyDarkPalette()
 * also writes the text roles, so it has to come before setTextColour() or the chosen colour is
 * lost.
 */
#include "ui/BoardStyle.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QToolTip>

#include "ui/SymbolIcon.h"
#include "ui/UiColours.h"

namespace vormelo::ui {

void paintMaterial(QPainter& painter, const QRectF& bounds, double radius, double darkening,
                   double outlineOpacity) {
    // Pairs with restore() below, so the antialiasing, pen and brush set here do not carry over
    // into what the caller draws next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    painter.fillPath(shape, material());
    painter.fillPath(shape, black(darkening));
    painter.setPen(QPen(white(outlineOpacity), 1));
    painter.setBrush(Qt::NoBrush);
    // A 1 px pen is centred on its path, so the path moves in by half a pixel to keep the whole
    // line inside the shape: with bounds from 0 to 100 it runs at 0.5 and 99.5 and covers 0 to 1
    // and 99 to 100. The radius shrinks by the same half pixel so that the line follows the filled
    // corner.
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.restore();
}

QFont systemFont(int pixelSize, QFont::Weight weight) {
    QFont font = QApplication::font();
    // A pixel size replaces the point size of the application font, so only the family and the
    // other attributes follow the user's setting, not the size.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

void applyDarkPalette(QWidget* widget) {
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, QColor(36, 36, 40));
        palette.setColor(group, QPalette::Base, QColor(28, 28, 31));
        palette.setColor(group, QPalette::AlternateBase, QColor(40, 40, 44));
        palette.setColor(group, QPalette::Button, QColor(52, 52, 57));
        palette.setColor(group, QPalette::Light, QColor(78, 78, 84));
        palette.setColor(group, QPalette::Midlight, QColor(64, 64, 70));
        palette.setColor(group, QPalette::Mid, QColor(44, 44, 48));
        palette.setColor(group, QPalette::Dark, QColor(22, 22, 24));
        palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
        palette.setColor(group, QPalette::WindowText, primaryText());
        palette.setColor(group, QPalette::Text, primaryText());
        palette.setColor(group, QPalette::ButtonText, primaryText());
        palette.setColor(group, QPalette::BrightText, white(1));
        palette.setColor(group, QPalette::PlaceholderText, secondaryText());
        palette.setColor(group, QPalette::ToolTipBase, QColor(44, 44, 48));
        palette.setColor(group, QPalette::ToolTipText, primaryText());
        palette.setColor(group, QPalette::Highlight, QColor(10, 132, 255));
        palette.setColor(group, QPalette::HighlightedText, white(1));
    }
    // The disabled group gets just these five roles: dimmer texts and a flatter button. Its other
    // roles stay as the widget's palette had them.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, white(0.3));
    palette.setColor(QPalette::Disabled, QPalette::Text, white(0.3));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, white(0.3));
    palette.setColor(QPalette::Disabled, QPalette::Button, QColor(44, 44, 48));
    palette.setColor(QPalette::Disabled, QPalette::Window, QColor(36, 36, 40));
    widget->setPalette(palette);
}

void useDarkToolTips() {
    QPalette palette = QToolTip::palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::ToolTipBase, QColor(44, 44, 48));
        palette.setColor(group, QPalette::ToolTipText, primaryText());
        // The plain window roles are set along with the tool-tip roles, so that the look holds
        // whichever pair a style paints the tip with.
        palette.setColor(group, QPalette::Window, QColor(44, 44, 48));
        palette.setColor(group, QPalette::WindowText, primaryText());
    }
    QToolTip::setPalette(palette);
}

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        // Without a group argument the colour goes into all three groups, disabled included, so
        // text coloured here does not dim when its widget is disabled.
        palette.setColor(role, colour);
    }
    widget->setPalette(palette);
}

QLabel* textLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    // QLabel guesses the format by default; as plain text, a string such as "<b>x</b>" is shown
    // letter for letter.
    label->setTextFormat(Qt::PlainText);
    setTextColour(label, colour);
    return label;
}

QLabel* symbolLabel(std::string_view symbol, int size, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    // With no parent there is no widget to ask for the pixel ratio, so the application's is used.
    // The symbol is drawn once, at the ratio found now.
    const qreal ratio = parent ? parent->devicePixelRatioF() : qApp->devicePixelRatio();
    label->setPixmap(symbolPixmap(symbol, size, colour, ratio));
    label->setFixedSize(size, size);
    label->setProperty("symbol", QString::fromUtf8(symbol.data(), qsizetype(symbol.size())));
    return label;
}

QToolButton* borderlessButton(const QString& text, std::string_view symbol, const QFont& font,
                              QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    // Reachable with the Tab key, while a click does not take the keyboard focus away from another
    // widget.
    button->setFocusPolicy(Qt::TabFocus);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    if (!symbol.empty()) {
        button->setIcon(symbolIcon(symbol, primaryText()));
        button->setProperty("symbol", QString::fromUtf8(symbol.data(), qsizetype(symbol.size())));
    }
    if (!text.isEmpty()) {
        button->setText(text);
        button->setToolButtonStyle(symbol.empty() ? Qt::ToolButtonTextOnly
                                                  : Qt::ToolButtonTextBesideIcon);
    } else {
        // Without text the button is icon-only, even if the symbol is empty too. Nothing is left
        // to read aloud then, so callers set an accessible name themselves.
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    return button;
}

}  // namespace vormelo::ui
