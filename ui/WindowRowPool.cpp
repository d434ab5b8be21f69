#include "ui/WindowRowPool.h"

#include "ui/RetireWidget.h"
#include "ui/WindowRow.h"

namespace vormelo {

WindowRowPool::~WindowRowPool() {
    for (const auto& [id, row] : offered_)
        ui::retireWidget(row);
}

void WindowRowPool::offer(WindowRow* row) {
    if (row == nullptr)
        return;
    // Two rows for one window (never shown so): the one offered first stays, the other goes.
    const auto [kept, added] = offered_.try_emplace(row->window().id, row);
    if (!added && kept->second != row)
        ui::retireWidget(row);
}

WindowRow* WindowRowPool::take(const ManagedWindow& window) {
    const auto found = offered_.find(window.id);
    if (found == offered_.end())
        return new WindowRow(manager_, window);
    WindowRow* row = found->second;
    offered_.erase(found);
    row->setWindow(window);
    return row;
}

}  // namespace vormelo
