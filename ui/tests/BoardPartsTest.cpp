// The board's own building blocks, without a window manager: the column width rule and the
// region that applies it, the text made safe to draw, and text that wraps anywhere.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "ui/ColumnRegion.h"
#include "ui/ColumnWidth.h"
#include "ui/DisplayText.h"
#include "ui/WrappingText.h"

namespace vormelo::ui {
namespace {

struct WidthCase {
    double regionWidth;
    std::size_t projects;
    double expected;
};

TEST(ColumnWidthTest, UpToThreeColumnsShareTheWidthAndNoneIsNarrowerThan210) {
    const WidthCase cases[] = {
        {700, 1, 700},               // one column fills the region
        {700, 2, (700.0 - 10) / 2},  // 345
        {700, 3, (700.0 - 20) / 3},  // 226.7
        {700, 5, (700.0 - 20) / 3},  // 226.7, the row scrolls sideways
        {500, 3, 210},               // (500 - 20) / 3 = 160 is too narrow
        {700, 0, 700},               // no project: as if there were one
        {150, 1, 210},               // a narrow region still gets a readable column
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(columnWidth(c.regionWidth, c.projects), c.expected)
            << c.projects << " projects in " << c.regionWidth;
    }
}

// The region places real widgets: edges are whole pixels, up to three columns fill the width
// exactly, more scroll, and a resize recomputes the widths.
TEST(ColumnRegionTest, PlacesColumnsByTheWidthRuleAndAgainAfterAResize) {
    struct Case {
        int width;
        std::size_t columns;
        std::vector<std::pair<int, int>> expected;  // x and width of each column
        bool scrolls;
    };
    const Case cases[] = {
        {700, 1, {{0, 700}}, false},
        {700, 2, {{0, 345}, {355, 345}}, false},
        {700, 3, {{0, 227}, {237, 226}, {473, 227}}, false},
        {700, 5, {{0, 227}, {237, 226}, {473, 227}, {710, 227}, {947, 226}}, true},
        {500, 3, {{0, 210}, {220, 210}, {440, 210}}, true},
    };
    for (const auto& c : cases) {
        ColumnRegion region;
        region.resize(300, 300);
        region.show();
        std::vector<QWidget*> columns;
        for (std::size_t i = 0; i < c.columns; ++i)
            columns.push_back(new QWidget);
        region.setColumns(columns);
        region.resize(c.width, 300);  // the width rule follows the resize
        ASSERT_EQ(region.viewport()->width(), c.width);
        for (std::size_t i = 0; i < c.columns; ++i) {
            const QRect g = columns[i]->geometry();
            EXPECT_EQ(std::make_pair(g.x(), g.width()), c.expected[i])
                << "column " << i << " of " << c.columns << " at " << c.width;
            EXPECT_EQ(g.height(), region.viewport()->height()) << "as tall as the region";
        }
        EXPECT_EQ(region.horizontalScrollBar()->maximum() > 0, c.scrolls) << c.columns;
    }
}

TEST(ColumnRegionTest, StaysAtLeast220TallInALayoutWithLessRoom) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* region = new ColumnRegion;
    layout->addWidget(region);
    layout->addWidget(new QWidget);
    host.resize(400, 100);
    host.show();
    layout->activate();
    EXPECT_GE(region->height(), 220);
    EXPECT_GE(host.minimumSizeHint().height(), 220);
}

// A message keeps its lines; within a line, what another program wrote is made harmless.
TEST(DisplayTextTest, MessagesKeepTheirLinesAndLoseControlCharacters) {
    struct Case {
        std::string input;
        QString expected;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("plain")},
        {"first\nsecond\r\nthird", QStringLiteral("first\nsecond\nthird")},
        {"Editor: tab\there", QStringLiteral("Editor: tab here")},
        {"bell\x07!", QStringLiteral("bell\uFFFD!")},
        {"\xE2\x80\xAE"
         "evil\xE2\x81\xA9",
         QStringLiteral("evil")},  // RLO, PDI dropped
        {"bad\xFF", QStringLiteral("bad\uFFFD")},
        {"\n", QStringLiteral("\n")},
        {"", QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(displayLines(c.input), c.expected) << c.input;
    }
}

TEST(DisplayTextTest, OnlyRightToLeftTextIsIsolated) {
    EXPECT_EQ(embeddable(QStringLiteral("Design")), QStringLiteral("Design"));
    EXPECT_EQ(embeddable(QStringLiteral("תכנון")), QStringLiteral("\u2068תכנון\u2069"));
    EXPECT_EQ(embeddable(QStringLiteral("تصميم 2")), QStringLiteral("\u2068تصميم 2\u2069"));
}

TEST(WrappingTextTest, AnUnbrokenTextWrapsInsteadOfWideningTheLayout) {
    WrappingText text(QString(10'000, QLatin1Char('x')));
    const QFontMetrics metrics(text.font());
    EXPECT_LT(text.minimumSizeHint().width(), 100);
    EXPECT_LE(text.sizeHint().width(), 320);
    const int narrow = text.heightForWidth(200);
    const int wide = text.heightForWidth(400);
    EXPECT_GT(narrow, wide) << "a narrower width takes more lines";
    EXPECT_GT(wide, metrics.height() * 10);

    WrappingText lines(QStringLiteral("one\ntwo\nthree"));
    EXPECT_GE(lines.heightForWidth(400), metrics.height() * 3);
    EXPECT_LT(lines.heightForWidth(400), metrics.height() * 4);
}

}  // namespace
}  // namespace vormelo::ui
