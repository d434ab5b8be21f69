/*
 * Carries signals out of their handler through a pipe: `onSignal` writes the signal number as one
 * byte, and the notifier wakes the event loop, where `readSignal` emits `quitRequested`. The
 * handler finds the pipe through a file-wide descriptor, so the code serves one instance at a
 * time.
 */
#include "app/SignalQuitter.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace vormelo {

namespace {

int writeEnd = -1;  // the handler may only touch async-signal-safe state

void onSignal(int signal) {
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] auto written = ::write(writeEnd, &byte, 1);
}

}  // namespace

SignalQuitter::SignalQuitter(QObject* parent) : QObject(parent) {
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    writeEnd = fds_[1];
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(signal, &action, nullptr) != 0)
            return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readSignal(); });
}

SignalQuitter::~SignalQuitter() {
    // The handlers go back to the default first, so that a later signal does not write to a closed
    // descriptor.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    notifier_.reset();
    writeEnd = -1;
    for (int fd : fds_) {
        if (fd >= 0)
            ::close(fd);
    }
}

void SignalQuitter::readSignal() {
    unsigned char byte = 0;
    // The pipe is non-blocking, so the read ends the loop once it is empty.
    while (::read(fds_[0], &byte, 1) == 1)
        emit quitRequested(byte);
}

}  // namespace vormelo
