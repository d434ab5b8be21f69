/*
 * Shows the card on a window manager that runs over a fake window system, presses its buttons and
 * reads the effect from the manager. The permission is set in the fake before the manager starts
 * and may change afterwards; the manager keeps its old answer until something makes it check
 * again, and several tests rest on that gap. Signal spies and the fake's scan counter tell a
 * request for help from a real check. Spies are attached after the manager has started, so its
 * start-up signals are not counted.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <algorithm>

#include "manager/tests/ManagerFixture.h"
#include "ui/PermissionCard.h"

namespace vormelo {
namespace {

class PermissionCardTest : public testing::ManagerTest {
protected:
    // The card's buttons from left to right, once laid out.
    static std::vector<QPushButton*> buttonsInOrder(PermissionCard& card) {
        // findChildren follows the object tree, which need not match the layout, so the buttons
        // are sorted by x. Before the card is laid out the positions mean nothing, so show the
        // card first.
        auto buttons = card.findChildren<QPushButton*>();
        std::sort(buttons.begin(), buttons.end(),
                  [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
        return {buttons.begin(), buttons.end()};
    }
    // Finds a button by its exact text and gives nullptr when none matches. The tests click the
    // result straight away, so a changed label has to be changed here as well.
    static QPushButton* button(PermissionCard& card, const QString& text) {
        for (auto* b : card.findChildren<QPushButton*>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
};

TEST_F(PermissionCardTest, explainsAndOffersThreeButtonsInOrder) {
    fake.setTrusted(false);
    auto& wm = startManager();
    PermissionCard card(wm);
    card.resize(600, 120);
    card.show();

    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("permissionTitle"))->text(),
              "Connect your windows");
    auto* explanation = card.findChild<QLabel*>(QStringLiteral("permissionExplanation"));
    EXPECT_EQ(explanation->text(),
              "Allow window access so Vormelo can move windows and switch projects.");
    EXPECT_TRUE(explanation->wordWrap());
    EXPECT_FALSE(card.findChild<QLabel*>(QStringLiteral("permissionIcon"))->pixmap().isNull());

    QStringList texts;
    for (auto* b : buttonsInOrder(card)) {
        texts << b->text();
        EXPECT_EQ(b->accessibleName(), b->text());
        EXPECT_FALSE(b->toolTip().isEmpty());
    }
    EXPECT_EQ(texts, QStringList({"Enable Window Access", "Window Access Help", "Check again"}));
}

// A narrow host wraps the explanation onto more lines, and the card grows to hold it.
TEST_F(PermissionCardTest, explanationWrapsInANarrowHost) {
    auto& wm = startManager();
    PermissionCard card(wm);
    // A widget without this property answers -1 for every width, which would make the comparison
    // below meaningless.
    ASSERT_TRUE(card.hasHeightForWidth());
    EXPECT_GT(card.heightForWidth(300), card.heightForWidth(900));
}

// Both help buttons ask the manager for help with window access, whether or not access has been
// granted meanwhile; neither scans nor changes anything.
TEST_F(PermissionCardTest, bothHelpButtonsRequestTheWindowAccessHelp) {
    for (const bool grantedMeanwhile : {false, true}) {
        SCOPED_TRACE(grantedMeanwhile);
        fake.setTrusted(false);
        auto& wm = startManager();
        // Set after the manager has started without access, so in the second pass the system
        // already grants what the manager still believes is refused.
        fake.setTrusted(grantedMeanwhile);
        PermissionCard card(wm);
        QSignalSpy help(&wm, &WindowManager::accessibilityHelpRequested);
        const int scans = fake.scanCount();

        button(card, "Enable Window Access")->click();
        EXPECT_EQ(help.count(), 1);
        button(card, "Window Access Help")->click();
        EXPECT_EQ(help.count(), 2);
        settle();
        EXPECT_EQ(fake.scanCount(), scans);
        // False in both passes: asking for help must not make the manager look at the permission
        // again, even when it would now find it granted.
        EXPECT_FALSE(wm.isTrusted());
    }
}

TEST_F(PermissionCardTest, checkAgainWithoutAccessChangesNothing) {
    fake.setTrusted(false);
    fake.addWindow({.pid = editorPID, .title = "Notes"});
    auto& wm = startManager();
    ASSERT_FALSE(wm.isTrusted());
    // These are copies taken before the click, so the comparisons below are with the old values
    // and not with the manager's present ones.
    const auto state = wm.state();
    const auto windows = wm.windows();
    const auto message = wm.message();
    const int scans = fake.scanCount();

    PermissionCard card(wm);
    QSignalSpy stateSpy(&wm, &WindowManager::stateChanged);
    QSignalSpy windowsSpy(&wm, &WindowManager::windowsChanged);
    QSignalSpy trustSpy(&wm, &WindowManager::isTrustedChanged);
    QSignalSpy messageSpy(&wm, &WindowManager::messageChanged);
    QSignalSpy helpSpy(&wm, &WindowManager::accessibilityHelpRequested);
    button(card, "Check again")->click();
    settle();

    EXPECT_FALSE(wm.isTrusted());
    EXPECT_EQ(wm.state(), state);
    EXPECT_EQ(wm.windows(), windows);
    EXPECT_EQ(wm.message(), message);
    EXPECT_EQ(fake.scanCount(), scans);
    for (auto* spy : {&stateSpy, &windowsSpy, &trustSpy, &messageSpy, &helpSpy})
        EXPECT_EQ(spy->count(), 0);
}

// Once access is there, "Check again" finds it at once: the manager publishes the permission
// (its hosts then remove the card) and scans the windows.
TEST_F(PermissionCardTest, checkAgainFindsAccessGrantedMeanwhile) {
    fake.setTrusted(false);
    const auto notes = fake.addWindow({.pid = editorPID, .title = "Notes"});
    auto& wm = startManager();
    ASSERT_FALSE(wm.isTrusted());
    // A window is not managed while access is missing, although the fake already has it. This
    // makes its appearance after the click the work of "Check again".
    ASSERT_EQ(managed(notes), nullptr);

    fake.setTrusted(true);
    PermissionCard card(wm);
    QSignalSpy trustSpy(&wm, &WindowManager::isTrustedChanged);
    button(card, "Check again")->click();
    settle();

    EXPECT_TRUE(wm.isTrusted());
    // Exactly one signal: the change from untrusted to trusted must not be announced twice by the
    // check and the scan that follows.
    EXPECT_EQ(trustSpy.count(), 1);
    ASSERT_NE(managed(notes), nullptr);
    EXPECT_EQ(managed(notes)->title, "Notes");
}

}  // namespace
}  // namespace vormelo
