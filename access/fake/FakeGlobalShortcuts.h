#pragma once

#include <set>

#include "access/GlobalShortcuts.h"

namespace vormelo {

// GlobalShortcuts for tests: chosen shortcuts are refused, presses are made by hand.
//
//     FakeGlobalShortcuts shortcuts;
//     shortcuts.refuse(2);  // "already used by another app"
//     ... manager.start() registers ...
//     shortcuts.press(1);   // emits shortcutPressed(1) if 1 is registered
class FakeGlobalShortcuts : public GlobalShortcuts {
public:
    using GlobalShortcuts::GlobalShortcuts;

    void refuse(int identifier) { refused_.insert(identifier); }

    std::vector<Registration> registerShortcuts() override {
        ++registrationCount_;
        std::vector<Registration> result;
        for (int identifier = 1; identifier <= count; ++identifier) {
            const bool ok = !refused_.contains(identifier);
            if (ok) {
                registered_.insert(identifier);
            }
            result.push_back({identifier, ok});
        }
        return result;
    }
    void unregisterShortcuts() override { registered_.clear(); }

    // Like a key press: reported only while the shortcut is registered. Returns whether it was.
    bool press(int identifier) {
        if (!registered_.contains(identifier)) {
            return false;
        }
        emit shortcutPressed(identifier);
        return true;
    }
    bool isRegistered(int identifier) const { return registered_.contains(identifier); }
    int registrationCount() const { return registrationCount_; }

private:
    std::set<int> refused_;
    std::set<int> registered_;
    int registrationCount_ = 0;
};

}  // namespace vormelo
