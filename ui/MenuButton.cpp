/*
 * Creates small buttons that pop up a menu at their lower left corner, with the menu supplied on
 * each click.
 */
#include "ui/MenuButton.h"

#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include "ui/SymbolIcon.h"
#include "ui/UiColours.h"

namespace vormelo {

QToolButton* makeMenuButton(std::function<QMenu*()> menu, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(symbolIcon("ellipsis", ui::secondaryText()));
    button->setIconSize(QSize(10, 10));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setFocusPolicy(Qt::TabFocus);
    QObject::connect(button, &QToolButton::clicked, button, [button, menu = std::move(menu)] {
        // A null menu makes the click do nothing.
        if (QMenu* shown = menu())
            shown->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    return button;
}

QToolButton* makeMenuButton(QMenu* menu, QWidget* parent) {
    // The QPointer becomes null when the menu is deleted, so a button that outlives its menu does
    // not open a dangling one.
    return makeMenuButton([menu = QPointer<QMenu>(menu)] { return menu.data(); }, parent);
}

}  // namespace vormelo
