#pragma once

#include <mutex>
#include <set>

#include "core/Identifier.h"

namespace vormelo {

// The identifiers of the windows this program minimised and has not restored yet: only those are
// ever un-minimised by it. Shared between the main thread and the accessibility queue; every
// access takes the lock, and no caller holds it across a call into another program.
class MinimizeOwnership {
public:
    bool contains(const Identifier& id) const {
        std::lock_guard lock(mutex_);
        return ids_.count(id) > 0;
    }
    void insert(const Identifier& id) {
        std::lock_guard lock(mutex_);
        ids_.insert(id);
    }
    void remove(const Identifier& id) {
        std::lock_guard lock(mutex_);
        ids_.erase(id);
    }
    void replace(std::set<Identifier> ids) {
        std::lock_guard lock(mutex_);
        ids_ = std::move(ids);
    }
    std::set<Identifier> ids() const {
        std::lock_guard lock(mutex_);
        return ids_;
    }

private:
    mutable std::mutex mutex_;
    std::set<Identifier> ids_;
};

}  // namespace vormelo
