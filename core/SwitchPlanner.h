#pragma once

#include <optional>
#include <vector>

#include "core/Identifier.h"
#include "core/ManagedWindow.h"
#include "core/WindowAction.h"

namespace vormelo {

// Decides which windows a switch minimises and which it restores, so that only the selected
// project's windows (or, with "Unassigned" selected, the unassigned ones) stay visible.
namespace SwitchPlanner {

// At most one action per window, in window order. `target` absent selects "Unassigned";
// unassigned windows are left alone unless `managesUnassigned`. Windows the user minimised and
// full-screen windows are never touched.
std::vector<WindowAction> actions(const std::vector<ManagedWindow>& windows,
                                  const std::optional<Identifier>& target, bool managesUnassigned);

// The restores that undo every minimisation the program made.
std::vector<WindowAction> restoreActions(const std::vector<ManagedWindow>& windows);

}  // namespace SwitchPlanner

}  // namespace vormelo
