/*
 * Checks the help window about window access: its text names what is needed, and repeated requests
 * share one open window until OK closes it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "ui/WindowAccessHelp.h"

namespace vormelo {
namespace {

TEST(WindowAccessHelp, saysWhatIsNeededAndHowToCheck) {
    const QString text = WindowAccessHelp::explanation();
    for (const char* needed : {"X11", "EWMH", "openbox", "xfwm4", "KWin", "Mutter", "Wayland",
                               "\u201cCheck again\u201d"}) {
        // The list holds curly quotes outside ASCII, so the entries are decoded as UTF-8 before
        // the search.
        EXPECT_TRUE(text.contains(QString::fromUtf8(needed))) << needed;
    }
    WindowAccessHelp help;
    EXPECT_EQ(help.findChild<QLabel*>(QStringLiteral("windowAccessExplanation"))->text(), text);
}

// Asking again raises the help already open instead of stacking copies; OK closes and frees it.
TEST(WindowAccessHelp, oneAtATimeAndGoneWhenClosed) {
    QWidget host;
    // A QPointer turns null when its object is destroyed, which lets the test see the deletion
    // without touching freed memory.
    QPointer<WindowAccessHelp> first = showWindowAccessHelp(&host);
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(showWindowAccessHelp(&host), first.data());
    EXPECT_EQ(host.findChildren<WindowAccessHelp*>().size(), 1);

    first->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    // No event loop runs here, so a deletion posted by the click is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    QPointer<WindowAccessHelp> second = showWindowAccessHelp(&host);
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(second->isVisible());
}

}  // namespace
}  // namespace vormelo
