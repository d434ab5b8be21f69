// What a window row says: the shown title, the subtitle, and text from other programs made safe.
#include <gtest/gtest.h>

#include <QTextDocument>

#include "ui/WindowText.h"
#include "ui/tests/ColumnsTestSupport.h"

namespace vormelo {
namespace {

using testing::windowValue;

// Checks the functions that turn window data into text for the screen, each as plain input against
// expected output, with no manager or widgets. Titles and application names go through the same
// cleaning of control characters; the title falls back to the application name, and the subtitle
// adds the window's state to it. Tool tips and menu items are then escaped, so that Qt shows the
// characters as they are instead of reading them as markup or shortcut marks.
TEST(WindowTextTest, TextFromOtherProgramsIsShownOnOneLine) {
    struct Case {
        // Raw bytes rather than a QString, so a case can hold a NUL or bytes that are not valid
        // UTF-8.
        std::string raw;
        QString shown;
    };
    // Characters are replaced one for one and nothing is collapsed or trimmed: "\r\n" at the end
    // gives two spaces, and the two invalid bytes give two U+FFFD. The NUL case passes its length
    // of 9, as the string would otherwise end after "nul".
    const Case cases[] = {
        {"notes.txt — Editor", QStringLiteral("notes.txt — Editor")},
        {"line one\nline two\r\n", QStringLiteral("line one line two  ")},
        {"a\tb\u2028c\u2029d\u0085e", QStringLiteral("a b c d e")},
        {std::string("nul\0bell\a", 9), QStringLiteral("nul\uFFFDbell\uFFFD")},
        {"escape\x1b[31mred", QStringLiteral("escape\uFFFD[31mred")},
        {"c1 \u009b control", QStringLiteral("c1 \uFFFD control")},
        {"bad \xff\xfe bytes", QStringLiteral("bad \uFFFD\uFFFD bytes")},
        // A right-to-left override would show "txt.exe" as "exe.txt"; it is dropped.
        {"invoice\u202Etxt.exe", QStringLiteral("invoicetxt.exe")},
        {"\u2067isolated\u2069 \u202Aembedded\u202C", QStringLiteral("isolated embedded")},
        // Right-to-left letters and marks stay as they are, in their logical order.
        {"שלום עולם", QStringLiteral("שלום עולם")},
        {"مرحبا\u200F 2", QStringLiteral("مرحبا\u200F 2")},
        {"🦊 fox", QStringLiteral("🦊 fox")},
        {"", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(displayableText(c.raw), c.shown) << c.raw;
}

TEST(WindowTextTest, AWindowWithoutTitleIsShownByItsApplicationName) {
    // Only an empty title falls back to the application name, and that name is cleaned too: its
    // newline becomes a space.
    EXPECT_EQ(displayTitle(windowValue("notes.txt")), QStringLiteral("notes.txt"));
    EXPECT_EQ(displayTitle(windowValue("", "Terminal")), QStringLiteral("Terminal"));
    EXPECT_EQ(displayTitle(windowValue("", "Bad\nName")), QStringLiteral("Bad Name"));
    // A title of one space is a title.
    EXPECT_EQ(displayTitle(windowValue(" ", "Terminal")), QStringLiteral(" "));
}

TEST(WindowTextTest, SubtitleNamesTheApplicationAndTheWindowState) {
    struct Case {
        bool fullScreen;
        bool canResize;
        bool minimized;
        bool minimizedByManager;
        QString subtitle;
    };
    // The parts come in a fixed order: application, then "Full screen" or "Fixed size", then
    // "Hidden" or "Minimized". "Hidden" needs both of the last two flags.
    const Case cases[] = {
        {false, true, false, false, QStringLiteral("App")},
        {false, true, true, true, QStringLiteral("App · Hidden")},
        {false, true, true, false, QStringLiteral("App · Minimized")},
        {false, false, false, false, QStringLiteral("App · Fixed size")},
        {false, false, true, false, QStringLiteral("App · Fixed size · Minimized")},
        {false, false, true, true, QStringLiteral("App · Fixed size · Hidden")},
        // Full screen takes the place of "Fixed size".
        {true, false, false, false, QStringLiteral("App · Full screen")},
        {true, true, true, true, QStringLiteral("App · Full screen · Hidden")},
        // Owned by Vormelo but not minimised: nothing to say.
        {false, true, false, true, QStringLiteral("App")},
    };
    for (const auto& c : cases) {
        auto window = windowValue("title", "App");
        window.isFullScreen = c.fullScreen;
        window.canResize = c.canResize;
        window.isMinimized = c.minimized;
        window.isMinimizedByManager = c.minimizedByManager;
        EXPECT_EQ(windowSubtitle(window), c.subtitle);
    }
    // The application name is cleaned in the subtitle as well, so a tab cannot break the line.
    EXPECT_EQ(windowSubtitle(windowValue("t", "Tab\tApp")), QStringLiteral("Tab App"));
}

TEST(WindowTextTest, ToolTipsAndMenuItemsShowTheTextAsItIs) {
    for (const QString& text :
         {QStringLiteral("Show notes.txt"), QStringLiteral("Show <b>bold</b>"),
          QStringLiteral("Show <img src='x'> & co")}) {
        QTextDocument shown;
        shown.setHtml(plainToolTip(text));
        // Qt guesses whether a tool tip is HTML, so either form is accepted. If the result counts
        // as rich text, rendering it must give back the input, with "<b>" visible as typed; if
        // not, Qt shows the string directly and it must be unchanged.
        if (Qt::mightBeRichText(plainToolTip(text)))
            EXPECT_EQ(shown.toPlainText(), text);
        else
            EXPECT_EQ(plainToolTip(text), text);
    }
    EXPECT_EQ(menuItemText(QStringLiteral("R&D")), QStringLiteral("R&&D"));
    EXPECT_EQ(menuItemText(QStringLiteral("Design")), QStringLiteral("Design"));
}

}  // namespace
}  // namespace vormelo
