#include <gtest/gtest.h>

#include <QImage>

#include "core/WindowLayout.h"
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
                                      "rectangle.split.2x2"};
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

}  // namespace
}  // namespace vormelo
