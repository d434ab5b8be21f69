#include "access/x11/X11AccessibilityClient.h"

#include "access/x11/X11ClientSupport.h"

namespace vormelo::x11 {

using namespace support;

namespace {

// Longest _NET_WM_ICON read, in 32-bit words: one image of the largest accepted side with its
// header (4 MiB). The value comes from another program; a longer one is cut here, and the
// decoder keeps only the images that arrived whole. Real icon lists (16 to 256 pixels) stay under
// 90,000 words.
constexpr std::uint32_t largestIconRead = 2 + largestIconSide * largestIconSide;

}  // namespace

std::optional<ArgbImage> X11AccessibilityClient::windowIcon(WindowElement element, int size) {
    if (!connection_->alive()) {
        return std::nullopt;
    }
    // A window that is gone answers BadWindow: the reply carries the error, and that is no icon.
    auto request =
        connection_->getProperty(element.window, connection_->atoms().netWmIcon, largestIconRead);
    return decodeWindowIcon(propertyBytes(request.take(deadlineIn(operationDeadline))),
                            XCB_ATOM_CARDINAL, size);
}

}  // namespace vormelo::x11
