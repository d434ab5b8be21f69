#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "access/AccessibilityClient.h"
#include "access/MainThreadScheduler.h"
#include "core/ManagedWindow.h"
#include "core/PersistentState.h"
#include "core/StateStore.h"
#include "manager/ArrangementBatch.h"
#include "manager/Display.h"
#include "manager/MinimizeOwnership.h"
#include "manager/TaskQueues.h"

namespace vormelo {

class GlobalShortcuts;
class WindowEvents;

// The selection in force before a project switch began, kept so the switch can be undone.
struct SpaceTransition {
    Identifier token;
    std::optional<Identifier> project;
    std::optional<Identifier> previousProject;
    bool managesUnassigned = false;
};

// The icon an application's windows publish, as far as the tracked windows tell.
struct ApplicationWindowIcon {
    // False when no window of the application is tracked (yet): worth asking again later.
    bool windowTracked = false;
    std::optional<ArgbImage> icon;
};

// What the window manager works with. The references must outlive the manager.
struct WindowManagerEnvironment {
    AccessibilityClient& client;
    SerialQueue& queue;           // "local.vormelo.accessibility"
    MainThread& mainThread;       // where queued work reports back
    MainThreadScheduler& timers;  // the rescan timer
    DisplaySource& displays;
    WindowEvents* events = nullptr;        // change notifications; none in some tests
    GlobalShortcuts* shortcuts = nullptr;  // Control + Alt + 1-3; none in some tests
    // Whether a process exists (kill with signal 0 does not fail with ESRCH).
    std::function<bool(std::int32_t)> processExists;
    std::int32_t ownPID = 0;
    BatchClock batchClock{};
    // Where the settings file is written ("local.vormelo.settings"), so that a switch does not
    // wait for the disk; none: written at once, on the main thread (most tests).
    SerialQueue* saveQueue = nullptr;
};

// The central controller: it owns the live state and the tracked windows, scans, arranges,
// switches projects, edits and saves. Every member is used on the main thread; window access runs
// on the serial queue and reports back through the main thread.
class WindowManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isTrusted READ isTrusted NOTIFY isTrustedChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)

public:
    // `storeURL` absent: the default settings location.
    WindowManager(WindowManagerEnvironment environment,
                  std::optional<std::filesystem::path> storeURL = std::nullopt,
                  QObject* parent = nullptr);
    ~WindowManager() override;

    // --- Observable properties ---------------------------------------------------------------
    const PersistentState& state() const { return state_; }
    const std::vector<ManagedWindow>& windows() const { return windows_; }
    bool isTrusted() const { return isTrusted_; }
    bool paused() const { return paused_; }
    const std::optional<std::string>& message() const { return message_; }
    QString messageText() const { return QString::fromStdString(message_.value_or("")); }
    bool isBusy() const { return isBusy_; }
    // The last batch that tried to move windows found that the window manager lays them out
    // itself (a tiling one); false again once a window is moved.
    bool placementRefused() const { return placementRefused_; }
    // The user interface may dismiss the message; the manager never clears it itself.
    void clearMessage();

    // --- Callbacks ---------------------------------------------------------------------------
    std::function<void()> onShowBoard;
    std::function<void()> onShowSettings;
    std::function<void()> onArrangementChanged;
    std::function<void(std::function<void(bool)>)> onPrepareProjectSwitch;
    std::function<void()> onCancelProjectSwitch;

    // --- Lifecycle ---------------------------------------------------------------------------
    void start();
    void shutdown();
    void togglePause();
    void updateSettings(const AppSettings& settings);
    void openAccessibilitySettings();
    std::optional<Project> activeProject() const;

    // --- Scanning ----------------------------------------------------------------------------
    void refreshWindows();
    std::optional<Identifier> windowID(WindowElement element) const;
    std::optional<WindowElement> windowElement(const Identifier& id) const;
    std::optional<Rect> windowFrame(const Identifier& id) const;
    // The icon of the first tracked window of `bundleID` that publishes one (EWMH _NET_WM_ICON),
    // best suited to `size` pixels; read from the window system on every call (a few windows
    // at most), so callers keep what they get.
    ApplicationWindowIcon applicationWindowIcon(const std::string& bundleID, int size) const;

    // --- Arrangement -------------------------------------------------------------------------
    void arrangeNow();
    void setLayout(WindowLayout layout);
    void setMainRatio(double ratio);

    // --- Switching ---------------------------------------------------------------------------
    void switchProject(std::optional<Identifier> target, bool activate);

    // Operations take identifiers by value: callers often pass one that lives in `state()`.
    // --- Editing -----------------------------------------------------------------------------
    std::optional<Identifier> addProject(const std::string& name, const std::string& symbol);
    void renameProject(Identifier id, const std::string& name);
    void deleteProject(Identifier id);
    void assignWindow(Identifier window, std::optional<Identifier> project);
    void assignApp(std::string bundleID, std::optional<Identifier> project);
    void setAppRule(std::string bundleID, std::optional<Identifier> project);
    // False when the window could not be shown (the message says why) or is not tracked.
    bool focusWindow(Identifier window);

    // --- Persistence and recovery ------------------------------------------------------------
    void recoverHiddenWindows();
    void restoreAll();

    // For tests and diagnostics.
    const std::filesystem::path& settingsLocation() const { return store_.url(); }
    bool isMonitoring() const { return monitoring_; }
    // False after the settings file could not be read: then nothing is written for this run.
    bool isSavingEnabled() const { return savingEnabled_; }
    bool isScanning() const { return scanning_; }
    bool hasPendingArrangement() const { return pendingArrangement_; }
    bool hasPendingSpaceTransition() const { return pendingSpaceTransition_.has_value(); }
    const std::map<Identifier, Rect>& originalFrames() const { return originalFrames_; }
    const std::vector<SavedWindow>& unresolvedSavedWindows() const {
        return unresolvedSavedWindows_;
    }
    std::set<Identifier> ownedMinimizations() const { return ownership_->ids(); }
    std::optional<Identifier> primaryWindow() const { return primaryWindow_; }

signals:
    void stateChanged();
    void windowsChanged();
    void isTrustedChanged();
    void pausedChanged();
    void messageChanged();
    void isBusyChanged();
    // The user asked for help with window access.
    void accessibilityHelpRequested();

private:
    // A pending bring-to-front operation; `cancelled` is read on the queue.
    struct Activation {
        std::atomic<bool> cancelled{false};
    };

    // Setters that notify observers.
    void setState(PersistentState state);
    void setWindows(std::vector<ManagedWindow> windows);
    void setTrusted(bool trusted);
    void setPaused(bool paused);
    void setMessage(std::string message);
    void setBusy(bool busy);
    // The message naming every program whose windows the window manager will not minimise, once
    // `applications` adds one to those named before this session; otherwise nothing
    // (WindowManagerScan.cpp).
    std::optional<std::string> unminimizableNews(const std::set<std::string>& applications);
    void arrangementChanged();

    // Lifecycle (WindowManager.cpp).
    void connectEvents();
    void disconnectEvents();
    void applicationLaunched(std::int32_t pid);
    void applicationTerminated(std::int32_t pid);
    void windowCreated(WindowElement element, std::int32_t pid);
    void windowDestroyed(WindowElement element);
    // News of restores arrives window by window (a switch brings back many at once): it is
    // judged as it arrives, gathered, and taken in one pass once the news already posted has
    // been seen.
    struct DeminimizedNews {
        WindowElement element;
        bool restoredByBatch = false;  // the running batch's own restore
    };
    void noteDeminimized(WindowElement element);
    void windowsDeminimized(const std::vector<DeminimizedNews>& news);
    // Takes our hidden mark off windows we no longer hold hidden (on the accessibility queue).
    void clearHiddenMarks(std::vector<WindowElement> elements);
    std::vector<Display> currentDisplays() const;

    // Scanning (WindowManagerScan.cpp).
    void startScan(std::function<void(const ScanResult&)> then);
    void accept(const ScanResult& result);
    // What a scan's acceptance read and left behind. When one acceptance left all of it as the
    // one before it had, with the same result, it is a fixed point: the same result, with nothing
    // changed since, would change nothing again, and is not reconciled again.
    struct AcceptedScan {
        ScanResult result;
        std::vector<Display> displays;
        PersistentState state;
        std::vector<ManagedWindow> windows;
        std::map<Identifier, WindowSnapshot> handles;
        std::optional<std::string> message;
        std::map<Identifier, Rect> originalFrames;
        std::set<Identifier> manuallyUnassigned;
        std::set<std::string> toldUnminimizable;
        bool fixedPoint = false;
    };
    AcceptedScan acceptedScan(const ScanResult& result, std::vector<Display> displays) const;
    // The manager is as `accepted` left it (its result aside).
    bool unchangedSince(const AcceptedScan& accepted, const std::vector<Display>& displays) const;
    // Nothing waits for the next acceptance: no new window or application, no saved window
    // unresolved, no arrangement or activation, no mark to clear, no save to retry.
    bool nothingPending() const;
    // What reconciling each scanned window looks up, made once per scan so that a scan costs
    // about as much per window as there are windows, not as their square.
    struct ScanLookups {
        // The window each element was before the scan (the first, should two name one).
        std::map<WindowElement, const ManagedWindow*> previousByElement;
        // How many scanned windows share a process, document and title.
        std::map<std::tuple<std::int32_t, std::string, std::string>, long> lookAlikes;
        // The saved windows named by the hidden marks of scanned windows.
        std::set<Identifier> markedIDs;
    };
    ScanLookups scanLookups(const ScanResult& result,
                            const std::vector<ManagedWindow>& previous) const;
    ManagedWindow reconcile(const WindowSnapshot& snapshot, const ScanLookups& lookups,
                            const std::vector<Display>& displays, std::set<Identifier>& seen,
                            std::map<Identifier, WindowSnapshot>& newHandles,
                            bool& arrangementFlag);

    // Arrangement (WindowManagerArrangement.cpp).
    void run(ArrangementPlan plan);
    void finishBatch(const BatchResult& result);

    // Switching (WindowManagerSwitching.cpp).
    void selectProject(const std::optional<Identifier>& target);
    void finishProjectSwitch(const Identifier& token, bool completed);
    void cancelProjectActivation();
    // Puts back (and saves) the selection recorded when a switch began.
    void restoreSelection(const SpaceTransition& transition);
    void activateRequestedProject();
    void registerShortcuts();
    void shortcutPressed(int identifier);

    // Persistence (WindowManagerPersistence.cpp).
    void persist();
    // Waits until every queued write of the settings file is done.
    void finishSaving();
    void restore(const std::vector<Identifier>& ids);

    // Posts `work` to the main thread; it runs only while this manager exists.
    void onMainThread(std::function<void()> work);
    ManagedWindow* findWindow(const Identifier& id);
    // The windows of `windows` (a working copy of windows_) by identifier.
    static std::unordered_map<Identifier, ManagedWindow*> indexByID(
        std::vector<ManagedWindow>& windows);
    const Project* findActiveProject() const;
    bool hasProject(const Identifier& id) const;

    WindowManagerEnvironment env_;

    // Observable.
    PersistentState state_;
    std::vector<ManagedWindow> windows_;
    bool isTrusted_ = false;
    bool paused_ = false;
    std::optional<std::string> message_;
    bool isBusy_ = false;

    // Internal.
    StateStore store_;
    std::map<Identifier, WindowSnapshot> handles_;
    // The snapshots of handles_ as the scan job takes them, made when handles_ changes: an idle
    // desktop's scans share one list instead of copying every window's strings each time.
    std::shared_ptr<const std::vector<WindowSnapshot>> knownSnapshots_ =
        std::make_shared<const std::vector<WindowSnapshot>>();
    std::map<Identifier, Rect> originalFrames_;
    std::optional<MainThreadScheduler::TaskID> timer_;
    bool scanning_ = false;
    bool pendingArrangement_ = false;
    // The windows the running arrangement batch restores. A de-minimise of one of them is the
    // batch's own restore (or comes to the same), and the batch places it anyway.
    std::set<Identifier> restoresInFlight_;
    // The windows the running batch minimises: news that one of them was shown again is older
    // than the batch's own request (it was read before the window manager carried that out).
    std::set<Identifier> minimizesInFlight_;
    // Windows reported restored since the last pass of windowsDeminimized.
    std::vector<DeminimizedNews> deminimized_;
    bool activationRequested_ = false;
    std::shared_ptr<Activation> pendingActivation_;
    std::optional<SpaceTransition> pendingSpaceTransition_;
    bool didInitialScan_ = false;
    bool monitoring_ = false;
    // Windows reported created and not yet scanned, with their owner's pid (0 when unknown).
    std::vector<std::pair<WindowElement, std::int32_t>> createdWindows_;
    std::set<std::int32_t> newApplications_;
    std::set<Identifier> manuallyUnassigned_;
    std::vector<SavedWindow> unresolvedSavedWindows_;
    // The programs named so far in the message about windows the window manager will not
    // minimise.
    std::set<std::string> toldUnminimizable_;
    // The message that the window manager lays out windows itself has been given (since it last
    // moved a window).
    bool toldPlacementRefused_ = false;
    bool placementRefused_ = false;
    std::set<std::int32_t> applicationsWithWindowAccess_;
    bool savingEnabled_ = true;
    std::optional<PersistentState> lastPersisted_;
    // The newest state waiting for the save queue. A write already queued takes whatever is
    // newest when it runs, so a burst of changes (a switch, the restores it causes) costs one or
    // two writes instead of one per change.
    struct PendingSave {
        std::mutex lock;
        std::optional<PersistentState> state;
    };
    std::shared_ptr<PendingSave> pendingSave_ = std::make_shared<PendingSave>();
    std::optional<Identifier> primaryWindow_;
    std::vector<QMetaObject::Connection> connections_;
    std::shared_ptr<MinimizeOwnership> ownership_ = std::make_shared<MinimizeOwnership>();
    std::optional<AcceptedScan> lastAccepted_;
    // Work that reports back checks this token, so nothing runs once the manager is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vormelo
