/*
 * Checks the geometry that panels are placed by: the x position to centre on, and the conversion
 * between framework coordinates, whose y grows upwards, and Qt's, whose y grows downwards. The
 * first two tests are arithmetic on literal rectangles. The last one asks Qt for its screens, so
 * it needs the application that main() makes first.
 */
#include "notch/NotchScreen.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

namespace vormelo {
namespace {

struct CentreCase {
    const char* name;
    std::optional<Rect> left;
    std::optional<Rect> right;
    double centre;
};

TEST(NotchScreen, CentreIsTheNotchOnlyWhenBothAreasFrameOne) {
    // A 1512-point-wide display at x = 100; the notch spans x 756 to 956.
    const Rect frame{100, 0, 1512, 982};
    const Rect left{100, 950, 656, 32};
    const Rect right{956, 950, 656, 32};
    // The middle of the frame, 100 + 1512 / 2 = 856, is the fallback. The symmetric notch gives
    // the same number, so only the off-centre row proves that the areas are used: the left one
    // ends at 600, the right one starts at 700, and the centre is 650.
    const CentreCase cases[] = {
        {"no areas (every X11 display)", std::nullopt, std::nullopt, 856},
        {"both areas", left, right, 856},
        {"an off-centre notch", Rect{100, 950, 500, 32}, Rect{700, 950, 912, 32}, 650},
        {"only the left area", left, std::nullopt, 856},
        {"only the right area", std::nullopt, right, 856},
        {"an empty left area", Rect{100, 950, 0, 32}, Rect{700, 950, 912, 32}, 856},
        {"an empty right area", Rect{100, 950, 500, 32}, Rect{700, 950, 912, 0}, 856},
        {"areas that touch", Rect{100, 950, 600, 32}, Rect{700, 950, 912, 32}, 856},
        {"areas that overlap", Rect{100, 950, 700, 32}, Rect{700, 950, 912, 32}, 856},
        {"areas with a negative size", Rect{100, 950, -50, 32}, Rect{700, 950, 912, 32}, 856},
    };
    for (const auto& c : cases) {
        NotchScreen screen{frame, frame, c.left, c.right, 32};
        EXPECT_DOUBLE_EQ(notchCentre(screen), c.centre) << c.name;
    }
}

TEST(NotchScreen, ConvertsBetweenFrameworkAndQtCoordinates) {
    // On a primary display 1080 high, a panel 480 high hanging 18 below the top.
    const Rect framework = frameworkRect(600, 18, 720, 480, 1080);
    EXPECT_EQ(framework, (Rect{600, 582, 720, 480}));
    EXPECT_EQ(qtRect(framework, 1080), (QtRect{600, 18, 720, 480}));
    // A display above the primary one has negative Qt y and framework y above the top.
    EXPECT_EQ(qtRect(Rect{0, 1080, 1920, 1200}, 1080), (QtRect{0, -1200, 1920, 1200}));
    // Fractions round at the edges, so neighbours stay neighbours.
    EXPECT_EQ(qtRect(Rect{10.4, 0, 10.2, 10}, 100), (QtRect{10, 90, 11, 10}));
}

TEST(NotchScreen, QtScreensReportNoNotchAndCentreOnTheirMiddle) {
    const auto screens = QGuiApplication::screens();
    ASSERT_FALSE(screens.isEmpty());
    const double top = primaryScreenTop();
    for (const QScreen* qtScreen : screens) {
        const NotchScreen screen = notchScreen(*qtScreen);
        const QRect g = qtScreen->geometry();
        EXPECT_EQ(screen.frame, frameworkRect(g.x(), g.y(), g.width(), g.height(), top));
        EXPECT_FALSE(screen.auxiliaryTopLeftArea.has_value());
        EXPECT_FALSE(screen.auxiliaryTopRightArea.has_value());
        // Dividing by 2.0 keeps the half pixel of an odd width.
        EXPECT_DOUBLE_EQ(notchCentre(screen), g.x() + g.width() / 2.0);
    }
    const NotchScreen primary = notchScreen(*QGuiApplication::primaryScreen());
    EXPECT_EQ(primary.frame.minY(), 0) << "the framework origin is the primary's bottom left";
    EXPECT_EQ(primary.frame.maxY(), top);
}

}  // namespace
}  // namespace vormelo

int main(int argc, char** argv) {
    // Qt picks its platform plugin while the application is constructed, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
