/*
 * Keeps the updater's preferences in an INI file and works out whether an automatic check is due.
 * Loading begins with the defaults and replaces just those values whose text can be read, so one
 * bad entry does not spoil the others. Saving writes the same texts that loading accepts and hands
 * back a message when the folder or the file fails.
 */
#include "app/update/UpdatePreferences.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "app/update/VersionOrder.h"

namespace vormelo {

namespace {

// The match is exact: "TRUE", "1" and a missing key, which reads as empty text, all give the
// fallback.
bool boolValue(const QSettings& settings, const QString& key, bool fallback) {
    const QString text = settings.value(key).toString();
    if (text == QStringLiteral("true"))
        return true;
    if (text == QStringLiteral("false"))
        return false;
    return fallback;
}

}  // namespace

QString defaultUpdatePreferencesPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/vormelo/updates.conf");
}

UpdatePreferences loadUpdatePreferences(const QString& path) {
    UpdatePreferences preferences;
    if (!QFileInfo(path).isFile())
        return preferences;
    const QSettings settings(path, QSettings::IniFormat);
    preferences.automaticChecks = boolValue(settings, QStringLiteral("automaticChecks"), true);
    preferences.automaticDownloads =
        boolValue(settings, QStringLiteral("automaticDownloads"), true);
    // Missing or garbled text gives an invalid time, so lastCheck stays at "never" and the next
    // automatic check is due.
    const QDateTime last = QDateTime::fromString(
        settings.value(QStringLiteral("lastCheck")).toString(), Qt::ISODateWithMs);
    if (last.isValid())
        preferences.lastCheck = last;
    const QString skipped = settings.value(QStringLiteral("skippedVersion")).toString();
    // A skipped version has to parse as a version; text such as "latest" is dropped and nothing is
    // skipped.
    if (parseReleaseVersion(skipped))
        preferences.skippedVersion = skipped;
    return preferences;
}

std::optional<QString> saveUpdatePreferences(const QString& path,
                                             const UpdatePreferences& preferences) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("The folder of %1 could not be made.").arg(path);
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(QStringLiteral("automaticChecks"), preferences.automaticChecks
                                                             ? QStringLiteral("true")
                                                             : QStringLiteral("false"));
    settings.setValue(QStringLiteral("automaticDownloads"), preferences.automaticDownloads
                                                                ? QStringLiteral("true")
                                                                : QStringLiteral("false"));
    if (preferences.lastCheck.isValid()) {
        // Written in UTC so that the stored moment does not shift when the computer's time zone
        // changes.
        settings.setValue(QStringLiteral("lastCheck"),
                          preferences.lastCheck.toUTC().toString(Qt::ISODateWithMs));
    } else {
        settings.remove(QStringLiteral("lastCheck"));
    }
    // QSettings keeps the keys already in the file, so an emptied value has to be removed or the
    // old one would come back on the next load.
    if (preferences.skippedVersion.isEmpty())
        settings.remove(QStringLiteral("skippedVersion"));
    else
        settings.setValue(QStringLiteral("skippedVersion"), preferences.skippedVersion);
    // Forces the write now; until then status() could not report that the file is not writable.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return QStringLiteral("%1 could not be written.").arg(path);
    return std::nullopt;
}

bool automaticCheckIsDue(const QDateTime& lastCheck, const QDateTime& now) {
    if (!lastCheck.isValid() || lastCheck > now)
        return true;
    // 86399 seconds after the last check is not yet due, 86400 is.
    return lastCheck.secsTo(now) >= 24 * 60 * 60;
}

}  // namespace vormelo
