/*
 * Tests the update dialogs first alone and then wired to the real update driver. The dialog tests
 * build an offer or a notice by hand and read the widgets back by object name, so those names are
 * part of what is tested. The road tests hand an UpdateWindows to the driver as its presenter,
 * start a check, click Install in the offer that appears and wait for the road to end. The
 * fixture's recorded installs, restart count and cached files then show what the click led to.
 */
#include "ui/UpdateWindows.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <optional>
#include <vector>

#include "app/update/tests/FeedDriverFixture.h"
#include "ui/UpdateNoticeDialog.h"
#include "ui/UpdateOfferDialog.h"

namespace vormelo::ui {
namespace {

// The notes carry HTML tags and a line break on purpose: a widget that interpreted markup would
// give back different text from the one put in.
UpdateOffer sampleOffer() {
    UpdateOffer offer;
    offer.version = QStringLiteral("0.2.0");
    offer.currentVersion = QStringLiteral("0.1.0");
    offer.published = QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
    offer.notes = QStringLiteral("<b>Bold</b> <img src=x onerror=alert(1)>\nSecond line");
    offer.notesAddress = QUrl(QStringLiteral("https://example.org/notes/0.2.0"));
    return offer;
}

// A label that isn't found yields a marker text, so the comparison in the calling test fails with
// a readable value instead of dereferencing null.
QString labelText(const QWidget* dialog, const char* name) {
    const auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

TEST(UpdateOfferDialog, ShowsTheReleaseAsPlainTextWithItsThreeAnswers) {
    UpdateOfferDialog dialog(sampleOffer());
    EXPECT_EQ(dialog.windowTitle(), "Software Update");
    EXPECT_EQ(labelText(&dialog, "offerHeadline"), "Vormelo 0.2.0 is available");
    EXPECT_TRUE(labelText(&dialog, "offerDetails").startsWith("You have version 0.1.0."));
    auto* notes = dialog.findChild<QPlainTextEdit*>("releaseNotes");
    ASSERT_TRUE(notes);
    EXPECT_TRUE(notes->isReadOnly());
    EXPECT_EQ(notes->toPlainText(), sampleOffer().notes) << "markup is shown, never run";
    for (const char* name : {"offerHeadline", "offerDetails", "offerNote"}) {
        EXPECT_EQ(dialog.findChild<QLabel*>(name)->textFormat(), Qt::PlainText) << name;
    }
    EXPECT_TRUE(dialog.findChild<QPushButton*>("releaseNotesLink"));
    EXPECT_EQ(dialog.installButton()->text(), "Install");
    EXPECT_EQ(dialog.laterButton()->text(), "Later");
    EXPECT_EQ(dialog.skipButton()->text(), "Skip this version");
    EXPECT_TRUE(dialog.installButton()->isDefault());
}

// Clicking a button, pressing Escape and closing the window must each emit exactly one answer, and
// the two ways without a button count as Later. Every case gets a fresh dialog, because an answer
// ends the dialog it was given in.
TEST(UpdateOfferDialog, EachWayOutAnswersOnce) {
    const struct {
        const char* name;
        std::function<void(UpdateOfferDialog&)> act;
        OfferAnswer answer;
    } cases[] = {
        {"Install", [](UpdateOfferDialog& d) { d.installButton()->click(); }, OfferAnswer::install},
        {"Later", [](UpdateOfferDialog& d) { d.laterButton()->click(); }, OfferAnswer::later},
        {"Skip", [](UpdateOfferDialog& d) { d.skipButton()->click(); }, OfferAnswer::skip},
        {"Escape", [](UpdateOfferDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
         OfferAnswer::later},
        {"closing the window", [](UpdateOfferDialog& d) { d.close(); }, OfferAnswer::later},
    };
    for (const auto& c : cases) {
        UpdateOfferDialog dialog(sampleOffer());
        dialog.show();
        QSignalSpy answers(&dialog, &UpdateOfferDialog::answered);
        c.act(dialog);
        // Closing again after the answer must add no second one. Without this call, a Skip
        // followed by a Later from the close would go unnoticed.
        dialog.close();
        ASSERT_EQ(answers.count(), 1) << c.name;
        EXPECT_EQ(answers[0][0].value<OfferAnswer>(), c.answer) << c.name;
        EXPECT_FALSE(dialog.isVisible()) << c.name;
    }
}

TEST(UpdateNoticeDialog, ShowsThePackageAndTheCommandToCopy) {
    UpdateNotice notice{UpdateNotice::Kind::installByHand, QStringLiteral("<i>Install it</i>"),
                        QStringLiteral("/cache/vormelo-0.2.0.deb"),
                        QStringLiteral("sudo apt-get install '/cache/vormelo-0.2.0.deb'")};
    UpdateNoticeDialog dialog(notice);
    EXPECT_EQ(labelText(&dialog, "noticeHeadline"), "Update ready to install");
    EXPECT_EQ(labelText(&dialog, "noticeText"), "<i>Install it</i>");
    EXPECT_EQ(dialog.findChild<QLabel*>("noticeText")->textFormat(), Qt::PlainText);
    auto* path = dialog.findChild<QLineEdit*>("packagePath");
    auto* command = dialog.findChild<QLineEdit*>("installCommand");
    ASSERT_TRUE(path && command);
    EXPECT_TRUE(path->isReadOnly() && command->isReadOnly());
    EXPECT_EQ(path->text(), notice.path);
    EXPECT_EQ(command->text(), notice.command);

    // With an empty path and command the dialog has no command field at all, rather than an empty
    // one.
    UpdateNoticeDialog upToDate({UpdateNotice::Kind::upToDate,
                                 QStringLiteral("Vormelo 0.1.0 is the newest version."),
                                 {},
                                 {}});
    EXPECT_EQ(labelText(&upToDate, "noticeHeadline"), "You're up to date");
    EXPECT_FALSE(upToDate.findChild<QLineEdit*>("installCommand"));
}

// The whole road with the real windows: a check against the local https feed, the offer on
// screen, "Install" clicked, the verified package handed to the (recording) installer.
class UpdateWindowsRoadTest : public vormelo::testing::FeedDriverTest {};

TEST_F(UpdateWindowsRoadTest, InstallClickedInTheOfferInstallsTheVerifiedPackage) {
    // Declared before the driver, which holds a plain pointer to it as presenter: locals are
    // destroyed in reverse order, so the windows outlive the driver.
    UpdateWindows windows;
    FeedDriverSetup given = setup();
    given.presenter = &windows;
    auto driver = manualDriver(std::move(given));
    // The spy has to be connected before the check starts, or an early end of the road would not
    // be recorded.
    QSignalSpy ended(driver.get(), &FeedUpdateDriver::roadEnded);
    driver->checkForUpdates();
    // The offer arrives through the event loop, so this keeps events running until the window
    // exists, for at most 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.offerWindow() != nullptr; }, 20000));
    auto* offer = qobject_cast<UpdateOfferDialog*>(windows.offerWindow());
    ASSERT_TRUE(offer);
    EXPECT_TRUE(offer->isVisible());
    EXPECT_EQ(labelText(offer, "offerHeadline"), "Vormelo 0.2.0 is available");
    offer->installButton()->click();
    ASSERT_TRUE(waitForRoad(*driver, ended));
    ASSERT_EQ(installer.installed.size(), 1u);
    EXPECT_EQ(installer.installed[0].contents, package);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(windows.noticeWindow(), nullptr);
    // The window may outlast the end of the road by some event loop turns, so its disappearance is
    // waited for, not checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return windows.offerWindow() == nullptr; }, 20000))
        << "the answered offer is gone";
}

TEST_F(UpdateWindowsRoadTest, ABadSignatureIsToldInANoticeWindow) {
    vormelo::testing::FeedEntry entry = defaultEntry();
    // Signed with the fixture's key but over other contents, so the signature doesn't fit the
    // package served. The offer still appears; the mismatch is reported only after Install is
    // clicked.
    entry.signature = key.signatureBase64("another file");
    serveRelease(entry);
    UpdateWindows windows;
    FeedDriverSetup given = setup();
    given.presenter = &windows;
    auto driver = manualDriver(std::move(given));
    QSignalSpy ended(driver.get(), &FeedUpdateDriver::roadEnded);
    driver->checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.offerWindow() != nullptr; }, 20000));
    qobject_cast<UpdateOfferDialog*>(windows.offerWindow())->installButton()->click();
    ASSERT_TRUE(waitForRoad(*driver, ended));
    ASSERT_TRUE(windows.noticeWindow());
    EXPECT_EQ(labelText(windows.noticeWindow(), "noticeHeadline"), "Update failed");
    EXPECT_EQ(labelText(windows.noticeWindow(), "noticeText"),
              "Version 0.2.0 was not installed: The download's signature does not match the "
              "update key.");
    // A refused package must neither reach the installer nor stay behind in the cache.
    EXPECT_TRUE(installer.installed.empty());
    EXPECT_TRUE(cachedFiles().isEmpty());
}

}  // namespace
}  // namespace vormelo::ui
