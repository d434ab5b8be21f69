#pragma once

#include <string>

#include "core/Identifier.h"
#include "core/WindowLayout.h"

namespace vormelo {

// A named group of windows. Names are 1 to 64 characters without white space at either end;
// `mainRatio` lies in 0.2 … 0.8 (both enforced by StateStore::validated).
struct Project {
    Identifier id;
    std::string name;
    std::string symbol;
    WindowLayout layout = WindowLayout::mainAndStack;
    double mainRatio = 0.6;

    bool operator==(const Project&) const = default;
};

}  // namespace vormelo
