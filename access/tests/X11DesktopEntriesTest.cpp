// The Icon key of desktop entries, which the board uses to draw application icons.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "access/x11/X11DesktopEntries.h"

namespace vormelo::x11 {
namespace {

TEST(X11DesktopEntriesTest, IconKeyIsReadFromTheMainGroupOnly) {
    struct Case {
        const char* contents;
        const char* icon;
    };
    const Case cases[] = {
        {"[Desktop Entry]\nType=Application\nName=Paint\nIcon=org.example.Paint\n",
         "org.example.Paint"},
        {"[Desktop Entry]\nType=Application\nIcon = /opt/paint/paint.png \n",
         "/opt/paint/paint.png"},
        {"[Desktop Entry]\nType=Application\nName=Paint\n", ""},
        // An action's icon is not the application's.
        {"[Desktop Entry]\nType=Application\n[Desktop Action new]\nIcon=document-new\n", ""},
        // Localised keys are other keys.
        {"[Desktop Entry]\nType=Application\nIcon[de]=malen\nIcon=paint\n", "paint"},
    };
    for (const auto& c : cases) {
        const auto entry = parseDesktopEntry(c.contents, "org.example.Paint");
        ASSERT_TRUE(entry) << c.contents;
        EXPECT_EQ(entry->icon, c.icon) << c.contents;
    }
}

// The index finds an entry of $XDG_DATA_HOME by id and hands out its icon.
TEST(X11DesktopEntriesTest, IndexHandsOutTheIconOfAnEntry) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vormelo-entries-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    std::filesystem::create_directories(folder / "applications" / "kde");
    std::ofstream(folder / "applications" / "kde" / "org.example.Draw.desktop")
        << "[Desktop Entry]\nType=Application\nName=Draw\nIcon=draw-brush\n";
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (folder / "none").c_str(), 1);

    DesktopEntryIndex index;
    const auto entry = index.byId("kde-org.example.Draw");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Draw");
    EXPECT_EQ(entry->icon, "draw-brush");
    EXPECT_FALSE(index.byId("org.example.Missing"));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vormelo::x11
