#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/AppSettings.h"
#include "core/Identifier.h"
#include "core/Project.h"
#include "core/SavedWindow.h"

namespace vormelo {

// The whole saved state: projects, rules, settings and the remembered windows.
struct PersistentState {
    int version = 1;
    std::vector<Project> projects;
    std::optional<Identifier> activeProjectID;    // absent: "Unassigned" is selected
    std::optional<Identifier> previousProjectID;  // the project left for "Unassigned"
    bool managesUnassignedWindows = false;
    std::map<std::string, Identifier> appRules;  // bundle identifier → project
    AppSettings settings;
    std::vector<SavedWindow> windows;

    // The state of a first start: three new projects, "Development" active.
    PersistentState();
    // A state with no projects, for building a state field by field.
    static PersistentState empty();

    // The project that returning from "Unassigned" goes back to, if there is one.
    std::optional<Identifier> unassignedReturnProjectID() const;

    bool hasProject(const Identifier& id) const;

    bool operator==(const PersistentState&) const = default;

private:
    struct EmptyTag {};
    explicit PersistentState(EmptyTag) {}
};

}  // namespace vormelo
