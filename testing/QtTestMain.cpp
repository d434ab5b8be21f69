// main() of the test binaries above the core: a QCoreApplication exists for every test, so that
// timers, queued calls and socket notifiers work where a test runs an event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
