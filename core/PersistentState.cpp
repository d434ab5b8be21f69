/*
 * Builds the state of a first start and answers questions about its projects.
 */
#include "core/PersistentState.h"

#include <algorithm>

namespace vormelo {

PersistentState::PersistentState() {
    projects = {
        {Identifier::random(), "Personal", "house", WindowLayout::freeform, 0.6},
        {Identifier::random(), "Development", "hammer", WindowLayout::mainAndStack, 0.6},
        {Identifier::random(), "Design", "paintbrush", WindowLayout::focus, 0.6},
    };
    // The identifiers are random, so the active one is read back from the list; reordering the
    // list changes which project starts active.
    activeProjectID = projects[1].id;
}

PersistentState PersistentState::empty() {
    return PersistentState(EmptyTag{});
}

bool PersistentState::hasProject(const Identifier& id) const {
    return std::any_of(projects.begin(), projects.end(),
                       [&](const Project& p) { return p.id == id; });
}

std::optional<Identifier> PersistentState::unassignedReturnProjectID() const {
    // The remembered project may no longer be in the list; its identifier is then withheld.
    if (activeProjectID || !previousProjectID || !hasProject(*previousProjectID)) {
        return std::nullopt;
    }
    return previousProjectID;
}

}  // namespace vormelo
