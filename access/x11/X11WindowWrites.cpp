#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <set>

#include "access/x11/X11AccessibilityClient.h"
#include "access/x11/X11ClientSupport.h"
#include "access/x11/X11SizeRules.h"
#include "access/x11/X11WindowWatch.h"

namespace vormelo::x11 {

using namespace support;

namespace {

// How long a wait goes without news before it reads every window still waited for (news drive
// the reads; this is for a window manager that changes something without a word), and the
// longest it goes without reading while news about some of them keeps coming.
constexpr auto fullReadInterval = std::chrono::milliseconds(100);
constexpr auto longestReadGap = 4 * fullReadInterval;

// How far from its place a window may end and still count as placed, in a first move that
// decides whether the window manager places windows at all.
constexpr double trialTolerance = 8;

bool absurd(const Rect& rect) {
    constexpr double largest = 32767;
    return !std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
           !std::isfinite(rect.height) || rect.width < 1 || rect.height < 1 ||
           std::abs(rect.x) > largest || std::abs(rect.y) > largest || rect.width > largest ||
           rect.height > largest;
}

// The windows at `indices` of `windows`.
std::vector<xcb_window_t> pick(const std::vector<xcb_window_t>& windows,
                               const std::vector<std::size_t>& indices) {
    std::vector<xcb_window_t> picked;
    picked.reserve(indices.size());
    for (const auto i : indices) {
        picked.push_back(windows[i]);
    }
    return picked;
}

}  // namespace

AXError X11AccessibilityClient::readFailure(const WindowFacts& facts) const {
    if (!connection_->alive()) {
        return AXError::apiDisabled;
    }
    return facts.invalid ? AXError::invalidUIElement : AXError::cannotComplete;
}

template <typename Condition>
std::vector<AXError> X11AccessibilityClient::settleGroup(
    X11WindowWatch& watch, const std::vector<xcb_window_t>& windows, Condition condition,
    ReadScope scope, bool trial,
    const std::function<bool(std::size_t, const Rect&)>& announcedReached,
    std::optional<std::chrono::milliseconds> length) {
    std::vector<AXError> result(windows.size(), AXError::cannotComplete);
    if (windows.empty()) {
        return result;
    }
    std::set<std::size_t> waiting;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        waiting.insert(i);
    }
    // The windows waited for are read together once each has had news since the last read (the
    // window manager works through them one after the other, and every read the server has to
    // answer meanwhile delays it), once the news has stopped for a while or has come for too
    // long without a read (a window manager that changes something without a word), and once
    // more when the time is up. News is progress: it also moves the deadline on.
    std::set<std::size_t> heard;
    auto end = deadlineIn(trial ? trialDeadline : length.value_or(settleDeadline_));
    const auto latest = deadlineIn(settleDeadline_ * settleProgressLimit);
    const auto limited = [&] { return trial ? waits_.clampToInterrupt(end) : waits_.clamp(end); };
    // Where the window manager says the window's frame is going, with the decorations just read.
    const auto announced = [&](std::size_t i, const WindowFacts& facts) {
        const auto area = watch.announcedClientArea(windows[i]);
        if (!announcedReached || !area) {
            return false;
        }
        return announcedReached(i, facts.extents.around(*area));
    };
    auto lastRead = Clock::now();
    auto nextFullRead = lastRead + fullReadInterval;
    while (true) {
        const auto changed =
            watch.waitForChanges(std::min(limited(), nextFullRead), waits_.wakeDescriptor());
        bool news = false;
        for (const auto i : waiting) {
            if (changed.contains(windows[i])) {
                heard.insert(i);
                news = true;
            }
        }
        const auto now = Clock::now();
        if (news) {
            nextFullRead = std::min(now + fullReadInterval, lastRead + longestReadGap);
            if (!trial) {
                end = std::max(end, std::min(latest, now + settleDeadline_));
            }
        }
        // A lost connection brings no news: the read tells the windows their code at once.
        const bool timeUp = now >= limited() || !connection_->alive();
        if (heard.size() < waiting.size() && now < nextFullRead && !timeUp) {
            continue;
        }
        lastRead = now;
        nextFullRead = now + fullReadInterval;
        heard.clear();
        const std::vector<std::size_t> toRead(waiting.begin(), waiting.end());
        const auto facts = readWindows(pick(windows, toRead), scope);
        for (std::size_t k = 0; k < toRead.size(); ++k) {
            const auto i = toRead[k];
            if (facts[k].invalid || facts[k].late) {
                result[i] = readFailure(facts[k]);
                waiting.erase(i);
            } else if (condition(i, facts[k]) || announced(i, facts[k])) {
                result[i] = AXError::success;
                waiting.erase(i);
            }
        }
        if (waiting.empty() || timeUp) {
            break;
        }
        if (!trial && waiting.size() < toRead.size()) {
            end = std::max(end, std::min(latest, Clock::now() + settleDeadline_));
        }
    }
    return result;
}

AXError X11AccessibilityClient::move(WindowElement element, const Rect& rect) {
    return moveGroup({{element, rect}}).front();
}

AXError X11AccessibilityClient::setMinimized(WindowElement element, bool minimized) {
    return setMinimizedEach({{element, minimized}}).front().error;
}

// The accessibility interface writes size, position and size again and reports the first
// refusal that matters. Here one _NET_MOVERESIZE_WINDOW carries all four numbers, so the rule
// becomes: a request the server refuses, or a window that is gone, gives its code; the window
// manager adjusting the size afterwards (resize increments, minimum sizes, the screen's edges) is
// an accepted write, as a second size write that an application refuses is.
std::vector<AXError> X11AccessibilityClient::moveGroup(
    const std::vector<FramePlacement>& placements) {
    std::vector<xcb_window_t> windows;
    for (const auto& placement : placements) {
        windows.push_back(placement.element.window);
    }
    std::vector<AXError> result(placements.size(), AXError::success);
    std::vector<std::size_t> active;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        if (absurd(placements[i].frame)) {
            result[i] = AXError::illegalArgument;
        } else if (!connection_->alive()) {
            result[i] = AXError::apiDisabled;
        } else {
            active.push_back(i);
        }
    }
    // A window manager that keeps every window where its own layout puts it is not asked again.
    if (!experience_.mayAsk(X11WindowManagerExperience::Trial::placement)) {
        for (const auto i : active) {
            result[i] = AXError::attributeUnsupported;
        }
        active.clear();
    }
    if (active.empty()) {
        return result;
    }
    // A group that overlaps a change of the displays is judged by nobody.
    const auto displays = experience_.displays();
    xcb_connection_t* c = connection_->raw();
    const auto& atoms = connection_->atoms();
    std::vector<WindowFacts> facts(placements.size());
    // Reads the windows still in play; those that cannot be read leave with their code.
    const auto readActive = [&] {
        auto read = readWindows(pick(windows, active));
        std::vector<std::size_t> readable;
        for (std::size_t k = 0; k < active.size(); ++k) {
            const auto i = active[k];
            if (read[k].invalid || read[k].late) {
                result[i] = readFailure(read[k]);
            } else {
                facts[i] = std::move(read[k]);
                readable.push_back(i);
            }
        }
        active = std::move(readable);
    };
    // Sends one checked request per window of `indices`; those the server refuses leave `active`
    // with their code. Gives the indices whose request was taken.
    const auto sendEach = [&](std::vector<std::size_t> indices, auto request) {
        std::vector<xcb_void_cookie_t> cookies;
        for (const auto i : indices) {
            cookies.push_back(request(i));
        }
        const auto checks = checkRequests(c, cookies, deadlineIn(operationDeadline));
        std::vector<std::size_t> taken;
        for (std::size_t k = 0; k < indices.size(); ++k) {
            if (checks[k].received()) {
                taken.push_back(indices[k]);
            } else {
                result[indices[k]] = codeFor(checks[k]);
                std::erase(active, indices[k]);
            }
        }
        return taken;
    };
    readActive();

    // A maximised window ignores moves: it leaves the maximised state first (its decorations may
    // change with it, so the facts are read again).
    std::vector<std::size_t> maximized;
    for (const auto i : active) {
        if (facts[i].maximized) {
            maximized.push_back(i);
        }
    }
    if (!maximized.empty()) {
        X11WindowWatch watch(*connection_, pick(windows, maximized), {{atoms.netWmState}});
        const auto taken = sendEach(maximized, [&](std::size_t i) {
            return connection_->postRootMessage(windows[i], atoms.netWmState,
                                                {stateRemove, atoms.netWmStateMaximizedVert,
                                                 atoms.netWmStateMaximizedHorz, sourcePager, 0});
        });
        settleGroup(watch, pick(windows, taken),
                    [](std::size_t, const WindowFacts& f) { return !f.maximized; });
        readActive();
    }

    const auto supported = supportedHints(deadlineIn(operationDeadline));
    const bool moveResizeMessage = supported && contains(*supported, atoms.netMoveResizeWindow);
    const auto target = [&](std::size_t i) {
        const auto& rect = placements[i].frame;
        return Rect{std::round(rect.x), std::round(rect.y), rect.width, rect.height};
    };
    // Decorations can change a little after a state change (openbox draws no borders around a
    // maximised window): when they differ once the window manager has acted, ask again with
    // the new ones.
    for (int attempt = 0; attempt < 2 && !active.empty(); ++attempt) {
        std::vector<FrameExtents> extents(placements.size());
        std::vector<std::optional<Rect>> before(placements.size());
        std::vector<Rect> expected(placements.size());
        for (const auto i : active) {
            extents[i] = facts[i].extents;
            before[i] = facts[i].frame;
            expected[i] = expectedOuterFrame(target(i), facts[i].extents,
                                             facts[i].sizeHints.value_or(SizeHints{}));
        }
        X11WindowWatch watch(*connection_, pick(windows, active), {{atoms.netFrameExtents}, true});
        const auto taken = sendEach(active, [&](std::size_t i) {
            return postOuterFrame(windows[i], target(i), extents[i], moveResizeMessage);
        });
        // The window manager carries the requests out on its own time, and may pass through
        // other frames on the way (openbox sets size and position one after the other, in
        // either order); wait (briefly) until each frame is the one the size rules give, or
        // sits at its target's top left with a new size (a window manager with rules of its
        // own), so that a read right after sees the result. A window already there does not
        // change at all, so it is not waited for; one already at the top left only has to
        // change.
        std::vector<std::size_t> changing;
        for (const auto i : taken) {
            if (before[i] != expected[i]) {
                changing.push_back(i);
            }
        }
        const auto atGoal = [&](std::size_t i, const std::optional<Rect>& frame) {
            const auto goal = target(i);
            return frame && frame->x == goal.x && frame->y == goal.y;
        };
        // Near enough for a trial: decorations measured from the window tree may be off by a
        // border's width.
        const auto nearGoal = [&](std::size_t i, const std::optional<Rect>& frame) {
            const auto goal = target(i);
            return frame && std::abs(frame->x - goal.x) <= trialTolerance &&
                   std::abs(frame->y - goal.y) <= trialTolerance;
        };
        // Moves judge the window manager by the windows not near their place yet: whether it
        // puts any of them there. Any change is not enough: tiling window managers re-tile as
        // windows come and go, and matchbox gives each the whole screen. The first move waits
        // longer; later ones are judged too, as a tiler's own layout can put a window near its
        // place by chance (its first tile sits at the top left).
        const auto placement = experience_.outcome(X11WindowManagerExperience::Trial::placement);
        std::vector<std::size_t> judged;
        if (placement != X11WindowManagerExperience::Outcome::refused) {
            for (std::size_t k = 0; k < changing.size(); ++k) {
                if (!nearGoal(changing[k], before[changing[k]])) {
                    judged.push_back(k);
                }
            }
        }
        const bool trial =
            placement == X11WindowManagerExperience::Outcome::untried && !judged.empty();
        const auto started = Clock::now();
        const auto settled = settleGroup(
            watch, pick(windows, changing),
            [&](std::size_t k, const WindowFacts& f) {
                const auto i = changing[k];
                if (f.frame == expected[i]) {
                    return true;
                }
                if (trial && !nearGoal(i, before[i])) {
                    return nearGoal(i, f.frame);
                }
                if (!before[i] || atGoal(i, before[i])) {
                    return f.frame != before[i];
                }
                const bool sizeStays = before[i]->width == expected[i].width &&
                                       before[i]->height == expected[i].height;
                return atGoal(i, f.frame) && (sizeStays || f.frame->width != before[i]->width ||
                                              f.frame->height != before[i]->height);
            },
            ReadScope::states, trial,
            // Announced exactly where the size rules put it: the frame follows in its own time.
            [&](std::size_t k, const Rect& frame) { return frame == expected[changing[k]]; });
        // A window manager that moved nothing in all that time lays out windows itself, is
        // stalled, or did not take the first request (a window it was still showing). Asked
        // again with a plain configure request: one that lays windows out still answers it,
        // with a synthetic ConfigureNotify at least (ICCCM 4.1.5), without the move; a stalled
        // one answers nothing.
        const auto probe = [&] {
            const auto i = changing[judged.front()];
            X11WindowWatch answers(*connection_, {windows[i]}, {{}, true});
            const auto sent =
                checkRequests(c, {postOuterFrame(windows[i], target(i), extents[i], false)},
                              deadlineIn(operationDeadline));
            if (!sent.front().received()) {
                return PlacementProbe::unanswered;
            }
            const auto end = deadlineIn(probeDeadline);
            bool answered = false;
            while (Clock::now() < waits_.clampToInterrupt(end)) {
                if (answers.waitForChanges(waits_.clampToInterrupt(end), waits_.wakeDescriptor())
                        .empty()) {
                    continue;
                }
                answered = true;
                const auto read = readWindows({windows[i]});
                if (!read.front().invalid && !read.front().late &&
                    nearGoal(i, read.front().frame)) {
                    return PlacementProbe::carriedOut;
                }
            }
            return answered ? PlacementProbe::ignored : PlacementProbe::unanswered;
        };
        const bool waitedInFull =
            Clock::now() - started >= (trial ? trialDeadline : settleDeadline_);
        readActive();
        const bool anyPlaced = std::any_of(judged.begin(), judged.end(), [&](std::size_t k) {
            const auto i = changing[k];
            const auto announced = watch.announcedClientArea(windows[i]);
            return nearGoal(i, facts[i].frame) ||
                   (announced && nearGoal(i, facts[i].extents.around(*announced)));
        });
        const bool judgedStillThere = std::all_of(judged.begin(), judged.end(), [&](std::size_t k) {
            return settled[k] == AXError::cannotComplete;
        });
        // The evidence: the windows judged by, and those that sat near their place by chance (a
        // tiler's first tile at the top left) and kept all of a frame unlike the planned one.
        std::vector<xcb_window_t> refusedWindows;
        for (std::size_t k = 0; k < changing.size(); ++k) {
            const auto i = changing[k];
            const bool isJudged = std::binary_search(judged.begin(), judged.end(), k);  // sorted
            const bool keptAnotherFrame =
                facts[i].frame && facts[i].frame == before[i] &&
                (std::abs(facts[i].frame->width - expected[i].width) > trialTolerance ||
                 std::abs(facts[i].frame->height - expected[i].height) > trialTolerance);
            if (isJudged || keptAnotherFrame) {
                refusedWindows.push_back(windows[i]);
            }
        }
        if (!judged.empty() && learnFromPlacement(anyPlaced, waitedInFull && judgedStillThere,
                                                  probe, refusedWindows, displays)) {
            for (const auto i : active) {
                result[i] = AXError::attributeUnsupported;
            }
            return result;
        }
        std::erase_if(active, [&](std::size_t i) { return facts[i].extents == extents[i]; });
    }
    return result;
}

xcb_void_cookie_t X11AccessibilityClient::postOuterFrame(xcb_window_t window, const Rect& target,
                                                         const FrameExtents& extents,
                                                         bool moveResizeMessage) {
    const auto clientWidth = std::max(1.0, std::round(target.width - extents.left - extents.right));
    const auto clientHeight =
        std::max(1.0, std::round(target.height - extents.top - extents.bottom));
    const auto x = static_cast<std::int32_t>(target.x);
    const auto y = static_cast<std::int32_t>(target.y);
    if (moveResizeMessage) {
        // EWMH _NET_MOVERESIZE_WINDOW with NorthWest gravity given explicitly: x and y are then
        // the outer frame's top left, whatever gravity the client asked for itself.
        constexpr std::uint32_t northWest = 1;
        constexpr std::uint32_t allFields = 0xF00;  // x, y, width, height present
        return connection_->postRootMessage(
            window, connection_->atoms().netMoveResizeWindow,
            {northWest | allFields | (sourcePager << 12), static_cast<std::uint32_t>(x),
             static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(clientWidth),
             static_cast<std::uint32_t>(clientHeight)});
    }
    // ICCCM 4.1.5: a configure request, which the window manager applies with the client's own
    // gravity.
    const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                    static_cast<std::uint32_t>(clientWidth),
                                    static_cast<std::uint32_t>(clientHeight)};
    return xcb_configure_window_checked(connection_->raw(), window,
                                        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                            XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                        values);
}

AXError X11AccessibilityClient::activate(const WindowSnapshot& window) {
    if (const auto problem = checkWindow(window.element.window)) {
        return *problem;
    }
    const auto& atoms = connection_->atoms();
    const auto supported = supportedHints(deadlineIn(operationDeadline));
    if (!supported || !contains(*supported, atoms.netActiveWindow)) {
        return AXError::notImplemented;
    }
    // The root's active window is watched before the request, so that no change is missed.
    X11WindowWatch watch(*connection_, {connection_->root()}, {{atoms.netActiveWindow}});
    const auto sent =
        checkRequest(connection_->raw(), postActivation(window.element.window, activationTime()),
                     deadlineIn(operationDeadline));
    if (!sent.received()) {
        return codeFor(sent);
    }
    if (contains(*supported, atoms.netRestackWindow)) {
        // EWMH _NET_RESTACK_WINDOW: above all its siblings.
        const auto raised = connection_->sendRootMessage(
            window.element.window, atoms.netRestackWindow,
            {sourcePager, XCB_NONE, XCB_STACK_MODE_ABOVE, 0, 0}, deadlineIn(operationDeadline));
        if (!raised.received()) {
            return codeFor(raised);
        }
    }
    const auto end = deadlineIn(settleDeadline_);
    while (activeWindow() != window.element && Clock::now() < waits_.clamp(end)) {
        watch.waitForChanges(waits_.clamp(end), waits_.wakeDescriptor());
    }
    return checkWindow(window.element.window).value_or(AXError::success);
}

std::vector<MinimizedChangeResult> X11AccessibilityClient::setMinimizedEach(
    const std::vector<MinimizedChange>& changes) {
    std::vector<xcb_window_t> windows;
    windows.reserve(changes.size());
    for (const auto& change : changes) {
        windows.push_back(change.element.window);
    }
    std::vector<MinimizedChangeResult> answers(changes.size());
    const auto facts = readWindows(windows, ReadScope::minimizedState);
    // Windows brought back lose the mark of the program that hid them. One that was not
    // minimised keeps it: a minimise of ours may still be on its way to it.
    const auto unmarkRestored = [&] {
        std::vector<WindowElement> restored;
        for (std::size_t i = 0; i < changes.size(); ++i) {
            if (!changes[i].minimized && changes[i].mark && answers[i].requested &&
                answers[i].error == AXError::success) {
                restored.push_back(changes[i].element);
            }
        }
        clearHiddenMarks(restored);
        return answers;
    };
    // Windows that do not list minimising go the way this window manager has shown to work:
    // ICCCM, or _NET_WM_STATE_HIDDEN once it refused the ICCCM way. The latter are hidden after
    // the group, in a wait of their own.
    const bool hiddenStateWay = experience_.hidesUnlistedThroughHiddenState();
    std::vector<std::size_t> minimizing;
    std::vector<std::size_t> hiding;
    std::vector<std::size_t> restoring;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const bool minimized = changes[i].minimized;
        if (facts[i].invalid || facts[i].late || !facts[i].minimized) {
            answers[i].error = readFailure(facts[i]);
            continue;
        }
        answers[i].before = facts[i].minimized;
        if (facts[i].minimized == minimized) {
            answers[i].error = AXError::success;
        } else if (minimized && !facts[i].minimizable) {
            answers[i].error = AXError::attributeUnsupported;
        } else if (!minimized) {
            restoring.push_back(i);
        } else if (hiddenStateWay && facts[i].minimizeUnlisted) {
            hiding.push_back(i);
        } else {
            minimizing.push_back(i);
        }
    }
    if (minimizing.empty() && restoring.empty() && hiding.empty()) {
        return unmarkRestored();
    }
    const auto& atoms = connection_->atoms();
    const WatchedChanges minimizedState{{atoms.wmState, atoms.netWmState}};
    auto asked = minimizing;
    asked.insert(asked.end(), restoring.begin(), restoring.end());
    std::optional<X11WindowWatch> watch;
    if (!asked.empty()) {
        watch.emplace(*connection_, pick(windows, asked), minimizedState);
    }
    // The mark goes first: the server carries out one connection's requests in order, so no
    // window manager ever sees a minimise of ours on a window without the mark, and a window
    // hidden by a request that left this program is recognised as ours even if it dies now.
    std::vector<xcb_void_cookie_t> marks;
    for (const auto i : minimizing) {
        if (changes[i].mark) {
            marks.push_back(postHiddenMark(windows[i], *changes[i].mark));
        }
    }
    for (const auto i : hiding) {
        if (changes[i].mark) {
            marks.push_back(postHiddenMark(windows[i], *changes[i].mark));
        }
    }
    // ICCCM 4.1.4: iconify with WM_CHANGE_STATE. All requests are posted, then checked
    // together.
    std::vector<xcb_void_cookie_t> cookies;
    for (const auto i : minimizing) {
        cookies.push_back(connection_->postRootMessage(windows[i], atoms.wmChangeState,
                                                       {iconicState, 0, 0, 0, 0}));
    }
    for (const auto i : restoring) {
        cookies.push_back(postRestore(windows[i], facts[i].mapped.value_or(false),
                                      hiddenStateWay && facts[i].minimizeUnlisted));
    }
    cookies.insert(cookies.end(), marks.begin(), marks.end());
    const auto sent = checkRequests(connection_->raw(), cookies, deadlineIn(operationDeadline));

    // Every window whose request the server took is waited for, all together. A mark the server
    // refused leaves the window as it is: the window is gone, and its request failed as well.
    std::vector<std::size_t> waiting;
    for (std::size_t k = 0; k < asked.size(); ++k) {
        if (sent[k].received()) {
            waiting.push_back(asked[k]);
            answers[asked[k]].requested = true;
        } else {
            answers[asked[k]].error = codeFor(sent[k]);
        }
    }
    std::sort(waiting.begin(), waiting.end());
    const auto reached = [&](const std::vector<std::size_t>& indices) {
        return [&](std::size_t k, const WindowFacts& f) {
            return f.minimized == changes[indices[k]].minimized;
        };
    };
    // Windows that do not list minimising are asked all the same until this window manager has
    // shown what it does with them. The trial waits longer: it decides for the session.
    std::vector<std::size_t> tried;
    if (experience_.outcome(X11WindowManagerExperience::Trial::unlistedMinimize) ==
        X11WindowManagerExperience::Outcome::untried) {
        for (const auto i : waiting) {
            if (changes[i].minimized && facts[i].minimizeUnlisted) {
                tried.push_back(i);
            }
        }
    }
    if (watch) {
        const auto started = Clock::now();
        const auto settled = settleGroup(*watch, pick(windows, waiting), reached(waiting),
                                         ReadScope::minimizedState, !tried.empty());
        watch.reset();
        for (std::size_t k = 0; k < waiting.size(); ++k) {
            answers[waiting[k]].error = settled[k];
        }
        if (!tried.empty()) {
            learnFromMinimizeTrial(windows, tried, answers, Clock::now() - started >= trialDeadline,
                                   X11WindowManagerExperience::Trial::unlistedMinimize);
            // Refused just now: the same windows are asked the other way at once, within what is
            // left of the budget.
            if (experience_.hidesUnlistedThroughHiddenState()) {
                for (const auto i : tried) {
                    answers[i].error = AXError::cannotComplete;
                    hiding.push_back(i);
                }
            }
        }
    }
    hideThroughHiddenState(windows, hiding, answers);
    // A window that neither way hides keeps no mark.
    std::vector<WindowElement> refused;
    for (const auto i : hiding) {
        if (answers[i].error == AXError::attributeUnsupported) {
            refused.push_back(changes[i].element);
        }
    }
    for (const auto i : tried) {
        if (answers[i].error == AXError::attributeUnsupported &&
            std::find(hiding.begin(), hiding.end(), i) == hiding.end()) {
            refused.push_back(changes[i].element);
        }
    }
    clearHiddenMarks(refused);

    // The map request can go unanswered while a window manager is still adopting the window;
    // activation restores it in any case. So does dropping the hidden state where the window
    // manager hides windows only that way (bspwm, for a window a run before this one hid), which
    // leaves a shown window as it is elsewhere.
    std::vector<std::size_t> unanswered;
    for (const auto i : waiting) {
        if (!changes[i].minimized && answers[i].error == AXError::cannotComplete) {
            unanswered.push_back(i);
        }
    }
    if (unanswered.empty()) {
        return unmarkRestored();
    }
    watch.emplace(*connection_, pick(windows, unanswered), minimizedState);
    std::vector<xcb_void_cookie_t> activations;
    std::vector<xcb_void_cookie_t> shown;
    const auto time = activationTime();
    for (const auto i : unanswered) {
        activations.push_back(postActivation(windows[i], time));
        shown.push_back(postRestore(windows[i], true, true));
    }
    const auto activated =
        checkRequests(connection_->raw(), activations, deadlineIn(operationDeadline));
    checkRequests(connection_->raw(), shown, deadlineIn(operationDeadline));
    std::vector<std::size_t> retried;
    for (std::size_t k = 0; k < unanswered.size(); ++k) {
        if (activated[k].received()) {
            retried.push_back(unanswered[k]);
        } else {
            answers[unanswered[k]].error = codeFor(activated[k]);
        }
    }
    const auto again =
        settleGroup(*watch, pick(windows, retried), reached(retried), ReadScope::minimizedState);
    for (std::size_t k = 0; k < retried.size(); ++k) {
        answers[retried[k]].error = again[k];
    }
    return unmarkRestored();
}

bool X11AccessibilityClient::learnFromPlacement(bool anyPlaced, bool waitedInFull,
                                                const std::function<PlacementProbe()>& probe,
                                                const std::vector<xcb_window_t>& refused,
                                                std::uint64_t displays) {
    using Experience = X11WindowManagerExperience;
    if (anyPlaced) {
        experience_.learn(Experience::Trial::placement, Experience::Outcome::carriedOut);
        return false;
    }
    // Not one window came near its place in all that time, with every window still there: the
    // probe tells why.
    if (!waitedInFull || waits_.interrupted() || !connection_->alive()) {
        return false;
    }
    switch (probe()) {
        case PlacementProbe::carriedOut:
            experience_.learn(Experience::Trial::placement, Experience::Outcome::carriedOut);
            return false;
        case PlacementProbe::ignored:
            if (waits_.interrupted()) {
                return false;
            }
            return experience_.placementRefused(refused, displays);
        case PlacementProbe::unanswered:
            return false;
    }
    return false;
}

void X11AccessibilityClient::hideThroughHiddenState(const std::vector<xcb_window_t>& windows,
                                                    const std::vector<std::size_t>& indices,
                                                    std::vector<MinimizedChangeResult>& answers) {
    if (indices.empty()) {
        return;
    }
    using Experience = X11WindowManagerExperience;
    const auto& atoms = connection_->atoms();
    const bool trial =
        experience_.outcome(Experience::Trial::hiddenStateMinimize) == Experience::Outcome::untried;
    X11WindowWatch watch(*connection_, pick(windows, indices), {{atoms.wmState, atoms.netWmState}});
    // EWMH _NET_WM_STATE add _NET_WM_STATE_HIDDEN, for window managers that hide a window that
    // way and not through WM_CHANGE_STATE (bspwm, spectrwm).
    std::vector<xcb_void_cookie_t> cookies;
    for (const auto i : indices) {
        cookies.push_back(connection_->postRootMessage(
            windows[i], atoms.netWmState, {stateAdd, atoms.netWmStateHidden, 0, sourcePager, 0}));
    }
    const auto sent = checkRequests(connection_->raw(), cookies, deadlineIn(operationDeadline));
    std::vector<std::size_t> waiting;
    for (std::size_t k = 0; k < indices.size(); ++k) {
        if (sent[k].received()) {
            waiting.push_back(indices[k]);
            answers[indices[k]].requested = true;
        } else {
            answers[indices[k]].error = codeFor(sent[k]);
        }
    }
    // A trial waits longer than a plain hide, but within the budget: it may follow the ICCCM
    // trial in the same batch.
    const auto started = Clock::now();
    const auto settled = settleGroup(
        watch, pick(windows, waiting),
        [](std::size_t, const WindowFacts& f) { return f.minimized == true; },
        ReadScope::minimizedState, false, {}, trial ? std::optional(trialDeadline) : std::nullopt);
    for (std::size_t k = 0; k < waiting.size(); ++k) {
        answers[waiting[k]].error = settled[k];
    }
    if (trial && !waiting.empty()) {
        learnFromMinimizeTrial(windows, waiting, answers,
                               Clock::now() - started >= shortestHiddenStateTrial,
                               Experience::Trial::hiddenStateMinimize);
    }
}

void X11AccessibilityClient::learnFromMinimizeTrial(const std::vector<xcb_window_t>& windows,
                                                    const std::vector<std::size_t>& tried,
                                                    std::vector<MinimizedChangeResult>& answers,
                                                    bool waitedInFull,
                                                    X11WindowManagerExperience::Trial trial) {
    const auto outcome = [&](std::size_t i) { return answers[i].error; };
    if (std::any_of(tried.begin(), tried.end(),
                    [&](std::size_t i) { return outcome(i) == AXError::success; })) {
        experience_.learn(trial, X11WindowManagerExperience::Outcome::carriedOut);
        return;
    }
    // Only a trial that ran its full time with every window still there is a refusal: one cut
    // short (quitting) or with windows gone tells nothing.
    const bool refused = waitedInFull && !waits_.interrupted() && connection_->alive() &&
                         std::all_of(tried.begin(), tried.end(), [&](std::size_t i) {
                             return outcome(i) == AXError::cannotComplete;
                         });
    if (!refused) {
        return;
    }
    // A window the window manager made Iconic, however it reads otherwise, was acted on: this
    // window manager does something with the request, so it is not a refusal.
    const auto after = readWindows(pick(windows, tried), ReadScope::minimizedState);
    if (std::any_of(after.begin(), after.end(),
                    [](const WindowFacts& f) { return f.late || f.wmState == WmState::iconic; })) {
        return;
    }
    experience_.learn(trial, X11WindowManagerExperience::Outcome::refused);
    for (const auto i : tried) {
        answers[i].error = AXError::attributeUnsupported;
    }
}

xcb_void_cookie_t X11AccessibilityClient::postRestore(xcb_window_t window, bool mapped,
                                                      bool hiddenStateWay) {
    // ICCCM 4.1.4: Iconic -> Normal by mapping the window, which does not take the focus. A
    // window that is still mapped inside a hidden frame (as a window manager that replaced
    // another one adopts iconic windows) makes no map request: asking the window manager to
    // drop its hidden state restores it without taking the focus either (openbox does; the
    // caller activates the window when nothing happens). A window manager that hides windows
    // only through that state ignores the map request (bspwm).
    if (!mapped && !hiddenStateWay) {
        return xcb_map_window_checked(connection_->raw(), window);
    }
    const auto& atoms = connection_->atoms();
    return connection_->postRootMessage(window, atoms.netWmState,
                                        {stateRemove, atoms.netWmStateHidden, 0, sourcePager, 0});
}

xcb_void_cookie_t X11AccessibilityClient::postHiddenMark(xcb_window_t window,
                                                         const Identifier& mark) {
    const auto text = mark.string();
    return xcb_change_property_checked(connection_->raw(), XCB_PROP_MODE_REPLACE, window,
                                       connection_->atoms().vormeloHidden, XCB_ATOM_STRING, 8,
                                       static_cast<std::uint32_t>(text.size()), text.data());
}

std::vector<AXError> X11AccessibilityClient::clearHiddenMarks(
    const std::vector<WindowElement>& elements) {
    if (elements.empty()) {
        return {};
    }
    if (!connection_->alive()) {
        return std::vector<AXError>(elements.size(), AXError::apiDisabled);
    }
    std::vector<xcb_void_cookie_t> cookies;
    cookies.reserve(elements.size());
    for (const auto element : elements) {
        cookies.push_back(xcb_delete_property_checked(connection_->raw(), element.window,
                                                      connection_->atoms().vormeloHidden));
    }
    const auto checks = checkRequests(connection_->raw(), cookies, deadlineIn(operationDeadline));
    std::vector<AXError> errors;
    errors.reserve(checks.size());
    for (const auto& check : checks) {
        errors.push_back(check.received() ? AXError::success : codeFor(check));
    }
    return errors;
}

void X11AccessibilityClient::cancelMinimizes(const std::vector<WindowElement>& elements) {
    if (elements.empty() || !connection_->alive()) {
        return;
    }
    // EWMH: dropping the hidden state shows a minimised window and leaves a shown one alone; the
    // window manager handles client messages in order, so this comes after a pending minimise.
    // The round trip makes sure the server has them before this program may end.
    const auto& atoms = connection_->atoms();
    std::vector<xcb_void_cookie_t> cookies;
    for (const auto element : elements) {
        cookies.push_back(
            connection_->postRootMessage(element.window, atoms.netWmState,
                                         {stateRemove, atoms.netWmStateHidden, 0, sourcePager, 0}));
    }
    checkRequests(connection_->raw(), cookies, deadlineIn(operationDeadline));
}

std::vector<bool> X11AccessibilityClient::withdrawMinimizes(
    const std::vector<WindowElement>& elements) {
    std::vector<bool> settled(elements.size(), false);
    if (elements.empty() || !connection_->alive()) {
        return settled;
    }
    cancelMinimizes(elements);
    // The minimise and its cancel came before the round trip: once the window manager has
    // answered it, a window it shows stays shown.
    if (!windowManagerRoundTrip(operationDeadline)) {
        return settled;
    }
    std::vector<xcb_window_t> windows;
    for (const auto element : elements) {
        windows.push_back(element.window);
    }
    const auto facts = readWindows(windows, ReadScope::minimizedState);
    std::vector<WindowElement> shown;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        settled[i] = !facts[i].invalid && !facts[i].late && facts[i].minimized == false;
        if (settled[i]) {
            shown.push_back(elements[i]);
        }
    }
    const auto unmarked = clearHiddenMarks(shown);
    for (std::size_t i = 0, k = 0; i < elements.size(); ++i) {
        if (settled[i]) {
            settled[i] = unmarked[k++] == AXError::success;
        }
    }
    return settled;
}

bool X11AccessibilityClient::windowManagerRoundTrip(std::chrono::milliseconds deadline) {
    xcb_connection_t* c = connection_->raw();
    const xcb_window_t probe = xcb_generate_id(c);
    const auto created =
        checkRequest(c,
                     xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, probe, connection_->root(),
                                               -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                                               XCB_COPY_FROM_PARENT, 0, nullptr),
                     deadlineIn(operationDeadline));
    if (!created.received()) {
        return false;
    }
    bool answered = false;
    {
        X11WindowWatch watch(*connection_, {probe}, {{}, true});
        const std::uint32_t width = 2;
        const auto sent =
            checkRequest(c, xcb_configure_window_checked(c, probe, XCB_CONFIG_WINDOW_WIDTH, &width),
                         deadlineIn(operationDeadline));
        const auto end = waits_.clamp(deadlineIn(deadline));
        while (sent.received() && !answered && Clock::now() < end) {
            answered = watch.waitForChanges(end, waits_.wakeDescriptor()).contains(probe);
        }
    }
    checkRequest(c, xcb_destroy_window_checked(c, probe), deadlineIn(operationDeadline));
    return answered;
}

xcb_timestamp_t X11AccessibilityClient::activationTime() {
    // The time is that of the user's action, as EWMH asks: the server's time now stands for it
    // (CurrentTime only when the server gives none).
    return serverTime_.now(deadlineIn(operationDeadline)).value_or(XCB_CURRENT_TIME);
}

xcb_void_cookie_t X11AccessibilityClient::postActivation(xcb_window_t window,
                                                         xcb_timestamp_t time) {
    // EWMH _NET_ACTIVE_WINDOW: the window manager raises and focuses the window, and restores it
    // when it is minimised.
    return connection_->postRootMessage(window, connection_->atoms().netActiveWindow,
                                        {sourcePager, time, 0, 0, 0});
}

AXError X11AccessibilityClient::leaveFullScreen(WindowElement element) {
    const auto facts = readWindows({element.window}).front();
    if (facts.invalid || facts.late) {
        return readFailure(facts);
    }
    if (facts.fullScreen == false) {
        return AXError::success;
    }
    const auto& atoms = connection_->atoms();
    X11WindowWatch watch(*connection_, {element.window}, {{atoms.netWmState}});
    const auto sent =
        connection_->sendRootMessage(element.window, atoms.netWmState,
                                     {stateRemove, atoms.netWmStateFullscreen, 0, sourcePager, 0},
                                     deadlineIn(operationDeadline));
    if (!sent.received()) {
        return codeFor(sent);
    }
    return settleGroup(watch, {element.window},
                       [](std::size_t, const WindowFacts& f) { return f.fullScreen == false; })
        .front();
}

}  // namespace vormelo::x11
