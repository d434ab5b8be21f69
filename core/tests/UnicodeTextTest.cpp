/*
 * Covers the text rules behind project names and title comparison: trimming, counting characters
 * as a reader sees them, the limit of 1 to 64, and canonical equivalence. The samples mix plain
 * text with combined emoji and invalid UTF-8, where bytes, code points and characters differ.
 */
#include "core/UnicodeText.h"

#include <gtest/gtest.h>

namespace vormelo {
namespace {

TEST(UnicodeTextTest, TrimsWhiteSpaceAndLineBreaksAtBothEnds) {
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"  Work \n", "Work"},
        {"\t\v\f\rWork\n", "Work"},
        {"\u0085Work\u0085", "Work"},        // next line
        {"\u2028Work\u2029", "Work"},        // line and paragraph separators
        {"\u00A0\u3000Work\u2003", "Work"},  // category Zs
        {"Two  words", "Two  words"},        // inside stays
        {"\u200BWork", "\u200BWork"},        // zero width space is not Zs
        {"   ", ""},
        {"", ""},
        {"\xff Work \xfe", "\xff Work \xfe"},  // invalid bytes are not white space
    };
    for (const auto& c : cases)
        EXPECT_EQ(trimmedName(c.input), c.expected) << c.input;
}

TEST(UnicodeTextTest, CountsUserPerceivedCharacters) {
    EXPECT_EQ(graphemeCount(""), 0u);
    EXPECT_EQ(graphemeCount("Work"), 4u);
    EXPECT_EQ(graphemeCount("e\u0301"), 1u);  // e + combining accent
    // Five code points in 18 bytes, joined by zero width joiners, count as one character.
    EXPECT_EQ(graphemeCount("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1u);  // family
    EXPECT_EQ(graphemeCount("\U0001F1E9\U0001F1EA"), 1u);                        // a flag
    EXPECT_EQ(graphemeCount("\r\n"), 1u);
}

TEST(UnicodeTextTest, ProjectNameLimitCountsGraphemes) {
    std::string emoji64, emoji65, ascii64(64, 'a');
    // Each emoji is three code points, so 64 of them make 192 code points and 704 bytes, yet stay
    // within the limit.
    for (int i = 0; i < 64; ++i)
        emoji64 += "\U0001F469\u200D\U0001F4BB";  // woman technologist
    emoji65 = emoji64 + "\U0001F469\u200D\U0001F4BB";
    EXPECT_TRUE(isValidProjectName(emoji64));
    EXPECT_FALSE(isValidProjectName(emoji65));
    EXPECT_TRUE(isValidProjectName(ascii64));
    EXPECT_FALSE(isValidProjectName(ascii64 + "a"));
    EXPECT_FALSE(isValidProjectName(""));
}

// Only the encoding of an accent is levelled out. Case and trailing spaces still count, and
// different invalid bytes must not be treated as the same replacement character.
TEST(UnicodeTextTest, CanonicalEquivalence) {
    EXPECT_TRUE(canonicallyEqual("caf\u00E9", "cafe\u0301"));
    EXPECT_FALSE(canonicallyEqual("Cafe", "cafe"));
    EXPECT_FALSE(canonicallyEqual("cafe ", "cafe"));
    EXPECT_TRUE(canonicallyEqual("", ""));
    EXPECT_FALSE(canonicallyEqual("\xff", "\xfe")) << "invalid bytes differ";
}

}  // namespace
}  // namespace vormelo
