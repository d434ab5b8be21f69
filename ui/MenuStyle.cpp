/*
 * Paints menus dark through one shared proxy style, which hands what it does not draw to the style
 * underneath. dressMenu() is the way in: it gives a menu that style and a matching palette, does
 * the same for its submenus, and installs a filter that dresses later ones. When an item is
 * painted, check mark, icon, text, shortcut and arrow go into fixed columns, for which
 * sizeFromContents() must have reserved the room. The marks set by markCurrent() and
 * markDestructive() reach the painter as the item's checked state and as a dynamic property.
 */
#include "ui/MenuStyle.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include "ui/SymbolIcon.h"
#include "ui/UiColours.h"

namespace vormelo::ui {

namespace {

constexpr int sideMargin = 6;
constexpr int columnWidth = 16;
constexpr int columnGap = 6;
constexpr int arrowWidth = 14;
constexpr int itemPadding = 4;
constexpr int separatorHeight = 9;
constexpr int checkSize = 12;
constexpr int arrowSize = 10;
constexpr char destructiveProperty[] = "vormeloDestructive";

QColor panelColour() {
    return QColor(40, 40, 44);
}

// Menus draw their items through this style; everything else goes to the application's style.
class MenuStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelMenu) {
            painter->fillRect(option->rect, panelColour());
            return;
        }
        if (element == PE_FrameMenu) {
            painter->setPen(white(0.16));
            painter->setBrush(Qt::NoBrush);
            // A one-pixel pen draws the right and bottom lines just outside the given rectangle,
            // so it is shrunk by one to keep them inside the menu.
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_MenuEmptyArea) {
            painter->fillRect(option->rect, panelColour());
            return;
        }
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // Scroll arrows and tear-off handles keep the underlying style's drawing, as does an
        // option that is not a menu item, for which the cast gives null.
        if (element != CE_MenuItem || item == nullptr ||
            item->menuItemType == QStyleOptionMenuItem::Scroller ||
            item->menuItemType == QStyleOptionMenuItem::TearOff) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // Each return below must restore the painter first, or the pen, font and antialiasing of
        // one item would carry over to the next.
        painter->save();
        painter->fillRect(item->rect, panelColour());
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            const int y = item->rect.center().y();
            painter->setPen(white(0.12));
            painter->drawLine(item->rect.left() + sideMargin, y, item->rect.right() - sideMargin,
                              y);
            painter->restore();
            return;
        }
        // The fill above is all that these two kinds need.
        if (item->menuItemType == QStyleOptionMenuItem::EmptyArea ||
            item->menuItemType == QStyleOptionMenuItem::Margin) {
            painter->restore();
            return;
        }
        drawItem(*item, painter, widget);
        painter->restore();
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuItem || item == nullptr)
            return QProxyStyle::sizeFromContents(type, option, contents, widget);
        if (item->menuItemType == QStyleOptionMenuItem::Separator)
            return {contents.width(), separatorHeight};
        // These terms mirror the columns used in drawItem(). Contents 100 wide give 12 + 44 + 100
        // + 6 + 14 = 176; the text then starts at 50 and has 175 - 6 - 14 - 50 = 105 pixels.
        // Change one side and the other must follow, or labels get clipped.
        const int width = 2 * sideMargin + 2 * (columnWidth + columnGap) + contents.width() +
                          columnGap + arrowWidth;
        // At least the symbol column's 16 pixels plus padding: contents 12 high give 24, contents
        // 20 high give 28.
        const int height = std::max(contents.height(), columnWidth) + 2 * itemPadding;
        return {width, height};
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // Limited to menus, so that other widgets asking this style for the small icon size get
        // the underlying answer.
        if (metric == PM_SmallIconSize && qobject_cast<const QMenu*>(widget) != nullptr)
            return columnWidth;
        // Matches the one-pixel line that PE_FrameMenu draws above.
        if (metric == PM_MenuPanelWidth)
            return 1;
        if (metric == PM_MenuHMargin || metric == PM_MenuVMargin)
            return 3;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    void drawItem(const QStyleOptionMenuItem& item, QPainter* painter,
                  const QWidget* widget) const {
        const bool enabled = item.state & State_Enabled;
        // A disabled item under the pointer gets no highlight.
        const bool selected = enabled && (item.state & State_Selected);
        const auto* menu = qobject_cast<const QMenu*>(widget);
        // The style option does not carry the action, so it is looked up by position. Without a
        // menu there is none, and the item is drawn as an ordinary one.
        const QAction* action = menu ? menu->actionAt(item.rect.center()) : nullptr;
        const bool destructive = isDestructive(action);

        if (selected) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(accent());
            painter->drawRoundedRect(QRectF(item.rect.adjusted(3, 0, -3, 0)), 4, 4);
        }
        // The order decides: disabled wins over selected, and selected over destructive, so a red
        // item turns white while the accent colour is behind it.
        QColor text = primaryText();
        if (!enabled)
            text = white(0.3);
        else if (selected)
            text = white(1);
        else if (destructive)
            text = destructiveRed();
        const qreal ratio = widget ? widget->devicePixelRatioF() : qApp->devicePixelRatio();

        if (item.checked) {
            const QRect column = menuCheckColumn(item.rect);
            // For an item at x 0 the check column covers 6 to 21 and its centre rounds down to 13;
            // the added 1 puts the mark at 8 to 19, two pixels free on each side.
            const QRect mark(column.center().x() - checkSize / 2 + 1,
                             column.center().y() - checkSize / 2 + 1, checkSize, checkSize);
            painter->drawPixmap(mark, symbolPixmap("checkmark", checkSize, text, ratio));
        }
        if (!item.icon.isNull()) {
            const QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
            item.icon.paint(painter, menuIconColumn(item.rect), Qt::AlignCenter, mode);
        }

        const int textLeft = menuIconColumn(item.rect).right() + 1 + columnGap;
        const QRect textRect(textLeft, item.rect.top(),
                             item.rect.right() - sideMargin - arrowWidth - textLeft,
                             item.rect.height());
        QString label = item.text;
        QString shortcut;
        // The text and its shortcut arrive as one string: "Open\tCtrl+O" is drawn as "Open" on the
        // left and "Ctrl+O" on the right of the same rectangle.
        if (const auto tab = label.indexOf(QLatin1Char('\t')); tab >= 0) {
            shortcut = label.mid(tab + 1);
            label.truncate(tab);
        }
        painter->setFont(item.font);
        painter->setPen(text);
        // "&&" is a literal ampersand; single ones are never underlined in these menus.
        painter->drawText(
            textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextHideMnemonic,
            label);
        if (!shortcut.isEmpty()) {
            painter->setPen(selected ? text : secondaryText());
            painter->drawText(textRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                              shortcut);
        }
        if (item.menuItemType == QStyleOptionMenuItem::SubMenu) {
            // In an item 176 wide the arrow starts at 175 - 6 - 10 = 159, clear of the text
            // rectangle, which ends at 154.
            const QRect arrow(item.rect.right() - sideMargin - arrowSize,
                              item.rect.center().y() - arrowSize / 2 + 1, arrowSize, arrowSize);
            painter->drawPixmap(arrow, symbolPixmap("chevron.right", arrowSize,
                                                    selected ? text : secondaryText(), ratio));
        }
    }
};

MenuStyle& menuStyle() {
    // One style for every menu, living as long as the application.
    static QPointer<MenuStyle> style;
    if (!style) {
        style = new MenuStyle;
        // QWidget::setStyle() does not take ownership, so the application owns the style. When it
        // deletes it, the QPointer becomes null and a later call makes a new one.
        style->setParent(qApp);
    }
    return *style;
}

// Dresses the submenus a menu gains after it was dressed, when they are added.
class SubmenuDresser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // ActionChanged matters as well, because an action can be given its submenu after it was
        // added.
        if (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionChanged) {
            if (QMenu* submenu = static_cast<QActionEvent*>(event)->action()->menu())
                dressMenu(submenu);
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

QRect menuCheckColumn(const QRect& item) {
    return {item.left() + sideMargin, item.top(), columnWidth, item.height()};
}

QRect menuIconColumn(const QRect& item) {
    return {item.left() + sideMargin + columnWidth + columnGap, item.top(), columnWidth,
            item.height()};
}

// The group is a child of the item and is deleted with it. Each marked item has its own group, so
// marking a second one does not uncheck the first.
void markCurrent(QAction* item) {
    item->setCheckable(true);
    item->setChecked(true);
    // The only member of an exclusive group cannot be unchecked by choosing it.
    auto* group = new QActionGroup(item);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    group->addAction(item);
}

void markDestructive(QAction* item) {
    item->setProperty(destructiveProperty, true);
}

bool isDestructive(const QAction* item) {
    // Null is accepted because drawItem() may find no action at the item's position.
    return item != nullptr && item->property(destructiveProperty).toBool();
}

void dressMenu(QMenu* menu) {
    // Plain actions have no submenu, hence the null check. The property keeps a menu reached twice
    // from getting a second filter, and is set before the loop below so that recursion stops at a
    // menu already visited.
    if (menu == nullptr || menu->property("vormeloDressed").toBool())
        return;
    menu->setProperty("vormeloDressed", true);
    menu->setStyle(&menuStyle());
    QPalette palette = menu->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, panelColour());
        palette.setColor(group, QPalette::Base, panelColour());
        palette.setColor(group, QPalette::Button, panelColour());
        palette.setColor(group, QPalette::Highlight, accent());
    }
    // Disabled is left out here, so its text colours stay as they were; drawItem() picks its own
    // dimmed colour for disabled items.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, primaryText());
        palette.setColor(group, QPalette::Text, primaryText());
        palette.setColor(group, QPalette::ButtonText, primaryText());
        palette.setColor(group, QPalette::HighlightedText, white(1));
    }
    menu->setPalette(palette);
    // Without a compositor the corners of a translucent popup would be black.
    menu->setAttribute(Qt::WA_TranslucentBackground, false);
    // The filter belongs to the menu and goes with it. It sees only later changes, so the submenus
    // already present are dressed by the loop.
    menu->installEventFilter(new SubmenuDresser(menu));
    for (QAction* action : menu->actions())
        dressMenu(action->menu());
}

}  // namespace vormelo::ui
