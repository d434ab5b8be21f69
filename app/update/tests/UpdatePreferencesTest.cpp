#include "app/update/UpdatePreferences.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace vormelo {
namespace {

TEST(UpdatePreferences, MissingFileGivesTheDefaultsAndValuesRoundTrip) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("config/vormelo/updates.conf"));
    const auto defaults = loadUpdatePreferences(path);
    EXPECT_TRUE(defaults.automaticChecks);
    EXPECT_TRUE(defaults.automaticDownloads);
    EXPECT_FALSE(defaults.lastCheck.isValid());
    EXPECT_TRUE(defaults.skippedVersion.isEmpty());

    UpdatePreferences changed;
    changed.automaticChecks = false;
    changed.automaticDownloads = false;
    changed.lastCheck = QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5, 120), Qt::UTC);
    changed.skippedVersion = QStringLiteral("0.3.0-beta.1");
    ASSERT_EQ(saveUpdatePreferences(path, changed), std::nullopt);
    const auto read = loadUpdatePreferences(path);
    EXPECT_FALSE(read.automaticChecks);
    EXPECT_FALSE(read.automaticDownloads);
    EXPECT_EQ(read.lastCheck, changed.lastCheck);
    EXPECT_EQ(read.skippedVersion, "0.3.0-beta.1");
}

TEST(UpdatePreferences, ValuesOfTheWrongKindGiveTheirDefaults) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("updates.conf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[General]\nautomaticChecks=maybe\nautomaticDownloads=false\n"
        "lastCheck=last tuesday\nskippedVersion=\"<b>1.0</b>\"\n\x01\xff garbage\n");
    file.close();
    const auto read = loadUpdatePreferences(path);
    EXPECT_TRUE(read.automaticChecks);
    EXPECT_FALSE(read.automaticDownloads);
    EXPECT_FALSE(read.lastCheck.isValid());
    EXPECT_TRUE(read.skippedVersion.isEmpty());
}

TEST(UpdatePreferences, AutomaticChecksAreDueOnceADay) {
    const QDateTime now(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);
    const struct {
        const char* name;
        QDateTime last;
        bool due;
    } cases[] = {
        {"never checked", QDateTime(), true},
        {"an hour ago", now.addSecs(-3600), false},
        {"a second short of a day", now.addSecs(-86399), false},
        {"a day ago", now.addSecs(-86400), true},
        {"a week ago", now.addDays(-7), true},
        {"in the future (clock turned back)", now.addSecs(60), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(automaticCheckIsDue(c.last, now), c.due) << c.name;
}

}  // namespace
}  // namespace vormelo
