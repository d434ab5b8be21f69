/*
 * Builds a fixed-size explanation dialog and hands out one shared instance of it.
 * showWindowAccessHelp() keeps that instance in a static QPointer: while the dialog exists,
 * further calls bring it forward, and once closing has deleted it the pointer reads null and the
 * next call builds a new one.
 */
#include "ui/WindowAccessHelp.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/SymbolIcon.h"
#include "ui/UiColours.h"

namespace vormelo {

namespace {

// Width of the whole dialog, margins included: the text gets 380 - 2 * 20 = 340 pixels, and the
// column's margins add the 40 back.
constexpr int helpWidth = 380;
constexpr int padding = 20;

// The one help window that is open, if any.
QPointer<WindowAccessHelp>& openHelp() {
    // QPointer becomes null by itself when the dialog is destroyed, whether by closing or along
    // with its parent. A raw pointer would dangle here.
    static QPointer<WindowAccessHelp> help;
    return help;
}

}  // namespace

// Static, so the text can be read without creating a dialog; the constructor shows the same
// string.
QString WindowAccessHelp::explanation() {
    return tr(
        "Vormelo moves, hides and arranges other applications' windows through your window "
        "manager. It needs an X11 session whose window manager supports EWMH, such as openbox, "
        "xfwm4, or KWin or Mutter on X11; Wayland sessions are not supported.\n\n"
        "Once such a window manager is running, press \u201cCheck again\u201d on the board.");
}

WindowAccessHelp::WindowAccessHelp(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("windowAccessHelp"));
    setWindowTitle(tr("Window access"));
    setAccessibleName(tr("Window access"));

    // Child widgets inherit this palette, which is why the title and the explanation set fonts but
    // no colours.
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(38, 38, 40));
    dark.setColor(QPalette::WindowText, ui::primaryText());
    dark.setColor(QPalette::ButtonText, ui::primaryText());
    setPalette(dark);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(symbolPixmap("hand.raised.fill", 18, ui::orange(), devicePixelRatioF()));
    header->addWidget(icon);
    auto* title = new QLabel(tr("Window access"), this);
    QFont titleFont = QApplication::font();
    titleFont.setPointSizeF(13);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    column->addLayout(header);

    auto* text = new QLabel(explanation(), this);
    text->setObjectName(QStringLiteral("windowAccessExplanation"));
    text->setWordWrap(true);
    QFont body = QApplication::font();
    body.setPointSizeF(11);
    text->setFont(body);
    // A fixed line width lets the dialog take the height the wrapped text needs.
    text->setFixedWidth(helpWidth - 2 * padding);
    column->addWidget(text);

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setAccessibleName(tr("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(ok, 0, Qt::AlignRight);

    // The selectors name QPushButton only, so the dialog's own background still comes from the
    // palette above.
    setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(10, 132, 255, 255); color: white; border: none;"
        "  border-radius: 6px; padding: 4px 18px; }"
        "QPushButton:pressed { background: rgba(10, 132, 255, 180); }"));
    // Ties the dialog to the layout's size hint: it grows with the wrapped text and the user
    // cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

// The parent counts only when a dialog is created; a call that finds one open leaves its parent as
// it was. The returned pointer is good only until the dialog closes, so callers should not keep
// it.
WindowAccessHelp* showWindowAccessHelp(QWidget* parent) {
    auto& help = openHelp();
    if (!help) {
        help = new WindowAccessHelp(parent);
        // Also covers the OK button: accept() on a dialog with this attribute deletes it, as the
        // window's close button does.
        help->setAttribute(Qt::WA_DeleteOnClose);
    }
    help->show();
    help->raise();
    help->activateWindow();
    return help;
}

}  // namespace vormelo
