// Application icons found through desktop entries, the icon theme and the pixmaps folders, else
// the icons the applications' windows publish, and the generic icon for everything else (damaged
// files, hostile names and broken window icons included).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <filesystem>
#include <fstream>

#include "manager/tests/ManagerFixture.h"
#include "ui/AppIcon.h"
#include "ui/SymbolIcon.h"
#include "ui/UiColours.h"
#include "ui/tests/ColumnsTestSupport.h"

namespace vormelo {
namespace {

namespace fs = std::filesystem;

fs::path dataHome() {
    return testing::privateDesktopFolders().dataHome();
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and a
// lookup right after it sees the whole contents.
void writeFile(const fs::path& path, const std::string& contents) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

void writeImage(const fs::path& path, const QColor& colour, int edge = 32) {
    fs::create_directories(path.parent_path());
    QImage image(edge, edge, QImage::Format_ARGB32);
    image.fill(colour);
    // A failed assertion leaves only this helper; the calling test is marked as failed but goes
    // on.
    ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
}

// `icon` is written as given, so a test can pass a theme name, an absolute path or a hostile
// relative one.
void writeEntry(const std::string& id, const std::string& icon) {
    writeFile(dataHome() / "applications" / (id + ".desktop"),
              "[Desktop Entry]\nType=Application\nName=" + id + "\nIcon=" + icon + "\n");
}

// The test images are of one colour, and the middle lies away from edges that scaling may blend.
// At size 19 it is pixel (9, 9).
QColor centre(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Compares whole images, so `size` must be the size the pixmap was asked for. Both sides are
// brought to one format because equal pixels in different formats need not compare equal.
bool isGeneric(const QPixmap& pixmap, int size) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32) ==
           symbolPixmap("app", size, ui::secondaryText())
               .toImage()
               .convertToFormat(QImage::Format_ARGB32);
}

class AppIconTest : public ::testing::Test {
protected:
    // Runs once, before the first lookup of the suite. The tests share these files, so one that
    // removes or changes files should use an application id of its own, as the Once test does.
    static void SetUpTestSuite() {
        const fs::path themes = dataHome() / "icons" / "hicolor";
        // The theme index has to name 32x32/apps, otherwise images in that folder are not part of
        // the theme.
        writeFile(themes / "index.theme",
                  "[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n\n"
                  "[32x32/apps]\nSize=32\nType=Fixed\n");
        writeImage(themes / "32x32" / "apps" / "org.example.Themed.png", Qt::green);
        writeImage(themes / "32x32" / "apps" / "xterm.png", Qt::yellow);
        writeImage(dataHome() / "pixmaps" / "oldpaint.png", Qt::blue);
        writeImage(dataHome() / "files" / "painter.png", Qt::red, 64);
        writeFile(dataHome() / "files" / "broken.png", "not an image at all");

        writeEntry("org.example.Painter", (dataHome() / "files" / "painter.png").string());
        writeEntry("org.example.Themed", "org.example.Themed");
        writeEntry("org.example.Legacy", "oldpaint.png");
        writeEntry("org.example.Broken", (dataHome() / "files" / "broken.png").string());
        // Seen from icons/hicolor, this name leads to files/painter, next to a real red
        // painter.png. Following it would therefore show red instead of the generic icon.
        writeEntry("org.example.Escape", "../../files/painter");
        writeEntry("org.example.Missing", "no-such-icon");
        // Unlike broken.png, this file is never written: the entry is valid but its target does
        // not exist.
        writeEntry("org.example.Gone", (dataHome() / "files" / "gone.png").string());
    }
};

TEST_F(AppIconTest, IconsComeFromTheDesktopEntryOrTheThemeElseTheGenericIcon) {
    struct Case {
        std::string bundleID;
        std::optional<QColor> colour;  // none: the generic icon
    };
    // The explicit length 11 keeps the NUL inside the last id; without it the string would end
    // after "bad".
    const Case cases[] = {
        {"org.example.Painter", QColor(Qt::red)},   // absolute path, scaled down from 64
        {"org.example.Themed", QColor(Qt::green)},  // theme name
        {"org.example.Legacy", QColor(Qt::blue)},   // "name.png" in a pixmaps folder
        {"XTerm", QColor(Qt::yellow)},              // no entry: the class name in lower case
        {"org.example.Broken", std::nullopt},       // a file that is no image
        {"org.example.Escape", std::nullopt},       // a name that would leave the icon folders
        {"org.example.Missing", std::nullopt},
        {"org.example.Gone", std::nullopt},
        {"pid.4242", std::nullopt},
        {"", std::nullopt},
        {std::string("bad\0id/../x", 11), std::nullopt},
    };
    for (const auto& c : cases) {
        const QPixmap pixmap = appIconPixmap(c.bundleID, 19);
        EXPECT_EQ(pixmap.size(), QSize(19, 19)) << c.bundleID;
        if (c.colour)
            EXPECT_EQ(centre(pixmap), *c.colour) << c.bundleID;
        else
            EXPECT_TRUE(isGeneric(pixmap, 19)) << c.bundleID;
    }
}

// The board builds its rows again on every change: the icon is looked up once per application.
TEST_F(AppIconTest, ALookupIsMadeOncePerApplication) {
    writeImage(dataHome() / "files" / "once.png", Qt::magenta);
    writeEntry("org.example.Once", (dataHome() / "files" / "once.png").string());
    // The first lookup must come before the files are removed. The second asks for 24 instead of
    // 12, so a pixmap kept for one size only would not be enough: what was found has to serve
    // other sizes too.
    EXPECT_EQ(centre(appIconPixmap("org.example.Once", 12)), QColor(Qt::magenta));
    fs::remove(dataHome() / "applications" / "org.example.Once.desktop");
    fs::remove(dataHome() / "files" / "once.png");
    EXPECT_EQ(centre(appIconPixmap("org.example.Once", 24)), QColor(Qt::magenta));
}

TEST_F(AppIconTest, TheWidgetIsADecorativeSquareOfItsSize) {
    struct Case {
        double size;
        int edge;
    };
    // Fractions are rounded (18.6 gives 19), zero and negative sizes are raised to 1, and NaN,
    // which has no nearest whole number, gives 16.
    for (const Case c : {Case{19, 19}, Case{12, 12}, Case{18.6, 19}, Case{0, 1}, Case{-5, 1},
                         Case{std::numeric_limits<double>::quiet_NaN(), 16}}) {
        AppIcon icon("org.example.Painter", c.size);
        EXPECT_EQ(icon.size(), QSize(c.edge, c.edge)) << c.size;
        EXPECT_EQ(icon.sizeHint(), QSize(c.edge, c.edge)) << c.size;
        EXPECT_TRUE(icon.testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_TRUE(icon.accessibleName().isEmpty());
        const auto* accessible = QAccessible::queryAccessibleInterface(&icon);
        ASSERT_NE(accessible, nullptr);
        EXPECT_TRUE(accessible->state().invisible) << "decoration is passed over";
    }
    // The checks above pass for a widget that paints nothing, so this one draws it and reads the
    // middle pixel.
    AppIcon painter("org.example.Painter", 19);
    EXPECT_EQ(painter.grab().toImage().pixelColor(9, 9), QColor(Qt::red));
}

// Pixels are 0xAARRGGBB: 0xffff0000 is opaque red. An edge of 32 gives the 1024 pixels that the
// stated width and height call for.
ArgbImage solidIcon(int edge, std::uint32_t colour) {
    return {edge, edge, std::vector<std::uint32_t>(static_cast<std::size_t>(edge * edge), colour)};
}

// The board's wiring: icons of applications without one of their own come from their windows.
class WindowIconTest : public testing::ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        // The function reads `manager` when an icon is asked for, not here, so it can be set
        // before a test calls startManager().
        setWindowIconSource([this](const std::string& bundleID, int size) {
            return manager->applicationWindowIcon(bundleID, size);
        });
    }
    void TearDown() override {
        // The source holds a pointer to this fixture, so it is cleared before the base class takes
        // the manager down; a later lookup would otherwise call into an object that is gone.
        setWindowIconSource({});
        ManagerTest::TearDown();
    }

    // A running application of its own with one window that publishes `icon`.
    void addApplication(std::int32_t pid, const std::string& bundleID,
                        std::optional<ArgbImage> icon) {
        // The window is tied to its application by pid alone, so each call needs a pid of its own.
        // Without a value in `icon` the window publishes none.
        fake.addApplication({.pid = pid, .name = bundleID, .bundleID = bundleID});
        fake.addWindow({.pid = pid, .title = "window", .icon = std::move(icon)});
    }
};

TEST_F(WindowIconTest, TheDesktopEntryComesFirstThenTheWindowsIconThenTheGenericIcon) {
    writeImage(dataHome() / "icons" / "hicolor" / "32x32" / "apps" / "org.example.Entry.png",
               Qt::green);
    writeEntry("org.example.Entry", "org.example.Entry");
    struct Case {
        std::string bundleID;
        std::optional<ArgbImage> windowIcon;
        std::optional<QColor> colour;  // none: the generic icon
    };
    // Lying states 32 by 32, which is 1024 pixels, but carries two, and Empty has no pixels at
    // all; both must end in the generic icon. Entry publishes blue while its theme image is green,
    // so the colour tells which source won.
    const Case cases[] = {
        {"org.example.Sketch", solidIcon(32, 0xffff0000), QColor(Qt::red)},
        {"org.example.Entry", solidIcon(32, 0xff0000ff), QColor(Qt::green)},  // entry first
        {"org.example.Poster", solidIcon(256, 0xff00ffff), QColor(Qt::cyan)},
        {"org.example.Bare", std::nullopt, std::nullopt},
        {"org.example.Lying", ArgbImage{32, 32, {0xffff0000, 0xffff0000}}, std::nullopt},
        {"org.example.Empty", ArgbImage{}, std::nullopt},
    };
    std::int32_t pid = 300;
    for (const auto& c : cases)
        addApplication(pid++, c.bundleID, c.windowIcon);
    // The windows are added first, so the manager finds them when it starts and no refresh is
    // needed.
    startManager();

    // Six cases less Entry make the five reads, all of them in the pass for 19; the pass for 24
    // adds none. Bare, Lying and Empty are among the five, so an answer without a usable icon is
    // remembered as well.
    for (const int size : {19, 24}) {
        for (const auto& c : cases) {
            const QPixmap pixmap = appIconPixmap(c.bundleID, size);
            EXPECT_EQ(pixmap.size(), QSize(size, size)) << c.bundleID;
            if (c.colour)
                EXPECT_EQ(centre(pixmap), *c.colour) << c.bundleID;
            else
                EXPECT_TRUE(isGeneric(pixmap, size)) << c.bundleID;
        }
        // Each application without an icon of its own was asked once, whatever the size: the
        // one with a desktop entry never.
        EXPECT_EQ(fake.iconReadCount(), 5) << size;
    }
    AppIcon widget("org.example.Sketch", 19);
    EXPECT_EQ(widget.grab().toImage().pixelColor(9, 9), QColor(Qt::red));
}

TEST_F(WindowIconTest, AnApplicationIsAskedAgainUntilItHasAWindow) {
    startManager();
    // Asked twice on purpose: the generic icon given while there is no window must not be
    // remembered, unlike the answer for a window that has no icon.
    EXPECT_TRUE(isGeneric(appIconPixmap("org.example.Late", 19), 19));
    EXPECT_TRUE(isGeneric(appIconPixmap("org.example.Late", 19), 19));
    EXPECT_EQ(fake.iconReadCount(), 0) << "without a window nothing is read";

    addApplication(400, "org.example.Late", solidIcon(16, 0xff0000ff));
    manager->refreshWindows();
    // The refresh has to run to its end before the lookup, or the manager would not know the new
    // window yet.
    settle();
    EXPECT_EQ(centre(appIconPixmap("org.example.Late", 19)), QColor(Qt::blue));
    // This is the first read of all, since the two earlier lookups made none.
    EXPECT_EQ(fake.iconReadCount(), 1);
}

}  // namespace
}  // namespace vormelo
