#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <string>

#include "core/PersistentState.h"
#include "core/WindowLayout.h"
#include "ui/ProjectEditor.h"
#include "ui/SymbolIcon.h"

namespace vormelo {
namespace {

// Every symbol the program stores or shows has its own drawing, not the fallback.
TEST(SymbolIcon, everyKnownSymbolDrawsSomething) {
    std::vector<std::string> names = {"folder",
                                      "graduationcap",
                                      "hammer",
                                      "house",
                                      "briefcase",
                                      "sparkles",
                                      "plus",
                                      "chevron.down",
                                      "chevron.right",
                                      "checkmark.circle.fill",
                                      "checkmark",
                                      "macwindow",
                                      "app",
                                      "arrow.clockwise",
                                      "pause.fill",
                                      "play.fill",
                                      "gearshape",
                                      "arrow.uturn.backward",
                                      "power",
                                      "exclamationmark.circle",
                                      "xmark",
                                      "ellipsis",
                                      "hand.raised.fill",
                                      "rectangle.split.2x2",
                                      "tray",
                                      "paintbrush"};
    for (auto layout : allWindowLayouts)
        names.emplace_back(symbol(layout));
    for (const auto& name : names) {
        const QImage image = symbolPixmap(name, 24, Qt::white).toImage();
        int painted = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
        EXPECT_GT(painted, 10) << name;
        if (name != "folder") {
            EXPECT_NE(lucideName(name), "folder") << name;
        }
    }
}

// Every symbol the program gives a project (the editor's choices, the first start's projects)
// and every layout's symbol is drawn from its own icon, not the folder stand-in.
TEST(SymbolIcon, everySymbolTheProgramCanGiveAProjectHasItsIcon) {
    std::vector<std::string> names(ProjectEditor::iconChoices.begin(),
                                   ProjectEditor::iconChoices.end());
    for (const auto& project : PersistentState().projects)
        names.push_back(project.symbol);
    for (auto layout : allWindowLayouts)
        names.emplace_back(symbol(layout));
    names.emplace_back("tray");  // "Unassigned" in the switch capsule
    for (const auto& name : names) {
        if (name == "folder")
            continue;
        EXPECT_NE(lucideName(name), "folder") << name << " has no icon of its own";
    }
}

// The focus layout shows one big window: its inside is partly filled (a title bar), where an
// outlined square, read as an empty check box, would be empty.
TEST(SymbolIcon, theFocusLayoutDrawsAWindowNotAnEmptySquare) {
    const QImage image = symbolPixmap(symbol(WindowLayout::focus), 24, Qt::white).toImage();
    int inside = 0, painted = 0;
    for (int y = 5; y < 19; ++y) {
        for (int x = 5; x < 19; ++x) {
            ++inside;
            painted += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        }
    }
    EXPECT_GE(painted, inside / 6);
}

TEST(SymbolIcon, unknownSymbolsDrawAsAFolder) {
    EXPECT_EQ(lucideName("no.such.symbol"), "folder");
    EXPECT_EQ(lucideName(""), "folder");
    EXPECT_FALSE(symbolPixmap("no.such.symbol", 16, Qt::white).isNull());
}

TEST(SymbolIcon, drawsInTheGivenColour) {
    const QImage image = symbolPixmap("plus", 24, QColor(255, 0, 0)).toImage();
    // The centre of the plus is painted red.
    const QColor centre = image.pixelColor(12, 12);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 60);
}

// Rows and menus ask for the same symbols over and over: equal requests share one drawing, and a
// request that differs in any part gets its own.
TEST(SymbolIcon, equalRequestsShareOneDrawing) {
    const QColor white(255, 255, 255, 230);
    const qint64 drawn = symbolPixmap("ellipsis", 16, white).cacheKey();
    EXPECT_EQ(symbolPixmap("ellipsis", 16, white).cacheKey(), drawn);

    struct Case {
        const char* what;
        std::string_view symbol;
        int size;
        QColor colour;
        qreal ratio;
    };
    const Case different[] = {
        {"another symbol", "plus", 16, white, 1.0},
        {"another size", "ellipsis", 24, white, 1.0},
        {"another colour", "ellipsis", 16, QColor(255, 0, 0), 1.0},
        {"another opacity", "ellipsis", 16, QColor(255, 255, 255, 120), 1.0},
        {"another pixel ratio", "ellipsis", 16, white, 2.0},
    };
    for (const auto& request : different) {
        const QPixmap pixmap =
            symbolPixmap(request.symbol, request.size, request.colour, request.ratio);
        EXPECT_NE(pixmap.cacheKey(), drawn) << request.what;
        EXPECT_EQ(pixmap.width(), qRound(request.size * request.ratio)) << request.what;
        EXPECT_EQ(pixmap.devicePixelRatio(), request.ratio) << request.what;
    }
    const QImage faint = symbolPixmap("ellipsis", 16, QColor(255, 255, 255, 120)).toImage();
    const QImage strong = symbolPixmap("ellipsis", 16, QColor(255, 255, 255, 240)).toImage();
    EXPECT_NE(faint, strong);

    // Every icon made for the same symbol and colour holds the same drawings.
    const QIcon first = symbolIcon("ellipsis", white);
    const QIcon second = symbolIcon("ellipsis", white);
    for (int size : {12, 16, 48}) {
        EXPECT_EQ(first.pixmap(size, size).cacheKey(), second.pixmap(size, size).cacheKey())
            << size;
    }
}

// A disabled button's symbol is drawn as dim as its text, at every size, and still drawn: where
// the normal drawing is solid, the disabled one keeps about a third of its opacity.
TEST(SymbolIcon, theDisabledModeIsDimmed) {
    for (const char* name : {"arrow.clockwise", "pause.fill", "ellipsis"}) {
        const QIcon icon = symbolIcon(name, QColor(255, 255, 255, 235));
        for (int size : {12, 16, 24}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(size));
            const QImage normal = icon.pixmap(size, size, QIcon::Normal)
                                      .toImage()
                                      .convertToFormat(QImage::Format_ARGB32);
            const QImage disabled = icon.pixmap(size, size, QIcon::Disabled)
                                        .toImage()
                                        .convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(disabled.size(), normal.size());
            double normalAlpha = 0, disabledAlpha = 0;
            int solid = 0;
            for (int y = 0; y < normal.height(); ++y) {
                for (int x = 0; x < normal.width(); ++x) {
                    if (qAlpha(normal.pixel(x, y)) < 150)
                        continue;
                    normalAlpha += qAlpha(normal.pixel(x, y));
                    disabledAlpha += qAlpha(disabled.pixel(x, y));
                    ++solid;
                }
            }
            ASSERT_GT(solid, 2);
            EXPECT_GT(disabledAlpha / solid, 30) << "the disabled symbol is still drawn";
            EXPECT_LE(disabledAlpha, normalAlpha * 0.45);
        }
    }
}

}  // namespace
}  // namespace vormelo
