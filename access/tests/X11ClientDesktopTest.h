#pragma once

// The base of the desktop tests of window access: an X11AccessibilityClient on the private
// desktop, the test programs a test starts, and every window gone before the next test starts.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "access/x11/X11AccessibilityClient.h"
#include "testing/DesktopEnvironment.h"

namespace vormelo::x11 {

class X11ClientDesktopTest : public desktop::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        client_ = std::make_unique<X11AccessibilityClient>();
        ASSERT_TRUE(client_->isTrusted()) << "openbox should announce EWMH";
    }
    void TearDown() override {
        closeOtherWindows();
        clients_.clear();
        if (!IsSkipped()) {
            EXPECT_TRUE(desktop::waitUntil([&] { return desktop().clientList().empty(); }));
        }
    }
    // Ends the other programs a test started (xterms, ...) before the windows are counted.
    virtual void closeOtherWindows() {}

    X11AccessibilityClient& client() { return *client_; }

    // Starts a test client; nullptr (and a test failure) when it does not start.
    desktop::TestClient* start(const std::vector<std::string>& arguments) {
        auto started = desktop::TestClient::start(arguments);
        if (!started) {
            ADD_FAILURE() << "vormelo-testclient did not start";
            return nullptr;
        }
        clients_.push_back(std::move(*started));
        return &clients_.back();
    }

    std::unique_ptr<X11AccessibilityClient> client_;
    std::deque<desktop::TestClient> clients_;  // a deque keeps the pointers handed out valid
};

}  // namespace vormelo::x11
