#pragma once

// A QApplication on the private desktop for the whole test binary, for desktop tests of widgets
// (their main() is GoogleTest's). Register it after the desktop's own environment:
//   ::testing::AddGlobalTestEnvironment(new vormelo::desktop::DesktopQApplication("Name"));
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>

#include "testing/DesktopEnvironment.h"

namespace vormelo::desktop {

class DesktopQApplication : public ::testing::Environment {
public:
    explicit DesktopQApplication(std::string name) : name_(std::move(name)) {}

    void SetUp() override {
        if (DesktopEnvironment::session() == nullptr)
            return;
        qputenv("QT_QPA_PLATFORM", "xcb");
        argv_[0] = name_.data();
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { application_.reset(); }

private:
    std::string name_;
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> application_;
};

}  // namespace vormelo::desktop
