#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace vormelo {

// Why the updater could not start, in words for the log.
struct UpdateStartError {
    std::string localizedDescription;
};

// A live observation of a driver's changes; dropping the handle ends it.
class UpdateSubscription {
public:
    UpdateSubscription() = default;
    explicit UpdateSubscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    UpdateSubscription(UpdateSubscription&& other) noexcept
        : cancel_(std::exchange(other.cancel_, nullptr)) {}
    UpdateSubscription& operator=(UpdateSubscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    UpdateSubscription(const UpdateSubscription&) = delete;
    UpdateSubscription& operator=(const UpdateSubscription&) = delete;
    ~UpdateSubscription() { cancel(); }

    void cancel() {
        if (auto cancel = std::exchange(cancel_, nullptr))
            cancel();
    }

private:
    std::function<void()> cancel_;
};

// The connection between the update controller and an update framework. The controller never
// talks to a framework directly, so the framework behind this interface can be replaced.
class UpdateDriving {
public:
    virtual ~UpdateDriving() = default;

    // The updater checks for updates on its own.
    virtual bool automaticChecks() const = 0;
    virtual void setAutomaticChecks(bool enabled) = 0;
    // The updater downloads and installs updates on its own.
    virtual bool automaticDownloads() const = 0;
    virtual void setAutomaticDownloads(bool enabled) = 0;
    // A manual check can start now.
    virtual bool canCheckForUpdates() const = 0;

    // Calls `onChange` once at once and then whenever one of the three values above changes,
    // until the returned handle is dropped.
    virtual UpdateSubscription changes(std::function<void()> onChange) = 0;

    // Starts the updater.
    virtual std::optional<UpdateStartError> start() = 0;
    // Starts a manual check; the framework shows its own windows.
    virtual void checkForUpdates() = 0;
};

}  // namespace vormelo
