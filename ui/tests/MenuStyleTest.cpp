// The board's menus as they paint: dark, with a check column, a symbol column and red items that
// destroy something.
#include <gtest/gtest.h>

#include <QMenu>
#include <memory>

#include "ui/MenuStyle.h"
#include "ui/SymbolIcon.h"
#include "ui/UiColours.h"
#include "ui/tests/PixelProbe.h"

namespace vormelo {
namespace {

using testing::lightPixels;
using testing::pixelsNear;
using testing::renderedMenu;

// The tests fill these by position, so the order text, symbol, checked, destructive matters.
// `symbol` must not be null, because it is turned into a std::string_view, which reads up to the
// terminator; "" stands for no icon.
struct Row {
    QString text;
    const char* symbol;  // empty: no icon
    bool checked;
    bool destructive;
};

// Adds one action per row in the given order, so that an index into menu->actions() is also an
// index into `rows`. Marks go on before the menu is dressed, and the returned menu owns its
// actions.
std::unique_ptr<QMenu> dressedMenu(const std::vector<Row>& rows) {
    auto menu = std::make_unique<QMenu>();
    for (const auto& row : rows) {
        QAction* item = std::string_view(row.symbol).empty()
                            ? menu->addAction(row.text)
                            : menu->addAction(symbolIcon(row.symbol), row.text);
        if (row.checked)
            ui::markCurrent(item);
        if (row.destructive)
            ui::markDestructive(item);
    }
    ui::dressMenu(menu.get());
    return menu;
}

// Covers each mark both ways: one checked row, two with symbols and one destructive, so a column
// that is always or never painted fails on some row.
TEST(MenuStyle, eachRowShowsItsCheckItsSymbolAndItsColour) {
    const std::vector<Row> rows = {
        {"Main and stack", "rectangle.lefthalf.inset.filled", true, false},
        {"Grid", "square.grid.2x2", false, false},
        {"Rename…", "", false, false},
        {"Remove project…", "", false, true},
    };
    auto menu = dressedMenu(rows);
    const QImage image = renderedMenu(*menu);
    const auto items = menu->actions();
    for (int i = 0; i < items.size(); ++i) {
        const Row& row = rows[std::size_t(i)];
        SCOPED_TRACE(row.text.toStdString());
        const QRect item = menu->actionGeometry(items[i]);
        EXPECT_EQ(lightPixels(image, ui::menuCheckColumn(item)) > 0, row.checked);
        EXPECT_EQ(lightPixels(image, ui::menuIconColumn(item)) > 0,
                  !std::string_view(row.symbol).empty());
        // QRect::right() is the last column inside, hence the + 1: an icon column from 20 to 39
        // gives a text area starting at 40. Half the row's width is enough to hold the start of
        // the text.
        const QRect text(ui::menuIconColumn(item).right() + 1, item.top(), item.width() / 2,
                         item.height());
        // The tolerance of 40 lets in the blended edges of the glyphs, and more than three such
        // pixels are needed before the text counts as red.
        EXPECT_EQ(pixelsNear(image, text, ui::destructiveRed(), 40) > 3, row.destructive);
    }
}

TEST(MenuStyle, menusAreDarkWithLightText) {
    auto menu = dressedMenu({{"Rename…", "", false, false}, {"Grid", "", false, false}});
    const QImage image = renderedMenu(*menu);
    const QRect item = menu->actionGeometry(menu->actions().front());
    // Both rows are unchecked, so a point two pixels in from the left edge shows the bare ground
    // that the contrast is measured against.
    const QColor ground = image.pixelColor(item.left() + 2, item.center().y());
    EXPECT_LT(ground.lightness(), 60);
    EXPECT_GE(testing::strongestContrast(image, item, ground), 7.0);
}

// Choosing the current item again leaves it the current one.
TEST(MenuStyle, theCurrentItemStaysCheckedWhenChosenAgain) {
    auto menu = dressedMenu({{"Grid", "square.grid.2x2", true, false}});
    QAction* current = menu->actions().front();
    current->trigger();
    current->trigger();
    EXPECT_TRUE(current->isChecked());
    EXPECT_TRUE(testing::paintedRow(*menu, current).check);
}

// Submenus get the look too, also those added after the menu was dressed.
TEST(MenuStyle, submenusAreDressedWhenAdded) {
    QMenu menu;
    // `early` exists when the menu is dressed and `late` does not; both go through the same check
    // below.
    QMenu* early = menu.addMenu(QStringLiteral("Move all Viewer windows"));
    early->addAction(QStringLiteral("Design"));
    ui::dressMenu(&menu);
    QMenu* late = menu.addMenu(QStringLiteral("Later"));
    QAction* remove = late->addAction(QStringLiteral("Remove rule"));
    ui::markDestructive(remove);
    for (QMenu* submenu : {early, late}) {
        const QImage image = renderedMenu(*submenu);
        const QRect item = submenu->actionGeometry(submenu->actions().front());
        EXPECT_LT(image.pixelColor(item.left() + 2, item.center().y()).lightness(), 60)
            << submenu->title().toStdString();
    }
    const QImage image = renderedMenu(*late);
    EXPECT_GT(pixelsNear(image, late->actionGeometry(remove), ui::destructiveRed(), 40), 3);
}

}  // namespace
}  // namespace vormelo
