/*
 * Builds a tinted card that asks for window access: an icon beside a column with a title, an
 * explanation and three buttons. The constructor makes all the widgets and connects the buttons to
 * the manager, and paintEvent() fills the rounded background behind them. The card keeps no state
 * about access and does not change or hide itself after a click. It holds the manager by
 * reference, so the manager must outlive it.
 */
#include "ui/PermissionCard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "manager/WindowManager.h"
#include "ui/SymbolIcon.h"
#include "ui/UiColours.h"

namespace vormelo {

namespace {

constexpr int padding = 10;
constexpr int spacing = 10;
constexpr int textSpacing = 5;
constexpr qreal cornerRadius = 9;
constexpr float fillOpacity = 0.08f;
// The hand is drawn at the size of a title-3 glyph.
constexpr int iconSize = 18;

// Sizes are in the board's units (pixels), like the rest of the board.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QLabel* textLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    // QLabel draws plain text in the WindowText colour by default, so changing that one role
    // colours the text and leaves the rest of the palette alone.
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

}  // namespace

PermissionCard::PermissionCard(WindowManager& manager, QWidget* parent)
    : QFrame(parent), manager_(manager) {
    setObjectName(QStringLiteral("permissionCard"));
    setAccessibleName(tr("Connect your windows"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(spacing);
    row->setAlignment(Qt::AlignTop);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("permissionIcon"));
    icon->setPixmap(symbolPixmap("hand.raised.fill", iconSize, ui::orange(), devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(textSpacing);
    auto* title = textLabel(tr("Connect your windows"), systemFont(12, QFont::DemiBold),
                            ui::primaryText(), this);
    title->setObjectName(QStringLiteral("permissionTitle"));
    column->addWidget(title);

    auto* explanation =
        textLabel(tr("Allow window access so Vormelo can move windows and switch projects."),
                  systemFont(11), ui::secondaryText(), this);
    explanation->setObjectName(QStringLiteral("permissionExplanation"));
    // Wrapping lets the card become narrower than the sentence, at the cost of more height.
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    // On this desktop there is no permission prompt: both of the first two buttons explain what
    // window access needs (the manager announces the request to whoever shows that help).
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    auto* enable = smallButton(tr("Enable Window Access"), "enableAccessibilityButton",
                               tr("Shows what Vormelo needs to reach your windows"));
    // With the card as context object, the connection ends when the card is destroyed and the
    // captured pointer is not used after that.
    connect(enable, &QPushButton::clicked, this, [this] { manager_.openAccessibilitySettings(); });
    auto* settings = smallButton(tr("Window Access Help"), "openSystemSettingsButton",
                                 tr("Shows how to give Vormelo access to your windows"));
    connect(settings, &QPushButton::clicked, this,
            [this] { manager_.openAccessibilitySettings(); });
    auto* check = smallButton(tr("Check again"), "checkAgainButton",
                              tr("Looks again whether Vormelo can reach your windows"));
    // Unlike the other two, this button asks the manager to refresh its windows and opens no help.
    connect(check, &QPushButton::clicked, this, [this] { manager_.refreshWindows(); });
    for (auto* button : {enable, settings, check})
        buttons->addWidget(button);
    // The stretch takes the spare width, so the buttons stay together on the left at their natural
    // size.
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Only the column has a stretch factor, so it gets the width the icon leaves over.
    row->addLayout(column, 1);

    // The rules name QPushButton only, so the labels keep the colours given to them through their
    // palettes.
    setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(255, 255, 255, 40); color: rgba(255, 255, 255, 235);"
        "  border: none; border-radius: 4px; padding: 1px 6px; }"
        "QPushButton:hover { background: rgba(255, 255, 255, 60); }"
        "QPushButton:pressed { background: rgba(255, 255, 255, 25); }"));
}

QPushButton* PermissionCard::smallButton(const QString& text, const char* objectName,
                                         const QString& help) {
    auto* button = new QPushButton(text, this);
    // The object name is a fixed identifier, while the text, also used as the accessible name,
    // changes with the translation.
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAccessibleName(text);
    button->setToolTip(help);
    button->setFont(systemFont(10));
    // In a dialog, push buttons are auto-default and can be triggered by Enter; this opts out.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// QFrame's own painting is not called, so no frame is drawn. At an opacity of 0.08 the fill is
// only a tint, and what lies behind the card shows through.
void PermissionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    QColor fill = ui::orange();
    fill.setAlphaF(fillOpacity);
    painter.fillPath(shape, fill);
}

}  // namespace vormelo
