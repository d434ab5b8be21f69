/*
 * Turns a checked request into calls on the WindowManager and an answer for the sender. Every
 * command but "focus" runs in answerAtOnce and is answered before answerControlCommand returns. A
 * focus is resolved by focusTarget, started on the manager, then watched by answerFocus until
 * signals or a timer settle it. The lookup helpers give nullopt for input they cannot match, which
 * their callers turn into a refusal. Nothing is kept between requests except the context object of
 * a focus still waiting.
 */
#include "app/control/ControlCommands.h"

#include <QJsonArray>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <variant>

#include "access/WindowEvents.h"
#include "gestures/SwipeMapping.h"
#include "manager/WindowManager.h"

namespace vormelo {
namespace {

ControlAnswer done(std::string text, QJsonObject data = {}) {
    return {true, std::move(text), std::move(data)};
}

ControlAnswer failed(std::string text) {
    return {false, std::move(text), {}};
}

// Both sides of a name comparison must go through this, so that case and surrounding spaces do not
// count on either.
QString folded(const std::string& text) {
    return QString::fromStdString(text).trimmed().toCaseFolded();
}

// "unassigned", a project's number in the board's order (1-12), or its name (case does not
// matter). nullopt inside: the unassigned windows.
std::optional<std::optional<Identifier>> findProject(const PersistentState& state,
                                                     const std::string& wanted) {
    // Tested before the names, so a project that is itself called "unassigned" can be reached only
    // by its number. The result is a filled outer optional around an empty inner one, which
    // callers must tell apart from "not found".
    if (folded(wanted) == QStringLiteral("unassigned"))
        return std::optional<Identifier>{};
    bool isNumber = false;
    const int number = QString::fromStdString(wanted).trimmed().toInt(&isNumber);
    // A number is taken as a position and not tried as a name: with 3 projects, "2024" is not
    // found even if a project has that name.
    if (isNumber) {
        // Positions start at 1 and the vector at 0: with 3 projects, "3" gives projects[2], while
        // "0" and "4" give nullopt. The lower bound must stay, since 0 would otherwise wrap round
        // to a huge index.
        if (number >= 1 && static_cast<std::size_t>(number) <= state.projects.size())
            return std::optional(state.projects[static_cast<std::size_t>(number) - 1].id);
        return std::nullopt;
    }
    // The first match in the stored order wins, so of two names that differ only in case the later
    // one needs its number.
    for (const auto& project : state.projects) {
        if (folded(project.name) == folded(wanted))
            return std::optional(project.id);
    }
    return std::nullopt;
}

// Why an arrangement asked for now moves no window, as far as the manager knows already.
std::optional<std::string> nothingMoved(const WindowManager& manager) {
    // When both reasons hold, the pause is the one reported.
    if (manager.paused())
        return "arrangement is paused (\"vormelo resume\" resumes it).";
    if (manager.placementRefused()) {
        return "the window manager lays out windows itself, so Vormelo leaves their places and "
               "sizes to it and only shows and hides them.";
    }
    return std::nullopt;
}

// Names the three forms findProject accepts; the two have to change together.
std::string noSuchProject(const PersistentState& state, const std::string& wanted) {
    return "There is no project \"" + wanted + "\" (give a name, a number from 1 to " +
           std::to_string(state.projects.size()) + ", or unassigned).";
}

// Accepts either the raw value or the display name of a layout, and gives nullopt when neither
// matches.
std::optional<WindowLayout> findLayout(const std::string& wanted) {
    for (const auto layout : allWindowLayouts) {
        if (folded(std::string(rawValue(layout))) == folded(wanted) ||
            folded(std::string(displayName(layout))) == folded(wanted))
            return layout;
    }
    return std::nullopt;
}

// An X window id as xdotool (decimal) or wmctrl and xprop (0x and hexadecimal) print it.
std::optional<WindowElement> parseWindowID(const std::string& text) {
    bool ok = false;
    const auto trimmed = QString::fromStdString(text).trimmed();
    const bool hexadecimal = trimmed.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive);
    const auto digits = hexadecimal ? trimmed.mid(2) : trimmed;
    // Checking each character first keeps signs, inner spaces and a second "0x" away from the
    // conversion. The test for empty digits is needed because all_of holds for an empty range, so
    // a bare "0x" would otherwise count as plain.
    const bool plain = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [&](QChar c) {
        return hexadecimal ? QStringLiteral("0123456789abcdefABCDEF").contains(c) : c.isDigit();
    });
    const auto value = plain ? digits.toULongLong(&ok, hexadecimal ? 16 : 10) : 0;
    // X window ids are nonzero 32-bit values, so this bound also keeps the cast below from cutting
    // anything off. Text that was not plain lands here too, as ok is still false. "0xbc614e" and
    // "12345678" both pass and give the same window.
    if (!ok || value == 0 || value > 0xFFFFFFFFULL)
        return std::nullopt;
    return WindowElement{static_cast<std::uint32_t>(value)};
}

// Writes a form that parseWindowID reads back: 12345678 becomes 0xbc614e, so an id from the list
// can be given to "focus".
QString windowIDText(WindowElement element) {
    return QStringLiteral("0x") + QString::number(element.window, 16);
}

// An id that matches no project reads as "Unassigned", just like no id.
std::string projectName(const PersistentState& state, const std::optional<Identifier>& id) {
    if (!id)
        return "Unassigned";
    for (const auto& project : state.projects) {
        if (project.id == *id)
            return project.name;
    }
    return "Unassigned";
}

QJsonObject statusData(const WindowManager& manager) {
    const auto& state = manager.state();
    QJsonObject data{
        {QStringLiteral("activeProject"),
         QString::fromStdString(projectName(state, state.activeProjectID))},
        {QStringLiteral("paused"), manager.paused()},
        {QStringLiteral("windowAccess"), manager.isTrusted()},
        {QStringLiteral("windows"), static_cast<qint64>(manager.windows().size())},
    };
    // The key is left out when there is no message, so a script has to test for it.
    if (manager.message())
        data.insert(QStringLiteral("message"), QString::fromStdString(*manager.message()));
    return data;
}

QJsonObject listData(const WindowManager& manager) {
    const auto& state = manager.state();
    // Compares the optionals themselves, so nullopt picks the windows without a project. A window
    // whose project id is not in the state would appear in no group.
    const auto windowsOf = [&](const std::optional<Identifier>& project) {
        QJsonArray windows;
        for (const auto& window : manager.windows()) {
            if (window.projectID != project)
                continue;
            // A window without a known element stays in the list, with an empty id.
            const auto element = manager.windowElement(window.id);
            windows.append(QJsonObject{
                {QStringLiteral("window"), element ? windowIDText(*element) : QString()},
                {QStringLiteral("application"), QString::fromStdString(window.appName)},
                {QStringLiteral("title"), QString::fromStdString(window.title)},
                {QStringLiteral("hidden"), window.isMinimized},
            });
        }
        return windows;
    };
    QJsonArray projects;
    int number = 0;
    for (const auto& project : state.projects) {
        // The number is raised before use, so the first project gets 1, matching the positions
        // findProject accepts.
        projects.append(QJsonObject{
            {QStringLiteral("number"), ++number},
            {QStringLiteral("name"), QString::fromStdString(project.name)},
            {QStringLiteral("layout"), QString::fromUtf8(rawValue(project.layout))},
            {QStringLiteral("active"), state.activeProjectID == project.id},
            {QStringLiteral("windows"), windowsOf(project.id)},
        });
    }
    return {{QStringLiteral("projects"), projects},
            {QStringLiteral("unassigned"),
             QJsonObject{{QStringLiteral("active"), !state.activeProjectID.has_value()},
                         {QStringLiteral("windows"), windowsOf(std::nullopt)}}}};
}

// Works from the JSON of listData, so the text and the data of one answer agree. The keys must
// match those written there: QJsonObject gives an empty, zero or false value for a missing key,
// not an error.
std::string listText(const QJsonObject& data) {
    std::string text;
    const auto line = [&](const QJsonObject& entry, const std::string& head) {
        text += (entry.value(QStringLiteral("active")).toBool() ? "* " : "  ") + head + "\n";
        for (const auto& window : entry.value(QStringLiteral("windows")).toArray()) {
            const auto w = window.toObject();
            text += "      " + w.value(QStringLiteral("application")).toString().toStdString() +
                    ": " + w.value(QStringLiteral("title")).toString().toStdString() + "\n";
        }
    };
    for (const auto& project : data.value(QStringLiteral("projects")).toArray()) {
        const auto p = project.toObject();
        line(p, std::to_string(p.value(QStringLiteral("number")).toInt()) + " " +
                    p.value(QStringLiteral("name")).toString().toStdString() + " (" +
                    p.value(QStringLiteral("layout")).toString().toStdString() + ")");
    }
    line(data.value(QStringLiteral("unassigned")).toObject(), "Unassigned");
    return text;
}

// Answers a focus once the window manager has made `element` active and the arrangement is
// done, or, when the time is up, with what the root names then. Judged again whenever the active
// window or the manager's business changes; nothing blocks the main thread meanwhile.
void answerFocus(ControlTarget& target, WindowElement element,
                 std::function<void(ControlAnswer)> answer) {
    const auto window = windowIDText(element).toStdString();
    // Receiver of both connections and of the timer, so deleting it ends all three together.
    auto* context = new QObject();
    // Shared because judge is copied into several lambdas: the first copy to answer silences the
    // others, including signals that arrive before the context is really deleted.
    auto answered = std::make_shared<bool>(false);
    const auto judge = [&target, element, window, context, answered,
                        answer = std::move(answer)](bool timeUp) {
        if (*answered)
            return;
        const bool active = target.activeWindow && target.activeWindow() == element;
        // Before the deadline the window must be active and the manager idle. At the deadline
        // being active is enough, so a manager still busy then does not turn a successful focus
        // into an error.
        if (active && (timeUp || !target.manager.isBusy())) {
            answer(done("Window " + window + " is shown with its project and focused."));
        } else if (timeUp) {
            answer(failed("Window " + window +
                          " is shown with its project, but the window manager did not focus it."));
        } else {
            return;
        }
        *answered = true;
        // Deferred because judge may be running in a slot that belongs to this very context.
        context->deleteLater();
    };
    QObject::connect(&target.manager, &WindowManager::isBusyChanged, context,
                     [judge] { judge(false); });
    // Without events, a change of the active window triggers no check by itself; the busy signal,
    // the timer and the direct call still do.
    if (target.events != nullptr) {
        QObject::connect(target.events, &WindowEvents::activeWindowChanged, context,
                         [judge] { judge(false); });
    }
    // With timeUp set, judge takes one of its two answering branches, so a waiting focus does not
    // stay open past the budget.
    QTimer::singleShot(batchWaitBudget, context, [judge] { judge(true); });
    // A window that is already active with the manager idle may cause no further signal; without
    // this call its answer would wait for the timer.
    judge(false);
}

// The window a focus request names, or the refusal to answer it with.
std::variant<Identifier, ControlAnswer> focusTarget(const WindowManager& manager,
                                                    const std::string& argument,
                                                    WindowElement& element) {
    const auto parsed = parseWindowID(argument);
    if (!parsed) {
        return failed("\"" + argument +
                      "\" is not a window id (give it as xdotool or wmctrl print it: 12345678 "
                      "or 0xbc614e).");
    }
    // Handed out before the lookup, because the caller needs the element as well as the id, for
    // its messages and for answerFocus.
    element = *parsed;
    const auto id = manager.windowID(element);
    if (!id)
        return failed("Vormelo tracks no window " + windowIDText(element).toStdString() + ".");
    return *id;
}

// The commands answered as soon as they are carried out (all but "focus").
ControlAnswer answerAtOnce(const ControlRequest& request, ControlTarget& target) {
    auto& manager = target.manager;
    const auto& state = manager.state();
    const auto& command = request.command;
    const auto argument = request.arguments.empty() ? std::string() : request.arguments.front();

    if (command == "switch") {
        const auto project = findProject(state, argument);
        // Only the outer optional is tested. An empty inner one is a valid target, the unassigned
        // windows, and is passed on.
        if (!project)
            return failed(noSuchProject(state, argument));
        manager.switchProject(*project, true);
        return done("Switched to " + projectName(state, *project) + ".");
    }
    if (command == "next" || command == "previous") {
        // The swipe's rules: along the board's order, no wrap-around.
        const auto action = SwipeAction::horizontal(command == "next" ? 1 : -1);
        // Worked out here for the wording of the answer; performSwipe is given the action, not
        // this target.
        const auto next = swipeTarget(state, action);
        // Being at the end of the order counts as success, so stepping too far is no error for a
        // script.
        if (!next)
            return done("Already at the " + std::string(command == "next" ? "last" : "first") +
                        " project.");
        const auto name = projectName(state, next->project);
        performSwipe(manager, action);
        return done("Switched to " + name + ".");
    }
    if (command == "list") {
        const auto data = listData(manager);
        return done(listText(data), data);
    }
    if (command == "status") {
        const auto data = statusData(manager);
        return done("Active project: " +
                        data.value(QStringLiteral("activeProject")).toString().toStdString() +
                        (manager.paused() ? " (arrangement paused)" : "") + ".",
                    data);
    }
    if (command == "arrange") {
        manager.arrangeNow();
        // Asked after the call, and a failure here, because moving windows is all this command is
        // for.
        if (const auto why = nothingMoved(manager))
            return failed("Nothing was moved: " + *why);
        return done("Arranged.");
    }
    if (command == "pause" || command == "resume") {
        const bool pause = command == "pause";
        // The manager offers a toggle, so the state is compared first; otherwise a second "pause"
        // would resume.
        if (manager.paused() != pause)
            manager.togglePause();
        return done(pause ? "Arrangement paused." : "Arrangement resumed.");
    }
    if (command == "restore") {
        manager.recoverHiddenWindows();
        return done("Every hidden window is being restored.");
    }
    if (command == "show") {
        target.showBoard();
        return done("The board is shown.");
    }
    if (command == "settings") {
        target.showSettings();
        return done("The settings window is shown.");
    }
    if (command == "quit") {
        // The answer is built after this returns, so the callback must only schedule the quit, not
        // carry it out.
        target.quit();
        return done("Vormelo quits and gives every hidden window back.");
    }
    if (command == "assign") {
        const auto project = findProject(state, argument);
        if (!project)
            return failed(noSuchProject(state, argument));
        // No callback, no active window and an untracked window all end in the same refusal below.
        const auto element = target.activeWindow ? target.activeWindow() : std::nullopt;
        const auto id = element ? manager.windowID(*element) : std::nullopt;
        if (!id)
            return failed("The active window is not one Vormelo tracks.");
        manager.assignWindow(*id, *project);
        return done("The active window now belongs to " + projectName(state, *project) + ".");
    }
    if (command == "layout") {
        const auto layout = findLayout(argument);
        if (!layout) {
            std::string names;
            for (const auto known : allWindowLayouts)
                names += (names.empty() ? "" : ", ") + std::string(rawValue(known));
            return failed("There is no layout \"" + argument + "\" (one of " + names + ").");
        }
        // setLayout is told no project, so there must be an active one for the layout to belong
        // to.
        if (!state.activeProjectID)
            return failed("The unassigned windows have no layout; switch to a project first.");
        manager.setLayout(*layout);
        // Still a success, unlike "arrange": the layout has been set, and the reason no window
        // moved is only added to the text.
        const auto why = nothingMoved(manager);
        return done("The layout of " + projectName(state, state.activeProjectID) + " is now " +
                    std::string(displayName(*layout)) + "." +
                    (why ? " Nothing was moved: " + *why : std::string()));
    }
    // A command the parser lets through but that has no branch above ends here.
    return failed("There is no command \"" + command + "\".");
}

}  // namespace

void answerControlCommand(const ControlRequest& request, ControlTarget& target,
                          std::function<void(ControlAnswer)> answer) {
    if (request.command != "focus") {
        answer(answerAtOnce(request, target));
        return;
    }
    auto& manager = target.manager;
    WindowElement element{};
    const auto found = focusTarget(
        manager, request.arguments.empty() ? std::string() : request.arguments.front(), element);
    if (const auto* refusal = std::get_if<ControlAnswer>(&found)) {
        answer(*refusal);
        return;
    }
    // Must come before answerFocus, which only watches. Changes signalled between the two calls
    // are not lost, since answerFocus checks the present state once itself.
    if (!manager.focusWindow(std::get<Identifier>(found))) {
        answer(failed("Window " + windowIDText(element).toStdString() + " could not be shown: " +
                      manager.message().value_or("it is no longer tracked.")));
        return;
    }
    answerFocus(target, element, std::move(answer));
}

}  // namespace vormelo
