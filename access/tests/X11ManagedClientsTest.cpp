// The rules that keep a forged _NET_CLIENT_LIST from costing work or tracking windows that no
// window manager manages.
#include "access/x11/X11ManagedClients.h"

#include <gtest/gtest.h>

namespace vormelo::x11 {
namespace {

constexpr xcb_window_t root = 0x3ad;
constexpr xcb_window_t frame = 0x800010;

// Root stands at index 0 and 5 and XCB_NONE at 4. The rest keep the order of first appearance, so
// 0x400001, 0x600001 and 0x500001 remain, unsorted.
TEST(X11ManagedClientsTest, DistinctClientsKeepFirstOccurrencesWithoutRootOrNone) {
    const std::vector<std::uint32_t> listed = {root,     0x400001, 0x600001, 0x400001,
                                               XCB_NONE, root,     0x500001, 0x600001};
    EXPECT_EQ(distinctClients(listed, root),
              (std::vector<xcb_window_t>{0x400001, 0x600001, 0x500001}));
}

TEST(X11ManagedClientsTest, DistinctClientsStopAtTheLimit) {
    std::vector<std::uint32_t> listed;
    for (std::uint32_t i = 0; i < 65536; ++i) {
        // The 65536 entries cycle through 5000 distinct ids in rising order, so the kept ones are
        // the first mostListedClients of them, and the last is the base plus the limit minus one.
        listed.push_back(0x1000000 + i % 5000);
    }
    const auto windows = distinctClients(listed, root);
    ASSERT_EQ(windows.size(), mostListedClients);
    EXPECT_EQ(windows.front(), 0x1000000u);
    EXPECT_EQ(windows.back(), 0x1000000u + mostListedClients - 1);
    // An explicit third argument replaces the default limit.
    EXPECT_EQ(distinctClients(listed, root, 3).size(), 3u);
}

// A missing or override-redirect window is out whatever else it has. Otherwise a WM_STATE settles
// it: Normal or Iconic is managed, Withdrawn is not, even with a class. Without WM_STATE the
// window needs WM_CLASS and a sign of being shown or taken over: mapped, or a parent other than
// root.
TEST(X11ManagedClientsTest, ManagedClientsAreTheWindowManagersTopLevelWindows) {
    // Neither mapped nor with a WM_STATE: besides its class, only the parent speaks for it.
    const ClientTraits framed{.exists = true, .parent = frame, .hasClass = true};
    struct Case {
        const char* what;
        ClientTraits traits;
        bool managed;
    };
    const Case cases[] = {
        {"normal, WM_STATE Normal",
         {.exists = true, .parent = frame, .wmState = WmState::normal},
         true},
        {"minimised: unmapped, Iconic",
         {.exists = true, .parent = frame, .wmState = WmState::iconic},
         true},
        {"no WM_STATE (cwm), reparented into a frame", framed, true},
        {"no WM_STATE, not reparented, mapped",
         {.exists = true, .mapped = true, .parent = root, .hasClass = true},
         true},
        {"gone (or never a window)", {.parent = frame, .wmState = WmState::normal}, false},
        {"override-redirect",
         {.exists = true,
          .overrideRedirect = true,
          .mapped = true,
          .parent = root,
          .wmState = WmState::normal,
          .hasClass = true},
         false},
        {"withdrawn",
         {.exists = true, .parent = frame, .wmState = WmState::withdrawn, .hasClass = true},
         false},
        {"a frame or a decoration: no WM_CLASS",
         {.exists = true, .mapped = true, .parent = root},
         false},
        {"an unmapped top-level window no window manager took",
         {.exists = true, .parent = root, .hasClass = true},
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isManagedClient(c.traits, root), c.managed) << c.what;
    }
}

}  // namespace
}  // namespace vormelo::x11
