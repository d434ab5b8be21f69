/*
 * Checks the free functions and slider scales that turn stored settings and app data into the
 * texts and positions of the settings form. No widget or manager takes part: each test passes its
 * input as arguments and compares the result, mostly row by row from a table of cases. The
 * not-a-number and infinite constants feed the rows about unusable stored values. The window
 * helper supplies list entries for the tests of app names, where the order of the windows decides
 * which name wins.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <limits>

#include "ui/SettingsValues.h"

// The printer has to sit in the namespace of QString, because googletest finds it by
// argument-dependent lookup. The macros open that namespace when Qt is built inside one.
QT_BEGIN_NAMESPACE
// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace vormelo {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(SettingsValuesTest, GapLabelTruncatesAndGuards) {
    // Fractions are cut, so 10.9 reads 10, and finite values are held between 0 and 32. A value
    // that is not finite reads 10; infinity does not count as a very large gap.
    const struct {
        double gap;
        const char* label;
    } cases[] = {
        {0, "0 px"},   {10, "10 px"}, {10.9, "10 px"}, {32, "32 px"},
        {40, "32 px"}, {-3, "0 px"},  {nan, "10 px"},  {inf, "10 px"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        EXPECT_EQ(gapLabel(c.gap), QString::fromUtf8(c.label));
    }
}

TEST(SettingsValuesTest, SwipeDistanceWordHasItsBoundariesAtPointOneAndPointTwo) {
    // A boundary belongs to the longer word: 0.0999 is still Short and 0.1 is Medium. Negative
    // infinity reads Medium too, so it is not simply treated as below 0.1.
    const struct {
        double threshold;
        const char* word;
    } cases[] = {
        {0.06, "Short"}, {0.0999, "Short"}, {0.1, "Medium"}, {0.12, "Medium"}, {0.1999, "Medium"},
        {0.2, "Long"},   {0.3, "Long"},     {nan, "Medium"}, {-inf, "Medium"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.threshold);
        EXPECT_EQ(swipeDistanceWord(c.threshold), QString::fromUtf8(c.word));
    }
}

TEST(SettingsValuesTest, DirectionNoteFollowsTheReverseSetting) {
    EXPECT_EQ(swipeDirectionNote(false),
              "Hold Alt. Swipe left for the next project; right for the previous.");
    EXPECT_EQ(swipeDirectionNote(true),
              "Hold Alt. Swipe left for the previous project; right for the next.");
}

TEST(SettingsValuesTest, MainRatioIsAWholePercentage) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The percentage is rounded, not cut. 0.29 times 100 is just under 29 in binary floating point
    // and would read 28% if truncated; 0.456 goes up to 46%. The range ends at 80, so 0.95 reads
    // 80%.
    const struct {
        double ratio;
        const char* text;
    } cases[] = {
        {0.6, "60%"},   {0.29, "29%"}, {0.2, "20%"}, {0.8, "80%"},
        {0.456, "46%"}, {0.95, "80%"}, {nan, "60%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        EXPECT_EQ(mainRatioPercent(c.ratio, english), QString::fromUtf8(c.text));
    }
    // Digits and the percent sign come from the locale.
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    EXPECT_EQ(mainRatioPercent(0.6, arabic), arabic.toString(60) + arabic.percent());
    EXPECT_NE(mainRatioPercent(0.6, arabic), "60%");
}

TEST(SettingsValuesTest, RuleLabelNamesTheProjectOrAsksForOne) {
    auto state = PersistentState();
    // The third project of a default state is named Design. The second rule gets a fresh random id
    // that belongs to no project.
    state.appRules.insert_or_assign("org.example.Editor", state.projects[2].id);
    state.appRules.insert_or_assign("org.example.Gone", Identifier::random());

    EXPECT_EQ(ruleLabel(state, "org.example.Editor"), "Design");
    EXPECT_EQ(ruleLabel(state, "org.example.Gone"), "Choose project") << "a dangling rule";
    EXPECT_EQ(ruleLabel(state, "org.example.None"), "Choose project");
}

// The values are given by position, so this list has to follow the order that ManagedWindow
// expects. Only the bundle id and the app name matter to these tests.
ManagedWindow window(std::string bundleID, std::string appName) {
    return {Identifier::random(),
            std::move(appName),
            std::move(bundleID),
            "title",
            std::nullopt,
            false,
            false,
            Rect{},
            Size{},
            "screen",
            true,
            false};
}

TEST(SettingsValuesTest, RunningAppsAreSortedByNameIgnoringCaseInTheLocale) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const std::vector<RunningApp> others = {
        {"org.zeta", "Zeta"}, {"org.alpha", "alpha"}, {"org.aerzte", "Ärzte"}};
    const auto apps = runningApps({window("org.beta", "Beta")}, others, english);

    std::vector<std::string> names;
    for (const auto& app : apps)
        names.push_back(app.name);
    // Byte order would give Beta, Zeta, alpha, Ärzte.
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Ärzte", "Beta", "Zeta"}));
}

TEST(SettingsValuesTest, RunningAppsTakeWindowNamesLastAndSkipThisProgram) {
    const std::vector<RunningApp> others = {
        {"org.example.Editor", "Old name"},
        {ownBundleID, "Vormelo"},
        {"", "No id"},
        {"org.example.Nameless", ""},
    };
    // The editor is named three times: by the other list, then by two windows. The last window
    // decides, giving "Editor 2".
    const std::vector<ManagedWindow> windows = {
        window("org.example.Editor", "Editor"),
        window("org.example.Quit", "Quit app"),  // its process is gone; its window is listed
        window("org.example.Editor", "Editor 2"),
    };
    const auto apps =
        runningApps(windows, others, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(apps, (std::vector<RunningApp>{{"org.example.Editor", "Editor 2"},
                                             {"org.example.Nameless", "org.example.Nameless"},
                                             {"org.example.Quit", "Quit app"}}));
    EXPECT_TRUE(runningApps({}, {}).empty());
}

// The order of preference differs from runningApps: here the first window of an app names it, so
// the result is "Editor" and not "Later".
TEST(SettingsValuesTest, AppNameFallsBackFromWindowToInstalledNameToBundleID) {
    const std::vector<ManagedWindow> windows = {window("org.example.Editor", "Editor"),
                                                window("org.example.Editor", "Later")};
    // An installed name that is empty counts as no name at all, just like an absent one, and the
    // bundle id is shown.
    const InstalledAppName installed = [](const std::string& id) -> std::optional<std::string> {
        if (id == "org.example.Viewer")
            return "Viewer";
        if (id == "org.example.Blank")
            return "";
        return std::nullopt;
    };
    const struct {
        const char* bundleID;
        const char* name;
    } cases[] = {
        {"org.example.Editor", "Editor"},
        {"org.example.Viewer", "Viewer"},
        {"org.example.Blank", "org.example.Blank"},
        {"org.example.Unknown", "org.example.Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundleID);
        EXPECT_EQ(appName(c.bundleID, windows, installed), c.name);
    }
    // A null lookup is allowed and skips the middle step.
    EXPECT_EQ(appName("org.example.Viewer", windows, nullptr), "org.example.Viewer");
}

TEST(SettingsValuesTest, SliderScalesRoundTripEveryPosition) {
    for (const SliderScale& scale : {gapScale, swipeDistanceScale, mainRatioScale}) {
        // Writing a position and reading it back must land on the same position; otherwise a
        // slider would jump after its own change was stored. Each value must also stay inside the
        // range of its scale.
        for (int p = scale.minimumPosition(); p <= scale.maximumPosition(); ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(scale.position(scale.value(p)), p);
            EXPECT_GE(scale.value(p), scale.minimum);
            EXPECT_LE(scale.value(p), scale.maximum);
        }
    }
    EXPECT_EQ(gapScale.minimumPosition(), 0);
    EXPECT_EQ(gapScale.maximumPosition(), 32);
    EXPECT_EQ(swipeDistanceScale.minimumPosition(), 6);
    EXPECT_EQ(swipeDistanceScale.maximumPosition(), 30);
    EXPECT_EQ(mainRatioScale.minimumPosition(), 20);
    EXPECT_EQ(mainRatioScale.maximumPosition(), 80);
    // The stored defaults come back exactly, not as 0.12000000000000001.
    EXPECT_EQ(swipeDistanceScale.value(12), 0.12);
    EXPECT_EQ(mainRatioScale.value(60), 0.6);
    // Out of range and not finite.
    EXPECT_EQ(gapScale.position(99), 32);
    EXPECT_EQ(swipeDistanceScale.position(0.01), 6);
    // A position that cannot be computed goes to the low end, 20, whereas mainRatioPercent shows
    // 60% for the same input.
    EXPECT_EQ(mainRatioScale.position(nan), 20);
    EXPECT_EQ(swipeDistanceScale.value(1000), 0.3);
}

TEST(SettingsValuesTest, TextsFromOtherProgramsStayOnOneLineAndLiteral) {
    // Each line break, tab, line separator or control character becomes one space, so the trailing
    // bell leaves a trailing space.
    EXPECT_EQ(singleLine(QStringLiteral("a\nb\tc\u2028d\x07")), "a b c d ");
    // Qt reads a single ampersand in a title as a shortcut mark, and a doubled one as a plain
    // ampersand.
    EXPECT_EQ(literalTitle(QStringLiteral("Tom & Jerry\n")), "Tom && Jerry ");
    const QString hebrew = QStringLiteral("עורך");
    EXPECT_EQ(singleLine(hebrew), hebrew);
}

}  // namespace
}  // namespace vormelo
