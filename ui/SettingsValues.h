#pragma once

#include <QLocale>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ManagedWindow.h"
#include "core/PersistentState.h"

namespace vormelo {

// The texts, lists and slider positions the settings form derives from the manager's values.
// Pure functions, so that every rule of the form can be tested without widgets.

// The bundle id of this program's own windows; never offered for a rule.
inline const std::string ownBundleID = "vormelo";

// An application that "Add app rule" offers.
struct RunningApp {
    std::string bundleID;
    std::string name;
    bool operator==(const RunningApp&) const = default;
};

// Numbers are guarded first (not finite: the default; else clamped to the range).

// The gap as a whole number of points, truncated towards zero: "10 px".
QString gapLabel(double gap);

// "Short" below 0.1, "Medium" below 0.2, "Long" otherwise.
QString swipeDistanceWord(double threshold);

// Which way a horizontal swipe steps, as the note under the reverse toggle says it.
QString swipeDirectionNote(bool reversed);

// The main window's share of the width as a whole percentage in `locale`: 0.6 -> "60%".
QString mainRatioPercent(double ratio, const QLocale& locale = QLocale());

// The label of a rule's menu button: the name of the project it points to, or "Choose project"
// when no project has that identifier.
std::string ruleLabel(const PersistentState& state, const std::string& bundleID);

// The applications a rule can be added for: `others` (further running applications, in the
// order given), then every tracked window's application, a later entry replacing the name of an
// earlier one with the same bundle id. This program's own bundle id and empty ids are left out;
// an empty name becomes the bundle id. Sorted by name, case-insensitively in `locale`'s
// collation.
std::vector<RunningApp> runningApps(const std::vector<ManagedWindow>& windows,
                                    const std::vector<RunningApp>& others,
                                    const QLocale& locale = QLocale());

// Finds an installed application's display name by its bundle id; nothing when there is none.
using InstalledAppName = std::function<std::optional<std::string>(const std::string& bundleID)>;

// The name of the application with `bundleID`: the appName of its first tracked window, else the
// installed application's name, else the bundle id itself.
std::string appName(const std::string& bundleID, const std::vector<ManagedWindow>& windows,
                    const InstalledAppName& installedName);

// The Name of the desktop entry whose id is `bundleID`, from the applications folders of
// $XDG_DATA_HOME and $XDG_DATA_DIRS.
std::optional<std::string> desktopEntryName(const std::string& bundleID);

// Text from other programs made fit for one line: control characters and line or paragraph
// separators become spaces.
QString singleLine(const QString& text);

// Text shown as a menu or button title: '&' would otherwise mark a keyboard mnemonic.
QString literalTitle(const QString& text);

// A slider over a range of real numbers moves in whole steps: position = value × stepsPerUnit.
// Values are read back as position / stepsPerUnit, which gives 0.12 for 12 steps of 0.01 exactly.
struct SliderScale {
    double minimum;
    double maximum;
    double stepsPerUnit;

    int minimumPosition() const;
    int maximumPosition() const;
    // The nearest position, clamped to the range; a value that is not finite goes to the minimum.
    int position(double value) const;
    double value(int position) const;
};

inline constexpr SliderScale gapScale{0, 32, 1};
inline constexpr SliderScale swipeDistanceScale{0.06, 0.3, 100};
inline constexpr SliderScale mainRatioScale{0.2, 0.8, 100};

}  // namespace vormelo
