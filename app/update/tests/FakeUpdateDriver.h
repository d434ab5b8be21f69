/*
 * Plays the updater in memory for tests of the controller. Each write is noted in the test's
 * Record and, if it changes a value, runs the observers before the setter returns, so the
 * controller is called back in the middle of its own writes. Tests use updaterSets() for changes
 * from the updater's side and failuresLeft for failed starts.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/update/UpdateDriving.h"

namespace vormelo::testing {

// An update driver whose values the test sets. Like a framework it signals after every change
// of a value, including changes the controller writes itself, and records what was called.
class FakeUpdateDriver : public UpdateDriving {
public:
    struct Record {
        int starts = 0;
        int checks = 0;
        std::vector<std::string> writes;  // "checks=1", "downloads=0", in order
        int liveSubscriptions = 0;
    };

    // The record is held by reference and must outlive the driver; a test can still read it after
    // the driver is gone.
    explicit FakeUpdateDriver(Record& record) : record_(record) {}

    bool automaticChecks() const override { return checks_; }
    void setAutomaticChecks(bool enabled) override {
        // Noted before set(), so a write that changes nothing is recorded too, and writes made by
        // observers come after the one that caused them.
        record_.writes.push_back(std::string("checks=") + (enabled ? "1" : "0"));
        set(checks_, enabled);
    }
    bool automaticDownloads() const override { return downloads_; }
    void setAutomaticDownloads(bool enabled) override {
        record_.writes.push_back(std::string("downloads=") + (enabled ? "1" : "0"));
        set(downloads_, enabled);
    }
    bool canCheckForUpdates() const override { return canCheck_; }

    UpdateSubscription changes(std::function<void()> onChange) override {
        const int id = nextID_++;
        observers_[id] = onChange;
        ++record_.liveSubscriptions;
        onChange();
        // The handle refers to this driver, so it must be dropped before the driver is destroyed.
        return UpdateSubscription([this, id] {
            observers_.erase(id);
            --record_.liveSubscriptions;
        });
    }

    std::optional<UpdateStartError> start() override {
        ++record_.starts;
        // With failuresLeft at 2, two starts fail and the third succeeds, and starts counts 3.
        if (failuresLeft > 0) {
            --failuresLeft;
            return UpdateStartError{"The feed could not be reached."};
        }
        return std::nullopt;
    }
    void checkForUpdates() override { ++record_.checks; }

    // What the framework would change on its own.
    void updaterSets(bool checks, bool downloads, bool canCheck) {
        // All three values change before the one signal, so observers see no half-made state.
        checks_ = checks;
        downloads_ = downloads;
        canCheck_ = canCheck;
        signal();
    }

    int failuresLeft = 0;

private:
    void set(bool& value, bool enabled) {
        if (value != enabled) {
            value = enabled;
            signal();
        }
    }
    void signal() {
        // Works on a copy because an observer may subscribe or unsubscribe while it runs, which
        // would otherwise disturb the loop.
        const auto observers = observers_;
        for (const auto& [id, observer] : observers)
            observer();
    }

    Record& record_;
    bool checks_ = true;
    bool downloads_ = true;
    bool canCheck_ = true;
    std::map<int, std::function<void()>> observers_;
    int nextID_ = 0;
};

}  // namespace vormelo::testing
