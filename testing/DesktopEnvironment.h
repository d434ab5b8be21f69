#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "testing/DesktopSession.h"
#include "testing/TestClient.h"
#include "testing/WaitFor.h"

namespace vormelo::desktop {

// One private desktop for the whole test binary, started before the first test and ended after
// the last. Register it once per binary with VORMELO_DESKTOP_TEST_ENVIRONMENT().
class DesktopEnvironment : public ::testing::Environment {
public:
    explicit DesktopEnvironment(WindowManagerKind windowManager = WindowManagerKind::openbox)
        : windowManager_(windowManager) {}
    void SetUp() override {
        auto started = DesktopSession::start(windowManager_);
        session_ = std::move(started.session);
        failure_ = std::move(started.failure);
    }
    void TearDown() override { session_.reset(); }

    static DesktopSession* session() { return session_.get(); }
    static const std::string& failure() { return failure_; }

private:
    WindowManagerKind windowManager_;
    static inline std::unique_ptr<DesktopSession> session_;
    static inline std::string failure_ = "the desktop environment is not registered";
};

// Base of tests that need the desktop: they are skipped, with the reason, when it did not start.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (DesktopEnvironment::session() == nullptr) {
            // The test command installs Xvfb and openbox, so there a missing desktop is a fault.
            if (std::getenv("VORMELO_REQUIRE_DESKTOP") != nullptr) {
                FAIL() << "no private X desktop: " << DesktopEnvironment::failure();
            }
            GTEST_SKIP() << "no private X desktop: " << DesktopEnvironment::failure();
        }
    }
    DesktopSession& desktop() { return *DesktopEnvironment::session(); }
};

}  // namespace vormelo::desktop

#define VORMELO_DESKTOP_TEST_ENVIRONMENT()                                               \
    namespace {                                                                          \
    [[maybe_unused]] ::testing::Environment* const vormeloDesktopEnvironment =           \
        ::testing::AddGlobalTestEnvironment(new ::vormelo::desktop::DesktopEnvironment); \
    }

// The same with another window manager than openbox (a WindowManagerKind value).
#define VORMELO_DESKTOP_TEST_ENVIRONMENT_WITH(kind)                                     \
    namespace {                                                                         \
    [[maybe_unused]] ::testing::Environment* const vormeloDesktopEnvironment =          \
        ::testing::AddGlobalTestEnvironment(new ::vormelo::desktop::DesktopEnvironment( \
            ::vormelo::desktop::WindowManagerKind::kind));                              \
    }
