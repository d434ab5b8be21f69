#pragma once

#include "core/Identifier.h"

namespace vormelo {

// One step of a project switch, for one managed window.
struct WindowAction {
    enum class Kind { minimize, restore };
    Kind kind;
    Identifier windowID;

    static WindowAction minimize(const Identifier& id) { return {Kind::minimize, id}; }
    static WindowAction restore(const Identifier& id) { return {Kind::restore, id}; }

    bool operator==(const WindowAction&) const = default;
};

}  // namespace vormelo
