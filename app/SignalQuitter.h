#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace vormelo {

// Turns SIGTERM, SIGINT and SIGHUP into a call of `quitRequested` on the main thread, so that
// quitting runs in order (restore hidden windows, save) instead of inside a signal handler.
class SignalQuitter : public QObject {
    Q_OBJECT

public:
    explicit SignalQuitter(QObject* parent = nullptr);
    ~SignalQuitter() override;
    // False when the signals could not be caught (the pipe or the handlers failed).
    bool isInstalled() const { return notifier_ != nullptr; }

signals:
    void quitRequested(int signal);

private:
    void readSignal();
    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vormelo
