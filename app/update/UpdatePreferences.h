#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace vormelo {

// The updater's own preferences and memory, kept in `$XDG_CONFIG_HOME/vormelo/updates.conf`
// (an INI file): automatic checks, automatic downloads, when the feed was last read, and the
// version the user chose to skip. A missing or unreadable file, or a value of the wrong kind,
// gives the default of that value.
struct UpdatePreferences {
    bool automaticChecks = true;
    bool automaticDownloads = true;
    QDateTime lastCheck;     // invalid: never
    QString skippedVersion;  // empty: none
};

// `$XDG_CONFIG_HOME/vormelo/updates.conf` (else ~/.config/vormelo/updates.conf).
QString defaultUpdatePreferencesPath();

UpdatePreferences loadUpdatePreferences(const QString& path);
// Writes the file (creating its folder); returns why it could not.
std::optional<QString> saveUpdatePreferences(const QString& path,
                                             const UpdatePreferences& preferences);

// Automatic checks run once a day: due when there was none yet, when the last is a day or more
// ago, or when it lies in the future (the clock was turned back).
bool automaticCheckIsDue(const QDateTime& lastCheck, const QDateTime& now);

}  // namespace vormelo
