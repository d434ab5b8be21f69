/*
 * Checks the exact sentence errorDescription() returns for a table of codes: some have wording of
 * their own, two share one sentence, and the rest get a general sentence that carries the numeric
 * code.
 */
#include "access/AXError.h"

#include <gtest/gtest.h>

namespace vormelo {
namespace {

TEST(AXErrorTest, DescribesEveryCode) {
    const struct {
        AXError code;
        const char* text;
    } cases[] = {
        {AXError::apiDisabled, "Accessibility access is disabled."},
        {AXError::notImplemented,
         "This application does not support the requested window operation."},
        {AXError::attributeUnsupported,
         "This application does not support the requested window operation."},
        {AXError::cannotComplete, "The application did not respond."},
        {AXError::invalidUIElement, "The window is no longer available."},
        {AXError::failure, "The application refused the window operation (-25200)."},
        {AXError::illegalArgument, "The application refused the window operation (-25201)."},
        {AXError::noValue, "The application refused the window operation (-25212)."},
        {static_cast<AXError>(7), "The application refused the window operation (7)."},
    };
    for (const auto& c : cases) {
        // The code is streamed as a number because a failure in this loop reports the same source
        // position for whichever row caused it.
        EXPECT_EQ(errorDescription(c.code), c.text) << static_cast<int>(c.code);
    }
}

}  // namespace
}  // namespace vormelo
