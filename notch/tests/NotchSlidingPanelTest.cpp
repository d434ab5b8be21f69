/*
 * Steps sliding panels through their slide-in and slide-out on a clock that the tests move by
 * hand. A panel gets its animator and its reduced-motion setting through a PanelEnvironment;
 * present() and dismiss() start groups on that animator, and the tests read alpha, content origin
 * and visibility between steps. A present or dismissal that changes something raises the panel's
 * generation, by which a late completion can tell that it is out of date. Windows are real Qt
 * widgets on the offscreen platform, while the displays passed to present() are made up.
 */
#include "notch/NotchSlidingPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "notch/FirstMouseHostingView.h"
#include "notch/NotchOverlayPanel.h"
#include "notch/VormeloPanel.h"
#include "notch/fake/ManualPanelAnimator.h"

namespace vormelo {
namespace {

using testing::ManualPanelAnimator;

// Two fake displays side by side. Only placing the window uses the real (offscreen) primary
// display, whose height turns framework y into Qt's y.
const NotchScreen leftScreen{{0, 0, 800, 600}, {0, 0, 800, 600}, std::nullopt, std::nullopt, 0};
// It has the same height as the left display, so moving the board here changes the source screen
// but leaves the slide offset at 499.
const NotchScreen rightScreen{
    {800, 0, 800, 600}, {800, 0, 800, 600}, std::nullopt, std::nullopt, 0};
// A board 720 × 480 hanging 18 points below the top: offset max(480, 600 − 102) + 1 = 499.
const Rect boardFrame{40, 102, 720, 480};
// Framework y grows upwards, so the positive origin 499 means above the resting place, which Qt
// reports as a top of −499.
constexpr double boardOffset = 499;

// Gives a test one animator pointer and one reduced-motion switch. Both describe the panel made
// last: a second makePanel() redirects `animator`, and the earlier panel's clock can then no
// longer be moved through it.
class SlidingPanelTest : public ::testing::Test {
protected:
    // Builds a panel that owns its own manual animator. The setting is passed as a function
    // reading `reduceMotion` when called, so a test can flip it after the panel exists. The panel
    // captures the fixture through it and must not outlive the test.
    template <typename Panel = NotchSlidingPanel>
    std::unique_ptr<Panel> makePanel() {
        auto manual = std::make_unique<ManualPanelAnimator>();
        // The raw pointer has to be taken before the unique_ptr is moved into the environment.
        animator = manual.get();
        auto panel = std::make_unique<Panel>(
            PanelEnvironment{std::move(manual), [this] { return reduceMotion; }});
        panel->installContent(new QWidget);
        return panel;
    }
    // The frame's top edge in Qt's coordinates (y down from the primary display's top).
    static int qtTop(const Rect& frame) { return int(primaryScreenTop() - frame.maxY()); }
    // Where Qt has the sliding content's top edge inside the content view (y down).
    static int contentTop(const NotchSlidingPanel& panel) {
        return panel.slidingContent()->geometry().top();
    }
    // A hidden panel is back at alpha 1 and origin (0, 0), not left at the slide-out's last values
    // of alpha 0 and the full offset.
    static void expectRestingAndHidden(const NotchSlidingPanel& panel) {
        EXPECT_FALSE(panel.isVisible());
        EXPECT_FALSE(panel.isPresented());
        EXPECT_EQ(panel.alpha(), 1);
        EXPECT_EQ(panel.slidingContentOrigin(), (Point{0, 0}));
        EXPECT_EQ(contentTop(panel), 0);
    }

    // Not owned: it dangles as soon as the panel holding the animator is destroyed.
    ManualPanelAnimator* animator = nullptr;
    bool reduceMotion = false;
};

// Alpha and origin share one eased fraction e: alpha is e and y is 499 × (1 − e), so the content
// is opaque exactly when it comes to rest.
TEST_F(SlidingPanelTest, SlidesInFromAboveTheTopEdgeWhileFadingIn) {
    auto panel = makePanel();
    EXPECT_TRUE(panel->contentWasReplaced());
    panel->present(boardFrame, leftScreen);

    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isPresented());
    EXPECT_FALSE(panel->contentWasReplaced());
    EXPECT_EQ(panel->generation(), 1u);
    EXPECT_EQ(panel->sourceScreen(), leftScreen.frame);
    EXPECT_EQ(panel->restingFrame(), boardFrame);
    EXPECT_EQ(panel->geometry(), QRect(40, qtTop(boardFrame), 720, 480));
    EXPECT_EQ(panel->slidingContent()->size(), QSize(720, 480));
    EXPECT_EQ(panel->alpha(), 0);
    EXPECT_EQ(panel->slidingContentOrigin(), (Point{0, boardOffset}));
    EXPECT_EQ(contentTop(*panel), -499) << "entirely above the content view";

    // Half of the 0.32 slide-in. The expected values come from the curve itself, so the test fixes
    // how they follow from it, not the curve's exact shape.
    animator->advance(0.16);
    const double eased = TimingFunction::easeOut().valueAt(0.5);
    EXPECT_NEAR(panel->alpha(), eased, 1e-9);
    EXPECT_NEAR(panel->slidingContentOrigin().y, boardOffset * (1 - eased), 1e-9);
    EXPECT_GT(eased, 0.5) << "ease-out covers most of the way in the first half";

    // One sample just before the end and one on it pin the duration to 0.32.
    animator->advanceTo(0.3199);
    EXPECT_LT(panel->alpha(), 1);
    EXPECT_FALSE(animator->idle());
    animator->advanceTo(0.32);
    EXPECT_EQ(panel->alpha(), 1);
    EXPECT_EQ(panel->slidingContentOrigin(), (Point{0, 0}));
    EXPECT_EQ(contentTop(*panel), 0);
    EXPECT_TRUE(animator->idle());
}

TEST_F(SlidingPanelTest, TheContentStartsJustAboveTheDisplaysTopEdge) {
    struct Case {
        const char* name;
        Rect frame;
        // H is the frame's height, S the display's top and F the frame's lower edge. The capsule
        // gives max(44, 600 − 548) + 1 = 53. The panel reaching above the edge has S − F = 50,
        // less than its height, so the height decides: max(100, 50) + 1 = 101.
        double offset;  // max(H, S − F) + 1
    };
    const Case cases[] = {
        {"board hanging 18 below the top", boardFrame, 499},
        {"capsule 44 high, 8 below the top", {260, 548, 280, 44}, 53},
        {"panel at the bottom of the display", {0, 0, 300, 100}, 601},
        {"panel reaching above the top edge", {0, 550, 300, 100}, 101},
    };
    for (const auto& c : cases) {
        // The previous round's panel took its animator with it, so a fresh pair is made for this
        // one.
        auto panel = makePanel();
        panel->present(c.frame, leftScreen);
        EXPECT_EQ(panel->slidingContentOrigin(), (Point{0, c.offset})) << c.name;
        animator->finish();
        panel->dismiss(true);
        animator->advance(0.22);
        // The slide-out goes back to the same place, then the panel hides.
        EXPECT_FALSE(panel->isVisible()) << c.name;
    }
}

TEST_F(SlidingPanelTest, SlidesOutWithEaseInAndHidesAtTheEnd) {
    auto panel = makePanel();
    panel->present(boardFrame, leftScreen);
    animator->finish();
    // Later times are counted from this reading, the moment at which the slide-out starts.
    const double start = animator->now();
    panel->dismiss(true);
    EXPECT_FALSE(panel->isPresented()) << "no longer presented as soon as it slides out";
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->generation(), 2u);
    EXPECT_EQ(animator->lastDuration, NotchSlidingPanel::slideOutDuration);

    animator->advanceTo(start + 0.11);
    // The slide-out mirrors the slide-in: alpha is 1 − e and y is 499 × e, with e from the ease-in
    // curve at 0.11 of 0.22.
    const double eased = TimingFunction::easeIn().valueAt(0.5);
    EXPECT_NEAR(panel->alpha(), 1 - eased, 1e-6);
    EXPECT_NEAR(panel->slidingContentOrigin().y, boardOffset * eased, 1e-3);
    EXPECT_LT(eased, 0.5) << "ease-in covers less than half the way in the first half";
    animator->advanceTo(start + 0.2199);
    EXPECT_TRUE(panel->isVisible());
    animator->advanceTo(start + 0.22);
    expectRestingAndHidden(*panel);
}

// A present with the same frame, display and content is ignored both in the middle of the slide
// and at rest: the group count and the generation stay at 1.
TEST_F(SlidingPanelTest, PresentingTwiceUnchangedDoesNotRestartTheAnimation) {
    auto panel = makePanel();
    panel->present(boardFrame, leftScreen);
    animator->advance(0.1);
    const Point midway = panel->slidingContentOrigin();
    panel->present(boardFrame, leftScreen);
    EXPECT_EQ(animator->groupsStarted, 1);
    EXPECT_EQ(panel->generation(), 1u);
    EXPECT_EQ(panel->slidingContentOrigin(), midway);
    animator->finish();
    panel->present(boardFrame, leftScreen);
    EXPECT_EQ(animator->groupsStarted, 1);
    EXPECT_EQ(panel->alpha(), 1);
}

// A window manager may minimise a shown panel; Qt then still counts it as visible. Presenting it
// again (unchanged or not) brings it back.
TEST_F(SlidingPanelTest, PresentingAMinimisedPanelBringsItBack) {
    auto panel = makePanel();
    panel->present(boardFrame, leftScreen);
    animator->finish();
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "new content" : "unchanged");
        panel->setWindowState(Qt::WindowMinimized);
        ASSERT_FALSE(panel->isOnScreen());
        ASSERT_TRUE(panel->isVisible()) << "what Qt says of a minimised window";
        // Sets the flag directly, which picks the new-content case without swapping the widget.
        panel->setContentWasReplaced(changed);
        panel->present(boardFrame, leftScreen);
        animator->finish();
        EXPECT_TRUE(panel->isOnScreen());
        EXPECT_FALSE(panel->windowState() & Qt::WindowMinimized);
    }
}

TEST_F(SlidingPanelTest, SlidesInAgainOnlyOnAnotherDisplayOrWithNewContent) {
    auto panel = makePanel();
    panel->present(boardFrame, leftScreen);
    animator->finish();

    // A new frame on the same display, same content: the panel moves, the content stays.
    const Rect moved{60, 100, 700, 480};
    panel->present(moved, leftScreen);
    // A move counts as a change and raises the generation, yet it does not replay the slide.
    EXPECT_EQ(panel->generation(), 2u);
    EXPECT_EQ(panel->alpha(), 1);
    EXPECT_EQ(panel->slidingContentOrigin(), (Point{0, 0}));
    EXPECT_EQ(panel->geometry(), QRect(60, qtTop(moved), 700, 480));
    animator->finish();

    // Another display: slides in again from its top edge.
    const Rect onRight{840, 102, 720, 480};
    panel->present(onRight, rightScreen);
    EXPECT_EQ(panel->sourceScreen(), rightScreen.frame);
    EXPECT_EQ(panel->alpha(), 0);
    EXPECT_EQ(panel->slidingContentOrigin(), (Point{0, boardOffset}));
    animator->finish();

    // New content on the same display: slides in again.
    panel->installContent(new QWidget);
    panel->present(onRight, rightScreen);
    EXPECT_EQ(panel->alpha(), 0);
    EXPECT_EQ(panel->slidingContentOrigin(), (Point{0, boardOffset}));
    // The replacement widget never had a size set here; present() has to fit it to the frame even
    // though the frame is the same as before.
    EXPECT_EQ(panel->slidingContent()->size(), QSize(720, 480));
}

TEST_F(SlidingPanelTest, PresentingDuringASlideOutReversesItAndTheLateCompletionKeepsThePanel) {
    auto panel = makePanel();
    panel->present(boardFrame, leftScreen);
    animator->finish();
    // Kept because the slide-out's completion stays due 0.22 after this moment, even once the
    // slide has been reversed.
    const double slideOutStart = animator->now();
    panel->dismiss(true);
    animator->advance(0.15);
    const Point partway = panel->slidingContentOrigin();
    const double partAlpha = panel->alpha();
    ASSERT_GT(partway.y, 0);

    panel->present(boardFrame, leftScreen);
    EXPECT_TRUE(panel->isPresented());
    // Present, dismiss and present again make 3, while the pending completion belongs to
    // generation 2.
    EXPECT_EQ(panel->generation(), 3u);
    EXPECT_EQ(panel->slidingContentOrigin(), partway) << "reversed from where it was";
    EXPECT_EQ(panel->alpha(), partAlpha);

    // The slide-out's own end passes: its completion runs now and finds a newer generation.
    animator->advanceTo(slideOutStart + NotchSlidingPanel::slideOutDuration);
    EXPECT_TRUE(panel->isVisible());
    // The reversing slide-in began 0.15 after the slide-out and lasts 0.32, so it ends at 0.47,
    // well after the old completion at 0.22.
    EXPECT_FALSE(animator->idle()) << "the slide-in is still running";
    animator->finish();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isPresented());
    EXPECT_EQ(panel->alpha(), 1);
    EXPECT_EQ(panel->slidingContentOrigin(), (Point{0, 0}));
}

// With the first slide-out at 0, the panel is presented again at 0.10 and dismissed again at 0.15.
// The first completion falls due at 0.22, the second at 0.37. At 0.22 the panel is once more not
// presented, so that flag cannot tell the two slide-outs apart; the generation, 2 against 4, can.
TEST_F(SlidingPanelTest, AnEarlierSlideOutsCompletionDoesNotCutALaterOneShort) {
    auto panel = makePanel();
    panel->present(boardFrame, leftScreen);
    animator->finish();
    const double firstStart = animator->now();
    panel->dismiss(true);
    animator->advance(0.1);
    panel->present(boardFrame, leftScreen);
    animator->advance(0.05);
    panel->dismiss(true);
    const double secondStart = animator->now();

    animator->advanceTo(firstStart + NotchSlidingPanel::slideOutDuration);
    EXPECT_TRUE(panel->isVisible()) << "the first slide-out's completion is out of date";
    animator->advanceTo(secondStart + NotchSlidingPanel::slideOutDuration);
    expectRestingAndHidden(*panel);
}

TEST_F(SlidingPanelTest, DismissingTwiceRunsOneSlideOut) {
    auto panel = makePanel();
    panel->present(boardFrame, leftScreen);
    animator->finish();
    panel->dismiss(true);
    animator->advance(0.05);
    panel->dismiss(true);
    // One slide-in and one slide-out: the second dismissal added no group and did not restart the
    // first.
    EXPECT_EQ(animator->groupsStarted, 2);
    EXPECT_EQ(panel->generation(), 2u);
    animator->finish();
    expectRestingAndHidden(*panel);

    // Hidden already: nothing happens at all.
    panel->dismiss(true);
    EXPECT_EQ(panel->generation(), 2u);
    EXPECT_EQ(animator->groupsStarted, 2);
}

// Covers a dismissal without animation during the slide-in and during the slide-out. The panel
// must be hidden and reset right after the call, before the clock moves.
TEST_F(SlidingPanelTest, AnImmediateDismissalWinsOverRunningAnimations) {
    for (const bool duringSlideOut : {false, true}) {
        auto panel = makePanel();
        panel->present(boardFrame, leftScreen);
        animator->advance(0.1);
        if (duringSlideOut) {
            animator->finish();
            panel->dismiss(true);
            animator->advance(0.1);
        }
        panel->dismiss(false);
        expectRestingAndHidden(*panel);
        // Runs whatever the interrupted slides still had pending, to show that it cannot bring
        // back a partial alpha or offset.
        animator->finish();
        expectRestingAndHidden(*panel);
    }
}

TEST_F(SlidingPanelTest, ReducedMotionPresentsAndDismissesAtOnce) {
    reduceMotion = true;
    auto panel = makePanel();
    panel->present(boardFrame, leftScreen);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->alpha(), 1);
    EXPECT_EQ(panel->slidingContentOrigin(), (Point{0, 0}));
    EXPECT_EQ(animator->groupsStarted, 0);

    panel->dismiss(true);
    expectRestingAndHidden(*panel);
    // Presenting and dismissing without animation still count as changes, so the generation rises
    // although no group was started.
    EXPECT_EQ(panel->generation(), 2u);
    EXPECT_EQ(animator->groupsStarted, 0);

    // Switching the setting on in the middle of a slide puts the content in place at once.
    reduceMotion = false;
    panel->present(boardFrame, leftScreen);
    animator->advance(0.1);
    reduceMotion = true;
    // The frame is two points lower than before, so this is not the unchanged present that leaves
    // a running slide alone.
    panel->present(Rect{40, 100, 720, 480}, leftScreen);
    animator->finish();
    EXPECT_EQ(panel->alpha(), 1);
    EXPECT_EQ(panel->slidingContentOrigin(), (Point{0, 0}));
}

// While a window-modal child dialog is showing, each way out is refused: both kinds of dismissal,
// orderOut(), Escape and close(). The generation staying at 1 shows that no slide-out was even
// begun.
TEST_F(SlidingPanelTest, AnAttachedSheetKeepsThePanelUp) {
    auto panel = makePanel();
    panel->present(boardFrame, leftScreen);
    animator->finish();
    // The panel is the dialog's parent and deletes it.
    auto* sheet = new QDialog(panel.get());
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
    ASSERT_TRUE(panel->hasAttachedSheet());

    panel->dismiss(true);
    panel->dismiss(false);
    panel->orderOut();
    QTest::keyClick(panel.get(), Qt::Key_Escape);
    panel->close();
    animator->finish();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isPresented());
    EXPECT_EQ(panel->generation(), 1u);

    // Hiding the sheet is enough to release the panel; the refused requests were not remembered,
    // so it has to be dismissed again.
    sheet->hide();
    EXPECT_FALSE(panel->hasAttachedSheet());
    panel->dismiss(true);
    animator->finish();
    expectRestingAndHidden(*panel);
}

TEST_F(SlidingPanelTest, EscapeAndCloseSlideThePanelOut) {
    auto panel = makePanel();
    panel->present(boardFrame, leftScreen);
    animator->finish();
    QTest::keyClick(panel.get(), Qt::Key_Escape);
    EXPECT_FALSE(panel->isPresented());
    EXPECT_TRUE(panel->isVisible()) << "slides out rather than vanishing";
    animator->finish();
    expectRestingAndHidden(*panel);

    panel->present(boardFrame, leftScreen);
    animator->finish();
    // QWidget::close() returns false when the close is not accepted; here the request turns into a
    // slide-out and the panel can be presented again afterwards.
    EXPECT_FALSE(panel->close()) << "closing only hides";
    EXPECT_FALSE(panel->isPresented());
    animator->finish();
    expectRestingAndHidden(*panel);
}

// Destroys the panel at 0.1 of its 0.22 slide-out, with the completion still pending. No state is
// left to check, so the test passes by getting through the destruction.
TEST_F(SlidingPanelTest, APanelGoneDuringItsSlideOutIsNotTouchedAgain) {
    auto panel = makePanel();
    panel->present(boardFrame, leftScreen);
    animator->finish();
    panel->dismiss(true);
    animator->advance(0.1);
    panel.reset();  // the animator goes with it; nothing is left to call back
    SUCCEED();
}

TEST_F(SlidingPanelTest, OnlyTheBoardsPanelTakesTheKeyboard) {
    auto base = makePanel();
    auto board = makePanel<VormeloPanel>();
    auto overlay = makePanel<NotchOverlayPanel>();
    EXPECT_FALSE(base->canBecomeKey());
    EXPECT_TRUE(board->canBecomeKey());
    EXPECT_FALSE(overlay->canBecomeKey());
    // The casts give the braced list a single element type, without which the loop could not
    // deduce it.
    for (const NotchSlidingPanel* panel : {base.get(), static_cast<NotchSlidingPanel*>(board.get()),
                                           static_cast<NotchSlidingPanel*>(overlay.get())})
        EXPECT_FALSE(panel->canBecomeMain());
    EXPECT_TRUE(overlay->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_FALSE(board->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(board->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(board->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(SlidingPanelTest, AFirstClickOnAHostedCapsuleActsWithoutActivatingIt) {
    // Another window is made active first, so that a capsule taking activation would show up as a
    // change of the active window.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    auto overlay = makePanel<NotchOverlayPanel>();
    auto* button = new QPushButton("Vormelo");
    auto* host = new FirstMouseHostingView(button);
    EXPECT_TRUE(host->acceptsFirstMouse());
    // Replaces the plain widget that makePanel() installed.
    overlay->installContent(host);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    overlay->present(Rect{260, 548, 280, 44}, leftScreen);
    animator->finish();
    EXPECT_EQ(button->size(), QSize(280, 44)) << "the content fills the capsule";

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // The click reached the button while the other window stayed the active one throughout.
    EXPECT_EQ(QApplication::activeWindow(), &other);
}

}  // namespace
}  // namespace vormelo

int main(int argc, char** argv) {
    // Set before the application is constructed, which is when Qt chooses its platform. The panels
    // are widgets, so this needs a QApplication and not just a QGuiApplication.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
