/*
 * Checks that switching start-at-login on or off comes down to one desktop entry under the given
 * config folder. Each test gets a fresh temporary folder that is deleted afterwards, so the user's
 * real autostart folder is not involved. Tests that switch the setting do it through setEnabled,
 * then look at enabled() and often at the entry on disk.
 */
#include "core/LoginAutostart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace vormelo {
namespace {

class LoginAutostartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vormelo-autostart-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(home); }
    std::string read(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path home;
};

TEST_F(LoginAutostartTest, TheSettingIsTheFile) {
    const LoginAutostart autostart(home / "config", "/usr/bin/vormelo");
    EXPECT_FALSE(autostart.enabled()) << "off by default";
    ASSERT_EQ(autostart.setEnabled(true), std::nullopt);
    EXPECT_TRUE(autostart.enabled());
    EXPECT_EQ(autostart.entryPath(), home / "config/autostart/vormelo.desktop");
    // The line breaks on both sides pin the whole line, so an added argument would fail here too.
    EXPECT_NE(read(autostart.entryPath()).find("\nExec=\"/usr/bin/vormelo\"\n"), std::string::npos);
    // Read back by another instance, as at the next start.
    EXPECT_TRUE(LoginAutostart(home / "config", "/elsewhere/vormelo").enabled());
    ASSERT_EQ(autostart.setEnabled(false), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(autostart.entryPath()));
    EXPECT_FALSE(autostart.enabled());
    EXPECT_EQ(autostart.setEnabled(false), std::nullopt) << "removing what is gone is fine";
}

TEST_F(LoginAutostartTest, ADesktopThatSwitchedTheEntryOffIsRespected) {
    const LoginAutostart autostart(home, "/usr/bin/vormelo");
    ASSERT_EQ(autostart.setEnabled(true), std::nullopt);
    for (const char* off : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        SCOPED_TRACE(off);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // enabled() reads it. Opening it truncates the entry, so each round holds just one of the
        // two keys.
        std::ofstream(autostart.entryPath()) << "[Desktop Entry]\nType=Application\n"
                                             << off << "\nExec=vormelo\n";
        EXPECT_FALSE(autostart.enabled());
    }
}

// A path with spaces, quotes and shell characters stays one argument, and nothing in it runs.
TEST_F(LoginAutostartTest, AnOddProgramPathIsQuoted) {
    // Two layers of escaping meet here. Quoting puts a backslash before $, " and the backtick, and
    // the entry's string format doubles that backslash; a percent sign is doubled because a single
    // one starts a field code. So m%elo becomes m%%elo, and $(rm) is preceded by two backslashes
    // in the file.
    EXPECT_EQ(LoginAutostart::entryText("/opt/my apps/$(rm)/vo\"r`m%elo")
                      .find("Exec=\"/opt/my apps/\\\\$(rm)/vo\\\\\"r\\\\`m%%elo\"\n") !=
                  std::string::npos,
              true)
        << LoginAutostart::entryText("/opt/my apps/$(rm)/vo\"r`m%elo");
}

TEST_F(LoginAutostartTest, AFolderInTheWayIsAClearError) {
    std::filesystem::create_directories(home);
    // A regular file under this name blocks creation of the folder even for root, which a
    // permission change would not.
    std::ofstream(home / "autostart") << "not a folder";
    const LoginAutostart autostart(home, "/usr/bin/vormelo");
    const auto error = autostart.setEnabled(true);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("autostart"), std::string::npos) << *error;
    EXPECT_FALSE(autostart.enabled());
}

}  // namespace
}  // namespace vormelo
