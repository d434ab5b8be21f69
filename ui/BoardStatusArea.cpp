/*
 * Builds the foot of the board as a column of two rows, a message row above a summary row, and
 * fills both from the window manager. The constructor makes the widgets once; after that refresh()
 * changes only texts, the dot's colour and the message row's visibility, and it reads the manager
 * anew on each call. The two buttons call the manager and leave the labels alone, so a change they
 * cause shows here at the next refresh(). The manager is held by reference and must outlive the
 * area.
 */
#include "ui/BoardStatusArea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "manager/WindowManager.h"
#include "ui/BoardStyle.h"
#include "ui/DisplayText.h"
#include "ui/UiColours.h"
#include "ui/WrappingText.h"

namespace vormelo::ui {

StatusDot::StatusDot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("statusDot"));
    setFixedSize(5, 5);
}

void StatusDot::setColour(const QColor& colour) {
    // refresh() sets the colour on each call, changed or not, so an equal one returns here without
    // scheduling a repaint. The field starts as an invalid QColor, which lets the first real
    // colour through.
    if (colour == colour_)
        return;
    colour_ = colour;
    update();
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen would be centred on the ellipse's edge and be cut off by the 5 x 5 widget, so the
    // brush alone draws the dot.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    painter.drawEllipse(QRectF(rect()));
}

BoardStatusArea::BoardStatusArea(WindowManager& manager, QWidget* parent)
    : QWidget(parent), manager_(manager) {
    setObjectName(QStringLiteral("boardStatus"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);

    // A widget of its own, not a bare layout like the summary row, so that one setVisible() hides
    // symbol, text and button together and the column closes the gap.
    messageRow_ = new QWidget(this);
    messageRow_->setObjectName(QStringLiteral("messageRow"));
    auto* messageLine = new QHBoxLayout(messageRow_);
    messageLine->setContentsMargins(0, 0, 0, 0);
    messageLine->setSpacing(6);
    messageLine->addWidget(symbolLabel("exclamationmark.circle", 13, orange(), messageRow_), 0,
                           Qt::AlignTop);
    message_ = new WrappingText({}, messageRow_);
    message_->setObjectName(QStringLiteral("message"));
    message_->setFont(captionFont());
    setTextColour(message_, primaryText());
    // Stretch 1 gives the text the width left over by its neighbours; the top alignment keeps the
    // symbol and the button level with the first line of a longer message.
    messageLine->addWidget(message_, 1, Qt::AlignTop);
    messageLine->addSpacing(4);
    dismiss_ = borderlessButton({}, "xmark", captionFont(), messageRow_);
    dismiss_->setObjectName(QStringLiteral("dismissMessage"));
    dismiss_->setAccessibleName(QStringLiteral("Dismiss message"));
    connect(dismiss_, &QToolButton::clicked, this, [this] { manager_.clearMessage(); });
    messageLine->addWidget(dismiss_, 0, Qt::AlignTop);
    column->addWidget(messageRow_);

    auto* summaryRow = new QHBoxLayout;
    summaryRow->setContentsMargins(0, 0, 0, 0);
    summaryRow->setSpacing(6);
    const QFont small = systemFont(10);
    dot_ = new StatusDot(this);
    summaryRow->addWidget(dot_, 0, Qt::AlignVCenter);
    summary_ = textLabel({}, small, secondaryText(), this);
    summary_->setObjectName(QStringLiteral("summary"));
    summaryRow->addWidget(summary_, 0, Qt::AlignVCenter);
    summaryRow->addStretch(1);
    shortcuts_ = textLabel(QStringLiteral("Ctrl+Alt+1–3 to switch"), small, secondaryText(), this);
    shortcuts_->setObjectName(QStringLiteral("shortcutHint"));
    shortcuts_->setToolTip(QStringLiteral("Control + Alt + 1, 2 or 3"));
    summaryRow->addWidget(shortcuts_, 0, Qt::AlignVCenter);
    refresh_ = borderlessButton({}, "arrow.clockwise", small, this);
    refresh_->setObjectName(QStringLiteral("refreshWindows"));
    refresh_->setIconSize(QSize(11, 11));
    refresh_->setToolTip(QStringLiteral("Refresh window list"));
    refresh_->setAccessibleName(QStringLiteral("Refresh window list"));
    connect(refresh_, &QToolButton::clicked, this, [this] { manager_.refreshWindows(); });
    summaryRow->addWidget(refresh_, 0, Qt::AlignVCenter);
    column->addLayout(summaryRow);

    // The message and summary were created empty and the dot without a colour; this gives them
    // their first values.
    refresh();
}

void BoardStatusArea::refresh() {
    const auto& message = manager_.message();
    messageRow_->setVisible(message.has_value());
    // With no message the text is emptied too, so the hidden row does not hold on to the last one.
    message_->setText(message ? displayLines(*message) : QString());

    const bool trusted = manager_.isTrusted();
    dot_->setColour(trusted ? green() : orange());
    // The count and the pause state appear only with window access: three windows, not paused,
    // give "3 windows · Ready". Without access the summary says so, paused or not.
    if (trusted) {
        summary_->setText(QString::number(static_cast<qulonglong>(manager_.windows().size())) +
                          QStringLiteral(" windows · ") +
                          (manager_.paused() ? QStringLiteral("Paused") : QStringLiteral("Ready")));
    } else {
        summary_->setText(QStringLiteral("Window access needed"));
    }
}

}  // namespace vormelo::ui
