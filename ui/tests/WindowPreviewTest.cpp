// The miniature of a project's windows: which windows are drawn, where, and what it says.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <limits>

#include "ui/PreviewLayout.h"
#include "ui/PreviewTileContent.h"
#include "ui/WindowPreview.h"
#include "ui/tests/ColumnsTestSupport.h"

namespace vormelo {
namespace {

using testing::windowValue;

std::vector<ManagedWindow> windowsWithFrames(const std::vector<Rect>& frames) {
    std::vector<ManagedWindow> windows;
    for (std::size_t i = 0; i < frames.size(); ++i)
        windows.push_back(windowValue("window " + std::to_string(i), "App", frames[i]));
    return windows;
}

TEST(WindowPreviewTest, OnlyTheFirstEightWindowsWithASizeAreDrawn) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<Rect> frames;
        std::vector<std::size_t> drawn;  // indexes into frames
    };
    const Case cases[] = {
        {"nine windows", std::vector<Rect>(9, Rect{0, 0, 100, 100}), {0, 1, 2, 3, 4, 5, 6, 7}},
        {"zero width and zero height left out",
         {{0, 0, 0, 100}, {0, 0, 100, 100}, {0, 0, 100, 0}, {5, 5, 10, 10}},
         {1, 3}},
        {"negative sizes left out", {{0, 0, -10, 100}, {0, 0, 10, -1}, {0, 0, 1, 1}}, {2}},
        {"frames that are not numbers left out",
         {{nan, 0, 10, 10},
          {0, 0, inf, 10},
          {0, 0, 10, nan},
          {0, -inf, 10, 10},
          {1e300, 0, 5, 5},
          {0, 0, 10, 10}},
         {5}},
        {"a left-out window does not take a place",
         {{0, 0, 0, 0},
          {0, 0, 1, 1},
          {0, 0, 1, 1},
          {0, 0, 1, 1},
          {0, 0, 1, 1},
          {0, 0, 1, 1},
          {0, 0, 1, 1},
          {0, 0, 1, 1},
          {0, 0, 1, 1},
          {0, 0, 1, 1}},
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"all of zero size", {{0, 0, 0, 0}, {10, 10, 0, 50}}, {}},
    };
    for (const auto& c : cases) {
        const auto windows = windowsWithFrames(c.frames);
        const auto drawn = previewWindows(windows);
        ASSERT_EQ(drawn.size(), c.drawn.size()) << c.what;
        for (std::size_t i = 0; i < drawn.size(); ++i)
            EXPECT_EQ(drawn[i].id, windows[c.drawn[i]].id) << c.what << ", tile " << i;
    }
}

TEST(WindowPreviewTest, TilesAreTheFramesScaledToFitAndCentred) {
    struct Case {
        const char* what;
        QSizeF size;
        std::vector<Rect> frames;
        std::vector<QRectF> tiles;
    };
    const Case cases[] = {
        // Union 2000 x 1000; scale min(188 / 2000, 84 / 1000) = 0.084; 168 x 84 centred.
        {"two windows side by side",
         {200, 96},
         {{0, 0, 1000, 500}, {1000, 0, 1000, 1000}},
         {{16, 6, 84, 42}, {100, 6, 84, 84}}},
        // The union starts at the windows, not at the origin.
        {"away from the origin",
         {200, 96},
         {{3000, 2000, 1000, 500}, {4000, 2000, 1000, 1000}},
         {{16, 6, 84, 42}, {100, 6, 84, 84}}},
        // Scale 0.084: a 100 x 50 window would be 8.4 x 4.2; it grows about its centre.
        {"small windows get the smallest tile",
         {200, 96},
         {{0, 0, 2000, 1000}, {950, 475, 100, 50}},
         {{16, 6, 168, 84}, {93, 42, 14, 12}}},
        // A union narrower than one point counts as one point wide: scale min(188, 0.84).
        {"a sliver", {200, 96}, {{10, 10, 0.5, 100}}, {{93, 6, 14, 84}}},
        {"none with a size", {200, 96}, {}, {}},
    };
    for (const auto& c : cases) {
        const auto tiles = previewTiles(windowsWithFrames(c.frames), c.size);
        ASSERT_EQ(tiles.size(), c.tiles.size()) << c.what;
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            EXPECT_NEAR(tiles[i].x(), c.tiles[i].x(), 1e-9) << c.what << ", tile " << i;
            EXPECT_NEAR(tiles[i].y(), c.tiles[i].y(), 1e-9) << c.what << ", tile " << i;
            EXPECT_NEAR(tiles[i].width(), c.tiles[i].width(), 1e-9) << c.what << ", tile " << i;
            EXPECT_NEAR(tiles[i].height(), c.tiles[i].height(), 1e-9) << c.what << ", tile " << i;
        }
    }
}

bool overlap(const QRectF& a, const QRectF& b) {
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() &&
           b.top() < a.bottom();
}

// A main window on the left of a 1920 x 1080 display and `count` windows stacked on the right,
// 10 pixels apart, as the main-and-stack layout places them.
std::vector<Rect> mainAndStack(int count) {
    std::vector<Rect> frames = {{10, 10, 1130, 1060}};
    const double height = (1060.0 - 10 * (count - 1)) / count;
    for (int i = 0; i < count; ++i)
        frames.push_back({1150, 10 + i * (height + 10), 760, height});
    return frames;
}

// Tiles overlap only where their windows do: stacked neighbours grown to the smallest tile
// meet halfway, and a hidden window keeps off the windows shown (or goes).
TEST(WindowPreviewTest, TilesOfWindowsApartOnScreenDoNotOverlap) {
    struct Case {
        const char* what;
        std::vector<Rect> frames;
        std::vector<std::size_t> hidden;  // indexes into frames
    };
    std::vector<Rect> eightStacked;
    for (int i = 0; i < 8; ++i)
        eightStacked.push_back({0, i * 135.0, 1920, 125});
    auto withHidden = mainAndStack(2);
    withHidden.push_back({200, 200, 800, 600});  // where it was, over the main window
    auto hiddenAcross = mainAndStack(2);
    hiddenAcross.push_back({900, 400, 600, 300});  // across the main window and the stack
    const Case cases[] = {
        {"main and five stacked", mainAndStack(5), {}},
        {"main and six stacked", mainAndStack(6), {}},
        {"eight stacked", eightStacked, {}},
        {"a hidden window over the main window", withHidden, {3}},
        {"a hidden window across main and stack", hiddenAcross, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto windows = windowsWithFrames(c.frames);
        for (std::size_t i : c.hidden)
            windows[i].isMinimized = true;
        for (const QSizeF size : {QSizeF(192, 96), QSizeF(160, 96), QSizeF(300, 96)}) {
            const auto tiles = previewTiles(windows, size);
            ASSERT_EQ(tiles.size(), c.frames.size());
            for (std::size_t i = 0; i < tiles.size(); ++i) {
                for (std::size_t j = i + 1; j < tiles.size(); ++j)
                    EXPECT_FALSE(overlap(tiles[i], tiles[j]))
                        << size.width() << ": " << i << ", " << j;
            }
        }
    }
    // The windows shown keep their places; a hidden window's tile only gives way.
    auto windows = windowsWithFrames(withHidden);
    windows[3].isMinimized = true;
    const auto shownOnly = previewTiles(windows, QSizeF(192, 96));
    windows[3].isMinimized = false;
    const auto asIfShown = previewTiles(windows, QSizeF(192, 96));
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(shownOnly[i], asIfShown[i]) << i;
    EXPECT_TRUE(shownOnly[3].isEmpty() || shownOnly[3].width() >= 14) << "left out or legible";
}

// A name is shown whole, cut short keeping at least three characters, or not at all; nothing
// a tile shows leaves the tile.
TEST(WindowPreviewTest, TileLabelsAreWholeReadablyShortOrLeftOut) {
    QFont nameFont;
    nameFont.setPixelSize(9);
    QFont titleFont;
    titleFont.setPixelSize(8);
    const QString ellipsis(QChar(0x2026));
    for (const QString& name : {QStringLiteral("XTerm"), QStringLiteral("Visual Studio Code")}) {
        for (int width = 14; width <= 160; ++width) {
            for (int height : {12, 16, 22, 40}) {
                const QRectF tile(3, 4, width, height);
                const auto content = previewTileContent(tile, name, QStringLiteral("notes.txt"),
                                                        nameFont, titleFont);
                SCOPED_TRACE(name.toStdString() + " in " + std::to_string(width) + " x " +
                             std::to_string(height));
                if (!content.name.isEmpty() && content.name != name) {
                    EXPECT_TRUE(content.name.endsWith(ellipsis));
                    EXPECT_GE(content.name.size() - 1, shortestReadableText);
                }
                for (const QRectF& part : {content.icon, content.nameBox, content.titleBox}) {
                    if (!part.isEmpty()) {
                        EXPECT_TRUE(tile.contains(part));
                    }
                }
                if (!content.title.isEmpty()) {
                    EXPECT_FALSE(content.titleBox.isEmpty());
                }
            }
        }
    }
    // The tiles of five or six windows stacked beside a main window name their application
    // whole (six leave no room for the icon).
    for (const int stacked : {5, 6}) {
        for (const QRectF& tile :
             previewTiles(windowsWithFrames(mainAndStack(stacked)), QSizeF(192, 96))) {
            EXPECT_EQ(previewTileContent(tile, "XTerm", "shell", nameFont, titleFont).name, "XTerm")
                << stacked << " stacked, " << tile.width() << " x " << tile.height();
        }
    }
}

TEST(WindowPreviewTest, APreviewSmallerThanItsMarginDrawsNoNegativeTiles) {
    const auto tiles = previewTiles(windowsWithFrames({{0, 0, 100, 100}}), QSizeF(8, 8));
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].size(), QSizeF(14, 12));
    EXPECT_TRUE(std::isfinite(tiles[0].x()) && std::isfinite(tiles[0].y()));
}

TEST(WindowPreviewTest, NineWindowsMakeEightTilesAndNinePositions) {
    std::vector<Rect> frames;
    for (int i = 0; i < 9; ++i)
        frames.push_back({i * 100.0, 0, 100, 300});
    WindowPreview preview(windowsWithFrames(frames));
    preview.resize(240, 96);
    EXPECT_EQ(preview.tiles().size(), 8u);
    EXPECT_EQ(preview.drawnWindows().size(), 8u);
    EXPECT_EQ(preview.accessibleName(), QStringLiteral("9 window positions"));
    EXPECT_TRUE(preview.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(WindowPreviewTest, WindowsWithoutSizeAreCountedButShowThePlaceholder) {
    WindowPreview preview(windowsWithFrames({{0, 0, 0, 400}, {50, 50, 300, 0}}));
    preview.resize(240, 96);
    EXPECT_TRUE(preview.tiles().empty());
    EXPECT_EQ(preview.accessibleName(), QStringLiteral("2 window positions"));
    EXPECT_EQ(WindowPreview({}).accessibleName(), QStringLiteral("0 window positions"));
}

// Painting every kind of tile (tiny, huge, hostile titles) finishes, and a tile is filled with
// opaque dark grey away from its texts.
TEST(WindowPreviewTest, PaintsTilesWithAnyTitle) {
    auto windows = windowsWithFrames({{0, 0, 1, 1}, {0, 0, 3000, 2000}, {10, 10, 300, 200}});
    windows[0].title = std::string(10000, 'x');
    windows[1].title = "tab\tnew\nline\x1b";
    windows[2].title = "שלום \u202Eevil";
    windows[2].appName = "";
    WindowPreview preview(windows);
    preview.resize(240, 96);
    const QImage image = preview.grab().toImage();
    const auto tiles = preview.tiles();
    ASSERT_EQ(tiles.size(), 3u);
    const QPoint inside = tiles[1].bottomRight().toPoint() - QPoint(3, 3);
    EXPECT_EQ(image.pixelColor(inside), QColor(26, 26, 26));
    EXPECT_NE(image.pixelColor(2, 2), QColor(26, 26, 26));
}

}  // namespace
}  // namespace vormelo
