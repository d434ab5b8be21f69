/*
 * Checks the text form of identifiers: what random ones look like, that parsing ignores case while
 * writing gives upper case, and which near misses are refused.
 */
#include "core/Identifier.h"

#include <gtest/gtest.h>

#include <set>

namespace vormelo {
namespace {

TEST(IdentifierTest, RandomIdentifiersAreVersion4UpperCaseAndDistinct) {
    std::set<Identifier> seen;
    for (int i = 0; i < 1000; ++i) {
        const auto id = Identifier::random();
        const auto text = id.string();
        ASSERT_EQ(text.size(), 36u);
        // Index 14 opens the third group (8 + 1 + 4 + 1) and holds the version; index 19 opens the
        // fourth and holds the variant, one of 8, 9, A or B.
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
        for (char c : text)
            EXPECT_TRUE(c == '-' || std::isdigit(c) || std::isupper(c)) << text;
        // insert reports false for an id already seen, so a repeat fails the test.
        EXPECT_TRUE(seen.insert(id).second);
    }
}

TEST(IdentifierTest, ParsesEitherCaseAndWritesUpperCase) {
    const auto id = Identifier::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->string(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(Identifier::parse("0F8FAD5B-D9CB-469F-A165-70867728950E"), id);
    EXPECT_EQ(Identifier::parse(id->string()), id);
}

TEST(IdentifierTest, RejectsAnythingButTheCanonicalForm) {
    // Several of these have the right length of 36 but a misplaced dash, a leading space or a
    // wrong character, so a length check alone would not refuse them.
    for (const char* bad :
         {"", "0F8FAD5B-D9CB-469F-A165-70867728950", "0F8FAD5BD9CB469FA16570867728950E",
          "{0F8FAD5B-D9CB-469F-A165-70867728950E}", "0F8FAD5B-D9CB-469F-A165-70867728950G",
          "0F8FAD5B-D9CB-469F-A16570867728950E-", " 0F8FAD5B-D9CB-469F-A165-70867728950",
          "0F8FAD5B_D9CB-469F-A165-70867728950E"}) {
        EXPECT_FALSE(Identifier::parse(bad)) << bad;
    }
}

}  // namespace
}  // namespace vormelo
