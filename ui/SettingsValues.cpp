/*
 * Turns raw numbers, rules and window lists into the texts, order and slider positions that the
 * settings form shows. Numbers pass a guard or a finiteness check before they are rounded, running
 * applications go through a map that removes duplicates, and SliderScale converts between real
 * values and whole steps in both directions. Only the desktop entry index keeps state between
 * calls.
 */
#include "ui/SettingsValues.h"

#include <QCollator>
#include <algorithm>
#include <cmath>
#include <map>

#include "access/x11/X11DesktopEntries.h"
#include "core/NumberGuard.h"

namespace vormelo {

QString gapLabel(double gap) {
    // The gap is guarded first: converting a value that is not finite would be undefined.
    return QString::number(static_cast<int>(std::trunc(guardedGap(gap)))) + QStringLiteral(" px");
}

QString swipeDistanceWord(double threshold) {
    const double guarded = guardedSwipeThreshold(threshold);
    // The limits belong to the upper word: 0.1 is already "Medium" and 0.2 already "Long".
    if (guarded < 0.1)
        return QStringLiteral("Short");
    if (guarded < 0.2)
        return QStringLiteral("Medium");
    return QStringLiteral("Long");
}

QString swipeDirectionNote(bool reversed) {
    return reversed ? QStringLiteral(
                          "Hold Alt. Swipe left for the previous project; right for the next.")
                    : QStringLiteral(
                          "Hold Alt. Swipe left for the next project; right for the previous.");
}

QString mainRatioPercent(double ratio, const QLocale& locale) {
    // Rounded, not truncated: 0.58 * 100 comes out just below 58 in binary and would otherwise
    // show as 57.
    const auto percent = static_cast<int>(std::lround(guardedMainRatio(ratio) * 100));
    return locale.toString(percent) + locale.percent();
}

std::string ruleLabel(const PersistentState& state, const std::string& bundleID) {
    const auto rule = state.appRules.find(bundleID);
    // A rule that points to a project no longer in the list ends in the same fallback as no rule
    // at all.
    if (rule != state.appRules.end()) {
        for (const auto& project : state.projects) {
            if (project.id == rule->second)
                return project.name;
        }
    }
    return "Choose project";
}

std::vector<RunningApp> runningApps(const std::vector<ManagedWindow>& windows,
                                    const std::vector<RunningApp>& others, const QLocale& locale) {
    std::map<std::string, std::string> names;
    auto add = [&](const std::string& bundleID, const std::string& name) {
        if (bundleID.empty() || bundleID == ownBundleID)
            return;
        // Overwrites on purpose: windows are added after `others`, so a tracked window's name wins
        // for the same bundle id.
        names.insert_or_assign(bundleID, name.empty() ? bundleID : name);
    };
    for (const auto& app : others)
        add(app.bundleID, app.name);
    for (const auto& window : windows)
        add(window.bundleID, window.appName);

    std::vector<RunningApp> apps;
    apps.reserve(names.size());
    for (auto& [bundleID, name] : names)
        apps.push_back({bundleID, name});

    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that compare equal, such as "Files" and "files", keep the map's order by bundle id, so
    // the menu does not shuffle from one rebuild to the next.
    std::stable_sort(apps.begin(), apps.end(), [&](const RunningApp& a, const RunningApp& b) {
        return collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
    });
    return apps;
}

std::string appName(const std::string& bundleID, const std::vector<ManagedWindow>& windows,
                    const InstalledAppName& installedName) {
    for (const auto& window : windows) {
        if (window.bundleID == bundleID)
            return window.appName;
    }
    if (installedName) {
        if (auto name = installedName(bundleID); name && !name->empty())
            return *name;
    }
    return bundleID;
}

std::optional<std::string> desktopEntryName(const std::string& bundleID) {
    // One index for the process: it reads the folders again only when they change.
    static x11::DesktopEntryIndex index;
    if (auto entry = index.byId(bundleID))
        return entry->name;
    return std::nullopt;
}

QString singleLine(const QString& text) {
    QString line = text;
    for (QChar& c : line) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return line;
}

QString literalTitle(const QString& text) {
    QString title = singleLine(text);
    // "R&D" becomes "R&&D", which Qt draws as "R&D".
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return title;
}

int SliderScale::minimumPosition() const {
    return static_cast<int>(std::lround(minimum * stepsPerUnit));
}

int SliderScale::maximumPosition() const {
    return static_cast<int>(std::lround(maximum * stepsPerUnit));
}

int SliderScale::position(double v) const {
    // Clamping would let a NaN through, and rounding it to an integer has no defined result.
    if (!std::isfinite(v))
        return minimumPosition();
    // With the swipe scale, 0.123 gives step 12 and 0.5 is clamped to 0.3, step 30.
    return static_cast<int>(std::lround(std::clamp(v, minimum, maximum) * stepsPerUnit));
}

double SliderScale::value(int p) const {
    // The division is in floating point because stepsPerUnit is a double: step 12 of 100 gives
    // 0.12, not 0.
    return std::clamp(p, minimumPosition(), maximumPosition()) / stepsPerUnit;
}

}  // namespace vormelo
