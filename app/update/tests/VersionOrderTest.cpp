#include "app/update/VersionOrder.h"

#include <gtest/gtest.h>

namespace vormelo {
namespace {

TEST(VersionOrder, ReadsOnlyDottedNumbersWithAnOptionalLabel) {
    const struct {
        QString text;
        bool valid;
    } cases[] = {
        {"1", true},
        {"0.1.0", true},
        {"1.2.3.4.5.6.7.8", true},
        {"1.4.0-beta.2", true},
        {"123456789.0", true},
        {"", false},
        {"1.2.3.4.5.6.7.8.9", false},
        {"1..2", false},
        {".1", false},
        {"1.", false},
        {"v1.2", false},
        {"1.2 ", false},
        {"1,2", false},
        {"1234567890.0", false},
        {"1.0-", false},
        {"1.0-beta..1", false},
        {"1.0-bêta", false},
        {"1.0-<script>", false},
        {"\u0661.0", false},  // Arabic-Indic digit one
        {QString(65, QChar(u'1')), false},
        {QString(10000, QChar(u'9')), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseReleaseVersion(c.text).has_value(), c.valid)
            << c.text.left(40).toStdString();
}

TEST(VersionOrder, OrdersByNumbersThenPreReleaseLabels) {
    // Each row: left, right, expected order of left against right.
    const struct {
        const char* left;
        const char* right;
        std::strong_ordering order;
    } cases[] = {
        {"1.0", "1.0.0", std::strong_ordering::equal},
        {"0.1.0", "0.2.0", std::strong_ordering::less},
        {"0.10.0", "0.9.0", std::strong_ordering::greater},
        {"2", "1.99.99", std::strong_ordering::greater},
        {"1.0.1", "1.0", std::strong_ordering::greater},
        {"1.0-beta", "1.0", std::strong_ordering::less},
        {"1.0", "1.0-rc.1", std::strong_ordering::greater},
        {"1.0-alpha", "1.0-beta", std::strong_ordering::less},
        {"1.0-beta.2", "1.0-beta.10", std::strong_ordering::less},
        {"1.0-beta.2", "1.0-beta.2", std::strong_ordering::equal},
        {"1.0-1", "1.0-alpha", std::strong_ordering::less},
        {"1.0-beta", "1.0-beta.1", std::strong_ordering::less},
        {"1.1-alpha", "1.0", std::strong_ordering::greater},
    };
    for (const auto& c : cases) {
        const auto left = parseReleaseVersion(QString::fromLatin1(c.left));
        const auto right = parseReleaseVersion(QString::fromLatin1(c.right));
        ASSERT_TRUE(left && right) << c.left << " " << c.right;
        EXPECT_EQ(compareVersions(*left, *right), c.order) << c.left << " vs " << c.right;
        EXPECT_EQ(compareVersions(*right, *left), 0 <=> compareVersions(*left, *right))
            << c.left << " vs " << c.right;
    }
}

}  // namespace
}  // namespace vormelo
