/*
 * Maps result codes to user-facing sentences, with one shared by both codes for an unsupported
 * operation.
 */
#include "access/AXError.h"

namespace vormelo {

std::string errorDescription(AXError code) {
    switch (code) {
        case AXError::apiDisabled:
            return "Accessibility access is disabled.";
        case AXError::notImplemented:
        case AXError::attributeUnsupported:
            return "This application does not support the requested window operation.";
        case AXError::cannotComplete:
            return "The application did not respond.";
        case AXError::invalidUIElement:
            return "The window is no longer available.";
        // Meant for failed codes only: success also lands here and would read as a refusal with
        // "(0)".
        default:
            return "The application refused the window operation (" +
                   std::to_string(static_cast<std::int32_t>(code)) + ").";
    }
}

}  // namespace vormelo
