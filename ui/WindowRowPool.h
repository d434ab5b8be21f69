#pragma once

#include <unordered_map>
#include <vector>

#include "core/Identifier.h"
#include "core/ManagedWindow.h"

namespace vormelo {

class WindowManager;
class WindowRow;

// The board's window rows during one rebuild, by window id: a window keeps its row wherever it is
// shown now (its column, another column, the unassigned strip), so a rebuild moves and updates
// rows instead of building them again. The parts being rebuilt offer the rows they show, then take
// one per window they list; the rows nobody took are retired when the pool ends.
class WindowRowPool {
public:
    explicit WindowRowPool(WindowManager& manager) : manager_(manager) {}
    ~WindowRowPool();
    WindowRowPool(const WindowRowPool&) = delete;
    WindowRowPool& operator=(const WindowRowPool&) = delete;

    void offer(WindowRow* row);
    // The row `window` had, now showing its new value, else a new row without a parent: the
    // taker places it.
    WindowRow* take(const ManagedWindow& window);

private:
    WindowManager& manager_;
    std::unordered_map<Identifier, WindowRow*> offered_;
};

}  // namespace vormelo
