#pragma once

#include "core/PersistentState.h"

namespace vormelo::fixtures {

inline Identifier id(const char* text) {
    return *Identifier::parse(text);
}

inline const Identifier personal = id("0f8fad5b-d9cb-469f-a165-70867728950e");
inline const Identifier work = id("7C9E6679-7425-40DE-944B-E07FC1F90AE7");
inline const Identifier windowA = id("16FD2706-8BAF-433B-82EB-8C7FADA847DA");
inline const Identifier windowB = id("886313E1-3B8A-5372-9B90-0C9AEE199E5D");

// A state that uses every member of the file: two projects, a rule, changed settings, one
// window with every optional member and one with none.
inline PersistentState sampleState() {
    auto state = PersistentState::empty();
    state.projects = {{personal, "Personal", "house", WindowLayout::freeform, 0.6},
                      {work, "Work \u00E9", "hammer", WindowLayout::grid, 0.25}};
    state.activeProjectID = work;
    state.previousProjectID = personal;
    state.managesUnassignedWindows = true;
    state.appRules.insert_or_assign("org.example.editor", work);
    state.settings.gap = 12;
    state.settings.projectSwipeEnabled = true;
    state.settings.projectSwipeThreshold = 0.2;
    state.windows = {
        {windowA, "org.example.editor", "notes \"draft\".txt", "file:///home/a/notes.txt", 4242,
         Instant{787654321.125}, work, true, Rect{10, 35.5, 1128, 855}},
        {windowB, "pid.77", "", "", -1, std::nullopt, std::nullopt, false, std::nullopt},
    };
    return state;
}

}  // namespace vormelo::fixtures
