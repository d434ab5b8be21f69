// The miniature of a project's windows: which windows are drawn, where, and what it says.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <limits>

#include "ui/PreviewLayout.h"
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
