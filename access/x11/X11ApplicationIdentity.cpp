/*
 * Derives an id and a display name for a process from what its windows declare, looking up desktop
 * entries on the way and falling back step by step to the process id.
 */
#include "access/x11/X11ApplicationIdentity.h"

namespace vormelo::x11 {

namespace {

constexpr const char* unnamedApplication = "Application";

std::string nameOr(const std::string& name, const std::string& fallback) {
    return name.empty() ? fallback : name;
}

}  // namespace

ApplicationIdentity identifyApplication(const std::vector<const WindowFacts*>& windows,
                                        std::int32_t pid, DesktopEntryIndex& entries) {
    const WmClass* wmClass = nullptr;
    for (const auto* window : windows) {
        // The first window with a non-empty class name wins; later ones are ignored even when
        // theirs differs.
        if (wmClass == nullptr && window->wmClass && !window->wmClass->className.empty()) {
            wmClass = &*window->wmClass;
        }
    }
    const std::string className = wmClass != nullptr ? wmClass->className : std::string();
    const std::string fallbackName = nameOr(className, unnamedApplication);

    for (const auto* window : windows) {
        if (!window->applicationId) {
            continue;
        }
        if (const auto entry = entries.byId(*window->applicationId)) {
            return {entry->id, nameOr(entry->name, fallbackName)};
        }
        // The first window that has an id settles the result: without a matching entry the
        // normalized id itself is kept, and neither later windows nor the WM_CLASS lookups are
        // tried.
        return {desktopFileId(*window->applicationId), fallbackName};
    }
    if (wmClass != nullptr) {
        auto entry = entries.byStartupWMClass(wmClass->className);
        if (!entry && !wmClass->instanceName.empty()) {
            entry = entries.byStartupWMClass(wmClass->instanceName);
        }
        if (entry) {
            return {entry->id, nameOr(entry->name, fallbackName)};
        }
        return {className, className};
    }
    return {"pid." + std::to_string(pid), unnamedApplication};
}

}  // namespace vormelo::x11
