#pragma once

#include <optional>
#include <string>

#include "core/Identifier.h"
#include "core/Project.h"

namespace vormelo {

// What the project editor edits: a new project (no `projectID`) or the name of an existing one.
// Every draft has a fresh `id`, so each opening of the editor starts afresh.
struct ProjectDraft {
    Identifier id = Identifier::random();
    std::optional<Identifier> projectID;
    std::string name;
    std::string symbol = "folder";

    static ProjectDraft newProject() { return {}; }
    static ProjectDraft rename(const Project& project) {
        return {Identifier::random(), project.id, project.name, project.symbol};
    }
};

}  // namespace vormelo
