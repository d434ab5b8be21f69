/*
 * Exercises the file helpers on a real temporary folder: bounded reading, absent files and
 * folders, and atomic writing. The tests tell two outcomes apart: a failed result, and a
 * successful result that holds nothing because nothing was there. Several open a file or folder
 * first and change it on disk afterwards, so the order of those steps is what they test.
 */
#include "core/FileIO.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "core/tests/StoreTestSupport.h"

namespace vormelo {
namespace {

namespace fs = std::filesystem;
using testing::filesIn;
using testing::readFile;
using testing::writeFile;

class FileIOTest : public testing::StoreFolderTest {
protected:
    // Opens a folder that must exist. The outer result tells failure from success, the inner value
    // whether the folder is there, so both are checked. ASSERT_TRUE cannot be used here, as it
    // returns without a value.
    OpenFolder open(const fs::path& path) {
        auto folder = openFolder(path);
        EXPECT_TRUE(folder && folder.value()) << path;
        return std::move(*folder.value());
    }
};

// The size seen at open is no promise: a file that grows afterwards is still read only up to
// one byte past the limit.
TEST_F(FileIOTest, ReadsAtMostOneBytePastTheLimit) {
    constexpr std::size_t limit = 100;
    const struct {
        std::size_t sizeAtOpen, sizeAtRead;
        bool fits;
    } cases[] = {
        {99, 99, true}, {100, 100, true}, {101, 101, false}, {10, 100, true}, {10, 5000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sizeAtOpen) + " then " + std::to_string(c.sizeAtRead));
        writeFile(root / "file", std::string(c.sizeAtOpen, 'a'));
        const auto folder = open(root);
        auto file = openRegularFile(folder, "file");
        ASSERT_TRUE(file && file.value());
        // Must follow the open: the pair 10 then 5000 shows that the limit is applied while
        // reading, not to the size found at open.
        writeFile(root / "file", std::string(c.sizeAtRead, 'b'));  // same inode, new length

        const auto bytes = readAtMost(*file.value(), limit);
        EXPECT_EQ(bytes.ok(), c.fits);
        if (bytes) {
            EXPECT_EQ(bytes.value().size(), c.sizeAtRead);
        } else {
            EXPECT_EQ(bytes.error(), "Could not read " + (root / "file").string() +
                                         ": it is larger than 100 bytes");
            // Seeking by 0 from the current position reports how far the file was read: at most
            // 101 bytes here, even when it holds 5000.
            EXPECT_LE(::lseek(file.value()->fd.get(), 0, SEEK_CUR), off_t{limit + 1});
        }
    }
}

TEST_F(FileIOTest, NothingThereIsNotAFailure) {
    // value() needs a successful result, so this expects success with nothing inside.
    EXPECT_FALSE(openFolder(root / "none").value());
    const auto folder = open(root);
    EXPECT_FALSE(openRegularFile(folder, "none").value());
    // A link whose target is missing counts as nothing there, just like a missing name.
    fs::create_symlink(root / "gone", root / "dangling");
    EXPECT_FALSE(openRegularFile(folder, "dangling").value());
}

TEST_F(FileIOTest, AFileWhereAFolderShouldBeIsAFailure) {
    writeFile(root / "plain", "x");
    const auto folder = openFolder(root / "plain");
    // Here the result itself must fail, unlike for a missing folder.
    ASSERT_FALSE(folder);
    EXPECT_NE(folder.error().find((root / "plain").string()), std::string::npos);
}

// Writes go to the folder that was opened (and checked), even when its path was swapped since.
TEST_F(FileIOTest, WritesIntoTheOpenedFolderAfterItsPathWasSwapped) {
    fs::create_directory(root / "checked");
    const auto folder = open(root / "checked");
    // The open folder follows the directory to its new name, while a new, empty directory takes
    // over the old path.
    fs::rename(root / "checked", root / "moved");
    fs::create_directory(root / "checked");

    ASSERT_FALSE(writeFileAtomically(folder, "settings.json", "new", 0600));
    EXPECT_EQ(readFile(root / "moved" / "settings.json"), "new");
    EXPECT_TRUE(filesIn(root / "checked").empty());
    // The exact listing also proves that no temporary file is left behind.
    EXPECT_EQ(filesIn(root / "moved"), std::vector<std::string>{"settings.json"});
}

}  // namespace
}  // namespace vormelo
