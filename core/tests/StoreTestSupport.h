/*
 * Gives store tests a temporary folder of their own and small helpers to read, write and inspect
 * files in it. SetUp only composes the path in url and creates nothing below root, so a test can
 * see which folders the store makes itself.
 */
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vormelo::testing {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Drops the file type bits and keeps the permissions, so the result compares directly with
    // values such as 0600.
    return info.st_mode & 07777;
}

inline std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so sorting makes comparisons repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// Each test works in a fresh temporary folder: never the user's settings.
class StoreFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vormelo-store-XXXXXX").string();
        // mkdtemp writes the final name into pattern, which is why root is taken from it
        // afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        url = root / "data" / "vormelo" / "settings.json";
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
    fs::path url;
};

}  // namespace vormelo::testing
