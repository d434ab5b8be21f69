#include "ui/BoardStyle.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>

#include "ui/SymbolIcon.h"
#include "ui/UiColours.h"

namespace vormelo::ui {

QFont systemFont(int pixelSize, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        palette.setColor(role, colour);
    }
    widget->setPalette(palette);
}

QLabel* textLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    setTextColour(label, colour);
    return label;
}

QLabel* symbolLabel(std::string_view symbol, int size, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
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
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    return button;
}

}  // namespace vormelo::ui
