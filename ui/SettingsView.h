#pragma once

#include <QPointer>
#include <QStringView>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/update/UpdateController.h"
#include "core/LoginAutostart.h"
#include "gestures/TrackpadGestureController.h"
#include "manager/WindowManager.h"
#include "ui/SettingsValues.h"

class QMenu;
class QScrollArea;
class QSlider;

namespace vormelo {

// The content of the settings window: a grouped form over the user's settings, the active
// project's layout, the application rules, window access, updates and the policy pages. It holds
// no copy of the data: it is rebuilt from the manager, the gesture controller and the update
// controller after they signal a change (once for the signals of one turn of the event loop),
// and every control makes one call to them.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    SettingsView(WindowManager& manager, TrackpadGestureController& gestures,
                 UpdateController& updates, QWidget* parent = nullptr);

    // Running applications besides those that own the manager's windows; none unless the shell
    // sets a source.
    std::function<std::vector<RunningApp>()> otherRunningApps;
    // An installed application's name by bundle id; the desktop entry's Name unless replaced.
    InstalledAppName installedAppName = desktopEntryName;
    // The product web site's pages (build::productPage unless replaced); absent when the build
    // names no web site, and the links are then shown disabled.
    std::function<std::optional<QUrl>(QStringView path)> productPage;
    // "Start Vormelo when you log in"; no such setting (and no section) unless the shell sets it.
    std::optional<LoginAutostart> loginAutostart;

    // The applications "Add app rule" offers, sorted by name.
    std::vector<RunningApp> runningApps() const;
    // The name shown for the application with `bundleID`.
    std::string appName(const std::string& bundleID) const;

    // Builds the form again from the current values, unless a menu is open or a slider is being
    // dragged: then it is rebuilt as soon as that ends. A hidden form is rebuilt when it is shown
    // again.
    void rebuild();
    // True while a change waits for its rebuild: until the event loop runs it, or until a menu or
    // a slider drag ends.
    bool hasPendingRebuild() const { return scheduled_ || pending_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A source signalled a change: the form is rebuilt once the event loop runs.
    void sourceChanged();
    bool mustWait() const;
    void rebuildNow();
    // Runs a pending rebuild once the event loop has finished closing a menu.
    void retrySoon();

    QWidget* permissionSection();
    QWidget* arrangementSection();
    QWidget* gestureSection();
    QWidget* layoutSection();
    QWidget* rulesSection();
    QWidget* accessSection();
    QWidget* startupSection();
    QWidget* updatesSection();
    QWidget* policiesSection();
    QWidget* ruleRow(const std::string& bundleID);
    QMenu* addRuleMenu();

    // Why the autostart entry could not be written or removed, until the next try.
    QString autostartError_;
    // updateSettings with a copy of the current settings changed by `edit`.
    void changeSettings(const std::function<void(AppSettings&)>& edit);
    // A toggle over one boolean setting.
    QWidget* settingToggle(const QString& text, bool AppSettings::*field,
                           const QString& objectName);
    void watchSlider(QSlider* slider);
    void watchMenu(QMenu* menu);

    WindowManager& manager_;
    TrackpadGestureController& gestures_;
    UpdateController& updates_;
    QScrollArea* scroll_;
    QPointer<QWidget> content_;
    bool scheduled_ = false;
    bool pending_ = false;
    // Checks again while something this view does not own (another menu, a combo box list)
    // holds the rebuild back.
    QTimer retry_;
};

}  // namespace vormelo
