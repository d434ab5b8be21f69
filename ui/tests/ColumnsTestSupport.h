#pragma once

// Shared by the tests of the project columns, window rows, previews and application icons.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/ManagedWindow.h"

namespace vormelo::testing {

// Points HOME and XDG_* of this test process at a private temporary folder before anything runs
// (QApplication included), so that desktop entries and icon themes come only from what a test
// writes there and nothing of the developer's is read. Removed when the tests end.
class PrivateDesktopFolders : public ::testing::Environment {
public:
    PrivateDesktopFolders() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vormelo-ui-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        root_ = pattern;
        for (const char* sub : {"home", "data", "share", "runtime"})
            std::filesystem::create_directories(root_ / sub);
        ::chmod((root_ / "runtime").c_str(), 0700);
        ::setenv("HOME", (root_ / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root_ / "share").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
    }
    void SetUp() override { ASSERT_FALSE(root_.empty()) << "no private folder could be made"; }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    std::filesystem::path dataHome() const { return root_ / "data"; }

private:
    std::filesystem::path root_;
};

// One per test binary; made during static initialisation, before main() builds the application.
inline PrivateDesktopFolders& privateDesktopFolders() {
    static auto* folders = static_cast<PrivateDesktopFolders*>(
        ::testing::AddGlobalTestEnvironment(new PrivateDesktopFolders));
    return *folders;
}
namespace {
[[maybe_unused]] const bool privateFoldersInstalled = (privateDesktopFolders(), true);
}

// A window value as the manager would report it.
inline ManagedWindow windowValue(std::string title, std::string appName = "Editor",
                                 Rect frame = {100, 100, 800, 600}) {
    ManagedWindow window{.id = Identifier::random(),
                         .appName = appName,
                         .bundleID = "org.example." + appName,
                         .title = std::move(title),
                         .projectID = std::nullopt,
                         .frame = frame,
                         .minimumSize = {},
                         .screenID = {},
                         .canResize = true};
    return window;
}

}  // namespace vormelo::testing
